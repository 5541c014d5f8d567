// CScrollkeepData: the viewer's one data manager. It holds the owner's identity, owns the one
// connection to the owner's history database (CHistoryDB) and keeps every cache that the shell and
// the views read: peer aliases, groups, departments, meetings, the two day indexes, the search
// results and the SMS lists. Every window, the login, the client link and the search worker reach
// the history only through it.
//
// Life: created by the first GetInstance on the UI thread during start-up, opened by the login,
// released by the main window's destructor. Opening, the caches and their changes belong to the UI
// thread; the search worker only reads the caches it searches while no change runs, and its
// statements go through the database's own read connection (see CHistoryDB).
//
// Ownership: the group, department and both day maps own the objects their values point to; they
// are freed by Clear, by the day-index loads that replace them and by the destructor.
//
// Nothing here shows a window: the damaged-history notice goes through StoreHost, and every path
// starts from StoreHost's program folder.
#pragma once

#include <windows.h>

#include <cstdio>  // FILE, for the text writers

#include "BX_DateTimeEx.h"
#include "BX_Plex.h"
#include "DailyBackup.h"
#include "HistoryDB.h"
#include "HistoryRecords.h"
#include "UserID.h"
#include "WinKit/Strings.h"

class CScrollkeepData {
public:
    // Open's own answers besides the database's (0 opened; 1 busy; 1001 no history file and the
    // password test was asked; 1002 wrong password; 1003 the password table cannot be read; 1004
    // the file cannot be opened; any other value the SQLite code of a failed table creation).
    enum : int {
        OPEN_OK = 0,
        OPEN_BUSY = 1,
        OPEN_NO_FILE = CHistoryDB::OPEN_NO_FILE,
        OPEN_WRONG_PASSWORD = CHistoryDB::OPEN_WRONG_PASSWORD,
        OPEN_NO_PASSWORD_TABLE = CHistoryDB::OPEN_NO_PASSWORD_TABLE,
        OPEN_FAILED = CHistoryDB::OPEN_FAILED,
    };
    enum : UINT {
        kCacheHashSize = 1999,
        kSmallHashSize = 17,
    };

    // The one instance, created on the first call; null when it cannot be allocated. Not locked:
    // the first call happens on the UI thread before any worker exists.
    static CScrollkeepData* GetInstance();
    // Deletes the instance and forgets it.
    static void ReleaseInstance();

    // Public so that tests can make a private instance; the program uses GetInstance only.
    CScrollkeepData();
    virtual ~CScrollkeepData();
    CScrollkeepData(const CScrollkeepData&) = delete;
    CScrollkeepData& operator=(const CScrollkeepData&) = delete;

    // Frees the legacy lists, deletes every group and department record and empties both maps.
    // Answers 0.
    virtual int Clear();

    // Opens the owner's history (its paths: HistoryPaths; an invalid owner opens nothing).
    // Answers the database open's code (see the enum). On 0: a restored copy (NewVer "2") is marked
    // 1 again; a first open runs the legacy import; with the write-suppress switch set the caches
    // and both day indexes are loaded (rebuilt when the schema was upgraded). The database's opened
    // mark is set for every answer but 1004. On a failure the caches stay as they were.
    int Open(const CUserID& owner, bool bCheckPassword, const wchar_t* pszPassword);

    // The database open again for the current owner, without the password test and without
    // loading the caches; answers its code.
    int ReopenStore();

    // Fills the person-day map: rebuilt from the person tables when the rebuild-days flag is set,
    // else read from tblP2PDate. The map is emptied first. Answers the database's code.
    int LoadP2PDayIndex(const CUserID& owner);

    // ---- The daily backup copy (CDailyBackup) ------------------------------------------------
    // UI thread. Starts the day's backup copy of the open history on a thread of its own (or,
    // when no copy is due, the check of the live file that marks it damaged when it fails); the
    // shell calls it once per run once the main window shows, so the login never waits for it.
    // False when no history is open or a copy still runs.
    bool StartDailyBackup();
    // Stops a running copy and waits for its thread (the destructor does it too).
    void StopDailyBackup();
    // Waits up to dwMs for a running copy; true when none runs any more.
    bool WaitDailyBackup(DWORD dwMs);
    // The last copy's outcome (CDailyBackup::Outcome): kDamaged when the history's snapshot
    // failed its check (no copy was rotated in), kRunning while it works.
    int GetDailyBackupOutcome() const;
    // The listener hears the outcome on the copy's thread when a copy ends; set it before
    // StartDailyBackup.
    void SetDailyBackupListener(CDailyBackup::Listener pfnListener, void* pContext);

