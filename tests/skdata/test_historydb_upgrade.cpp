// Schema versions 768, 769 and 770 brought to 771, and the migration of the older layout. The
// fixtures are written with raw SQLite the way older clients wrote them.
#include "historydb_test_support.h"

using namespace skdb_test;

namespace {

// Fixture whose helpers write files in the older schemas straight through CRawDb, so each test can
// then open them with CHistoryDB and check what the upgrade to 771 left behind.
class HistoryDBUpgradeTest : public HistoryDBTest {
protected:
    // The older layout (768): single meeting and group message tables.
    void Make768(CRawDb& raw)
    {
        // IDVer in the single tblSysInfo row is the stored schema version; the tests read it back
        // expecting 771, or 768 when the upgrade is rolled back.
        raw.MustExec(
            "Create Table tblSysInfo (IDVer short,idOwner varchar[24], NewVer\tchar[1],"
            "memo varchar[64], PRIMARY KEY(idOwner));");
        raw.MustExec("insert into tblSysInfo values(768, '123456', '1', 'old memo');");
        raw.MustExec(
            "Create Table tblIDAlias(UserID vchar[24] NOT NULL, UserAlias varchar[128] "
            "NOT NULL, HaveP2p char[1] default 1, PRIMARY KEY(UserID));");
        // The alias row for 234567 (Ann, PeerA in the checks) is what m_peers.Lookup finds after
        // opening, even when the upgrade fails.
        raw.MustExec("insert into tblIDAlias values('234567', 'Ann', '1');");
        // Per-peer chat table in the form tbl<ID>; after the upgrade it still holds its single
        // row, as the last check of the first test shows.
        raw.MustExec(
            "Create Table tbl234567 (IndexID integer PRIMARY KEY, SenderID varchar[64], "
            "\t\tSendTime time, MsgType char[1], MsgContent blob);");
        // The message text goes in through the bound ? parameter, not the SQL string, so quotes or
        // non-ASCII characters in it need no escaping.
        raw.InsertWithContent(
            "insert into tbl234567(SenderID, SendTime, MsgType, MsgContent) "
            "values('234567', '2008-03-04 09:00:00', 0, ?);",
            L"hello");
        // Older meeting table: a meeting is named only by the text MeetKey. The checks below
        // expect the migration to split it into initiator and meeting number, so '2345675' becomes
        // Ann (234567) with MeetID 5.
        raw.MustExec(
            "Create Table tblMeets(IndexID INTEGER PRIMARY KEY, MeetKey varchar[64], "
            "MeetTime time, MeetText varchar[256]);");
        // MeetIndex points at tblMeets.IndexID; a value with no matching meeting (99 below) makes
        // the row an orphan.
        raw.MustExec(
            "Create Table tblMeetsConv(IndexID INTEGER PRIMARY KEY, MeetIndex INTEGER NOT "
            "NULL,SenderID varchar[64], SendTime time, MsgContent BLOB);");
        // Memo holds the group's member IDs as UTF-16 text; group 77's memo lists Ann.
        raw.MustExec(
            "Create Table tblGroups(GrpID INTEGER NOT NULL,GrpName varchar[128],Memo "
            "BLOB,PRIMARY KEY(GrpID));");
        raw.MustExec(
            "Create Table tblGrpConv(IndexID INTEGER PRIMARY KEY,GrpID INTEGER NOT "
            "NULL,SenderID varchar[64], SendTime time, MsgContent BLOB);");

        // Meeting 1: key names Ann's ID and 5; the second sender is Ann.
        raw.MustExec("insert into tblMeets values(1, '2345675', '2008-03-05 10:00:00', 'a');");
        // B writes first in meeting 1, yet Ann stays the initiator because the key begins with her
        // ID; the attendee list keeps the order of first messages, B then Ann, read back as
        // '345678,234567'.
        AddOldMeetMsg(raw, 1, "345678", "2008-03-05 10:00:01", L"m1 from B");
        AddOldMeetMsg(raw, 1, "234567", "2008-03-05 10:00:02", L"m1 from 'Ann'");
        // Meeting 2: key matches no sender: first sender, list position + 1.
        raw.MustExec("insert into tblMeets values(2, '999999999', '2008-03-06 10:00:00', 'b');");
        // Meeting 2 sits at list position 1, so its fallback number is 2, and its initiator is B
        // (345678), the first sender.
        AddOldMeetMsg(raw, 2, "345678", "2008-03-06 10:00:01", L"m2");
        // Meeting 3: no message; its list position is used up all the same.
        raw.MustExec("insert into tblMeets values(3, '2345676', '2008-03-07 10:00:00', 'c');");
        // Meeting 4: Ann again, meeting 7.
        raw.MustExec("insert into tblMeets values(4, '2345677', '2008-03-08 10:00:00', 'd');");
        // The m_nIndexID of 3 expected for this meeting comes from the four older rows counted 0
        // to 3, with meeting 3 taking position 2 though it is never listed.
        AddOldMeetMsg(raw, 4, "234567", "2008-03-08 10:00:01", L"m4");
        // A message of no known meeting.
        AddOldMeetMsg(raw, 99, "234567", "2008-03-09 10:00:01", L"orphan");

        // Group 77 knows Ann as a member; group 55 has messages but no tblGroups row.
        std::wstring memo = L"234567";
        // MustExec cannot bind parameters, so the memo blob is inserted through a prepared
        // statement.
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(raw.Get(), "insert into tblGroups values(77, 'G77', ?);", -1,
                                     &st, nullptr),
                  SQLITE_OK);
        // The byte length is size()*2 because wchar_t is two bytes on Windows; SQLITE_STATIC is
        // enough since memo outlives the step and the finalize below.
        sqlite3_bind_blob(st, 1, memo.c_str(), static_cast<int>(memo.size() * 2), SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        // Group 88 has a NULL memo and no messages; no check below names it.
        raw.MustExec("insert into tblGroups values(88, 'G88', NULL);");
        // Group 77 gets one message from Ann and one from B; B joins the member list through his
        // message, since the memo names only Ann.
        AddOldGroupMsg(raw, 77, "234567", "2008-03-05 11:00:00", L"g1");
        // \x4E2D is a non-ASCII UTF-16 character that must survive the move.
        AddOldGroupMsg(raw, 77, "345678", "2008-03-05 11:00:01", L"g2 \x4E2D");
        // Group 55 has no tblGroups row, yet the checks expect tblGrpConv55 to be made for this
        // message.
        AddOldGroupMsg(raw, 55, "345678", "2008-03-05 12:00:00", L"g55");
    }
    // Only the text is bound; meetIndex, sender and time are pasted into the SQL, sender and time
    // between single quotes, so they must not contain one.
    void AddOldMeetMsg(CRawDb& raw, int meetIndex, const char* sender, const char* time,
                       const std::wstring& text)
    {
        raw.InsertWithContent(
            "insert into tblMeetsConv(MeetIndex, SenderID, SendTime, MsgContent) "
            "values(" +
                std::to_string(meetIndex) + ", '" + sender + "', '" + time + "', ?);",
            text);
    }
    // Same as AddOldMeetMsg for tblGrpConv; a negative group number goes in unchanged, which one
    // test relies on.
    void AddOldGroupMsg(CRawDb& raw, int group, const char* sender, const char* time,
                        const std::wstring& text)
    {
        raw.InsertWithContent(
            "insert into tblGrpConv(GrpID, SenderID, SendTime, MsgContent) "
            "values(" +
                std::to_string(group) + ", '" + sender + "', '" + time + "', ?);",
            text);
    }
    // Writes a 770 file in the current layout: meetings carry InitiatorID, MeetID and Attendees
    // directly, and the SMS, date-list and department tables already exist, the last with only its
    // two old columns.
    void Make770(CRawDb& raw)
    {
        raw.MustExec(
            "Create Table tblSysInfo (IDVer short,idOwner varchar[24], NewVer\tchar[1],"
            "memo varchar[64], PRIMARY KEY(idOwner));");
        raw.MustExec("insert into tblSysInfo values(770, '123456', '1', 'old memo');");
        raw.MustExec(
            "Create Table tblIDAlias(UserID vchar[24] NOT NULL, UserAlias varchar[128] "
            "NOT NULL, HaveP2p char[1] default 1, PRIMARY KEY(UserID));");
        raw.MustExec(
            "Create Table tblMeets( IndexID INTEGER PRIMARY KEY,InitiatorID varchar[64] "
            "NOT NULL,MeetID unsigned INTEGER,TimeStart time,TimeEnd time, Attendees "
            "varchar[10240], Memo vchar[1024]);");
        // The one meeting: Ann with MeetID 3 and two attendees, which the open loads as it is.
        raw.MustExec(
            "insert into tblMeets(InitiatorID, MeetID, TimeStart, Attendees) "
            "values('234567', 3, '2008-03-05 10:00:00', '234567,345678');");
        raw.MustExec(
            "Create Table tblMeetsConv(IndexID INTEGER PRIMARY KEY, MeetIndex INTEGER NOT "
            "NULL,SenderID varchar[64], SendTime time, MsgContent BLOB);");
        raw.MustExec(
            "Create Table tblGroups(GrpID INTEGER NOT NULL,GrpName varchar[128],Memo "
            "BLOB,PRIMARY KEY(GrpID));");
        raw.MustExec(
            "Create Table tblGrpConv(IndexID INTEGER PRIMARY KEY,GrpID INTEGER NOT "
            "NULL,SenderID varchar[64], SendTime time, MsgContent BLOB);");
        raw.MustExec(
            "Create Table tblSMSInfo(IndexID INTEGER PRIMARY KEY,SendMobieID varchar[24] "
            "NOT NULL,RecvMobieID varchar[256] NOT NULL,MsgType  char[1]  NOT "
            "NULL,SendTime   time, MsgContent BLOB);");
        raw.MustExec(
            "Create Table tblP2PDate(IndexID INTEGER PRIMARY KEY,P2PDate unsigned "
            "INTEGER, ListUserIDs varchar[2048]);");
        raw.MustExec(
            "Create Table tblGroupDate(IndexID INTEGER PRIMARY KEY,GroupDate unsigned "
            "INTEGER, ListGroupIDs varchar[2048]);");
        // One P2P date row that the upgrade must keep.
        raw.MustExec("insert into tblP2PDate(P2PDate, ListUserIDs) values(733471, '234567');");
        raw.MustExec(
            "Create Table tblDepInfo(DepID INTEGER NOT NULL, DepName BLOB, PRIMARY "
            "KEY(DepID));");
        // A department row that must be gone after the upgrade, since tblDepInfo is remade with
        // new columns.
        raw.MustExec("insert into tblDepInfo values(1, 'old');");
    }
};

}  // namespace

