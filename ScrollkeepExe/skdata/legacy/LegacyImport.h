// CLegacyImport: takes the owner's legacy history files (LegacyHistory.h) over into the history
// database, once, during the first open of a database (NewVer neither "1" nor "2"). The data
// manager's open runs it through CScrollkeepData::RunLegacyImport, handing over only what the
// import works on (CLegacyImportTarget: the database, the owner, the legacy folder and the two
// caches it fills), so that the legacy room needs nothing of the manager's; the legacy peer and
// meeting lists live as long as this object.
//
// What is imported: every legacy peer becomes an alias row, a person table and a peer-map entry
// with its messages; every legacy meeting with messages becomes a tblMeets row (numbered by
// SQLite, with a MeetID its initiator does not use yet), its messages in the initiator's
// meeting-message table, and an entry of the meeting array (kept in start order).
//
// Atomicity. The whole import is one transaction that ends with NewVer 1, so the database is
// either converted once or not at all, never twice: an interrupted import leaves no trace and the
// next open starts again. Inside it, every peer and every meeting day is a savepoint: a damaged
// file (reader error) or a failed statement rolls that block back, in the database and in the
// caches, the block is skipped and the import goes on. When the transaction itself cannot go on,
// everything is rolled back and NewVer stays as it was. No transaction is left open.
//
// Outside input. The files may be damaged or hostile: counts and strings are checked against the
// bytes that remain, the index is refused above kMaxIndexBytes, a peer or meetings file whose
// magic or owner is not right is skipped, IDs of kind 0 are skipped, dates that are not calendar
// dates fall back to the day's date (or the record is skipped), and a block referenced twice is
// read once. A damaged index is treated like one of another owner: nothing is imported and the
// database is marked converted. An index that exists but cannot be opened now leaves the database
// unmarked, so a later open tries again.
//
// UI thread only (the login's open). Nothing throws out of Run.
#pragma once

#include <windows.h>

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "BX_Plex.h"
#include "HistoryDB.h"
#include "HistoryRecords.h"
#include "LegacyHistory.h"
#include "LegacyStream.h"
#include "PackedDateTime.h"
#include "UserID.h"
#include "WinKit/Strings.h"

// What the import works on, by reference: the open database, the owner, the owner's legacy folder
// (HistoryPaths::LegacyFolder, "" for none), whether the database writes of client records are
// suppressed (then the owner's name goes only into the cache), and the peer map and meeting array
// it fills. Made from any object that holds members of these names (the data manager; a test's
// own), so that the import does not depend on the manager's class.
struct CLegacyImportTarget {
    template <class DATA>
    CLegacyImportTarget(DATA& data)  // NOLINT: converting on purpose
        : m_db(data.m_db),
          m_ownerId(data.m_ownerId),
          m_szLegacyFolder(data.m_szLegacyFolder),
          m_bNoDbWrite(data.m_bNoDbWrite),
          m_mapPeers(data.m_mapPeers),
          m_arrMeetings(data.m_arrMeetings)
    {
    }

    CHistoryDB& m_db;
    const CUserID& m_ownerId;
    const wchar_t* m_szLegacyFolder;
    const BYTE& m_bNoDbWrite;
    CPeerMap& m_mapPeers;
    BX_Array<CMeetRecord>& m_arrMeetings;
};

class CLegacyImport {
public:
    // What the index load found.
    enum : int {
        INDEX_MISSING = 0,     // no index file
        INDEX_LOADED = 1,      // read into the lists
        INDEX_REFUSED = 2,     // another owner, magic or version; or too large
        INDEX_DAMAGED = 3,     // a read failed part-way (the lists are emptied)
        INDEX_UNREADABLE = 4,  // present but cannot be opened now
    };
    // The largest index file read. An index holds only headers; a larger one is damage.
    static constexpr DWORD kMaxIndexBytes = 32 * 1024 * 1024;

    // What the last conversion did.
    struct Stats {
        int nPeersImported = 0;
        int nPeersSkipped = 0;  // no file, wrong header, reader error or failed statement
        int nMeetingDaysImported = 0;
        int nMeetingDaysSkipped = 0;
        int nMeetingsImported = 0;
        int nMessagesImported = 0;  // person and meeting messages
        int nRecordsSkipped = 0;    // IDs of kind 0 or no usable date
        bool bCommitted = false;    // the import and NewVer 1 were committed
    };

    explicit CLegacyImport(const CLegacyImportTarget& target);
    ~CLegacyImport();
    CLegacyImport(const CLegacyImport&) = delete;
    CLegacyImport& operator=(const CLegacyImport&) = delete;

    // The first-open step: loads the index from the data manager's legacy folder and converts the
    // files. True when history was taken in (the day indexes must then be rebuilt).
    bool Run();

    // Reads the index "<folder>\<owner ID text>.ind" into the lists. False when it is missing,
    // cannot be opened, is too large, or its magic, version or owner does not match (the lists keep
    // what they had); true (without reading) when bLoad is false. A damaged index throws the
    // archive's code. GetIndexState tells which case it was.
    bool LoadLegacyIndex(bool bLoad, const wchar_t* pszFolder);
    int GetIndexState() const { return m_nIndexState; }