    // HistoryPaths::PictureFolder of the owner, cached on the first call with a
    // valid owner; empty while the owner is not a valid ID. The folder is not created here.
    const CStringW& GetImageFolder();

    // ==== Loads, deletes, client records and search ===========================================
    // (ScrollkeepData_Loads.cpp, ScrollkeepData_Client.cpp, ScrollkeepData_Search.cpp)
    //
    // UI thread, except Search (the search worker, see there). The loads and look-ups forward to
    // the database and read the caches. The deletes always write, each in one transaction (nested
    // in the caller's when one is open): when the database refuses any part of a delete, the
    // transaction is rolled back, the caches stay as they were and the answer is false, so that
    // the views can keep their rows. The client records change the caches and the day indexes,
    // and the database only while m_bNoDbWrite is clear.

    // -- Loads and look-ups

    // Appends the peer's messages of one day (day number; 0: every day). True when rows came.
    bool LoadP2PDay(BX_List<CP2PMsgRecord>& list, const CUserID& peer, int nDay);
    // One page (see HistoryPaging); the page load's answer (the list's count, -1 when closed).
    int LoadP2PPage(BX_List<CP2PMsgRecord>& list, CP2PPageQuery& query);
    // Every message of the meeting, oldest first, in place of the list's content. Always true.
    bool LoadMeetingMessages(const CUserID& initiator, int nMeetID, BX_List<CConvMsgRecord>& list);
    int LoadMeetingPage(BX_List<CConvMsgRecord>& list, CMeetPageQuery& query);
    // The group's messages of one day (0: every day) in place of the list's content; true when
    // rows came.
    bool LoadGroupDay(BX_List<CConvMsgRecord>& list, int nGroup, int nDay);
    int LoadGroupPage(BX_List<CConvMsgRecord>& list, CGroupPageQuery& query);
    // The SMS heads of one day (without content), appended; the load's code.
    int LoadSmsDay(BX_DateEx day, BX_List<CSmsRecord>& list);
    // Fills the record's content by its IndexID; the load's code (100 when the row exists).
    int LoadSmsContent(CSmsRecord& sms);
    // The day with the time of the peer's (the group's) last message that day; 00:00:00 when the
    // day has none.
    BX_DateTimeEx& GetP2PLastTimeOfDay(BX_DateTimeEx& out, BX_DateEx day, const CUserID& peer);
    BX_DateTimeEx& GetGroupLastTimeOfDay(BX_DateTimeEx& out, BX_DateEx day, int nGroup);
    // True when the group's Memo could be read (a group without row leaves the text unchanged).
    bool GetGroupMemo(int nGroup, CStringW& strMemo);
    // The picture's bare file name: 0, or 1 when it cannot be read.
    int GetBmpPathByIndex(int nIndex, CStringW& strPath);
    // The peer map's alias of the ID (also an empty one) when the map has the ID, else its text.
    CStringW GetAlias(const CUserID& id) const;
    // The group map's name of the group, else the number ("%d").
    CStringW GetGroupName(int nGroup) const;
    // The group map's record, or null. Owned by the map: valid until the group is deleted.
    CGroupInfo* FindGroup(int nGroup) const;
    // True for the owner; else the history flag of the ID's peer-map entry (false without one).
    bool HasP2PHistory(const CUserID& id) const;
    // True when a meeting of the meeting array starts on that day.
    bool HasMeetingOnDate(BX_DateEx day) const;

    // -- Deletes (see above: false when the database refused and nothing changed)