TEST_F(HistoryDBUpgradeTest, From768MigratesTheOlderLayoutAndLosesNoRow)
{
    MakeFolders();
    {
        // The raw handle lives only in this block, so it is gone before CHistoryDB opens the same
        // file.
        CRawDb raw(DbPath(Owner()));
        Make768(raw);
        // Tables the client had already made take the migrated rows as well.
        raw.MustExec(
            "Create Table tblMConv234567(IndexID INTEGER PRIMARY KEY, MeetID unsigned "
            "INTEGER,SenderID varchar[64],RecvID varchar[64],SendTime time, MsgContent "
            "BLOB);");
        // An earlier row in Ann's meeting table: together with the two messages of meeting 1 and
        // the one of meeting 4 it makes the four rows counted later.
        raw.InsertWithContent(
            "insert into tblMConv234567(MeetID, SenderID, RecvID, SendTime, "
            "MsgContent) values(1, '234567', '0', '2008-01-01 00:00:00', ?);",
            L"earlier");
        raw.MustExec(
            "Create Table tblGrpConv77(IndexID INTEGER PRIMARY KEY,SenderID "
            "varchar[64],RecvID varchar[64], SendTime time,MsgContent BLOB);");
        // Likewise for group 77: this row plus g1 and g2 make the three counted later.
        raw.InsertWithContent(
            "insert into tblGrpConv77(SenderID, RecvID, SendTime, MsgContent) "
            "values('234567', '0', '2008-01-01 00:00:00', ?);",
            L"earlier");
    }
    CHistoryDB db;
    ASSERT_EQ(OpenStore(db, Owner(), 0, nullptr, 0), 0);  // caches load whatever bLoad says
    // m_bRebuild is set when upgrade steps ran; the current-version test expects it false on a
    // second open.
    EXPECT_TRUE(m_bRebuild);

    // The migrated meetings, in the older table's order, with positions used up by empty ones.
    ASSERT_EQ(m_meetings.GetSize(), 3);
    // IndexIDs 0, 1 and 3 follow the older list positions; position 2 belonged to meeting 3, which
    // had no messages and is not listed.
    EXPECT_EQ(m_meetings[0].m_nIndexID, 0);
    EXPECT_EQ(m_meetings[0].m_idInitiator, PeerA());
    // MeetID 5 is the key '2345675' with Ann's ID '234567' taken off the front.
    EXPECT_EQ(m_meetings[0].m_nMeetID, 5);
    ASSERT_EQ(m_meetings[0].m_arrAttendees.GetSize(), 2);
    EXPECT_EQ(m_meetings[1].m_nIndexID, 1);
    EXPECT_EQ(m_meetings[1].m_idInitiator, PeerB());
    // Meeting 2's key names no sender, so its number is its position 1 plus one.
    EXPECT_EQ(m_meetings[1].m_nMeetID, 2);
    EXPECT_EQ(m_meetings[2].m_nIndexID, 3);
    EXPECT_EQ(m_meetings[2].m_idInitiator, PeerA());
    EXPECT_EQ(m_meetings[2].m_nMeetID, 7);
    CAliasInfo info;
    EXPECT_TRUE(m_peers.Lookup(PeerA(), info));
    // PLookup returns a pointer to the stored pointer, or null when 77 is not in the map.
    CGroupInfo** ppGroup = m_groups.PLookup(77);
    ASSERT_TRUE(ppGroup != nullptr && *ppGroup != nullptr);
    // Ann comes from the group's memo, B only from his message in tblGrpConv.
    EXPECT_TRUE((*ppGroup)->m_arrMembers.Contains(PeerA()));
    EXPECT_TRUE((*ppGroup)->m_arrMembers.Contains(PeerB()));

    BX_List<CConvMsgRecord> list;
    // LoadMeetConv answers SQLITE_DONE here; both messages of meeting 1 come back, Ann's last.
    EXPECT_EQ(db.LoadMeetConv(PeerA(), 5, list), SQLITE_DONE);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetTail().m_strMsgContent, L"m1 from 'Ann'");
    // RecvID is stored as '0' by the migration (checked below) and reads back as an empty
    // receiver.
    EXPECT_TRUE(list.GetTail().m_idReceiver.IsEmpty());
    db.Close();

    CRawDb raw(DbPath(Owner()), false);
    EXPECT_EQ(raw.Text("select IDVer from tblSysInfo"), "771");
    EXPECT_EQ(raw.Text("select memo from tblSysInfo"), "vantor histroy db file 3.2");
    // Tables added by the later steps, plus the per-initiator and per-group tables the migration
    // had to create because none existed for B's meeting or for group 55.
    for (const char* table : {"tblSMSInfo", "tblP2PDate", "tblGroupDate", "tblDepInfo",
                              "tblstrPahtForBmp", "tblMConv345678", "tblGrpConv55"}) {
        EXPECT_TRUE(raw.HasTable(table)) << table;
    }
    // The shared message tables are dropped once their rows are moved; tblGrpConvUnplaced appears
    // only when some group row has nowhere to go.
    EXPECT_FALSE(raw.HasTable("tblGrpConv"));
    EXPECT_FALSE(raw.HasTable("tblMeetsConv"));
    EXPECT_FALSE(raw.HasTable("tblGrpConvUnplaced"));
    // The message of no known meeting is kept under another name.
    EXPECT_EQ(raw.Int("select count(*) from tblMeetsConvUnplaced"), 1);
    // Four rows: the earlier one, the two of meeting 1 and the one of meeting 4.
    EXPECT_EQ(raw.Int("select count(*) from tblMConv234567"), 4);
    EXPECT_EQ(raw.Int("select count(*) from tblMConv234567 where MeetID=5 and RecvID='0'"), 2);
    EXPECT_EQ(raw.Int("select count(*) from tblMConv345678 where MeetID=2"), 1);
    EXPECT_EQ(raw.Int("select count(*) from tblGrpConv77"), 3);
    EXPECT_EQ(raw.Int("select count(*) from tblGrpConv55"), 1);
    // Three meetings: the older meeting 3, which had no messages, is not carried over.
    EXPECT_EQ(raw.Int("select count(*) from tblMeets"), 3);
    EXPECT_EQ(raw.Text("select Attendees from tblMeets where MeetID=5"), "345678,234567");
    // The per-peer table of the older layout stays as it was.
    EXPECT_EQ(raw.Int("select count(*) from tbl234567"), 1);
}

