// CDailyBackup: the daily backup copies, made on a thread of their own.
#include "DailyBackup.h"

#include <process.h>

#include <cstring>

#include "HistoryDB.h"
#include "HistoryDBInternal.h"

using namespace HistoryDBDetail;

namespace {

// The longest a copy may take before it gives up (the client may be writing all the while).
const DWORD kCopyLimitMs = 30 * 60 * 1000;
// After this many restarts (the client wrote between two steps) the rest is copied in one step,
// holding the read lock for its length: the client's next write then waits for it.
const int kRestartsBeforeOneStep = 3;

bool IsCancelled(const volatile LONG* pCancel)
{
    return pCancel != nullptr && *pCancel != 0;
}

bool GetLastWrite(const CStringW& strPath, FILETIME& ft)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(strPath, GetFileExInfoStandard, &data)) {
        return false;
    }
    ft = data.ftLastWriteTime;
    return true;
}

bool IsToday(const FILETIME& ft)
{
    FILETIME ftLocal;
    SYSTEMTIME stFile, stNow;
    if (!::FileTimeToLocalFileTime(&ft, &ftLocal) || !::FileTimeToSystemTime(&ftLocal, &stFile)) {
        return false;
    }
    ::GetLocalTime(&stNow);
    return stFile.wYear == stNow.wYear && stFile.wMonth == stNow.wMonth &&
           stFile.wDay == stNow.wDay;
}

// Copies the live file into strTarget through strTarget + ".part", in small steps. kRotated when
// the copy is complete under strTarget (nothing rotated yet), else kFailed or kCancelled with
// neither file left.
int CopySnapshot(const CStringW& strSource, const CStringW& strTarget, const volatile LONG* pCancel)
{
    const CStringW strPart = strTarget + L".part";
    ::DeleteFileW(strPart);
    ::DeleteFileW(strTarget);
    int nOutcome = CDailyBackup::kFailed;
    {
        CConnection source;
        // Read-only: this thread never writes to the live file, nor plays a journal back into it
        // (the open has looked at the journal before; a later one is left to the connections
        // that write).
        if (source.Open(PathToUtf8(strSource), SQLITE_OPEN_READONLY) != SQLITE_OK) {
            return CDailyBackup::kFailed;
        }
        sqlite3_busy_timeout(source, CHistoryDB::kBusyTimeoutMs);
        CConnection dest;
        if (dest.Open(PathToUtf8(strPart), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) !=
            SQLITE_OK) {
            dest.Close();
            ::DeleteFileW(strPart);
            return CDailyBackup::kFailed;
        }
        sqlite3_backup* pBackup = sqlite3_backup_init(dest, "main", source, "main");
        if (pBackup != nullptr) {
            const DWORD dwStart = ::GetTickCount();
            int nRemaining = -1;
            int nRestarts = 0;
            for (;;) {
                if (IsCancelled(pCancel)) {
                    nOutcome = CDailyBackup::kCancelled;
                    break;
                }
                const int nPages =
                    nRestarts >= kRestartsBeforeOneStep ? -1 : CDailyBackup::kPagesPerStep;
                const int rc = sqlite3_backup_step(pBackup, nPages);
                if (rc == SQLITE_DONE) {
                    nOutcome = CDailyBackup::kRotated;
                    break;
                }
                if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) {
                    if (IsDamageCode(rc)) {
                        nOutcome = CDailyBackup::kDamaged;  // the live file cannot be read
                    }
                    break;
                }
                if (::GetTickCount() - dwStart > kCopyLimitMs) {
                    break;
                }
                const int nNow = sqlite3_backup_remaining(pBackup);
                if (rc == SQLITE_OK && nRemaining >= 0 && nNow > nRemaining) {
                    ++nRestarts;  // another connection wrote: the copy started over
                }
                nRemaining = nNow;
                ::Sleep(rc == SQLITE_OK ? CDailyBackup::kPauseMs : 50);
            }
            if (sqlite3_backup_finish(pBackup) != SQLITE_OK && nOutcome == CDailyBackup::kRotated) {
                nOutcome = CDailyBackup::kFailed;
            }
        }
    }
    if (nOutcome == CDailyBackup::kRotated &&
        !::MoveFileExW(strPart, strTarget, MOVEFILE_REPLACE_EXISTING)) {
        nOutcome = CDailyBackup::kFailed;
    }
    if (nOutcome != CDailyBackup::kRotated) {
        ::DeleteFileW(strPart);
    }
    return nOutcome;
}