    // The legacy peer list, in index order.
    CLegacyP2PHistory* AddLegacyPeer(const CUserID& id);
    CLegacyP2PHistory* FindLegacyPeer(const CUserID& id) const;
    void FreeLegacyPeers();
    // The legacy meeting list: one per date, in index order.
    CLegacyMeetList* AddLegacyMeeting(const CHistoryDate& date);
    CLegacyMeetList* FindLegacyMeeting(const CHistoryDate& date) const;
    void FreeLegacyMeetings();

    // Converts the lists into the database (see the class comment). 0 when the import and NewVer 1
    // were committed, else the code that made the whole import roll back.
    int ConvertLegacyHistory();

    // One person message inside the conversion. The peer is the receiver when the sender is the
    // owner (whose name is then recorded in the peer map), else the sender; the peer gets its
    // alias row, table and map entry when it has none. A sender or peer of kind 0 is skipped (0).
    // Answers the insert's code.
    int ImportLegacyP2PMessage(const CUserID& sender, const CStringW& strSenderName,
                               const CUserID& receiver, const CStringW& strRecvName,
                               const CStringW& strText, const CPackedDateTime& date);
    // The same for a typed message (MsgType 16 when bType16, else 1), without the owner's name.
    int ImportLegacyTypedMessage(const CUserID& sender, const CStringW& strSenderName,
                                 const CUserID& receiver, const CStringW& strRecvName,
                                 const CStringW& strText, bool bType16,
                                 const CPackedDateTime& date);

    const Stats& GetStats() const { return m_stats; }

    BX_Array<CLegacyP2PHistory*> m_arrLegacyPeers;
    BX_Array<CLegacyMeetList*> m_arrLegacyMeetings;

private:
    struct JournalEntry {
        CUserID id;
        bool bExisted;
        CAliasInfo old;
    };

    void ImportPeer(CLegacyP2PHistory* pPeer);
    // One person message of a block (the two public imports above for a record).
    int ImportRecord(const CLegacyRecord& rec, const CPackedDateTime& when);
    // Notes the last time held back for a run of one peer's rows.
    void FlushLastTime();
    // Forgets what ImportRecord skips while it repeats (at every block's start and end).
    void ForgetRepeats();
    void ImportMeetingDay(CLegacyMeetList* pList, CFileByteStream* pFile);
    void ConvertMeetings();
    void PublishMeetings();

    // Opens a legacy message file and checks its magic and owner; bTyped tells 2.2.0 records.
    bool OpenMessageFile(CFileByteStream& file, const CStringW& strPath, const char* pszMagic,
                         bool bCheckVersion, bool& bTyped);

    // Savepoints of one block, with the cache changes made inside it.
    bool BeginBlock();
    bool CommitBlock();
    void RollbackBlock();
    // Remembers the peer-map entry of an ID before its first change in the current block.
    void Journal(const CUserID& id);
    void UndoJournal(size_t nMark);

    // Alias row, HaveP2p 1, person table and map entry for a peer (an existing row or table is
    // kept). Answers the code of the alias write.
    int EnsurePeer(const CUserID& peer, const CStringW& strAlias);
    // EnsurePeer unless the peer map already knows the peer with history.
    int EnsurePeerTable(const CUserID& peer, const CStringW& strAlias);
    // The owner's own name in the peer map (as a client record records it).
    void NoteOwnerName(const CStringW& strName);
    void NoteLastTime(const CUserID& peer, const CPackedDateTime& date);

    int NextMeetID(const CUserID& initiator);

    CLegacyImportTarget m_data;
    int m_nIndexState;
    Stats m_stats;
    bool m_bBroken;  // the outer transaction cannot go on
    std::unordered_map<unsigned long long, CLegacyP2PHistory*> m_mapPeerIndex;
    std::unordered_map<long long, CLegacyMeetList*> m_mapMeetingIndex;

    std::vector<JournalEntry> m_journal;
    size_t m_nJournalMark;
    std::unordered_set<unsigned long long> m_setJournaled;  // IDs journaled in the current block

    // What ImportRecord does not do again while it repeats within a block.
    CFileByteStream m_peerFile;   // the peer file being read (its buffer is reused)
    CLegacyRecord m_record;       // the record read last; its buffers are reused
    bool m_bOwnerNamed;           // the owner's name was noted from m_strOwnerNameRead
    CStringW m_strOwnerNameRead;  // as the record gave it
    bool m_bTablePeer;            // m_tablePeer has its alias row, table and map entry
    CUserID m_tablePeer;
    bool m_bTimePending;  // m_timeLatest is the latest time of m_timePeer's rows not yet noted
    CUserID m_timePeer;
    CPackedDateTime m_timeLatest;

    std::unordered_map<unsigned long long, DWORD> m_mapNextMeetID;
    BX_Array<CMeetRecord> m_arrImportedMeetings;  // committed blocks, not yet in the cache
};
