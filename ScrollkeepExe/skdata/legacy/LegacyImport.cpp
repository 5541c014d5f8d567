/*
 * Moves the legacy history into the SQLite database in one outer transaction. Run loads the
 * owner's index into peer histories and per-date meeting lists. ConvertLegacyHistory then streams
 * each peer's day blocks into that peer's message table and each date's meetings from the meetings
 * file, each peer and each date inside its own nested transaction (BeginBlock, CommitBlock,
 * RollbackBlock). Every change to the cached peer map m_mapPeers is first journaled, once per peer
 * per block, so a rolled-back block or a failed outer commit puts the cache back. Imported
 * meetings join the cached meeting list only after the outer commit.
 */
#include "LegacyImport.h"

#include <sqlite3.h>

#include <cstdlib>
#include <new>

using namespace LegacyFormat;

namespace {

// Part 1 is shifted into the high 32 bits and ORed with part 2: parts 5 and 7 give 0x500000007.
// This is the key of the peer map, the MeetID map, the journal set and the IndexID map.
unsigned long long IDKey(const CUserID& id)
{
    return (static_cast<unsigned long long>(id.GetPart1()) << 32) | id.GetPart2();
}

// The moment a record is stored with. The record's own date when it is a calendar date (kind 3
// carries none), else the first fallback that is one; its time of day when valid (kind 2 carries
// none), else midnight. False when no date can be had: the record is skipped.
bool ResolveDate(const CPackedDateTime& date, const CPackedDateTime* pFallback1,
                 const CPackedDateTime* pFallback2, CPackedDateTime& out)
{
    // Candidates are tried in order: the record's own date, then fallback 1, then fallback 2, with
    // nulls passed over. A record of time-only kind, 14:05:09, in a day whose date is valid, takes
    // the day's year, month and day and keeps 14:05:09.
    const CPackedDateTime* candidates[3] = {&date, pFallback1, pFallback2};
    const CPackedDateTime* pDate = nullptr;
    for (const CPackedDateTime* p : candidates) {
        if (p != nullptr && p->GetKind() != CPackedDateTime::KIND_TIME &&
            IsValidPackedDate(p->GetYear(), p->GetMonth(), p->GetDay())) {
            pDate = p;
            break;
        }
    }
    if (pDate == nullptr)
        return false;
    // The time of day comes only from the record, never from a fallback; a millisecond value above
    // 999 becomes 0 rather than failing the record.
    int nHour = 0, nMinute = 0, nSecond = 0, nMillisecond = 0;
    if (date.GetKind() != CPackedDateTime::KIND_DATE &&
        IsValidPackedTime(date.GetHour(), date.GetMinute(), date.GetSecond())) {
        nHour = date.GetHour();
        nMinute = date.GetMinute();
        nSecond = date.GetSecond();
        nMillisecond = date.GetMillisecond() <= 999 ? date.GetMillisecond() : 0;
    }
    CPackedDateTime result;
    if (!result.Set(pDate->GetYear(), pDate->GetMonth(), pDate->GetDay(), nHour, nMinute, nSecond,
                    nMillisecond, 0))
        return false;
    out = result;
    return true;
}

// Orders two moments; an unset or invalid value is earlier than any valid one.
int CompareMoments(const CPackedDateTime& a, const CPackedDateTime& b)
{
    // Only a valid date-and-time value takes part in the ordering. Two unset values compare equal,
    // and an unset value against a valid one answers -1 or 1.
    const bool bA = a.GetKind() == CPackedDateTime::KIND_DATE_TIME && a.IsValid();
    const bool bB = b.GetKind() == CPackedDateTime::KIND_DATE_TIME && b.IsValid();
    if (!bA || !bB)
        return bA == bB ? 0 : (bA ? 1 : -1);
    const int x[7] = {a.GetYear(),   a.GetMonth(),  a.GetDay(),        a.GetHour(),
                      a.GetMinute(), a.GetSecond(), a.GetMillisecond()};
    const int y[7] = {b.GetYear(),   b.GetMonth(),  b.GetDay(),        b.GetHour(),
                      b.GetMinute(), b.GetSecond(), b.GetMillisecond()};
    // The fields are compared from year down to millisecond: 10:00:00.500 against 10:00:01.000
    // differs first in the second and answers -1.
    for (int i = 0; i < 7; ++i) {
        if (x[i] != y[i])
            return x[i] > y[i] ? 1 : -1;
    }
    return 0;
}

// Whole seconds: the stored start and message times carry no milliseconds.
BX_DateTimeEx ToDateTime(const CPackedDateTime& date)
{
    // 12:30:15.750 is stored as 12:30:15.
    BX_DateTimeEx dt;
    int y = 0, m = 0, d = 0;
    date.GetDate(y, m, d);
    dt.SetDateTime(y, m, d, date.GetHour(), date.GetMinute(), date.GetSecond(), 0);
    return dt;
}

// A meeting message that passed the checks, with the moment it is stored with.
struct KeptMessage {
    // Points into the meeting's own message array, so it is valid only until that meeting's Clear.
    CLegacyMessage* pMsg;
    CPackedDateTime when;
};

}  // namespace

// Starts with no index state beyond INDEX_MISSING and with no repeat state, so the first record of
// any block does its full work.
CLegacyImport::CLegacyImport(const CLegacyImportTarget& target)
    : m_data(target),
      m_nIndexState(INDEX_MISSING),
      m_bBroken(false),
      m_nJournalMark(0),
      m_bOwnerNamed(false),
      m_bTablePeer(false),
      m_bTimePending(false)
{
}