TEST_F(HistoryDBUpgradeTest, From769KeepsItsSmsAndMigrates)
{
    MakeFolders();
    {
        CRawDb raw(DbPath(Owner()));
        Make768(raw);
        // 769 files share 768's meeting and group tables but already hold SMS, so the same fixture
        // serves with the version changed.
        raw.MustExec("update tblSysInfo set IDVer=769;");
        raw.MustExec(
            "Create Table tblSMSInfo(IndexID INTEGER PRIMARY KEY,SendMobieID varchar[24] "
            "NOT NULL,RecvMobieID varchar[256] NOT NULL,MsgType  char[1]  NOT "
            "NULL,SendTime   time, MsgContent BLOB);");
        // This SMS row must still load after the upgrade.
        raw.MustExec(
            "insert into tblSMSInfo(SendMobieID, RecvMobieID, MsgType, SendTime) "
            "values('1390000', '1380000', '1', '2008-03-05 10:00:00');");
    }
    CHistoryDB db;
    ASSERT_EQ(OpenStore(db, Owner()), 0);
    EXPECT_TRUE(m_bRebuild);
    BX_List<CSmsRecord> sms;
    // LoadAllSms answers 0 here, unlike LoadMeetConv's SQLITE_DONE.
    EXPECT_EQ(db.LoadAllSms(sms), 0);
    EXPECT_EQ(sms.GetCount(), 1);
    db.Close();
    CRawDb raw(DbPath(Owner()), false);
    EXPECT_EQ(raw.Text("select IDVer from tblSysInfo"), "771");
    // The migration of the older tables still ran from 769.
    EXPECT_FALSE(raw.HasTable("tblGrpConv"));
}

