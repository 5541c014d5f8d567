// Equipment for the data manager tests of loads, deletes, client records and search: a history
// file written with raw SQLite the way the client writes one, and the data manager opened on it
// the way the login opens it (write-suppress switch set, so that the caches and day indexes load).
#pragma once

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ScrollkeepData.h"
#include "client_schema_test_support.h"
#include "historydb_test_support.h"

namespace skdm_test {

using namespace skdb_test;

// The ID's FormatA text, used both in ID cells and as the suffix of table names such as tbl<id>
// and tblMConv<id>.
inline std::string IdText(const CUserID& id)
{
    return std::string(id.FormatA().GetString());
}

// The day number of Day(y, m, d) as text, ready to be joined into SQL.
inline std::string DayNumber(int y, int m, int d)
{
    return std::to_string(Day(y, m, d).m_nDays);
}

// Writes a history file of the owner with raw SQLite, as the client does.
class CHistoryWriter {
public:
    explicit CHistoryWriter(const std::wstring& path) : m_db(path) {}

    // Runs every statement of the client schema, then writes the system row; the other writer
    // calls insert into these tables, so this comes first.
    void Schema(const CUserID& owner)
    {
        for (const char* psz : client_schema::kSchema) {
            m_db.MustExec(psz);
        }
        // NewVer 1: the legacy files were taken over already.
        m_db.MustExec(client_schema::SysInfoRow(771, IdText(owner), "1"));
    }
    // The alias goes into the SQL text as given, so it must hold no single quote; an empty alias
    // is stored as ''. Only bHistory creates the peer's table tbl<id>, which P2PMsg needs.
    void Peer(const CUserID& id, const std::string& aliasUtf8, bool bHistory)
    {
        m_db.MustExec("Insert into tblIDAlias(UserID, UserAlias, HaveP2p) values('" + IdText(id) +
                      "', '" + aliasUtf8 + "', '" + (bHistory ? "1" : "0") + "');");
        if (bHistory) {
            m_db.MustExec("Create Table tbl" + IdText(id) + " (" + client_schema::kPeerColumns +
                          ");");
        }
    }
    // Inserts into the peer's own table. The sender may be the owner or the peer, the time is
    // stored as the text given, and nType is stored as a number.
    void P2PMsg(const CUserID& peer, const CUserID& sender, const std::string& time,
                const std::wstring& text, int nType = 0)
    {
        m_db.InsertWithContent("Insert into tbl" + IdText(peer) +
                                   " (SenderID, SendTime, MsgType, MsgContent) values('" +
                                   IdText(sender) + "', '" + time + "', " + std::to_string(nType) +
                                   ", ?);",
                               text);
    }
    // list holds that day's comma-joined ID texts, stored as given, for example "234567,345678".
    void P2PDate(int y, int m, int d, const std::string& list)
    {
        m_db.MustExec("Insert into tblP2PDate(P2PDate, ListUserIDs) values(" + DayNumber(y, m, d) +
                      ", '" + list + "');");
    }
    void Group(int nGroup, const std::wstring& name)
    {
        sqlite3_stmt* st = nullptr;
        std::string sql =
            "Insert Into tblGroups(GrpID, GrpName) Values(" + std::to_string(nGroup) + ", ?);";
        // A failed prepare returns from this function through ASSERT_EQ, before the message table
        // is created.
        ASSERT_EQ(sqlite3_prepare_v2(m_db.Get(), sql.c_str(), -1, &st, nullptr), SQLITE_OK);
        // Binds (size + 1) * 2 bytes, so the stored UTF-16 text carries the closing zero unit:
        // L"Ops" stores 8 bytes.
        sqlite3_bind_text16(st, 1, name.c_str(), static_cast<int>((name.size() + 1) * 2),
                            SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        m_db.MustExec("Create Table tblGrpConv" + std::to_string(nGroup) + "(" +
                      client_schema::kGroupColumns + ");");
    }
    void GroupMsg(int nGroup, const CUserID& sender, const std::string& time,
                  const std::wstring& text)
    {
        // RecvID is always '0' here. The group's table must already exist, so Group comes first.
        m_db.InsertWithContent("Insert into tblGrpConv" + std::to_string(nGroup) +
                                   "(SenderID, RecvID, SendTime, MsgContent) values('" +
                                   IdText(sender) + "', '0', '" + time + "', ?);",
                               text);
    }
    void GroupDate(int y, int m, int d, const std::string& list)
    {
        m_db.MustExec("insert into tblGroupDate(GroupDate, ListGroupIDs) values(" +
                      DayNumber(y, m, d) + ",'" + list + "');");
    }
    void Meeting(const CUserID& initiator, int nMeetID, const std::string& start)
    {
        m_db.MustExec("Insert into tblMeets(InitiatorID, MeetID,TimeStart,Attendees) Values('" +
                      IdText(initiator) + "', '" + std::to_string(nMeetID) + "','" + start +
                      "','');");
        // Created only if missing, so meetings 7 and 9 of PeerA in the fixture share one table and
        // are told apart by MeetID; attendees are stored empty.
        m_db.MustExec("Create Table IF Not Exists tblMConv" + IdText(initiator) + "(" +
                      client_schema::kMeetColumns + ");");
    }
    void MeetMsg(const CUserID& initiator, int nMeetID, const CUserID& sender,
                 const std::string& time, const std::wstring& text)
    {
        // RecvID is always '0'. The insert needs only the initiator's table, not the tblMeets row.
        m_db.InsertWithContent("Insert into tblMConv" + IdText(initiator) +
                                   "(MeetID, SenderID, RecvID, SendTime, MsgContent) values(" +
                                   std::to_string(nMeetID) + ", '" + IdText(sender) + "', '0','" +
                                   time + "', ?);",
                               text);
    }
    // Fixed sender and receiver numbers with MsgType '1'; only the time and text vary.
    void Sms(const std::string& time, const std::wstring& text)
    {
        m_db.InsertWithContent(
            "Insert into tblSMSInfo(SendMobieID, RecvMobieID, MsgType, "
            "SendTime, MsgContent) values('13800000000', '13900000000', '1', '" +
                time + "', ?);",
            text);
    }
    // Begin and Commit wrap a batch of writes in one transaction.
    void Begin() { m_db.MustExec("begin transaction;"); }
    void Commit() { m_db.MustExec("commit transaction;"); }
    CRawDb& Raw() { return m_db; }

private:
    CRawDb m_db;
};

// A fresh program folder with the owner's history file; the data manager opened as the login
// opens it.
class DataManagerTest : public HistoryDBTest {
protected:
    // Creates the folders and the owner's file at DbPath(Owner()) with its schema; the caller adds
    // rows through the returned writer.
    std::unique_ptr<CHistoryWriter> NewHistory()
    {
        MakeFolders();
        std::unique_ptr<CHistoryWriter> writer(new CHistoryWriter(DbPath(Owner())));
        writer->Schema(Owner());
        return writer;
    }