// Deletes the histories and meeting lists the import owns, with their days, meetings and messages.
CLegacyImport::~CLegacyImport()
{
    FreeLegacyPeers();
    FreeLegacyMeetings();
}

// ---- Lists -------------------------------------------------------------------------------------

CLegacyP2PHistory* CLegacyImport::AddLegacyPeer(const CUserID& id)
{
    // Returns null when allocation fails; LoadLegacyIndex turns that into kArchiveNoMemory.
    CLegacyP2PHistory* pPeer = new (std::nothrow) CLegacyP2PHistory;
    if (pPeer == nullptr)
        return nullptr;
    pPeer->m_idPeer = id;
    m_arrLegacyPeers.Add(pPeer);
    // emplace never replaces an existing key, so the map keeps the first history of an ID.
    m_mapPeerIndex.emplace(IDKey(id), pPeer);  // the first peer of an ID is the one found
    return pPeer;
}

CLegacyP2PHistory* CLegacyImport::FindLegacyPeer(const CUserID& id) const
{
    const auto it = m_mapPeerIndex.find(IDKey(id));
    return it != m_mapPeerIndex.end() ? it->second : nullptr;
}

void CLegacyImport::FreeLegacyPeers()
{
    // The map is cleared with the array, so no lookup can answer a deleted history.
    for (int i = 0; i < m_arrLegacyPeers.GetSize(); ++i) delete m_arrLegacyPeers[i];
    m_arrLegacyPeers.RemoveAll();
    m_mapPeerIndex.clear();
}

CLegacyMeetList* CLegacyImport::AddLegacyMeeting(const CHistoryDate& date)
{
    // Keyed by DateKey, which ignores the time, so two index dates on one calendar day share one
    // list.
    CLegacyMeetList* pList = new (std::nothrow) CLegacyMeetList;
    if (pList == nullptr)
        return nullptr;
    pList->m_date = date;
    m_arrLegacyMeetings.Add(pList);
    m_mapMeetingIndex.emplace(DateKey(date), pList);
    return pList;
}

CLegacyMeetList* CLegacyImport::FindLegacyMeeting(const CHistoryDate& date) const
{
    const auto it = m_mapMeetingIndex.find(DateKey(date));
    return it != m_mapMeetingIndex.end() ? it->second : nullptr;
}

void CLegacyImport::FreeLegacyMeetings()
{
    for (int i = 0; i < m_arrLegacyMeetings.GetSize(); ++i) delete m_arrLegacyMeetings[i];
    m_arrLegacyMeetings.RemoveAll();
    m_mapMeetingIndex.clear();
}

// ---- Index -------------------------------------------------------------------------------------

bool CLegacyImport::LoadLegacyIndex(bool bLoad, const wchar_t* pszFolder)
{
    // Without bLoad, nothing is read and the answer is true with the state INDEX_MISSING.
    m_nIndexState = INDEX_MISSING;
    if (!bLoad)
        return true;
    CStringW strPath;
    // The path is the folder, a backslash, the owner's ID text and ".ind"; a null folder gives a
    // path starting with a backslash.
    strPath.Format(L"%s\\%s%s", pszFolder != nullptr ? pszFolder : L"",
                   static_cast<const wchar_t*>(m_data.m_ownerId.FormatW()), L".ind");
    const DWORD dwAttributes = ::GetFileAttributesW(strPath);
    // Only the not-found errors count as missing. Any other error is INDEX_UNREADABLE, which makes
    // Run stop without converting, so a later open can try again.
    if (dwAttributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD dwError = ::GetLastError();
        m_nIndexState = dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND
                            ? INDEX_MISSING
                            : INDEX_UNREADABLE;
        return false;
    }
    if (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        m_nIndexState = INDEX_REFUSED;
        return false;
    }
    CClosingFile file;
    if (!file.Open(strPath, BX::FILE_ACCESS_READ | BX::FILE_OPEN_EXISTING)) {
        m_nIndexState = INDEX_UNREADABLE;
        return false;
    }
    // A file larger than kMaxIndexBytes is refused before any of it is read.
    if (file.GetLength() > kMaxIndexBytes) {
        m_nIndexState = INDEX_REFUSED;
        return false;
    }

    // A throw from any read below leaves this state; Run catches the throw and drops every list.
    m_nIndexState = INDEX_DAMAGED;  // until the last entry is read
    CFileArchive ar(&file, 65536);
    CStringW strMagic, strVersion;
    CUserID owner;
    ar.ReadString(strMagic);
    ar.ReadString(strVersion);
    ReadLegacyID(ar, owner);
    // A wrong magic, a version other than 2.1.0 or 2.2.0, or an index of another owner refuses the
    // whole file.
    if (strMagic != CStringW(kIndexMagic) ||
        (strVersion != CStringW(kVersion210) && strVersion != CStringW(kVersion220)) ||
        owner != m_data.m_ownerId) {
        m_nIndexState = INDEX_REFUSED;
        return false;
    }

    DWORD dwPeers = 0;
    ar.ReadInt32(dwPeers);
    // The product is taken in 64 bits, so even 0xFFFFFFFF peers cannot overflow. A count of one
    // million needs at least 20,000,000 bytes left, so a short file throws before any history is
    // made.
    if (static_cast<unsigned long long>(dwPeers) * kMinPeerEntryBytes > ar.GetRemaining())
        throw CFileArchive::kArchiveReadError;
    for (DWORD i = 0; i < dwPeers; ++i) {
        CUserID id;
        ReadLegacyID(ar, id);
        // An ID listed twice reads into the same history, and LoadHeaders merges its days.
        CLegacyP2PHistory* pPeer = FindLegacyPeer(id);
        if (pPeer == nullptr)
            pPeer = AddLegacyPeer(id);
        if (pPeer == nullptr)
            throw CFileArchive::kArchiveNoMemory;
        pPeer->LoadHeaders(true, ar);
    }

    DWORD dwDates = 0;
    ar.ReadInt32(dwDates);
    if (static_cast<unsigned long long>(dwDates) * kMinDateEntryBytes > ar.GetRemaining())
        throw CFileArchive::kArchiveReadError;
    for (DWORD i = 0; i < dwDates; ++i) {
        CHistoryDate date;
        ReadLegacyDate(ar, date);
        CLegacyMeetList* pList = FindLegacyMeeting(date);
        if (pList == nullptr)
            pList = AddLegacyMeeting(date);
        if (pList == nullptr)
            throw CFileArchive::kArchiveNoMemory;
        // A nonzero answer from LoadAll is thrown as out of memory, which discards the whole index
        // like any read damage.
        if (pList->LoadAll(true, ar) != 0)
            throw CFileArchive::kArchiveNoMemory;
    }
    ar.Close();
    // Loaded only once every peer and date entry has been read.
    m_nIndexState = INDEX_LOADED;
    return true;
}