TEST_F(HistoryDBUpgradeTest, From770RemakesDepartmentsWithoutMigration)
{
    MakeFolders();
    {
        CRawDb raw(DbPath(Owner()));
        Make770(raw);
    }
    CHistoryDB db;
    ASSERT_EQ(OpenStore(db, Owner()), 0);
    EXPECT_TRUE(m_bRebuild);
    // The current-layout meeting loads unchanged: MeetID 3 and both attendees.
    ASSERT_EQ(m_meetings.GetSize(), 1);
    EXPECT_EQ(m_meetings[0].m_nMeetID, 3);
    EXPECT_EQ(m_meetings[0].m_arrAttendees.GetSize(), 2);
    db.Close();
    CRawDb raw(DbPath(Owner()), false);
    EXPECT_EQ(raw.Text("select IDVer from tblSysInfo"), "771");
    EXPECT_TRUE(raw.HasTable("tblstrPahtForBmp"));
    // The old department row is gone with the remade table.
    EXPECT_EQ(raw.Int("select count(*) from tblDepInfo"), 0);
    // The query names a new column, so it can only succeed on the remade table; with no rows the
    // count is '0'.
    EXPECT_EQ(raw.Text("select count(DepNodeIDs) from tblDepInfo"), "0");  // the new columns
    // The P2P date row survives the 770 step.
    EXPECT_EQ(raw.Int("select count(*) from tblP2PDate"), 1);
    EXPECT_TRUE(raw.HasTable("tblMeetsConv"));  // no migration at 770
}