    // bWrites: clear the write-suppress switch after the open (the client records then write).
    std::unique_ptr<CScrollkeepData> OpenData(bool bWrites = false)
    {
        std::unique_ptr<CScrollkeepData> data(new CScrollkeepData);
        // The switch is set for Open so that the caches and day indexes load, then set again from
        // bWrites. A non-zero answer from Open fails the test through EXPECT_EQ, but the data
        // manager is still returned and the test runs on.
        data->m_bNoDbWrite = 1;
        const int rc = data->Open(Owner(), false, nullptr);
        EXPECT_EQ(rc, 0);
        data->m_bNoDbWrite = bWrites ? 0 : 1;
        return data;
    }

    // A new connection on the owner's file for each call, separate from the data manager's.
    CRawDb Raw() { return CRawDb(DbPath(Owner()), false); }
    // The whole file as bytes, for comparing before and after an operation that must write
    // nothing.
    std::string FileBytes() { return ReadFileBytes(DbPath(Owner())); }
};

// The peers and groups of the shared fixture.
inline CUserID PeerNoHistory()
{
    // Listed in tblIDAlias with HaveP2p 0 and given no message table.
    return CUserID(456789, 0);
}
const int kGroupRnD = 1001;  // "研发"
const int kGroupOps = 1002;

// A small history used by several tests:
//   persons: A "Alice" 2008-03-01 (3), 03-02 (2); B "Bob" 03-01 (1), 03-03 (2); the two-part
//            9000110 with an empty alias 03-02 (1); 456789 "Nobody" without history;
//   day index 03-01 A,B; 03-02 A,9000110; 03-03 B;
//   groups:  1001 "研发" 03-01 (2), 03-02 (1), members A,B; 1002 "Ops" 03-02 (1);
//            group days 03-01 1001; 03-02 1001,1002;
//   meetings (start order): A/7 03-01 09:00 (2 messages), B/8 03-01 15:00 (1), A/9 03-02 10:00
//            (1);
//   SMS: two on 03-01; picture 12 "pic12.bmp".
inline void WriteStandardHistory(CHistoryWriter& w)
{
    // All rows go in within one transaction. Each peer, group and meeting is written before its
    // messages, because those calls insert into the tables it creates. The owner is listed as a
    // peer without history.
    w.Begin();
    w.Peer(Owner(), "Me", false);
    w.Peer(PeerA(), "Alice", true);
    w.Peer(PeerB(), "Bob", true);
    w.Peer(PeerPair(), "", true);
    w.Peer(PeerNoHistory(), "Nobody", false);
    w.P2PMsg(PeerA(), Owner(), "2008-03-01 08:00:00", L"a1 hello");
    w.P2PMsg(PeerA(), PeerA(), "2008-03-01 08:01:00", L"a2 hi");
    w.P2PMsg(PeerA(), Owner(), "2008-03-01 20:30:15", L"a3 bye");
    w.P2PMsg(PeerA(), PeerA(), "2008-03-02 09:00:00", L"a4 again");
    w.P2PMsg(PeerA(), Owner(), "2008-03-02 09:05:00", L"a5 again too");
    w.P2PMsg(PeerB(), PeerB(), "2008-03-01 12:00:00", L"b1");
    w.P2PMsg(PeerB(), Owner(), "2008-03-03 12:00:00", L"b2");
    w.P2PMsg(PeerB(), PeerB(), "2008-03-03 12:10:00", L"b3");
    w.P2PMsg(PeerPair(), PeerPair(), "2008-03-02 18:00:00", L"p1");
    // The day lists name the peers with messages that day: 03-01 has A's a1–a3 and B's b1, 03-02
    // has A's a4 and a5 and the pair's p1, and 03-03 has B's b2 and b3.
    w.P2PDate(2008, 3, 1, "234567,345678");
    w.P2PDate(2008, 3, 2, "234567,9000110");
    w.P2PDate(2008, 3, 3, "345678");
    // 研发 is stored with its closing zero unit, as Group writes every name.
    w.Group(kGroupRnD, L"研发");
    w.Group(kGroupOps, L"Ops");
    w.GroupMsg(kGroupRnD, PeerA(), "2008-03-01 10:00:00", L"g1");
    w.GroupMsg(kGroupRnD, PeerB(), "2008-03-01 10:01:00", L"g2");
    w.GroupMsg(kGroupRnD, Owner(), "2008-03-02 10:00:00", L"g3");
    w.GroupMsg(kGroupOps, PeerB(), "2008-03-02 11:00:00", L"o1");
    // The group days follow the messages: 03-01 holds only g1 and g2 of 1001, and 03-02 holds g3
    // of 1001 and o1 of 1002.
    w.GroupDate(2008, 3, 1, "1001");
    w.GroupDate(2008, 3, 2, "1001,1002");
    // Meetings are inserted in start order, so their tblMeets IndexIDs follow that order; A/7 and
    // A/9 share PeerA's tblMConv table.
    w.Meeting(PeerA(), 7, "2008-03-01 09:00:00");
    w.Meeting(PeerB(), 8, "2008-03-01 15:00:00");
    w.Meeting(PeerA(), 9, "2008-03-02 10:00:00");
    w.MeetMsg(PeerA(), 7, PeerA(), "2008-03-01 09:01:00", L"m7a");
    w.MeetMsg(PeerA(), 7, Owner(), "2008-03-01 09:02:00", L"m7b");
    w.MeetMsg(PeerB(), 8, PeerB(), "2008-03-01 15:01:00", L"m8a");
    w.MeetMsg(PeerA(), 9, PeerB(), "2008-03-02 10:01:00", L"m9a");
    w.Sms("2008-03-01 07:00:00", L"sms one");
    w.Sms("2008-03-01 07:30:00", L"sms two");
    // The picture row is given IndexID 12 explicitly.
    w.Raw().MustExec(
        "Insert into tblstrPahtForBmp(IndexID, BmpstrPathContent) values(12, 'pic12.bmp');");
    // Group 1001 gets its member list as memo, while 1002 keeps a NULL memo.
    w.Raw().InsertWithContent("Update tblGroups set Memo=? where GrpID=1001;", L"234567,345678");
    w.Commit();
}

// The number of days in the person-day map.
inline int CountDays(const CP2PDayMap& map)
{
    return map.GetCount();
}

// The peers of one day of the person-day map, as ID texts in list order; empty without the day.
inline std::vector<std::string> PeersOfDay(const CScrollkeepData& data, int y, int m, int d)
{
    // The map is keyed by the day number as a UINT. A missing day or a null list answers empty,
    // and IDs keep the map's list order.
    std::vector<std::string> out;
    CUserIDArray* pIds = nullptr;
    if (data.m_mapP2PDays.Lookup(static_cast<UINT>(Day(y, m, d).m_nDays), pIds) && pIds) {
        for (int i = 0; i < pIds->GetSize(); ++i) {
            out.push_back(IdText((*pIds)[i]));
        }
    }
    return out;
}

// Like PeersOfDay for the group-day map, which is keyed by the BX_DateEx day itself rather than
// its number.
inline std::vector<int> GroupsOfDay(const CScrollkeepData& data, int y, int m, int d)
{
    std::vector<int> out;
    BX_Array<int>* pGroups = nullptr;
    if (data.m_mapGroupDays.Lookup(Day(y, m, d), pGroups) && pGroups) {
        for (int i = 0; i < pGroups->GetSize(); ++i) {
            out.push_back((*pGroups)[i]);
        }
    }
    return out;
}

// True only when the peer is in the map and its m_bHaveP2P is non-zero, so an unknown peer answers
// false.
inline bool HasFlag(const CScrollkeepData& data, const CUserID& id)
{
    CAliasInfo info;
    return data.m_mapPeers.Lookup(id, info) && info.m_bHaveP2P != 0;
}

// A message-only window that counts the search's end notices posted to it.
class CEndNoticeWindow {
public:
    // A STATIC window with HWND_MESSAGE as parent is message-only. It is never shown but receives
    // posted messages, and they land in the queue of the thread that created it, so the test
    // thread must build it.
    CEndNoticeWindow()
    {
        m_hWnd = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
    }
    ~CEndNoticeWindow()
    {
        if (m_hWnd) {
            ::DestroyWindow(m_hWnd);
        }
    }
    // Not copyable, so only one object destroys the window.
    CEndNoticeWindow(const CEndNoticeWindow&) = delete;
    CEndNoticeWindow& operator=(const CEndNoticeWindow&) = delete;