// ---- Run ---------------------------------------------------------------------------------------

bool CLegacyImport::Run()
{
    // Needs a valid owner and a nonempty legacy folder; otherwise nothing is done and the answer
    // is false.
    if (!m_data.m_ownerId.IsValid() || m_data.m_szLegacyFolder[0] == L'\0')
        return false;
    // Every transaction level opened above this depth is rolled back if the conversion throws.
    const int nBaseDepth = m_data.m_db.GetTransactionDepth();
    try {
        try {
            // A read error code (long) or bad_alloc while loading the index empties both lists.
            // The conversion below then imports nothing.
            LoadLegacyIndex(true, m_data.m_szLegacyFolder);
        } catch (long) {
            // A damaged index is refused as a whole: no peer or meeting of it is trusted.
            FreeLegacyPeers();
            FreeLegacyMeetings();
            m_nIndexState = INDEX_DAMAGED;
        } catch (const std::bad_alloc&) {
            FreeLegacyPeers();
            FreeLegacyMeetings();
            m_nIndexState = INDEX_DAMAGED;
        }
        // Every other state, missing, refused or damaged included, still runs the conversion. With
        // no lists it imports nothing but still writes the new version mark.
        if (m_nIndexState == INDEX_UNREADABLE)
            return false;  // the next open tries again
        ConvertLegacyHistory();
    } catch (...) {
        // Nothing of a failed import stays: not in the database, not in the caches.
        while (m_data.m_db.GetTransactionDepth() > nBaseDepth) m_data.m_db.RollbackTransaction();
        UndoJournal(0);
        m_arrImportedMeetings.RemoveAll();
        m_stats.bCommitted = false;
        return false;
    }
    // True only when the outer transaction committed and at least one peer or meeting was
    // imported.
    return m_stats.bCommitted && (m_stats.nPeersImported > 0 || m_stats.nMeetingsImported > 0);
}

// ---- Conversion --------------------------------------------------------------------------------

int CLegacyImport::ConvertLegacyHistory()
{
    // Stats, journal, journal mark and staged meetings start empty, so each call reports and can
    // undo only its own work.
    CHistoryDB& db = m_data.m_db;
    m_stats = Stats();
    m_bBroken = false;
    m_journal.clear();
    m_nJournalMark = 0;
    m_arrImportedMeetings.RemoveAll();

    // The outer level: each peer and each meeting date opens another level inside it through
    // BeginBlock.
    int rc = db.BeginTransaction();
    if (rc != SQLITE_OK) {
        db.RollbackTransaction();
        return rc;
    }
    // The loop stops as soon as a block sets m_bBroken.
    for (int i = 0; i < m_arrLegacyPeers.GetSize() && !m_bBroken; ++i)
        ImportPeer(m_arrLegacyPeers[i]);
    if (!m_bBroken)
        ConvertMeetings();
    // A broken import never writes the version mark. It answers SQLITE_ABORT, which rolls back the
    // outer level, including blocks that committed their own level, and undoes every journal
    // entry.
    rc = m_bBroken ? SQLITE_ABORT : db.SetNewVer(m_data.m_ownerId, 1);
    if (rc != SQLITE_OK) {
        db.RollbackTransaction();
        UndoJournal(0);
        m_arrImportedMeetings.RemoveAll();
        return rc;
    }
    rc = db.CommitTransaction();
    if (rc != SQLITE_OK) {
        // The failed commit has rolled the transaction back.
        UndoJournal(0);
        m_arrImportedMeetings.RemoveAll();
        return rc;
    }
    // After the commit the cache changes are final, so their journal entries are dropped.
    m_journal.clear();
    m_stats.bCommitted = true;
    // Publishing comes after the commit, so the cached meeting list never holds a meeting the
    // database rolled back.
    PublishMeetings();
    return 0;
}

