// CHistoryDB: the connection to one owner's history database and every SQL statement of the store.
//
// The file is "<program folder>vantordesk\history\<owner ID text>.db" (see HistoryPaths; Open is
// the one place that makes the history's folders). Its schema, its text forms and its "tblSysInfo"
// marks are shared with the client program, which writes the same file while the viewer runs:
// statements, column forms and table names follow the client's; the file's journal mode, page
// size and text encoding are never changed.
//
// Threads. The UI thread owns the object. Every method may also be called from another thread: the
// main connection is guarded by a lock held for the duration of one method (never across calls), so
// a call made while another thread is inside the store waits for that one method instead of failing
// or being dropped. The text searches (SearchP2P, SearchMeetConv, SearchGroupConv) run on a read
// connection of their own, opened on first use: a search worker therefore never holds the main
// lock, and the UI thread's loads never wait for a search. SQLite's file locks order the two
// connections and the client: every connection waits up to kBusyTimeoutMs for a lock held
// elsewhere; a writer's commit waits at most for the search statement that is running.
//
// Transactions nest: BeginTransaction/CommitTransaction pairs may be stacked (the outermost pair is
// the real transaction, inner pairs are savepoints), and RollbackTransaction undoes the innermost
// level. A commit that fails rolls its level back and answers the failure.
//
// Answers: SQLite result codes unless a method says otherwise; kNotOpen (SQLITE_MISUSE) from a
// statement method while no connection is open (loads then read nothing). An ID of kind 0 never
// names a table or a file: such a call answers kBadName (loads read nothing).
//
// The busy mark of the older design is gone; its answers survive only where they are the failure
// values callers test for (-1 from a page load, true from the emptiness tests).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "BX_CriticalSection.h"
#include "BX_DateTimeEx.h"
#include "BX_Plex.h"
#include "HistoryConnection.h"
#include "HistoryRecords.h"
#include "PackedDateTime.h"
#include "UserID.h"
#include "WinKit/Strings.h"

struct sqlite3;
struct sqlite3_stmt;

// The group-day map hashes a day by its day number shifted right by 4 bits.
template <>
inline UINT HashKey<BX_DateEx>(const BX_DateEx& key)
{
    return static_cast<UINT>(key.m_nDays) >> 4;
}

// The data manager's caches, as the database class fills them. Map values held by pointer are
// allocated here with new and owned by the map's owner, who deletes them before clearing the map;
// a loader that replaces a value deletes the one it replaces.
typedef BX_HashMap<CUserID, CAliasInfo> CPeerMap;    // peer ID -> alias, last time, history flag
typedef BX_HashMap<UINT, CGroupInfo*> CGroupMap;     // group number -> group
typedef BX_HashMap<UINT, CDepInfo*> CDepMap;         // DepID -> department
typedef BX_HashMap<UINT, CUserIDArray*> CP2PDayMap;  // day number -> peers with messages
typedef BX_HashMap<BX_DateEx, BX_Array<int>*> CGroupDayMap;  // day -> groups with messages

// Deletes the values of a map that owns them and empties it.
template <class KEY, class T>
void FreeOwnedValues(BX_HashMap<KEY, T*>& map)
{
    POSITION pos = map.GetStartPosition();
    while (pos != nullptr) {
        KEY key;
        T* pValue = nullptr;
        map.GetNextAssoc(pos, key, pValue);
        delete pValue;
    }
    map.RemoveAll();
}

// One row of the older layout's tblMeets (read only by the migration).
class COldMeetInfo {
public:
    COldMeetInfo() : m_nIndex(0) {}
    COldMeetInfo(const COldMeetInfo& src) = default;
    COldMeetInfo& operator=(const COldMeetInfo& src) = default;

    int m_nIndex;            // first column: the key of its messages in tblMeetsConv.MeetIndex
    CStringW m_strKey;       // the initiator's ID text immediately followed by the meeting number
    CPackedDateTime m_time;  // third column
    CStringW m_strText;      // fourth column
};

// One row of the older layout's tblMeetsConv.
class COldMeetConvRecord {
public:
    COldMeetConvRecord() : m_nIndex(0), m_nMeetIndex(0) {}
    COldMeetConvRecord(const COldMeetConvRecord& src) = default;
    COldMeetConvRecord& operator=(const COldMeetConvRecord& src) = default;