int CheckProgress(void* pCancel) noexcept
{
    return IsCancelled(static_cast<const volatile LONG*>(pCancel)) ? 1 : 0;
}

// The private copy's check: its tblSysInfo names the owner and SQLite finds its pages sound.
// kRotated when it passes, kDamaged when it does not, kCancelled when stopped meanwhile.
int CheckCopy(const CStringW& strPath, const CUserID& owner, const volatile LONG* pCancel)
{
    CConnection db;
    if (db.Open(PathToUtf8(strPath), SQLITE_OPEN_READONLY) != SQLITE_OK) {
        return CDailyBackup::kDamaged;
    }
    // The copy is ours alone: one lock for the whole check.
    sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE;", nullptr, nullptr, nullptr);
    bool bOwner = false;
    {
        CStmt stmt;
        if (stmt.Prepare(db, "select idOwner from tblSysInfo;") == SQLITE_OK) {
            while (stmt.Step() == SQLITE_ROW) {
                CUserID id = ColumnID(stmt, 0);
                bOwner = id.IsValid() && id == owner;
            }
        }
    }
    if (!bOwner) {
        return CDailyBackup::kDamaged;
    }
    bool bForeign = false;
    if (FindNonTableHistoryObject(db, bForeign) != SQLITE_OK || bForeign) {
        return CDailyBackup::kDamaged;
    }
    sqlite3_progress_handler(db, 1000, CheckProgress,
                             const_cast<void*>(static_cast<const volatile void*>(pCancel)));
    CStmt stmt;
    bool bSound = false;
    // integrity_check, not quick_check: an index that misses rows of its table is damage too.
    if (stmt.Prepare(db, "PRAGMA integrity_check(1);") == SQLITE_OK) {
        const int rc = stmt.Step();
        if (rc == SQLITE_ROW) {
            const unsigned char* p = sqlite3_column_text(stmt, 0);
            bSound = p != nullptr && std::strcmp(reinterpret_cast<const char*>(p), "ok") == 0;
        }
    }
    if (IsCancelled(pCancel)) {
        return CDailyBackup::kCancelled;
    }
    return bSound ? CDailyBackup::kRotated : CDailyBackup::kDamaged;
}

}  // namespace

CDailyBackup::CDailyBackup()
    : m_hThread(nullptr),
      m_nCancel(0),
      m_nOutcome(kNotRun),
      m_ullMaxBytes(kDefaultMaxBytes),
      m_pfnListener(nullptr),
      m_pListenerContext(nullptr)
{
}

CDailyBackup::~CDailyBackup()
{
    Stop();
}

bool CDailyBackup::Start(const CStringW& strDbPath, const CStringW& strFolder, const CUserID& owner,
                         unsigned long long ullMaxBytes)
{
    if (m_hThread != nullptr) {
        if (::WaitForSingleObject(m_hThread, 0) != WAIT_OBJECT_0) {
            return false;
        }
        CloseThread();
    }
    if (strDbPath.IsEmpty() || strFolder.IsEmpty() || !owner.IsValid()) {
        return false;
    }
    m_strDbPath = strDbPath;
    m_strFolder = strFolder;
    m_owner = owner;
    m_ullMaxBytes = ullMaxBytes;
    ::InterlockedExchange(&m_nCancel, 0);
    ::InterlockedExchange(&m_nOutcome, kRunning);
    const uintptr_t h = _beginthreadex(nullptr, 0, ThreadProc, this, 0, nullptr);
    if (h == 0) {
        ::InterlockedExchange(&m_nOutcome, kFailed);
        return false;
    }
    m_hThread = reinterpret_cast<HANDLE>(h);
    return true;
}

void CDailyBackup::Stop()
{
    if (m_hThread == nullptr) {
        return;
    }
    ::InterlockedExchange(&m_nCancel, 1);
    ::WaitForSingleObject(m_hThread, INFINITE);
    CloseThread();
}

bool CDailyBackup::Wait(DWORD dwMs)
{
    if (m_hThread == nullptr) {
        return true;
    }
    if (::WaitForSingleObject(m_hThread, dwMs) != WAIT_OBJECT_0) {
        return false;
    }
    CloseThread();
    return true;
}