bool CLegacyImport::OpenMessageFile(CFileByteStream& file, const CStringW& strPath,
                                    const char* pszMagic, bool bCheckVersion, bool& bTyped)
{
    // False when the file cannot be opened or is empty, when its magic or owner differs, when a
    // checked version is neither 2.1.0 nor 2.2.0, or when the header read throws a stream code.
    // Without bCheckVersion any version is taken, and bTyped stays false, meaning 2.1.0 records.
    bTyped = false;
    if (!file.Open(strPath, true))
        return false;
    if (file.GetLength() == 0)
        return false;
    try {
        CStringW strMagic, strVersion;
        CUserID owner;
        file.ReadString(strMagic);
        file.ReadString(strVersion);
        ReadLegacyID(file, owner);
        if (strMagic != CStringW(pszMagic) || owner != m_data.m_ownerId)
            return false;
        if (bCheckVersion) {
            // The record form follows the version's minor digit (byte 54 of the file).
            if (strVersion == CStringW(kVersion220))
                bTyped = true;
            else if (strVersion != CStringW(kVersion210))
                return false;
        }
    } catch (long) {
        return false;
    }
    return true;
}

void CLegacyImport::ImportPeer(CLegacyP2PHistory* pPeer)
{
    // A peer with an invalid ID is counted as skipped and gets no transaction.
    if (!pPeer->m_idPeer.IsValid()) {
        ++m_stats.nPeersSkipped;
        return;
    }
    CStringW strPath;
    strPath.Format(L"%s\\%s.msg", m_data.m_szLegacyFolder,
                   static_cast<const wchar_t*>(pPeer->m_idPeer.FormatW()));
    // One stream for every peer's file: its read-ahead buffer is allocated once.
    CFileByteStream& file = m_peerFile;
    // The peer's file is the folder, a backslash, the peer's ID text and ".msg".
    bool bTyped = false;
    if (!OpenMessageFile(file, strPath, kMessageMagic, true, bTyped)) {
        file.Close();
        ++m_stats.nPeersSkipped;
        return;
    }
    // A failed BeginBlock has already set m_bBroken, so the peer is not counted and the conversion
    // stops after it.
    if (!BeginBlock()) {
        file.Close();
        return;
    }

    // These counts are put back if the block is rolled back or fails to commit, so the stats count
    // only committed rows.
    const int nMessagesBefore = m_stats.nMessagesImported;
    const int nSkippedBefore = m_stats.nRecordsSkipped;
    int rc = SQLITE_OK;
    bool bReadOK = true;
    // Offset 0 and offsets beyond the file go into the set as well; reader.Open then answers false
    // for them.
    std::unordered_set<DWORD> setOffsets;  // a block listed twice is read once
    try {
        // The peer's alias row, history mark and table come from the index name before any record
        // is read.
        rc = EnsurePeer(pPeer->m_idPeer, pPeer->GetPeerName());
        // The records go from the file to their rows one by one, through one record whose
        // buffers are reused: no message object is made for them.
        CLegacyBlockReader reader;
        for (int iDay = 0; iDay < pPeer->GetDayCount() && rc == SQLITE_OK; ++iDay) {
            CLegacyP2PDay* pDay = pPeer->GetDay(iDay);
            if (!setOffsets.insert(pDay->m_dwOffset1).second)
                continue;
            if (!reader.Open(file, pDay->m_dwOffset1, bTyped))
                continue;
            for (DWORD i = 0; i < reader.GetCount() && rc == SQLITE_OK; ++i) {
                reader.Read(m_record);
                CPackedDateTime when;
                // A record without a usable date of its own takes the day's date from the index;
                // if neither gives one, the record is skipped.
                if (!ResolveDate(m_record.date, &pDay->m_date, nullptr, when)) {
                    ++m_stats.nRecordsSkipped;
                    continue;
                }
                rc = ImportRecord(m_record, when);
            }
        }
        // The last pending time is noted inside this block, so its journal entry is undone with
        // the block if the commit fails.
        if (rc == SQLITE_OK)
            FlushLastTime();
    } catch (long) {
        bReadOK = false;
    } catch (const std::bad_alloc&) {
        bReadOK = false;
    }
    file.Close();

    // On a read throw or a database error, the rows, the cache changes and the counts of this peer
    // all go back.
    if (!bReadOK || rc != SQLITE_OK) {
        RollbackBlock();
        m_stats.nMessagesImported = nMessagesBefore;
        m_stats.nRecordsSkipped = nSkippedBefore;
        ++m_stats.nPeersSkipped;
        return;
    }
    // A failed commit has set m_bBroken inside CommitBlock, so the import stops and the outer
    // transaction is rolled back.
    if (CommitBlock())
        ++m_stats.nPeersImported;
    else {
        m_stats.nMessagesImported = nMessagesBefore;
        m_stats.nRecordsSkipped = nSkippedBefore;
        ++m_stats.nPeersSkipped;
    }
}

int CLegacyImport::ImportLegacyP2PMessage(const CUserID& sender, const CStringW& strSenderName,
                                          const CUserID& receiver, const CStringW& strRecvName,
                                          const CStringW& strText, const CPackedDateTime& date)
{
    // The peer is the receiver when the owner sent the message and the sender in every other case,
    // even when the receiver is not the owner. Such messages are stored with type 0.
    const bool bFromOwner = sender == m_data.m_ownerId;
    const CUserID& peer = bFromOwner ? receiver : sender;
    if (!sender.IsValid() || !peer.IsValid()) {
        ++m_stats.nRecordsSkipped;
        return SQLITE_OK;
    }
    if (bFromOwner)
        NoteOwnerName(strSenderName);
    int rc = EnsurePeerTable(peer, bFromOwner ? strRecvName : strSenderName);
    if (rc == SQLITE_OK)
        rc = m_data.m_db.InsertP2PMsgPacked(sender, peer, strText, date, 0);
    if (rc == SQLITE_OK) {
        NoteLastTime(peer, date);
        ++m_stats.nMessagesImported;
    }
    return rc;
}