    int m_nIndex;  // the row's IndexID
    int m_nMeetIndex;
    CUserID m_idSender;
    CUserID m_idReceiver;  // stays empty
    BX_DateTimeEx m_dtSend;
    CStringW m_strContent;
};

// Comma list of decimal numbers: for every "," the piece before it is appended as its atoi value
// (an empty piece gives 0); after the last "," the rest is appended when it is not empty.
void ParseDepNodeIDs(const char* pszText, BX_Array<int>& arrOut);

// ParseIDList that keeps what fits: when the whole list would exceed nLimit IDs, the longest run of
// leading items that fits is taken instead of nothing. True when the array holds any ID.
bool ParseIDListUpTo(unsigned int uOwnerPart1, const CStringA& strText, CUserIDArray& ids,
                     int nLimit);

// The ID texts joined by "," (no trailing ","); IDs of kind 0 are left out.
void AppendIDList(CStringA& strOut, const CUserIDArray& ids);

class CHistoryDB {
public:
    enum : int {
        // Open's own answers.
        OPEN_NO_FILE = 1001,         // no history file and a password test was asked
        OPEN_WRONG_PASSWORD = 1002,  // digest differs, or no stored password
        OPEN_NO_PASSWORD_TABLE = 1003,
        OPEN_FAILED = 1004,
        // StreamMarkedCopy: the file must be copied first (nothing was read).
        kNeedsCopy = -2,
        // Statement methods while no connection is open, and names refused.
        kNotOpen = 21,  // SQLITE_MISUSE
        kBadName = 21,
        // How long a connection waits for a lock held by another connection or the client.
        kBusyTimeoutMs = 5000,
        // IDs read from one stored list, at most.
        kListLimit = 6000,
        kDepUserLimit = 100,
    };

    static const char kMemoText[];  // "vantor histroy db file 3.2"
    static const int kSchemaVersion = 771;
    // The most a copy of a history file may write, and the most a crash-left journal may grow
    // the file to: the same as the restore's size cap (CScrollkeepData::kDefaultMaxRestoreBytes).
    static const unsigned long long kDefaultMaxFileBytes = 4ULL * 1024 * 1024 * 1024;

    CHistoryDB();
    ~CHistoryDB();
    CHistoryDB(const CHistoryDB&) = delete;
    CHistoryDB& operator=(const CHistoryDB&) = delete;

    // ---- Connection, schema, open and upgrade ----------------------------------------------

    // Closes both connections (an open transaction is rolled back).
    void Close();
    bool IsOpen() const;

    // Opens the owner's file (closing any earlier connection first): 0 opened; 1001 no file and
    // bCheckPassword == 1; 1002 wrong password (also for an empty tblPassword); 1003 tblPassword
    // cannot be read; 1004 the file cannot be opened (or the owner is of kind 0); another value is
    // the SQLite code of a failed creation of a new file. After 1002 and 1003 the connection is
    // closed. A damaged file is set aside (moved, byte for byte as found, with its journal) and
    // replaced by the owner's newest good backup copy (or a new file), and the open goes on with
    // it; the notice of StoreHost is given, and TakeSetAsideFile names the set-aside file. Damaged
    // are: a file SQLite reports as not a database or corrupt, or whose schema it cannot read at
    // all (refused at its header); one without tblSysInfo; one with a view, index or trigger under
    // a history table's name; one beside a crash-left journal whose rollback would grow it beyond
    // the pages the journal holds or m_ullMaxFileBytes (looked at before SQLite sees the
    // journal); one marked damaged (MarkDamaged), or due a version step, that integrity_check
    // finds unsound. A crash-left journal that SQLite would play back is played back into a copy
    // of the pair first, and the copy gets all of these checks and integrity_check: only a sound
    // result lets SQLite play the journal back into the file. These checks come before anything
    // writes to the file. Version steps 768..770 -> 771 and the migration of the older layout run
    // in one transaction; the older layout is that of every 768 and 769 file and of a 770 file
    // whose tblMeets has no InitiatorID column. *pbRebuildDays becomes true when a step ran.
    // Caches: LoadAll when bLoadCaches (in one read transaction), the old-layout loaders for a
    // migrated file. The daily backup copies are not made here (see CDailyBackup): the login never
    // waits for a copy.
    int Open(const CUserID& owner, CPeerMap& mapPeers, BX_Array<CMeetRecord>& arrMeetings,
             CGroupMap& mapGroups, bool* pbRebuildDays, char bCheckPassword,
             const wchar_t* pszPassword, BYTE bLoadCaches);