// Files of 770 were written in both layouts: each opens with its meetings and group messages, the
// older one migrated, the current one left as it is.
TEST_F(HistoryDBUpgradeTest, From770InEitherLayoutShowsItsMeetingsAndGroupMessages)
{
    struct Case {
        const char* pszName;
        bool bOlderLayout;
    };
    // Each pass deletes and rewrites the file, so neither layout sees the other's tables.
    for (const Case& c : {Case{"older layout", true}, Case{"current layout", false}}) {
        SCOPED_TRACE(c.pszName);
        MakeFolders();
        ::DeleteFileW(DbPath(Owner()).c_str());
        {
            CRawDb raw(DbPath(Owner()));
            if (c.bOlderLayout) {
                Make768(raw);
                // An older-layout file labelled 770: only its tables can tell the open that it
                // needs the migration.
                raw.MustExec("update tblSysInfo set IDVer=770;");
                // Adds the SMS, date-list and department tables that Make770 also writes.
                raw.MustExec(
                    "Create Table tblSMSInfo(IndexID INTEGER PRIMARY KEY,SendMobieID varchar[24] "
                    "NOT NULL,RecvMobieID varchar[256] NOT NULL,MsgType  char[1]  NOT "
                    "NULL,SendTime   time, MsgContent BLOB);");
                raw.MustExec(
                    "Create Table tblP2PDate(IndexID INTEGER PRIMARY KEY,P2PDate unsigned "
                    "INTEGER, ListUserIDs varchar[2048]);");
                raw.MustExec(
                    "Create Table tblGroupDate(IndexID INTEGER PRIMARY KEY,GroupDate unsigned "
                    "INTEGER, ListGroupIDs varchar[2048]);");
                raw.MustExec(
                    "Create Table tblDepInfo(DepID INTEGER NOT NULL, DepName BLOB, PRIMARY "
                    "KEY(DepID));");
            } else {
                Make770(raw);
                // A current-layout message for Ann's meeting 3, stored in her own table with an
                // empty RecvID.
                raw.MustExec(
                    "Create Table tblMConv234567(IndexID INTEGER PRIMARY KEY, MeetID unsigned "
                    "INTEGER,SenderID varchar[64],RecvID varchar[64],SendTime time, MsgContent "
                    "BLOB);");
                raw.InsertWithContent(
                    "insert into tblMConv234567(MeetID, SenderID, RecvID, SendTime, MsgContent) "
                    "values(3, '234567', '', '2008-03-05 10:00:01', ?);",
                    L"m3");
                // Group 77 with a NULL memo and one message already in its own table, so nothing
                // needs moving.
                raw.MustExec(
                    "insert into tblGroups(GrpID, GrpName, Memo) values(77, 'G77', NULL);");
                raw.MustExec(
                    "Create Table tblGrpConv77(IndexID INTEGER PRIMARY KEY,SenderID "
                    "varchar[64],RecvID varchar[64], SendTime time,MsgContent BLOB);");
                raw.InsertWithContent(
                    "insert into tblGrpConv77(SenderID, RecvID, SendTime, MsgContent) "
                    "values('345678', '', '2008-03-05 11:00:00', ?);",
                    L"g1");
            }
        }
        CHistoryDB db;
        ASSERT_EQ(OpenStore(db, Owner()), 0);
        EXPECT_TRUE(m_bRebuild);
        // Three migrated meetings from the older fixture against the single meeting of Make770; in
        // both, Ann's comes first.
        ASSERT_EQ(m_meetings.GetSize(), c.bOlderLayout ? 3 : 1);
        const int nMeetID = c.bOlderLayout ? 5 : 3;
        EXPECT_EQ(m_meetings[0].m_idInitiator, PeerA());
        EXPECT_EQ(m_meetings[0].m_nMeetID, nMeetID);
        BX_List<CConvMsgRecord> meetMsgs;
        // Older layout: the two messages of meeting 1 under MeetID 5; current layout: the one row
        // under MeetID 3.
        db.LoadMeetConv(PeerA(), nMeetID, meetMsgs);
        EXPECT_EQ(meetMsgs.GetCount(), c.bOlderLayout ? 2 : 1);
        BX_List<CConvMsgRecord> groupMsgs;
        db.LoadGroupConvByDay(groupMsgs, 77, 0);
        // Older layout: g1 and g2 of group 77; group 55's message is not part of this load.
        EXPECT_EQ(groupMsgs.GetCount(), c.bOlderLayout ? 2 : 1);
        db.Close();
        // Clears the groups this open loaded into m_groups before the next pass opens again.
        FreeGroups();

        CRawDb raw(DbPath(Owner()), false);
        EXPECT_EQ(raw.Text("select IDVer from tblSysInfo"), "771");
        // The shared tables are dropped only where a migration ran.
        EXPECT_EQ(raw.HasTable("tblMeetsConv"), !c.bOlderLayout);
        EXPECT_EQ(raw.HasTable("tblGrpConv"), !c.bOlderLayout);
        // Older layout: meetings 1 and 4 are Ann's; current layout: its one meeting.
        EXPECT_EQ(raw.Int("select count(*) from tblMeets where InitiatorID='234567'"),
                  c.bOlderLayout ? 2 : 1);
    }
}