int CLegacyImport::ImportLegacyTypedMessage(const CUserID& sender, const CStringW& strSenderName,
                                            const CUserID& receiver, const CStringW& strRecvName,
                                            const CStringW& strText, bool bType16,
                                            const CPackedDateTime& date)
{
    // Same as ImportLegacyP2PMessage, but the owner's name is not noted and the stored type is 16
    // when bType16, else 1.
    const bool bFromOwner = sender == m_data.m_ownerId;
    const CUserID& peer = bFromOwner ? receiver : sender;
    if (!sender.IsValid() || !peer.IsValid()) {
        ++m_stats.nRecordsSkipped;
        return SQLITE_OK;
    }
    int rc = EnsurePeerTable(peer, bFromOwner ? strRecvName : strSenderName);
    if (rc == SQLITE_OK)
        rc = m_data.m_db.InsertP2PMsgPacked(sender, peer, strText, date, bType16 ? 16 : 1);
    if (rc == SQLITE_OK) {
        NoteLastTime(peer, date);
        ++m_stats.nMessagesImported;
    }
    return rc;
}

namespace {

// A name as a legacy message answers it: cut to its first kMaxNameLength characters; an empty one
// is the ID's text.
CStringW MessageName(const CStringW& strName, const CUserID& id)
{
    // A 300-character name gives its first 255 characters; an empty one gives the ID's text.
    if (strName.IsEmpty())
        return id.FormatW();
    return strName.GetLength() > kMaxNameLength ? strName.Left(kMaxNameLength) : strName;
}

bool SameText(const CStringW& a, const CStringW& b)
{
    // Equal buffer pointers answer true without comparing characters; otherwise the texts are
    // compared.
    return a.GetString() == b.GetString() || a == b;
}

}  // namespace

int CLegacyImport::ImportRecord(const CLegacyRecord& rec, const CPackedDateTime& when)
{
    // ImportLegacyP2PMessage and ImportLegacyTypedMessage for a record, with what repeats from
    // row to row of a block done once: the owner's name is noted again only when it changes,
    // the peer's table is ensured once while the peer stays the same, and the peer's last time
    // is noted once for a run of its rows.
    const bool bFromOwner = rec.sender == m_data.m_ownerId;
    const CUserID& peer = bFromOwner ? rec.receiver : rec.sender;
    if (!rec.sender.IsValid() || !peer.IsValid()) {
        ++m_stats.nRecordsSkipped;
        return SQLITE_OK;
    }
    // The owner's name is noted only from records of type 0. It is noted again only when the raw
    // sender name read changes: names A, A, B note A once and then B.
    if (bFromOwner && rec.wType == 0 &&
        !(m_bOwnerNamed && SameText(rec.strSenderName, m_strOwnerNameRead))) {
        NoteOwnerName(MessageName(rec.strSenderName, rec.sender));
        m_strOwnerNameRead = rec.strSenderName;
        m_bOwnerNamed = true;
    }
    int rc = SQLITE_OK;
    // The table of the other side is ensured only when that peer differs from the last one ensured
    // in this block.
    if (!m_bTablePeer || peer != m_tablePeer) {
        rc = bFromOwner ? EnsurePeerTable(peer, MessageName(rec.strRecvName, rec.receiver))
                        : EnsurePeerTable(peer, MessageName(rec.strSenderName, rec.sender));
        if (rc != SQLITE_OK)
            return rc;
        m_tablePeer = peer;
        m_bTablePeer = true;
    }
    // 0 stays 0 and 16 stays 16; any other type, such as 5, is stored as 1.
    const int nType = rec.wType == 0 ? 0 : (rec.wType == 16 ? 16 : 1);
    rc = m_data.m_db.InsertP2PMsgPacked(rec.sender, peer, rec.strTextB, when, nType);
    if (rc != SQLITE_OK)
        return rc;
    // For a run of one peer, only the latest moment is kept. Times 10:00, 09:00 and 11:00 note
    // 11:00 once, when the peer changes or the block ends.
    if (m_bTimePending && peer == m_timePeer) {
        if (CompareMoments(when, m_timeLatest) > 0)
            m_timeLatest = when;
    } else {
        FlushLastTime();
        m_timePeer = peer;
        m_timeLatest = when;
        m_bTimePending = true;
    }
    ++m_stats.nMessagesImported;
    return SQLITE_OK;
}

void CLegacyImport::FlushLastTime()
{
    // The pending mark is cleared first, so a second flush notes nothing.
    if (!m_bTimePending)
        return;
    m_bTimePending = false;
    NoteLastTime(m_timePeer, m_timeLatest);
}

void CLegacyImport::ForgetRepeats()
{
    // Called at every block start, commit and undo: after a rollback, a remembered owner name,
    // table or pending time could stand for work that is gone, and a pending time is dropped here
    // without being noted.
    m_bOwnerNamed = false;
    m_bTablePeer = false;
    m_bTimePending = false;
}

// ---- Meetings ----------------------------------------------------------------------------------