    // Opens any database file by path, for a second instance (the merge of a restored backup):
    // no folder, no recovery, no upgrade. With bUntrusted the connection is opened read-only with
    // SQLite's defensive configuration and without trusting its schema, and keeps its lock until
    // it is closed (the file must be private to the caller). Answers the SQLite code.
    int OpenPath(const wchar_t* pszPath, bool bUntrusted);

    // The tables of a new file, with its tblSysInfo row (771, owner, "0", memo); the first failing
    // statement's code, or 0.
    int CreateTables(const char* pszOwnerIdText);
    // "Update tblSysInfo Set NewVer='%d' where idOwner='%s'".
    int SetNewVer(const CUserID& owner, char value);
    // NewVer of the first tblSysInfo row begins with "1" / "2". False when it cannot be read.
    bool IsLegacyImported();
    bool IsRestoredCopy();

    int BeginTransaction();
    int CommitTransaction();
    int RollbackTransaction();
    int GetTransactionDepth() const;

    // A read transaction around a run of reads on the main connection: the file is locked and
    // checked once for the run instead of once per statement. Pairs nest; inside a write
    // transaction they do nothing. Only reads belong inside: a write transaction begun within
    // ends the read transaction first (its reads are done), so that it still takes the write lock
    // up front. Use CHistoryReadScope.
    int BeginRead();
    void EndRead();

    // A consistent copy of the open database into a new file (SQLite's online backup); the copy
    // is written under a temporary name and renamed into place only when complete. Answers the
    // SQLite code (SQLITE_TOOBIG for a database bigger than m_ullMaxFileBytes: nothing written).
    int BackupTo(const wchar_t* pszPath);
    // Hands the bytes of the database file to write, in blocks, as they stand in one read
    // transaction of this connection (its shared lock keeps every writer off the file while it is
    // read), with the system row's NewVer given the character chNewVer in the stream only: the
    // file itself is only read. kNeedsCopy, before anything was handed over, when the file cannot
    // be read so: a write transaction of this connection is open, the file is in WAL mode or
    // reaches SQLite's lock page, its header gives no valid page count, or its system row is not
    // one row of this owner with a one-character NewVer held in the table's root page (the caller
    // then copies with BackupTo). Else 0 after the last block, or the code of the failure
    // (SQLITE_IOERR for a read, SQLITE_ABORT when write answered false).
    int StreamMarkedCopy(const CUserID& owner, char chNewVer,
                         const std::function<bool(const unsigned char*, unsigned)>& write);

    // The file opened by Open ("" before) and its vantordesk folder (with trailing backslash).
    CStringW GetPath() const;
    CStringW GetFolder() const;

    // ---- Person-to-person tables, peer list, meetings ---------------------------------------

    int CreateP2PTable(const CUserID& peer);
    int DropP2PTable(const CUserID& peer);
    int ClearP2PTable(const CUserID& peer);  // deletes every row
    int InsertP2PMsg(const CUserID& sender, const CUserID& peer, const BX_DateTimeEx& time,
                     const wchar_t* pszContent, int nType);
    // The content's GetLength() units (a text without NUL inside) and its terminator.
    int InsertP2PMsgPacked(const CUserID& sender, const CUserID& peer, const CStringW& strContent,
                           const CPackedDateTime& time, int nType);
    int InsertP2PMsgText(const CUserID& sender, const CUserID& peer, const CStringW& strContent,
                         const BX_DateTimeEx& time, int nType);
    int GetP2PMsgCount(const CUserID& peer);   // 0 when it cannot be read
    bool HasP2PMessages(const CUserID& peer);  // true when the count cannot be read
    // Appends the peer's rows of one day (day 0: all); answers the list's count.
    int LoadP2PByDay(BX_List<CP2PMsgRecord>& list, const CUserID& peer, int nDay);
    // One page (order SendTime desc, IndexID desc); appends; answers the list's count, -1 when no
    // connection is open.
    int LoadP2PPage(BX_List<CP2PMsgRecord>& list, CP2PPageQuery& query);
    int LoadP2PHeaders(const CUserID& peer, BX_Array<CP2PMsgItem>& items, BYTE tag);  // 0 / -1
    int LoadP2PContents(const CUserID& peer, BX_Array<CP2PMsgItem>& items, BYTE tag);
    int DeleteP2PByDay(BX_DateEx day, const CUserID& peer);
    // Hits (kind 0, targets the peer's two parts) appended; answers their number.
    int SearchP2P(const CUserID& peer, const wchar_t* pszPattern, BX_Array<CSearchResult>& results);
    // A read transaction of the search connection around a run of the text searches: the file is
    // locked once for the run instead of once per table. Keep runs short (the client's commits
    // wait for a run); EndSearchRun ends it. Nothing happens while the search connection cannot
    // be had. Any thread; the searches of the run on the same thread.
    void BeginSearchRun();
    void EndSearchRun();