    HWND Get() const { return m_hWnd; }
    // Removes the end notices waiting in this thread's queue and answers their number; a notice
    // with other parameters than 0 and 0 counts as a failure.
    int TakeEndNotices()
    {
        int n = 0;
        MSG msg;
        // PeekMessageW does not wait, so only notices already posted are counted, and none waiting
        // answers 0. PM_REMOVE takes them out, so a later call counts only newer ones.
        while (::PeekMessageW(&msg, m_hWnd, CScrollkeepData::kSearchEndMessage,
                              CScrollkeepData::kSearchEndMessage, PM_REMOVE)) {
            EXPECT_EQ(msg.wParam, 0u);
            EXPECT_EQ(msg.lParam, 0);
            ++n;
        }
        return n;
    }

private:
    HWND m_hWnd = nullptr;
};

// Converts CStringW to UTF-8 through Utf8Of.
inline std::string Utf8(const CStringW& s)
{
    return Utf8Of(std::wstring(s.GetString()));
}

// Everything the caches hold that a delete may change, in a stable order (last times left out:
// they are the open's, not the deletes').
inline std::string CacheSummary(const CScrollkeepData& data)
{
    // The maps iterate in hash order, so each section and each day's IDs are sorted; two managers
    // with the same data then give the same string. A day entry reads as the day number followed
    // by, for 2008-03-01, ":234567,345678,".
    std::vector<std::string> peers, days, groupDays, groups;
    POSITION pos = data.m_mapPeers.GetStartPosition();
    while (pos) {
        CUserID id;
        CAliasInfo info;
        data.m_mapPeers.GetNextAssoc(pos, id, info);
        peers.push_back(IdText(id) + "|" + Utf8(info.m_strAlias) + "|" +
                        std::to_string(info.m_bHaveP2P));
    }
    pos = data.m_mapP2PDays.GetStartPosition();
    while (pos) {
        UINT nDay = 0;
        CUserIDArray* pIds = nullptr;
        data.m_mapP2PDays.GetNextAssoc(pos, nDay, pIds);
        std::vector<std::string> ids;
        for (int i = 0; pIds && i < pIds->GetSize(); ++i) {
            ids.push_back(IdText((*pIds)[i]));
        }
        std::sort(ids.begin(), ids.end());
        std::string s = std::to_string(nDay) + ":";
        for (const std::string& id : ids) {
            s += id + ",";
        }
        days.push_back(s);
    }
    pos = data.m_mapGroupDays.GetStartPosition();
    while (pos) {
        BX_DateEx day;
        BX_Array<int>* pGroups = nullptr;
        data.m_mapGroupDays.GetNextAssoc(pos, day, pGroups);
        std::vector<int> numbers;
        for (int i = 0; pGroups && i < pGroups->GetSize(); ++i) {
            numbers.push_back((*pGroups)[i]);
        }
        std::sort(numbers.begin(), numbers.end());
        std::string s = std::to_string(day.m_nDays) + ":";
        for (int n : numbers) {
            s += std::to_string(n) + ",";
        }
        groupDays.push_back(s);
    }
    pos = data.m_mapGroups.GetStartPosition();
    while (pos) {
        UINT nGroup = 0;
        CGroupInfo* pGroup = nullptr;
        data.m_mapGroups.GetNextAssoc(pos, nGroup, pGroup);
        groups.push_back(std::to_string(nGroup) + "|" + Utf8(pGroup->m_strName));
    }
    std::sort(peers.begin(), peers.end());
    std::sort(days.begin(), days.end());
    std::sort(groupDays.begin(), groupDays.end());
    std::sort(groups.begin(), groups.end());
    std::string out = "peers:";
    for (const std::string& s : peers) out += " " + s;
    out += "\ndays:";
    for (const std::string& s : days) out += " " + s;
    out += "\ngroupdays:";
    for (const std::string& s : groupDays) out += " " + s;
    out += "\ngroups:";
    for (const std::string& s : groups) out += " " + s;
    out += "\nmeetings:";
    // Meetings are not sorted: the array's own order is part of the summary.
    for (int i = 0; i < data.m_arrMeetings.GetSize(); ++i) {
        const CMeetRecord& m = data.m_arrMeetings[i];
        out += " " + IdText(m.m_idInitiator) + "/" + std::to_string(m.m_nMeetID) + "@" +
               std::string(m.m_dtStart.Format(1, "-").GetString());
    }
    return out + "\n";
}

// The file's tables with their row counts and the rows of the lists and indexes.
inline std::string FileSummary(CRawDb& raw)
{
    // Tables come from sqlite_master sorted by name, each with its row count. With the standard
    // history this gives tblGrpConv1001=3 and tblSMSInfo=2.
    std::string out;
    for (const std::string& table :
         raw.Column("select name from sqlite_master where type='table' order by name")) {
        out += table + "=" + std::to_string(raw.Int("select count(*) from " + table)) + " ";
    }
    // Each list is one line with its rows in a fixed order; tblMeets is ordered by IndexID, which
    // is insertion order.
    const char* const lists[] = {
        "select UserID||'|'||UserAlias||'|'||HaveP2p from tblIDAlias order by UserID",
        "select P2PDate||':'||ListUserIDs from tblP2PDate order by P2PDate",
        "select GroupDate||':'||ListGroupIDs from tblGroupDate order by GroupDate",
        "select InitiatorID||'/'||MeetID||'@'||TimeStart from tblMeets order by IndexID",
        "select GrpID||'|'||GrpName from tblGroups order by GrpID",
    };
    for (const char* sql : lists) {
        out += "\n";
        for (const std::string& row : raw.Column(sql)) {
            out += row + " ";
        }
    }
    return out + "\n";
}

// The shared fixture history written and opened before each test.
class StandardHistoryTest : public DataManagerTest {
protected:
    void SetUp() override
    {
        DataManagerTest::SetUp();
        // The order matters: base SetUp, then the history, then the open. The writer from
        // NewHistory is a temporary, so it is destroyed at the end of this statement, before
        // OpenData runs.
        WriteStandardHistory(*NewHistory());
        m_data = OpenData();
    }
    void TearDown() override
    {
        // The data manager is released before the base TearDown.
        m_data.reset();
        DataManagerTest::TearDown();
    }
    std::unique_ptr<CScrollkeepData> m_data;
};

}  // namespace skdm_test