int CDailyBackup::GetOutcome() const
{
    return static_cast<int>(m_nOutcome);
}

void CDailyBackup::SetListener(Listener pfnListener, void* pContext)
{
    m_pfnListener = pfnListener;
    m_pListenerContext = pContext;
}

void CDailyBackup::CloseThread()
{
    if (m_hThread != nullptr) {
        ::CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
}

unsigned __stdcall CDailyBackup::ThreadProc(void* pParam) noexcept
{
    CDailyBackup* pThis = static_cast<CDailyBackup*>(pParam);
    int nOutcome = kFailed;
    try {
        nOutcome = Run(pThis->m_strDbPath, pThis->m_strFolder, pThis->m_owner, &pThis->m_nCancel,
                       pThis->m_ullMaxBytes);
    } catch (...) {
        nOutcome = kFailed;
    }
    ::InterlockedExchange(&pThis->m_nOutcome, nOutcome);
    if (pThis->m_pfnListener != nullptr) {
        pThis->m_pfnListener(pThis->m_pListenerContext, nOutcome);
    }
    return 0;
}

int CDailyBackup::Run(const CStringW& strDbPath, const CStringW& strFolder, const CUserID& owner,
                      const volatile LONG* pCancel, unsigned long long ullMaxBytes)
{
    if (strDbPath.IsEmpty() || strFolder.IsEmpty() || !owner.IsValid()) {
        return kFailed;
    }
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(strDbPath, GetFileExInfoStandard, &data) ||
        ((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow) >
            ullMaxBytes) {
        return kFailed;  // no copy of that size is ever written
    }
    const CStringW strBase = strFolder + owner.FormatW();
    const CStringW strNewest = strBase + L".1";
    bool bCopyDue = true;
    FILETIME ftCopy, ftFile;
    if (GetLastWrite(strNewest, ftCopy)) {
        if (IsToday(ftCopy)) {
            bCopyDue = false;
        } else if (GetLastWrite(strDbPath, ftFile) && ::CompareFileTime(&ftFile, &ftCopy) <= 0) {
            bCopyDue = false;
        }
    }
    // The snapshot is taken and checked whether a copy is due or not: damage that no statement
    // of the run reads (a header field, the freelist, a page nobody asks for) is found within
    // the run, not by the next day's copy.
    const CStringW strNew = strBase + L".new";
    int nOutcome = CopySnapshot(strDbPath, strNew, pCancel);
    if (nOutcome == kRotated) {
        nOutcome = CheckCopy(strNew, owner, pCancel);
    }
    if (nOutcome == kRotated && IsCancelled(pCancel)) {
        nOutcome = kCancelled;
    }
    if (nOutcome != kRotated || !bCopyDue) {
        ::DeleteFileW(strNew);
        if (nOutcome == kDamaged) {
            // The check of what was copied tells about the live file too: the history is marked
            // damaged, and its next open recovers it (see CHistoryDB::MarkDamaged).
            CHistoryDB::WriteDamageMark(strFolder, owner);
        }
        return nOutcome == kRotated ? kUpToDate : nOutcome;
    }

    // Rotation: ".5" goes, ".4" .. ".1" move one up, the new copy becomes ".1".
    CStringW strFrom, strTo;
    strTo.Format(L"%s.5", static_cast<const wchar_t*>(strBase));
    ::DeleteFileW(strTo);
    for (int n = 4; n >= 1; --n) {
        strFrom.Format(L"%s.%d", static_cast<const wchar_t*>(strBase), n);
        strTo.Format(L"%s.%d", static_cast<const wchar_t*>(strBase), n + 1);
        if (FileExists(strFrom)) {
            ::MoveFileExW(strFrom, strTo, MOVEFILE_REPLACE_EXISTING);
        }
    }
    if (!::MoveFileExW(strNew, strNewest, MOVEFILE_REPLACE_EXISTING)) {
        ::DeleteFileW(strNew);
        return kFailed;
    }
    const CStringW strLatest = strFolder + L".6";
    const CStringW strLatestPart = strLatest + L".part";
    if (::CopyFileW(strNewest, strLatestPart, FALSE)) {
        if (!::MoveFileExW(strLatestPart, strLatest, MOVEFILE_REPLACE_EXISTING)) {
            ::DeleteFileW(strLatestPart);
        }
    }
    return kRotated;
}