    int InsertAlias(const CUserID& id, const CStringW& strAlias, BOOL bHaveP2P);
    int SetHaveP2P(const CUserID& id, BOOL bHave);
    int SetAlias(const CUserID& id, const CStringW& strAlias);
    int RemovePeer(const CUserID& id);  // drop + HaveP2p '0' in one transaction

    int AddMeeting(const CUserID& initiator, unsigned int uMeetID);
    int InsertMeeting(const CMeetRecord& meeting, BOOL bNew);
    int DeleteAllMeetings();  // every tblMeets row
    int DeleteMeeting(const CUserID& initiator, int nMeetID);
    int DropMeetConvTable(const CUserID& initiator);
    int InsertMeetMsg(const CUserID& initiator, int nMeetID, const CUserID& sender,
                      const CUserID& receiver, const wchar_t* pszContent,
                      const BX_DateTimeEx& time);
    int LoadMeetConv(const CUserID& initiator, int nMeetID, BX_List<CConvMsgRecord>& list);
    int LoadMeetConvPage(BX_List<CConvMsgRecord>& list, CMeetPageQuery& query);
    // Hits of kind 2: m_nTarget1 = nTarget, m_nTarget2 = the row's MeetID (so a caller can find
    // the hit's own meeting).
    int SearchMeetConv(const CUserID& initiator, int nDay, const wchar_t* pszPattern,
                       BX_Array<CSearchResult>& results, int nTarget);

    // ---- Day indexes --------------------------------------------------------------------------

    int InsertP2PDate(BX_DateEx day, const CUserIDArray& ids);
    int UpdateP2PDate(BX_DateEx day, const CUserIDArray& ids);  // no ID: deletes the day's rows
    int InsertGroupDate(BX_DateEx day, const BX_Array<int>& groups);
    int UpdateGroupDate(BX_DateEx day, const BX_Array<int>& groups);
    int ClearP2PDates();
    int ClearGroupDates();
    int LoadP2PDates(const CUserID& owner, CP2PDayMap& mapDays);
    // Rebuilds tblP2PDate from the person tables of the peers with history (the old rows are
    // cleared in the same transaction) and refills mapDays with it. The last statement's code.
    int RebuildP2PDates(CP2PDayMap& mapDays, CPeerMap& mapPeers);
    // bRebuild: the same for tblGroupDate from the groups' tables; otherwise loads tblGroupDate.
    // True when the last statement succeeded.
    bool RebuildGroupDates(CGroupMap& mapGroups, CGroupDayMap& mapDays, BOOL bRebuild);
    // The day with the time of its latest message (max(SendTime)); time 0 when there is none.
    BX_DateTimeEx& GetLastP2PTimeOfDay(BX_DateTimeEx& out, BX_DateEx day, const CUserID& peer);
    BX_DateTimeEx& GetLastGroupTimeOfDay(BX_DateTimeEx& out, BX_DateEx day, int nGroup);

    // ---- Groups, SMS, departments, pictures -----------------------------------------------