    // The peer's table, its day-index entries and its history flag; the alias entry stays.
    bool DeleteP2PHistory(const CUserID& peer);
    // The same for every peer with history, and the whole person-day index.
    bool DeleteAllP2PHistory();
    // The peer's messages of one day; the table goes when it is left empty. Also false when the
    // person-day index has no entry for the day (the messages are deleted all the same).
    bool DeleteP2PDay(BX_DateEx day, const CUserID& peer);
    // Every meeting that starts on the day; true when any was removed.
    bool DeleteMeetingsOfDay(BX_DateEx day);
    // The meeting at that index of the meeting array (false for an index outside it).
    bool DeleteMeeting(int nIndex);
    // Every meeting and the message tables of their initiators.
    bool DeleteAllMeetings();
    // The group's messages of one day; the group goes when its table is left empty.
    bool DeleteGroupDay(int nGroup, BX_DateEx day);
    // The group, its table and its day-index entries; bDayEmptied becomes true when a day of the
    // group-day index was left without group.
    bool DeleteGroup(int nGroup, bool& bDayEmptied);
    // Every group and the whole group-day index.
    bool DeleteAllGroups();
    // The SMS messages of one day; the delete's code.
    int DeleteSmsDay(BX_DateEx day);
    // Every SMS message; both SMS lists are emptied when the rows are gone.
    bool DeleteAllSms();

    // -- Client records (the client link, one call per record; texts may be null: empty)
    //
    // The time text is a date, optionally followed by the time of day; without one (or with one
    // that does not read) the message is filed now. The out flags are cleared on entry. A record
    // whose peer (initiator) is not a valid ID is refused: false, nothing changed.

    // The peer is the receiver when the owner sent the message, else the sender. bNewPeer: the
    // peer had no history; bNewDay: the day was new to the person-day index.
    bool AddP2PMessage(const CUserID& sender, const wchar_t* pszSenderAlias,
                       const CUserID& receiver, const wchar_t* pszReceiverAlias,
                       const wchar_t* pszText, const wchar_t* pszTime, bool& bNewPeer,
                       bool& bNewDay);
    // The client's second record form: stored with type 16 when byFlag is not 0, else 1.
    bool AddTypedP2PMessage(const CUserID& sender, const wchar_t* pszSenderAlias,
                            const CUserID& receiver, const wchar_t* pszReceiverAlias,
                            const wchar_t* pszText, const wchar_t* pszTime, BYTE byFlag,
                            bool& bNewPeer, bool& bNewDay);
    // bNewMeeting: a meeting record was appended; bNewDay: the meeting array's last meeting did
    // not start on the message's day.
    bool AddMeetingMessage(const CUserID& initiator, int nMeetID, const CUserID& sender,
                           const wchar_t* pszSenderAlias, const CUserID& receiver,
                           const wchar_t* pszReceiverAlias, const wchar_t* pszText,
                           const wchar_t* pszTime, bool& bNewMeeting, bool& bNewDay);
    // bNewGroup: the group was not known; bNewDay: the day was new to the group-day index;
    // bGroupAddedToDay: the group was added to the day's list.
    bool AddGroupMessage(int nGroup, const wchar_t* pszGroupName, const CUserID& sender,
                         const wchar_t* pszSenderAlias, const CUserID& receiver,
                         const wchar_t* pszReceiverAlias, const wchar_t* pszText,
                         const wchar_t* pszTime, bool& bNewGroup, bool& bNewDay,
                         bool& bGroupAddedToDay);
    // The peer-map entry of the ID gets the alias, the time (kept without one) and the history
    // flag; a new entry also gets its tblIDAlias row unless writes are suppressed. IDs of kind 0
    // are ignored.
    void UpdateAlias(const CUserID& id, const wchar_t* pszAlias, const wchar_t* pszTime,
                     BYTE bHaveP2P);

    // -- History search
    //
    // A hit is a stored message whose text holds the searched text (UTF-16 units, case counts;
    // the empty text matches every message). Hits go to m_arrSearchResults, newest first; a
    // meeting hit's first target is the index of its own meeting (initiator and MeetID) in the
    // meeting array, -1 once that meeting has been deleted.
    //
    // The search runs on a worker thread while the UI thread goes on loading, deleting and taking
    // client records, so the worker never reads the caches: on the UI thread,
    //   1. PrepareSearch takes a snapshot of the keys to search (peers with history, meetings,
    //      groups) just before the worker is started (AbandonSearch if it cannot be started);
    //   2. the worker runs Search, which reads only that snapshot and the database (through its
    //      own read connection), fills the result array and posts the end notice;
    //   3. CompleteSearch, on the end notice and before anything reads the result array, turns
    //      the meeting hits into indexes of the meeting array as it is then and drops the hits of
    //      persons, meetings and groups deleted while the search ran.
    // Search called without PrepareSearch takes the snapshot and completes itself; it must then
    // run on the UI thread. The deletes keep the meeting hits' indexes right while no search runs.

