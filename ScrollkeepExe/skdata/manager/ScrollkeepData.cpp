#include "ScrollkeepData.h"

#include <cwchar>
#include <new>

#include "HistoryPaths.h"
#include "LegacyImport.h"

CScrollkeepData* CScrollkeepData::s_pInstance = nullptr;

CScrollkeepData* CScrollkeepData::GetInstance()
{
    if (s_pInstance == nullptr)
        s_pInstance = new (std::nothrow) CScrollkeepData;
    return s_pInstance;
}

void CScrollkeepData::ReleaseInstance()
{
    CScrollkeepData* pInstance = s_pInstance;
    s_pInstance = nullptr;
    delete pInstance;
}

CScrollkeepData::CScrollkeepData()
    : m_bRebuildDays(false),
      m_bTreeBusy(0),
      m_bNoGroups(0),
      m_bNoDbWrite(0),
      m_nTimeRange(-1),
      m_nLanguage(1),
      m_lstSms(10)
{
    std::wmemset(m_szLegacyFolder, L'\0', MAX_PATH);
    // The maps start with the small default table; the big caches get room for many entries.
    m_mapP2PDays.InitHashTable(kCacheHashSize);
    m_mapDepartments.InitHashTable(kCacheHashSize);
    m_mapPeers.InitHashTable(kCacheHashSize);
    m_mapGroups.InitHashTable(kCacheHashSize);
    // Days hash by their number shifted right by 4 bits (16 days share a key): a small table
    // would chain a long history's days into a few long lists.
    m_mapGroupDays.InitHashTable(kCacheHashSize);
}

CScrollkeepData::~CScrollkeepData()
{
    StopDailyBackup();
    FreeP2PDayMap();
    FreeGroupDayMap();
    CScrollkeepData::Clear();
    m_db.Close();
}

int CScrollkeepData::Clear()
{
    FreeLegacyLists();

    FreeOwnedValues(m_mapGroups);
    FreeOwnedValues(m_mapDepartments);
    return 0;
}

void CScrollkeepData::FreeLegacyLists()
{
    // The legacy lists belong to the import and are freed when it ends.
}

void CScrollkeepData::FreeP2PDayMap()
{
    FreeOwnedValues(m_mapP2PDays);
}

void CScrollkeepData::FreeGroupDayMap()
{
    FreeOwnedValues(m_mapGroupDays);
}

int CScrollkeepData::Open(const CUserID& owner, bool bCheckPassword, const wchar_t* pszPassword)
{
    m_ownerId = owner;
    // An invalid owner names no folder (and the database open refuses it).
    std::wmemset(m_szLegacyFolder, L'\0', MAX_PATH);
    const CStringW strLegacy = HistoryPaths::LegacyFolder(m_ownerId);
    if (strLegacy.GetLength() < MAX_PATH)
        std::wmemcpy(m_szLegacyFolder, strLegacy, static_cast<size_t>(strLegacy.GetLength()));
    // The picture folder belongs to the owner.
    m_strImageFolder.Empty();

    const int nResult =
        m_db.Open(m_ownerId, m_mapPeers, m_arrMeetings, m_mapGroups, &m_bRebuildDays,
                  bCheckPassword ? 1 : 0, pszPassword, m_bNoDbWrite);
    if (nResult == OPEN_FAILED)
        return nResult;

    if (nResult == OPEN_OK) {
        if (m_db.IsRestoredCopy()) {
            // A copy written by a backup: its history is complete, only the mark is turned back.
            m_db.SetNewVer(m_ownerId, 1);
        } else if (!m_db.IsLegacyImported()) {
            if (RunLegacyImport())
                m_bRebuildDays = true;
        }
        if (m_bNoDbWrite) {
            // Loads only (no rebuild): one read transaction for both day indexes.
            const bool bReadOnly = !m_bRebuildDays;
            if (bReadOnly)
                m_db.BeginRead();
            FreeGroupDayMap();
            m_db.RebuildGroupDates(m_mapGroups, m_mapGroupDays, m_bRebuildDays ? TRUE : FALSE);
            LoadP2PDayIndex(m_ownerId);
            if (bReadOnly)
                m_db.EndRead();
        }
        // A damaged file set aside by the open: what can still be read of it is merged back.
        RecoverSetAsideRows(m_bNoDbWrite != 0);
    }
    // The group writes need the mark; it is set for every answer but 1004.
    m_db.m_bOpened = 1;
    return nResult;
}

int CScrollkeepData::ReopenStore()
{
    const int nResult = m_db.Open(m_ownerId, m_mapPeers, m_arrMeetings, m_mapGroups,
                                  &m_bRebuildDays, 0, nullptr, 0);
    if (nResult == OPEN_OK) {
        // The caches belong to the file before the reopen: loaded afresh for the merge.
        RecoverSetAsideRows(false);
    }
    return nResult;
}

int CScrollkeepData::LoadP2PDayIndex(const CUserID& owner)
{
    FreeP2PDayMap();
    if (m_bRebuildDays)
        return m_db.RebuildP2PDates(m_mapP2PDays, m_mapPeers);
    return m_db.LoadP2PDates(owner, m_mapP2PDays);
}

const CStringW& CScrollkeepData::GetImageFolder()
{
    if (m_strImageFolder.IsEmpty())
        m_strImageFolder = HistoryPaths::PictureFolder(m_ownerId);
    return m_strImageFolder;
}

bool CScrollkeepData::RunLegacyImport()
{
    // The legacy lists live only as long as the import (see LegacyImport.h).
    CLegacyImport import(*this);
    return import.Run();
}

bool CScrollkeepData::StartDailyBackup()
{
    if (!m_db.IsOpen() || !m_ownerId.IsValid())
        return false;
    return m_dailyBackup.Start(m_db.GetPath(), m_db.GetFolder(), m_ownerId, m_db.m_ullMaxFileBytes);
}

void CScrollkeepData::StopDailyBackup()
{
    m_dailyBackup.Stop();
}

bool CScrollkeepData::WaitDailyBackup(DWORD dwMs)
{
    return m_dailyBackup.Wait(dwMs);
}

int CScrollkeepData::GetDailyBackupOutcome() const
{
    return m_dailyBackup.GetOutcome();
}

void CScrollkeepData::SetDailyBackupListener(CDailyBackup::Listener pfnListener, void* pContext)
{
    m_dailyBackup.SetListener(pfnListener, pContext);
}