    // The four group writes do nothing and answer 0 while m_bOpened is 0.
    int AddGroup(int nGroup, const CStringW& strName);
    int RenameGroup(int nGroup, const CStringW& strName);
    int SetGroupMemo(int nGroup, const CStringW& strMemo);
    // Writes the members as Memo in the form its readers take (UTF-16LE ID texts joined by ",").
    int SetGroupMembers(int nGroup, const CUserIDArray& members);
    int InsertGroupMsg(int nGroup, const CUserID& sender, const CUserID& receiver,
                       const wchar_t* pszContent, const wchar_t* pszTimeText);
    int InsertGroupMsgAt(int nGroup, const CUserID& sender, const CUserID& receiver,
                         const CStringW& strContent, const BX_DateTimeEx& time);
    // True for an empty or missing table; false when the count cannot be read otherwise.
    bool IsGroupConvEmpty(int nGroup);
    int LoadGroupConvByDay(BX_List<CConvMsgRecord>& list, int nGroup, int nDay);
    int LoadGroupConvPage(BX_List<CConvMsgRecord>& list, CGroupPageQuery& query);
    int LoadGroupConv(int nGroup, BX_List<CConvMsgItem>& list, BYTE tag);
    int LoadGroupConvAll(int nGroup, BX_Array<CConvMsgItem>& items, BYTE tag);
    int SearchGroupConv(int nGroup, const wchar_t* pszPattern, BX_Array<CSearchResult>& results);
    int TruncateGroupConv(int nGroup, int nLastIndex);
    int DeleteGroupConvByDay(int nGroup, BX_DateEx day);
    int DeleteGroup(int nGroup);
    int GetGroupMemo(int nGroup, CStringW& strMemo);

    int InsertSms(const CStringW& strSendNumber, const CStringW& strRecvNumber,
                  const CStringW& strContent, const BX_DateTimeEx& time, BOOL bSent);
    int DeleteSmsByDay(BX_DateEx day);
    int DeleteAllSms();
    int LoadSmsByDay(BX_DateEx day, BX_List<CSmsRecord>& list);
    int LoadAllSms(BX_List<CSmsRecord>& list);
    int LoadSmsContent(CSmsRecord& sms);

    int InsertDepartment(const CDepInfo& dep);
    int SetDepParent(int nDep, int nParent);
    int SetDepName(int nDep, const CStringW& strName);
    int SetDepUsers(int nDep, const CUserIDArray& users);
    int SetDepNodeIDs(int nDep, const BX_Array<int>& nodes);

    // The picture's bare file name (empty when there is no row): 0; 1 when it cannot be read or
    // the stored name is not a bare file name (separator, "..", drive).
    int GetBmpPath(int nIndex, CStringW& strPath);

    // ---- Cache loaders and migration of the older layout ----------------------------------

    int LoadAliasesWithLastTime(CPeerMap& mapPeers);  // empties the map first
    int LoadAliases(CPeerMap& mapPeers, bool bHaveP2POnly);
    int GetSysInfo(CUserID& owner, short& nVersion);
    int LoadGroupNames(CGroupMap& mapGroups);
    int LoadGroups(const CUserID& owner, CGroupMap& mapGroups);
    int LoadMeetings(const CUserID& owner, BX_Array<CMeetRecord>& arrMeetings);
    int LoadMeetingsOld(BX_List<COldMeetInfo>& list);
    int LoadMeetConvOld(BX_List<COldMeetConvRecord>& list, int nMeetIndex);
    int LoadDepartments(CDepMap& mapDeps, const CUserID& owner);
    int LoadAll(const CUserID& owner, CPeerMap& mapPeers, BX_Array<CMeetRecord>& arrMeetings,
                CGroupMap& mapGroups);
    int LoadAllOld(const CUserID& owner, CPeerMap& mapPeers, BX_List<COldMeetInfo>& listOld,
                   CGroupMap& mapGroups);
    int LoadGroupConvOld(int nGroup, BX_List<CConvMsgItem>& list, BYTE tag);
    // Move the older single meeting and group message tables into the per-initiator and
    // per-group tables. Rows that cannot be placed stay in the old table, which is then kept as
    // "tblMeetsConvUnplaced" / "tblGrpConvUnplaced" instead of being dropped. False when the
    // migration could not be done (the caller rolls the upgrade back).
    bool MigrateMeetings(BX_List<COldMeetInfo>& listOld, BX_Array<CMeetRecord>& arrMeetings);
    bool MigrateGroupConv(CGroupMap& mapGroups);