    // What a search is narrowed to, read by its kind: for persons the peer's whole ID (both
    // parts), for meetings a day number, for groups a group number (a number is the first part,
    // the second part 0). Both parts 0: every person, day or group. Kind 0 hands the same item to
    // the three searches.
    class CSearchItem {
    public:
        CSearchItem() : m_dwPart1(0), m_dwPart2(0) {}
        explicit CSearchItem(const CUserID& peer)
            : m_dwPart1(peer.GetPart1()), m_dwPart2(peer.GetPart2())
        {
        }
        explicit CSearchItem(int nNumber) : m_dwPart1(static_cast<DWORD>(nNumber)), m_dwPart2(0) {}
        bool IsAll() const { return m_dwPart1 == 0 && m_dwPart2 == 0; }
        CUserID GetPeer() const { return CUserID(m_dwPart1, m_dwPart2); }
        int GetNumber() const { return m_dwPart2 == 0 ? static_cast<int>(m_dwPart1) : -1; }

        DWORD m_dwPart1;
        DWORD m_dwPart2;
    };

    enum : int {
        kSearchAll = 0,
        kSearchPersons = 1,
        kSearchMeetings = 2,
        kSearchGroups = 3,
        kSearchSms = 4,
    };
    // Posted (both parameters 0) to the window that Search was given, once, when it ends.
    enum : UINT { kSearchEndMessage = 9012 };

    // UI thread. False while an earlier search has not been completed.
    bool PrepareSearch();
    // UI thread: forgets a prepared search whose worker could not be started.
    void AbandonSearch();
    // The search worker: empties the result array unless bAppend, searches the kind (0 persons,
    // meetings and groups; 1 persons; 2 meetings; 3 groups; 4 SMS, which finds nothing; any other
    // kind nothing), sorts the array newest first and posts kSearchEndMessage to hNotify (when
    // not null). Never throws.
    void Search(const wchar_t* pszText, int nKind, const CSearchItem& item, BYTE bAppend,
                HWND hNotify) noexcept;
    // UI thread, on the end notice. False while the worker has not ended.
    bool CompleteSearch();
    // A search has been prepared and not yet completed.
    bool IsSearchRunning() const;
    // UI thread, while no search runs: the hits of one kind appended to the result array (not
    // sorted); each answers the number of hits added.
    int SearchP2P(const wchar_t* pszText, const CUserID& peer);      // empty ID: every person
    int SearchMeetings(const wchar_t* pszText, int nDay);            // 0: every day
    int SearchGroups(const wchar_t* pszText, int nGroup);            // 0: every group
    int SearchSms(const wchar_t* pszText, const CSearchItem& item);  // 0: finds nothing
    // UI thread, while no search runs: points the meeting hits at their meetings again after the
    // meeting array changed (-1 for a meeting no longer there).
    void RemapSearchMeetingHits();

private:
    // A meeting as the search keeps it: its identity and start, independent of its place.
    struct CSearchMeetKey {
        CSearchMeetKey() : m_nMeetID(0) {}
        CUserID m_idInitiator;  // empty: not a meeting hit
        int m_nMeetID;
        BX_DateTimeEx m_dtStart;
    };
    // The keys a search works from, taken on the UI thread.
    struct CSearchSnapshot {
        CUserIDArray m_arrPeers;                 // peers with history, in map order
        BX_Array<CSearchMeetKey> m_arrMeetings;  // the meeting array's meetings, in its order
        BX_Array<int> m_arrGroups;               // group numbers, in map order
    };
    enum : LONG { kSearchIdle = 0, kSearchRunning = 1, kSearchEnded = 2 };

    // The person-day index entry of a client record (bNewDay: the day was new to the index).
    void AddPeerToDay(const BX_DateEx& day, const CUserID& peer, bool& bNewDay);
    // The sender of a meeting or group record: a stored alias follows the record, an unknown
    // sender gets an entry without history.
    void NoteConversationSender(const CUserID& sender, const wchar_t* pszAlias);

