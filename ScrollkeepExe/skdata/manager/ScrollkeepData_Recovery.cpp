// CScrollkeepData: what an open owes a damaged history file that it set aside. The open put the
// owner's newest good copy (or a new file) in the damaged file's place; every row that can still
// be read from the set-aside file is now merged into it through the restore's merge, so that the
// messages newer than the copy survive.
//
// The set-aside file is never opened or changed: the rows are read from a private copy, which is
// brought back to the size its header gives (a cut file keeps the pages before the cut readable),
// out of WAL mode (no side file) and given back the header fields SQLite refuses a file for (an
// unsupported schema format, say), and salvaged into a new file of the current layout
// (CHistoryDB::SalvageTo). That file then goes through the restore's merge with the rules of every
// restore: defensive read-only connection, schema not trusted, whole-file check, owner check; the
// size cap of a restore applies to the set-aside file. One rule differs: the file is the owner's
// own, so every name in it is kept (a restore takes only the names of IDs with history). Scratch
// files live under unique names in the history folder and are deleted, with anything SQLite left
// beside them, on every way out.
#include <windows.h>

#include "HistoryMerge.h"
#include "ScrollkeepData.h"
#include "ScrollkeepDataFiles.h"

using namespace ScrollkeepFiles;

int CScrollkeepData::RecoverSetAsideRows(bool bCachesLoaded)
{
    const CStringW strAside = m_db.TakeSetAsideFile();
    if (strAside.IsEmpty()) {
        return 0;
    }
    if (!m_db.IsOpen() || !m_ownerId.IsValid()) {
        return -1;
    }
    // The open succeeded: the group writes of the merge need the opened mark.
    m_db.m_bOpened = 1;
    try {
        if (!bCachesLoaded) {
            // The merge keeps the caches and the day indexes up as it writes: they must follow the
            // file that took the damaged one's place.
            m_db.LoadAll(m_ownerId, m_mapPeers, m_arrMeetings, m_mapGroups);
            FreeGroupDayMap();
            m_db.RebuildGroupDates(m_mapGroups, m_mapGroupDays, m_bRebuildDays ? TRUE : FALSE);
            LoadP2PDayIndex(m_ownerId);
        }

        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!::GetFileAttributesExW(strAside, GetFileExInfoStandard, &data)) {
            return -1;
        }
        const ULONGLONG ullSize =
            (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        if (ullSize > m_ullMaxRestoreBytes) {
            return -1;  // the rows stay in the set-aside file
        }
        const CStringW strFolder = FolderOf(m_db.GetPath());
        if (strFolder.IsEmpty()) {
            return -1;
        }

        CTempFile work;
        CSideFiles workSides(work);
        if (!work.Create(strFolder + L"MYFILE", L".db", nullptr) ||
            !::CopyFileW(strAside, work.Path(), FALSE)) {
            return -1;
        }
        {
            CHandle file(::CreateFileW(work.Path(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!file.IsValid() || !ClearWalMarks(file.Get()) || !MendRefusedHeader(file.Get()) ||
                !ExtendToHeaderSize(file.Get(), m_ullMaxRestoreBytes) || !file.Close()) {
                return -1;
            }
        }

        CTempFile salvage;
        CSideFiles salvageSides(salvage);
        if (!salvage.Create(strFolder + L"MYFILE", L".db", nullptr)) {
            return -1;
        }
        int nRows = 0;
        {
            CHistoryDB damaged;
            if (damaged.OpenPath(work.Path(), true) != 0 ||
                damaged.SalvageTo(salvage.Path(), m_ownerId, nRows, &m_arrMeetings) != 0) {
                return -1;
            }
        }
        if (nRows == 0) {
            return 0;
        }
        // The owner's own rows: every name is kept, not only those of IDs with history.
        const int nResult = CHistoryMerge(*this, true).Run(salvage.Path());
        if (nResult == 0) {
            m_db.LoadAll(m_ownerId, m_mapPeers, m_arrMeetings, m_mapGroups);
        }
        return nResult;
    } catch (...) {
        return -1;
    }
}