    // ==== Merge of a restored backup (HistoryDB_Backup.cpp) ==================================
    // "PRAGMA quick_check": 0 when SQLite finds the file sound, SQLITE_CORRUPT when it reports
    // damage, else the code of the failing call.
    int CheckIntegrity();
    // Appends every row of the peer's table with its text (IndexID order) and the tag. 0, or the
    // code of the prepare or step that failed (the array then holds what was read before).
    int LoadP2PMergeItems(const CUserID& peer, BX_Array<CP2PMsgItem>& items, BYTE tag);
    // Whether other holds the same rows as this file in the peer's table (SameP2PRows), the
    // group's table (SameGroupRows) or the initiator's meeting-message table (SameMeetConvRows):
    // every stored column but IndexID compared as stored (type and bytes), IndexID order, both
    // selects stepped together so that nothing is copied; bSame only when at least one row. 0, or
    // the code of the call that failed on either side (bSame false).
    int SameP2PRows(CHistoryDB& other, const CUserID& peer, bool& bSame);
    int SameGroupRows(CHistoryDB& other, int nGroup, bool& bSame);
    int SameMeetConvRows(CHistoryDB& other, const CUserID& initiator, bool& bSame);
    // Row counts that tell a failed query (a missing table included) from an empty table: the
    // code, nCount 0 on failure.
    int CountP2PMsgs(const CUserID& peer, int& nCount);
    int GetGroupMsgCount(int nGroup, int& nCount);
    int GetSmsCount(int& nCount);
    // Every message of the initiator's meetings in one read (SendTime, IndexID order): the
    // records and, index by index, their MeetIDs. SQLITE_DONE when every row was read, else the
    // code of the prepare or step that failed.
    int LoadMeetConvAll(const CUserID& initiator, BX_List<CConvMsgRecord>& list,
                        BX_Array<int>& arrMeetIDs);
    // "Create Table IF Not Exists tblMConv<id>(...)"; kBadName for an initiator of kind 0.
    int EnsureMeetConvTable(const CUserID& initiator);
    // ==== end of the merge block ==============================================================

    // ==== What the data manager's deletes check (HistoryDB_Checks.cpp) =======================
    // Reads on the main connection, so inside the caller's transaction they see its changes. A
    // statement method whose inner results are not looked at (RemovePeer, DeleteMeeting,
    // DeleteGroup) can answer 0 with its rows still there; these tell. Each answers false also
    // when it cannot tell (no connection, a failed read).
    // No table "tbl<id>" (true for an ID of kind 0, which never names one).
    bool IsPeerHistoryGone(const CUserID& peer);
    // No tblMeets row and no message of the meeting (a missing message table holds none).
    bool IsMeetingGone(const CUserID& initiator, int nMeetID);
    // No tblGroups row of the group and no table tblGrpConv<n>.
    bool IsGroupGone(int nGroup);
    // ==== end of the delete checks ===========================================================

    // ==== Damage mark and salvage (HistoryDB_Damage.cpp) ======================================
    // The mark: the file "<owner ID text>" + kDamageMarkSuffix in the vantordesk folder.
    static const wchar_t kDamageMarkSuffix[];  // ".damaged"
    // Marks the owner's history damaged, for this run and, through the mark file, for the next
    // Open, which checks the whole file (integrity_check) and, when SQLite confirms the damage,
    // sets it aside and recovers as for a file that cannot be read. Called for every statement of
    // the store's own connections that SQLite answers with "corrupt" or "not a database", and by
    // the daily copy's check. Any thread; takes none of the store's locks. Leaves nothing behind
    // on an object opened by OpenPath.
    void MarkDamaged();
    // Writes the mark of the owner's history whose vantordesk folder is strFolder (trailing
    // backslash): for the daily copy's thread, which works without the store's object.
    static void WriteDamageMark(const CStringW& strFolder, const CUserID& owner);
    // The history is marked damaged (in this run, or by an earlier one not yet recovered).
    bool IsMarkedDamaged() const;
    // After an Open that set a damaged file aside: the set-aside file's path, once (empty
    // afterwards, and when nothing was set aside). The data manager merges what can still be read
    // from it (CScrollkeepData::RecoverSetAsideRows).
    CStringW TakeSetAsideFile();
    // On an object opened by OpenPath (untrusted): copies every row that can still be read from
    // the tables of the history's layout (aliases, meetings of the current layout, groups, SMS,
    // departments, person, meeting-message and group-message tables) into the empty or new
    // database file pszTarget, made with the system's own statements; names are rebuilt from
    // their parsed IDs and numbers, never taken as read. A table is read by a scan of its rows in
    // rowid order (no index is used) and the read goes on past a part that cannot be read; the
    // fewest cells that break the rowid order are left out, and so is debris (a row whose keys
    // do not hold and that carries no text). Messages whose alias, group or meeting row was lost
    // get one (the ID text or group number as name; a meeting's start from pKnownMeetings, the
    // live file's meetings, when they hold it, else from its messages) so that a merge takes
    // them. tblSysInfo names owner (the file stood in owner's place), unless the file's system row,
    // read from its table and not its index, is one whole row of a known version naming another
    // valid ID: then that ID, so that the merge refuses the file. nRows: the rows copied. Answers
    // the SQLite code of making the target.
    int SalvageTo(const wchar_t* pszTarget, const CUserID& owner, int& nRows,
                  const BX_Array<CMeetRecord>* pKnownMeetings = nullptr);
    // ==== end of the damage block =============================================================