    void TakeSearchSnapshot(CSearchSnapshot& snap) const;
    int SearchP2PIn(const CSearchSnapshot& snap, const wchar_t* pszText, const CUserID& peer,
                    BX_Array<CSearchResult>& hits);
    int SearchMeetingsIn(const CSearchSnapshot& snap, const wchar_t* pszText, int nDay,
                         BX_Array<CSearchResult>& hits, BX_Array<CSearchMeetKey>& keys);
    int SearchGroupsIn(const CSearchSnapshot& snap, const wchar_t* pszText, int nGroup,
                       BX_Array<CSearchResult>& hits);
    // Appends hits (and their meeting keys; keys shorter than hits are padded) to the results.
    void AppendSearchHits(const BX_Array<CSearchResult>& hits,
                          const BX_Array<CSearchMeetKey>& keys);
    void SortSearchResults();
    // Meeting hits against the live meeting array; with bDropGone the hits whose person, meeting
    // or group is no longer in the caches are removed.
    void ResolveSearchHits(bool bDropGone);

    CSearchSnapshot m_searchSnapshot;             // PrepareSearch's; read by the worker
    BX_Array<CSearchMeetKey> m_arrSearchHitKeys;  // beside m_arrSearchResults, index by index
    volatile LONG m_nSearchState = kSearchIdle;

public:
    // ==== End of loads, deletes, client records and search ====================================

    // ---- Members (read by the shell and the views) -------------------------------------------

    // The history folder followed by the owner's ID text: the folder of the legacy files.
    wchar_t m_szLegacyFolder[MAX_PATH];
    CUserID m_ownerId;  // the owner given to Open (the login may set it earlier)

    // The legacy peer and meeting lists are held by the import (CLegacyImport) while it runs.

    BX_Array<CMeetRecord> m_arrMeetings;  // every meeting, in start order
    CPeerMap m_mapPeers;                  // alias, last time and history flag of every known ID
    CGroupMap m_mapGroups;                // every group
    CDepMap m_mapDepartments;             // filled only by the department merge of a restore
    CHistoryDB m_db;
    BX_Array<CSearchResult> m_arrSearchResults;  // hits of the last search, newest first
    CP2PDayMap m_mapP2PDays;                     // day number -> peers with messages that day
    CGroupDayMap m_mapGroupDays;                 // day -> groups with messages that day
    bool m_bRebuildDays;                         // the day indexes must be rebuilt
    CStringW m_strImageFolder;                   // cache of GetImageFolder
    BYTE m_bTreeBusy;   // set by the tree around its long operations; not read here
    BYTE m_bNoGroups;   // when set the views leave out the group features; nothing sets it
    BYTE m_bNoDbWrite;  // records from the client change only the caches; Open's load argument
    int m_nTimeRange;   // the time-range dialog's choice, kept for it
    int m_nLanguage;    // the current language's number

    // ==== Backup, restore and merge; text export =============================================
    // (ScrollkeepData_Backup.cpp, HistoryMerge.cpp, ScrollkeepData_Export.cpp; UI thread)

    // Writes a ".dbk" backup: a gzip stream (level 9) of the open database as it stands in one
    // read transaction, whose NewVer is '2' in the stream (the live file is only read and keeps
    // its own). A file that cannot be read so (WAL mode, for one) is first copied by SQLite's
    // online backup under a unique name in the history folder and the copy marked. The output is
    // written under a unique name beside the target, which is replaced only by a complete file.
    // False when no database is open or any step fails; nothing is left behind then.
    bool WriteBackup(const wchar_t* pszTargetPath);
    // Unpacks a ".dbk" into a unique file of the history folder, merges it (ImportDatabase),
    // reloads the peer map, the meeting array and the group map and sets the write-suppress
    // switch. -1, with the live database untouched, when the file is not one complete gzip stream
    // with nothing after it, unpacks to nothing or to more than m_ullMaxRestoreBytes, is not a
    // sound history database of this owner, or an error is thrown; otherwise ImportDatabase's
    // answer.
    int RestoreBackup(const wchar_t* pszBackupPath);
    // Merges the database file at pszPath into the live one: 0 after a merge; -1 when it cannot
    // be opened, SQLite finds it damaged, or its owner is not this owner (nothing is merged then).
    // The file is untrusted input: opened read-only, defensively, without trusting its schema;
    // IDs of kind 0 in it are skipped. Rows of the backup that the live database lacks are added;
    // a row both hold stays single. Each peer's, group's, meeting's and the SMS rewrite is one
    // transaction, rolled back (live rows as they were) when a load fails or a count disagrees.
    int ImportDatabase(const wchar_t* pszPath);