TEST_F(HistoryDBUpgradeTest, CurrentVersionRunsNoStep)
{
    // The first open leaves a file at the current version, and the second must find no step to
    // run.
    CHistoryDB db;
    ASSERT_EQ(OpenStore(db, Owner()), 0);
    db.Close();
    ASSERT_EQ(OpenStore(db, Owner()), 0);
    EXPECT_FALSE(m_bRebuild);
}

TEST_F(HistoryDBUpgradeTest, AFailedStepLeavesTheOldVersionAndTablesForTheNextOpen)
{
    MakeFolders();
    {
        CRawDb raw(DbPath(Owner()));
        Make768(raw);
        // The version cannot be written: the whole upgrade must not happen.
        raw.MustExec(
            "create trigger nover before update on tblSysInfo begin select "
            "raise(abort, 'no'); end;");
    }
    std::string before;
    {
        CHistoryDB db;
        ASSERT_EQ(OpenStore(db, Owner()), 0);
        // The failed upgrade reports no rebuild and no meetings: the older meeting table is not
        // read as the current one.
        EXPECT_FALSE(m_bRebuild);
        EXPECT_EQ(m_meetings.GetSize(), 0);
        CAliasInfo info;
        EXPECT_TRUE(m_peers.Lookup(PeerA(), info));  // what the old layout shares still loads
        db.Close();
        CRawDb raw(DbPath(Owner()), false);
        // The version, the missing SMS table and the untouched counts show every step was undone:
        // 5 meeting messages (four placed plus the orphan), 3 group messages and 4 meetings.
        EXPECT_EQ(raw.Text("select IDVer from tblSysInfo"), "768");
        EXPECT_FALSE(raw.HasTable("tblSMSInfo"));
        EXPECT_EQ(raw.Int("select count(*) from tblMeetsConv"), 5);
        EXPECT_EQ(raw.Int("select count(*) from tblGrpConv"), 3);
        EXPECT_EQ(raw.Int("select count(*) from tblMeets"), 4);
        EXPECT_FALSE(raw.HasTable("tblMConv234567"));
        // With the trigger gone, the next open can write the version.
        raw.MustExec("drop trigger nover;");
    }
    CHistoryDB db;
    // Groups loaded by the failed open are freed before the store loads them again.
    FreeGroups();
    ASSERT_EQ(OpenStore(db, Owner()), 0);
    EXPECT_TRUE(m_bRebuild);
    // The retried upgrade gives the same three meetings as a first-time one.
    EXPECT_EQ(m_meetings.GetSize(), 3);
    db.Close();
    CRawDb raw(DbPath(Owner()), false);
    EXPECT_EQ(raw.Text("select IDVer from tblSysInfo"), "771");
}