void CLegacyImport::ConvertMeetings()
{
    // With no dates in the index, the meetings file is not opened.
    if (m_arrLegacyMeetings.GetSize() == 0)
        return;
    CStringW strPath;
    // The meetings file is the owner's ID text with ".msg". Its version is not checked, and its
    // records are read as 2.1.0.
    strPath.Format(L"%s\\%s.msg", m_data.m_szLegacyFolder,
                   static_cast<const wchar_t*>(m_data.m_ownerId.FormatW()));
    CFileByteStream file;
    bool bTyped = false;
    if (!OpenMessageFile(file, strPath, kMeetingMagic, false, bTyped))
        return;  // every block would find nothing

    // The MeetIDs in use: the stored meetings' and the cached ones'.
    BX_Array<CMeetRecord> arrStored;
    // Setting m_bBroken also rolls back every peer already imported, because ConvertLegacyHistory
    // then aborts the outer transaction.
    if (m_data.m_db.LoadMeetings(m_data.m_ownerId, arrStored) != SQLITE_OK) {
        m_bBroken = true;  // the numbering cannot be trusted: try again at the next open
        return;
    }
    // For each initiator, the next MeetID is one above the highest used in the database or the
    // cache: used IDs 3 and 7 give 8. An initiator not yet seen starts at 0.
    m_mapNextMeetID.clear();
    const BX_Array<CMeetRecord>* sources[2] = {&arrStored, &m_data.m_arrMeetings};
    for (const BX_Array<CMeetRecord>* pArr : sources) {
        for (int i = 0; i < pArr->GetSize(); ++i) {
            const CMeetRecord& rec = (*pArr)[i];
            DWORD& dwNext = m_mapNextMeetID[IDKey(rec.m_idInitiator)];
            const DWORD dwUsed = static_cast<DWORD>(rec.m_nMeetID);
            if (dwUsed >= dwNext)
                dwNext = dwUsed + 1;
        }
    }

    std::unordered_set<DWORD> setOffsets;
    for (int i = 0; i < m_arrLegacyMeetings.GetSize() && !m_bBroken; ++i) {
        CLegacyMeetList* pList = m_arrLegacyMeetings[i];
        // A meeting block listed twice is read once.
        for (int j = 0; j < pList->GetCount(); ++j) {
            CLegacyMeeting* pMeeting = pList->GetAt(j);
            // A zeroed offset reads as "no block", so a block shared by two meetings of any dates
            // goes to the first one only.
            if (pMeeting->m_dwOffset != 0 && !setOffsets.insert(pMeeting->m_dwOffset).second)
                pMeeting->m_dwOffset = 0;
        }
        // Each date is imported in its own block; the loop stops once a block sets m_bBroken.
        ImportMeetingDay(pList, &file);
    }
}

int CLegacyImport::NextMeetID(const CUserID& initiator)
{
    // 0 becomes 1, so MeetIDs start at 1.
    DWORD& dwNext = m_mapNextMeetID[IDKey(initiator)];
    if (dwNext == 0)
        dwNext = 1;
    // Messages may be stored under a MeetID that has no tblMeets row: do not join them.
    BX_List<CConvMsgRecord> list;
    // IDs under which LoadMeetConv finds messages are passed over, for at most 1000 probes; after
    // that the current ID is taken as it is. With next 8 and messages under 8 and 9, the answer is
    // 10 and the next is 11.
    for (int nProbe = 0; nProbe < 1000; ++nProbe) {
        m_data.m_db.LoadMeetConv(initiator, static_cast<int>(dwNext), list);
        if (list.GetCount() == 0)
            break;
        ++dwNext;
    }
    const DWORD dwMeetID = dwNext++;
    return static_cast<int>(dwMeetID);
}