    // After an open that set a damaged history file aside (CHistoryDB::TakeSetAsideFile): every
    // row that can still be read from it is salvaged from a private copy (CHistoryDB::SalvageTo)
    // and merged into the live history by ImportDatabase's merge, under the rules of a restore
    // (the size cap applies to the set-aside file, which itself is never opened or changed) but
    // for the names: the file is the owner's own, so every alias row in it is kept. With
    // bCachesLoaded false the caches and day indexes are loaded first, since the merge keeps them
    // up. The caches are reloaded after a merge. 0 when nothing was set aside or nothing could be
    // read; otherwise ImportDatabase's answer, or -1 when the copy cannot be made or read.
    int RecoverSetAsideRows(bool bCachesLoaded);

    // The merge steps that tests drive on their own (see CHistoryMerge, which runs the merge).
    int MergeP2PHistory(CHistoryDB& backup, const CUserID& peer);
    static int SortUniqueMessages(BX_Array<CP2PMsgItem>& items);
    static int LoadSmsWithContents(CHistoryDB& db, BX_List<CSmsRecord>& list);

    // Text writers. pFile is a stream the caller opened in text mode; everything is written in
    // the ANSI code page, every line ending with one CR LF. Titles and labels are resource
    // strings 10001, 10004 to 10008 and 51. False without a stream and when the stream reports a
    // write error; further false answers as each says.
    // False for a peer the peer map lacks (nothing written) and for an empty list (head written).
    bool ExportP2PText(const CUserID& peer, FILE* pFile, const BX_List<CP2PMsgRecord>& list);
    // Loads the peer's day (0: every day) and writes it with ExportP2PText.
    bool ExportP2PDayText(const CUserID& peer, FILE* pFile, int nDay);
    // True also for a meeting without messages.
    bool ExportMeetingText(FILE* pFile, const CMeetRecord& meeting);
    // False for a group the group map lacks (nothing written) and an empty list (head written).
    bool ExportGroupText(int nGroup, FILE* pFile, const BX_List<CConvMsgRecord>& list);
    // False for an empty list (nothing written). Each text is read from the database.
    bool ExportSmsText(FILE* pFile, const BX_List<CSmsRecord>& list);
    bool ExportAllSmsText(FILE* pFile);
    // Proposed file names "<alias>(Y-MM-DD).txt", "<group name>(Y-MM-DD).txt" and
    // "Meeting Record Y-MM-DD.txt". Characters that a file name cannot hold become "_"; an alias
    // or name with nothing else left falls back to the ID text or the group number. True.
    bool MakeP2PExportName(CStringW& strName, const CUserID& peer, int nDay);
    bool MakeGroupExportName(CStringW& strName, int nGroup, int nDay);
    bool MakeMeetingExportName(CStringW& strName, int nDay);

    // The most a restore unpacks: far above any history file, it keeps a packed bomb from
    // filling the disk.
    // The open's copies and the daily copy keep to it as well.
    static const ULONGLONG kDefaultMaxRestoreBytes = CHistoryDB::kDefaultMaxFileBytes;
    ULONGLONG m_ullMaxRestoreBytes = kDefaultMaxRestoreBytes;
    // ==== end of the backup, restore, merge and export block ===================================

protected:
    // The first open of a database (NewVer neither "1" nor "2") takes the owner's legacy history
    // files into it (CLegacyImport, which marks the database converted, NewVer 1). Answers true
    // when messages were taken in (the day indexes must then be rebuilt). Never throws: a damaged
    // legacy file is skipped by the import.
    virtual bool RunLegacyImport();
    // Frees the legacy peer and meeting lists (the import frees its own when it ends).
    void FreeLegacyLists();

    void FreeP2PDayMap();
    void FreeGroupDayMap();

private:
    static CScrollkeepData* s_pInstance;
    CDailyBackup m_dailyBackup;
    BX_List<CSmsRecord>
        m_lstSms;  // ExportAllSmsText's list: nothing fills it; DeleteAllSms empties it
};