TEST_F(HistoryDBUpgradeTest, RowsThatCannotBePlacedAreKeptUnderAnotherName)
{
    MakeFolders();
    {
        CRawDb raw(DbPath(Owner()));
        Make768(raw);
        // No table can be named for a negative group number, nor for a sender that is no ID.
        AddOldGroupMsg(raw, -3, "345678", "2008-03-05 12:00:00", L"negative group");
        // Meeting 5's key holds no ID, so only its sender could name the table, and that is no ID
        // either.
        raw.MustExec("insert into tblMeets values(5, 'nobody', '2008-03-10 10:00:00', 'e');");
        AddOldMeetMsg(raw, 5, "not an id", "2008-03-10 10:00:01", L"no initiator");
    }
    CHistoryDB db;
    ASSERT_EQ(OpenStore(db, Owner()), 0);
    EXPECT_TRUE(m_bRebuild);
    db.Close();
    CRawDb raw(DbPath(Owner()), false);
    EXPECT_EQ(raw.Text("select IDVer from tblSysInfo"), "771");
    // The shared tables are dropped even when some rows went to the Unplaced tables.
    EXPECT_FALSE(raw.HasTable("tblGrpConv"));
    EXPECT_FALSE(raw.HasTable("tblMeetsConv"));
    // Only the negative group's row lands in tblGrpConvUnplaced, recognised by its time.
    EXPECT_EQ(raw.Column("select SendTime from tblGrpConvUnplaced"),
              (std::vector<std::string>{"2008-03-05 12:00:00"}));
    EXPECT_EQ(raw.Int("select count(*) from tblMeetsConvUnplaced"), 2);  // with the orphan
    // Group 77 still gets g1 and g2: one unplaced row does not stop the others from moving.
    EXPECT_EQ(raw.Int("select count(*) from tblGrpConv77"), 2);
}