void CLegacyImport::ImportMeetingDay(CLegacyMeetList* pList, CFileByteStream* pFile)
{
    // A failed BeginBlock has set m_bBroken; the date is not counted.
    if (!BeginBlock())
        return;
    CHistoryDB& db = m_data.m_db;
    const int nMessagesBefore = m_stats.nMessagesImported;
    const int nSkippedBefore = m_stats.nRecordsSkipped;
    BX_Array<CMeetRecord> arrStaged;
    int rc = SQLITE_OK;
    bool bReadOK = true;
    try {
        for (int j = 0; j < pList->GetCount() && rc == SQLITE_OK; ++j) {
            CLegacyMeeting* pMeeting = pList->GetAt(j);
            // False for a meeting without a block in this file, a zeroed duplicate offset
            // included.
            if (!pMeeting->ReadMessages(*pFile))
                continue;
            std::vector<KeptMessage> kept;
            kept.reserve(static_cast<size_t>(pMeeting->GetCount()));
            for (int k = 0; k < pMeeting->GetCount(); ++k) {
                CLegacyMessage* pMsg = pMeeting->GetAt(k);
                KeptMessage km{pMsg, CPackedDateTime()};
                // A message needs a valid sender and a date, taken from its own date, then the
                // meeting's, then the list's.
                if (!pMsg->m_idSender.IsValid() ||
                    !ResolveDate(pMsg->m_date, &pMeeting->m_date, &pList->m_date, km.when)) {
                    ++m_stats.nRecordsSkipped;
                    continue;
                }
                kept.push_back(km);
            }
            if (kept.empty()) {
                // A meeting with no kept message is not stored; its messages are freed at once.
                pMeeting->Clear();
                continue;
            }
            CMeetRecord rec;
            // The first kept message decides the initiator, the MeetID and the start time;
            // attendees are the distinct senders in the order they first speak.
            rec.m_idInitiator = kept.front().pMsg->m_idSender;
            rec.m_nMeetID = NextMeetID(rec.m_idInitiator);
            rec.m_dtStart = ToDateTime(kept.front().when);
            for (const KeptMessage& km : kept) {
                if (!rec.m_arrAttendees.Contains(km.pMsg->m_idSender))
                    rec.m_arrAttendees.Add(km.pMsg->m_idSender);
            }
            // The row first: it also creates the initiator's message table when missing.
            rc = db.InsertMeeting(rec, TRUE);
            for (size_t k = 0; k < kept.size() && rc == SQLITE_OK; ++k) {
                rc =
                    db.InsertMeetMsg(rec.m_idInitiator, rec.m_nMeetID, kept[k].pMsg->m_idSender,
                                     CUserID(), kept[k].pMsg->m_strTextB, ToDateTime(kept[k].when));
                if (rc == SQLITE_OK)
                    ++m_stats.nMessagesImported;
            }
            // The messages are freed as soon as they are stored, so at most one meeting's messages
            // are held at a time.
            pMeeting->Clear();
            if (rc == SQLITE_OK)
                arrStaged.Add(rec);
        }
    } catch (long) {
        bReadOK = false;
    } catch (const std::bad_alloc&) {
        bReadOK = false;
    }
    // Runs on every path, so messages of a meeting whose read threw are freed too.
    for (int j = 0; j < pList->GetCount(); ++j) pList->GetAt(j)->Clear();

    // CommitBlock undoes its own journal entries when it fails, so only a read or database failure
    // rolls back here. The date's staged meetings and counts are dropped either way.
    if (!bReadOK || rc != SQLITE_OK || !CommitBlock()) {
        if (!bReadOK || rc != SQLITE_OK)
            RollbackBlock();
        m_stats.nMessagesImported = nMessagesBefore;
        m_stats.nRecordsSkipped = nSkippedBefore;
        ++m_stats.nMeetingDaysSkipped;
        return;
    }
    // Staged meetings wait in m_arrImportedMeetings until the outer commit, when PublishMeetings
    // adds them to the cache.
    for (int k = 0; k < arrStaged.GetSize(); ++k) m_arrImportedMeetings.Add(arrStaged[k]);
    m_stats.nMeetingsImported += arrStaged.GetSize();
    ++m_stats.nMeetingDaysImported;
}