    // Set by the data manager once Open answered anything but 1004; the group writes need it.
    BYTE m_bOpened;
    // The size cap of the copies and journals of Open (see kDefaultMaxFileBytes).
    unsigned long long m_ullMaxFileBytes = kDefaultMaxFileBytes;

private:
    int OpenConnection(const wchar_t* pszPath, bool bCreate);
    // The body of Open, with the main lock held: bNotify becomes true when a damaged file was set
    // aside (the notice is given by Open once the lock is released).
    int OpenLocked(const CUserID& owner, CPeerMap& mapPeers, BX_Array<CMeetRecord>& arrMeetings,
                   CGroupMap& mapGroups, bool* pbRebuildDays, char bCheckPassword,
                   const wchar_t* pszPassword, BYTE bLoadCaches, bool& bNotify);
    void CloseLocked();
    int ReadVersion(int& nVersion, bool& bHasVersion);
    // The checks of a file just opened, before anything is written to it: the whole file when it
    // is marked damaged or a version step is due, the version, the objects in the tables' places.
    // SQLITE_OK, a damage code (the file is to be set aside), or another failure's code.
    // bWholeDone: the whole file was checked already (the copy its journal was played back into).
    int CheckOpenedFile(int& nVersion, bool& bHasVersion, bool bWholeDone);
    // Before SQLite plays a crash-left journal back into the file: the same checks, the whole
    // file included, on a copy of the file and its journal ("<owner>.replay" in the vantordesk
    // folder, deleted again) that SQLite plays the journal back into. SQLITE_OK sound, a damage
    // code (the file and its journal are to be set aside as found), or another code when no copy
    // could be made (SQLITE_TOOBIG beyond m_ullMaxFileBytes).
    int CheckPlayedBackCopy(const CUserID& owner);
    int CheckPassword(const wchar_t* pszPassword);
    int RecoverDamagedFile(const CUserID& owner, bool& bSetAside);
    bool RunVersionSteps(int nVersion, const CUserID& owner, CPeerMap& mapPeers,
                         BX_Array<CMeetRecord>& arrMeetings, CGroupMap& mapGroups, bool& bStepRan,
                         bool& bMigrated);
    // Called with m_searchLock held.
    sqlite3* AcquireSearchConnection();
    // The text search: runs "select <kSearchRowColumns>[, MeetID] ..." on the search connection
    // (the main one when it cannot be had) and appends a hit of nKind for every row whose text
    // holds the pattern. With bMeetIdTarget2 the fifth column is the hit's second target.
    // Answers the number of hits appended.
    int SearchRows(const char* pszSql, bool bHasWhere, const wchar_t* pszPattern,
                   BX_Array<CSearchResult>& results, int nKind, int nTarget1, int nTarget2,
                   bool bMeetIdTarget2);
    CStringW DamageMarkPath() const;

    CHistoryConnection m_conn;  // the main connection, its lock and its transaction state
    sqlite3* m_pSearchDB;
    CStringW m_strPath;
    CStringW m_strFolder;
    CStringW m_strSearchPath;  // the file the search connection may open; "" while not open
    CUserID m_owner;
    volatile LONG m_nDamaged;  // marked damaged in this run
    CStringW m_strDamageMark;  // the mark file's path while an owner's history is open
    CStringW m_strSetAside;    // the file the last Open set aside, until taken
    mutable BX_CriticalSection m_searchLock;  // the search connection
};

// Holds a read transaction of the database for one scope (see CHistoryDB::BeginRead).
class CHistoryReadScope {
public:
    explicit CHistoryReadScope(CHistoryDB& db) : m_db(db) { m_db.BeginRead(); }
    ~CHistoryReadScope() { m_db.EndRead(); }
    CHistoryReadScope(const CHistoryReadScope&) = delete;
    CHistoryReadScope& operator=(const CHistoryReadScope&) = delete;

private:
    CHistoryDB& m_db;
};