void CLegacyImport::PublishMeetings()
{
    if (m_arrImportedMeetings.GetSize() == 0)
        return;
    // SQLite numbered the rows: take their IndexIDs back (initiator and MeetID are unique among
    // the imported ones).
    BX_Array<CMeetRecord> arrStored;
    std::unordered_map<unsigned long long, std::unordered_map<DWORD, int>> mapIndex;
    // If the reload fails, each record keeps the IndexID it was staged with.
    if (m_data.m_db.LoadMeetings(m_data.m_ownerId, arrStored) == SQLITE_OK) {
        for (int i = 0; i < arrStored.GetSize(); ++i) {
            const CMeetRecord& rec = arrStored[i];
            mapIndex[IDKey(rec.m_idInitiator)][static_cast<DWORD>(rec.m_nMeetID)] = rec.m_nIndexID;
        }
    }
    BX_Array<CMeetRecord>& arrMeetings = m_data.m_arrMeetings;
    for (int k = 0; k < m_arrImportedMeetings.GetSize(); ++k) {
        CMeetRecord rec = m_arrImportedMeetings[k];
        const auto itInitiator = mapIndex.find(IDKey(rec.m_idInitiator));
        if (itInitiator != mapIndex.end()) {
            const auto it = itInitiator->second.find(static_cast<DWORD>(rec.m_nMeetID));
            if (it != itInitiator->second.end())
                rec.m_nIndexID = it->second;
        }
        // After every meeting that does not start later: the array stays in start order.
        int lo = 0;
        int hi = arrMeetings.GetSize();
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (CompareMeetByStart(&arrMeetings[mid], &rec) <= 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        arrMeetings.InsertAt(lo, rec);
    }
    m_arrImportedMeetings.RemoveAll();
}

// ---- Blocks and the cache journal --------------------------------------------------------------

bool CLegacyImport::BeginBlock()
{
    // The mark lets a rollback of this block undo only its own journal entries; clearing the set
    // makes the first change of each peer in this block journaled again.
    ForgetRepeats();
    m_nJournalMark = m_journal.size();
    m_setJournaled.clear();
    // Sets m_bBroken on failure, so the whole import stops and rolls back.
    const int rc = m_data.m_db.BeginTransaction();
    if (rc != SQLITE_OK) {
        m_data.m_db.RollbackTransaction();  // the level counts even when it failed
        m_bBroken = true;
        return false;
    }
    return true;
}

bool CLegacyImport::CommitBlock()
{
    // Entries stay in the journal after a successful commit, so a failure of the outer transaction
    // can still undo them.
    ForgetRepeats();
    const int rc = m_data.m_db.CommitTransaction();
    m_setJournaled.clear();
    if (rc != SQLITE_OK) {
        UndoJournal(m_nJournalMark);
        m_bBroken = true;
        return false;
    }
    return true;
}

void CLegacyImport::RollbackBlock()
{
    // Rolls back this block's level, then restores every cache entry this block changed.
    m_data.m_db.RollbackTransaction();
    UndoJournal(m_nJournalMark);
    m_setJournaled.clear();
}

void CLegacyImport::Journal(const CUserID& id)
{
    // Only the first change of a peer in a block is recorded, so the entry holds that peer's state
    // from before the block.
    if (!m_setJournaled.insert(IDKey(id)).second)
        return;
    JournalEntry entry;
    entry.id = id;
    const CAliasInfo* pInfo = m_data.m_mapPeers.PLookup(id);
    entry.bExisted = pInfo != nullptr;
    if (pInfo != nullptr)
        entry.old = *pInfo;
    m_journal.push_back(entry);
}

void CLegacyImport::UndoJournal(size_t nMark)
{
    ForgetRepeats();
    // Entries are undone newest first, so a peer journaled in several blocks ends with its state
    // from before the earliest of them. An entry that did not exist before is removed.
    while (m_journal.size() > nMark) {
        const JournalEntry& entry = m_journal.back();
        if (entry.bExisted)
            m_data.m_mapPeers.SetAt(entry.id, entry.old);
        else
            m_data.m_mapPeers.RemoveKey(entry.id);
        m_journal.pop_back();
    }
    // Keeps the block's mark from pointing past the journal after a deeper undo.
    if (m_nJournalMark > m_journal.size())
        m_nJournalMark = m_journal.size();
}

// ---- Peers -------------------------------------------------------------------------------------

int CLegacyImport::EnsurePeer(const CUserID& peer, const CStringW& strAlias)
{
    CHistoryDB& db = m_data.m_db;
    if (peer == m_data.m_ownerId)
        m_bOwnerNamed = false;  // the owner's entry changes: its name is noted again
    Journal(peer);
    // A peer the client already knows keeps its alias row; only its history mark is set.
    const bool bNewRow = db.InsertAlias(peer, strAlias, TRUE) == SQLITE_OK;
    if (!bNewRow) {
        const int rc = db.SetHaveP2P(peer, TRUE);
        if (rc != SQLITE_OK)
            return rc;
    }
    // An existing table is kept (the create then fails harmlessly); a missing one that cannot be
    // made fails the inserts that follow.
    db.CreateP2PTable(peer);

    // A new cache entry gets the alias, -1 as its reserved value and the history mark. An existing
    // one takes the alias only when its row was new.
    CAliasInfo* pInfo = m_data.m_mapPeers.PLookup(peer);
    if (pInfo == nullptr) {
        CAliasInfo info;
        info.m_strAlias = strAlias;
        info.m_nReserved = -1;
        info.m_bHaveP2P = 1;
        m_data.m_mapPeers.SetAt(peer, info);
    } else {
        if (bNewRow)
            pInfo->m_strAlias = strAlias;
        pInfo->m_bHaveP2P = 1;
    }
    return SQLITE_OK;
}

int CLegacyImport::EnsurePeerTable(const CUserID& peer, const CStringW& strAlias)
{
    // A cache entry that already has the history mark needs nothing, which makes this cheap for
    // every record after the first.
    CAliasInfo* pInfo = m_data.m_mapPeers.PLookup(peer);
    if (pInfo != nullptr && pInfo->m_bHaveP2P)
        return SQLITE_OK;
    // A peer unknown to the cache takes the full path, alias row included.
    if (pInfo == nullptr)
        return EnsurePeer(peer, strAlias);
    if (peer == m_data.m_ownerId)
        m_bOwnerNamed = false;  // the owner's entry changes: its name is noted again
    Journal(peer);
    // A known peer without the mark gets the mark and its table, in the database and then in the
    // cache.
    const int rc = m_data.m_db.SetHaveP2P(peer, TRUE);
    if (rc != SQLITE_OK)
        return rc;
    m_data.m_db.CreateP2PTable(peer);
    pInfo = m_data.m_mapPeers.PLookup(peer);
    if (pInfo != nullptr)
        pInfo->m_bHaveP2P = 1;
    return SQLITE_OK;
}

void CLegacyImport::NoteOwnerName(const CStringW& strName)
{
    const CUserID& owner = m_data.m_ownerId;
    // The owner's entry loses its history mark below; after that, the table of a record with the
    // owner as peer must be ensured again.
    m_bOwnerNamed = false;  // the caller that knows the name read sets it again
    if (m_bTablePeer && m_tablePeer == owner)
        m_bTablePeer = false;  // the owner's history mark goes
    Journal(owner);
    CAliasInfo* pInfo = m_data.m_mapPeers.PLookup(owner);
    // An existing cache entry only changes in memory. A new one is also written as an alias row
    // without the history mark, unless m_bNoDbWrite is set.
    if (pInfo != nullptr) {
        pInfo->m_strAlias = strName;
        pInfo->m_bHaveP2P = 0;
        return;
    }
    CAliasInfo info;
    info.m_strAlias = strName;
    info.m_nReserved = -1;
    info.m_bHaveP2P = 0;
    m_data.m_mapPeers.SetAt(owner, info);
    if (!m_data.m_bNoDbWrite)
        m_data.m_db.InsertAlias(owner, strName, FALSE);
}

void CLegacyImport::NoteLastTime(const CUserID& peer, const CPackedDateTime& date)
{
    CAliasInfo* pInfo = m_data.m_mapPeers.PLookup(peer);
    // A peer without a cache entry gets no time. Otherwise the time only moves later, and any
    // valid moment is later than an unset one.
    if (pInfo == nullptr || CompareMoments(date, pInfo->m_lastTime) <= 0)
        return;
    Journal(peer);  // reads the map only: the entry found stays
    pInfo->m_lastTime = date;
}
