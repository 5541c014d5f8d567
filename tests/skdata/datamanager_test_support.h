// Equipment for the data manager tests of loads, deletes, client records and search: a history
// file written with raw SQLite the way the client writes one, and the data manager opened on it
// the way the login opens it (write-suppress switch set, so that the caches and day indexes load).
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "ScrollkeepData.h"
#include "historydb_test_support.h"

namespace skdm_test {

using namespace skdb_test;

// The client's schema, as a history database of version 771 holds it.
inline const std::vector<std::string>& ClientSchema()
{
    static const std::vector<std::string> schema = {
        "Create Table tblSysInfo (IDVer short,idOwner varchar[24], NewVer\tchar[1],memo "
        "varchar[64], PRIMARY KEY(idOwner));",
        "Create Table tblIDAlias(UserID vchar[24] NOT NULL, UserAlias varchar[128] NOT NULL, "
        "HaveP2p char[1] default 1, PRIMARY KEY(UserID));",
        "Create Table tblMeets( IndexID INTEGER PRIMARY KEY,InitiatorID varchar[64] NOT "
        "NULL,MeetID unsigned INTEGER,TimeStart time,TimeEnd time, Attendees varchar[10240], Memo "
        "vchar[1024]);",
        "Create Table tblMeetsConv(IndexID INTEGER PRIMARY KEY, MeetIndex INTEGER NOT "
        "NULL,SenderID varchar[64], SendTime time, MsgContent BLOB);",
        "Create Table tblGroups(GrpID INTEGER NOT NULL,GrpName varchar[128],Memo BLOB,PRIMARY "
        "KEY(GrpID));",
        "Create Table tblGrpConv(IndexID INTEGER PRIMARY KEY,GrpID INTEGER NOT NULL,SenderID "
        "varchar[64], SendTime time, MsgContent BLOB);",
        "Create Table tblSMSInfo(IndexID INTEGER PRIMARY KEY,SendMobieID varchar[24] NOT "
        "NULL,RecvMobieID varchar[256] NOT NULL,MsgType  char[1]  NOT NULL,SendTime   time, "
        "MsgContent BLOB);",
        "Create Table tblP2PDate(IndexID INTEGER PRIMARY KEY,P2PDate unsigned INTEGER, "
        "ListUserIDs varchar[2048]);",
        "Create Table tblGroupDate(IndexID INTEGER PRIMARY KEY,GroupDate unsigned INTEGER, "
        "ListGroupIDs varchar[2048]);",
        "Create Table tblDepInfo(DepID INTEGER NOT NULL,DepName BLOB,ParentDepID INTEGER NOT "
        "NULL,DepUsers\tvarchar[2048],DepNodeIDs varchar[2048],DepMemo\t\tBLOB,PRIMARY "
        "KEY(DepID));",
        "Create Table tblstrPahtForBmp(IndexID INTEGER PRIMARY KEY,BmpstrPathContent BLOB);",
    };
    return schema;
}

inline std::string IdText(const CUserID& id)
{
    return std::string(id.FormatA().GetString());
}

inline std::string DayNumber(int y, int m, int d)
{
    return std::to_string(Day(y, m, d).m_nDays);
}

// Writes a history file of the owner with raw SQLite, as the client does.
class CHistoryWriter {
public:
    explicit CHistoryWriter(const std::wstring& path) : m_db(path) {}

    void Schema(const CUserID& owner)
    {
        for (const std::string& sql : ClientSchema()) {
            m_db.MustExec(sql);
        }
        // NewVer 1: the legacy files were taken over already.
        m_db.MustExec("Insert into tblSysInfo(IDVer, idOwner, NewVer, memo) Values(771, '" +
                      IdText(owner) + "', '1', 'vantor histroy db file 3.2');");
    }
    void Peer(const CUserID& id, const std::string& aliasUtf8, bool bHistory)
    {
        m_db.MustExec("Insert into tblIDAlias(UserID, UserAlias, HaveP2p) values('" + IdText(id) +
                      "', '" + aliasUtf8 + "', '" + (bHistory ? "1" : "0") + "');");
        if (bHistory) {
            m_db.MustExec("Create Table tbl" + IdText(id) +
                          " (IndexID integer PRIMARY KEY, SenderID varchar[64], \t\tSendTime "
                          "time, MsgType char[1], MsgContent blob);");
        }
    }
    void P2PMsg(const CUserID& peer, const CUserID& sender, const std::string& time,
                const std::wstring& text, int nType = 0)
    {
        m_db.InsertWithContent("Insert into tbl" + IdText(peer) +
                                   " (SenderID, SendTime, MsgType, MsgContent) values('" +
                                   IdText(sender) + "', '" + time + "', " + std::to_string(nType) +
                                   ", ?);",
                               text);
    }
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
        ASSERT_EQ(sqlite3_prepare_v2(m_db.Get(), sql.c_str(), -1, &st, nullptr), SQLITE_OK);
        sqlite3_bind_text16(st, 1, name.c_str(), static_cast<int>((name.size() + 1) * 2),
                            SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        m_db.MustExec("Create Table tblGrpConv" + std::to_string(nGroup) +
                      "(IndexID INTEGER PRIMARY KEY,SenderID varchar[64],RecvID varchar[64], "
                      "SendTime time,MsgContent BLOB);");
    }
    void GroupMsg(int nGroup, const CUserID& sender, const std::string& time,
                  const std::wstring& text)
    {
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
        m_db.MustExec("Create Table IF Not Exists tblMConv" + IdText(initiator) +
                      "(IndexID INTEGER PRIMARY KEY, MeetID unsigned INTEGER,SenderID "
                      "varchar[64],RecvID varchar[64],SendTime time, MsgContent BLOB);");
    }
    void MeetMsg(const CUserID& initiator, int nMeetID, const CUserID& sender,
                 const std::string& time, const std::wstring& text)
    {
        m_db.InsertWithContent("Insert into tblMConv" + IdText(initiator) +
                                   "(MeetID, SenderID, RecvID, SendTime, MsgContent) values(" +
                                   std::to_string(nMeetID) + ", '" + IdText(sender) + "', '0','" +
                                   time + "', ?);",
                               text);
    }
    void Sms(const std::string& time, const std::wstring& text)
    {
        m_db.InsertWithContent("Insert into tblSMSInfo(SendMobieID, RecvMobieID, MsgType, "
                               "SendTime, MsgContent) values('13800000000', '13900000000', '1', '" +
                                   time + "', ?);",
                               text);
    }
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
        data->m_bNoDbWrite = 1;
        const int rc = data->Open(CStringW(HistoryFolder().c_str()), Owner().FormatW(), false,
                                  nullptr);
        EXPECT_EQ(rc, 0);
        data->m_bNoDbWrite = bWrites ? 0 : 1;
        return data;
    }

    CRawDb Raw() { return CRawDb(DbPath(Owner()), false); }
    std::string FileBytes() { return ReadFileBytes(DbPath(Owner())); }
};

inline int CountDays(const CP2PDayMap& map)
{
    return map.GetCount();
}

// The peers of one day of the person-day map, as ID texts in list order; empty without the day.
inline std::vector<std::string> PeersOfDay(const CScrollkeepData& data, int y, int m, int d)
{
    std::vector<std::string> out;
    CUserIDArray* pIds = nullptr;
    if (data.m_mapP2PDays.Lookup(static_cast<UINT>(Day(y, m, d).m_nDays), pIds) && pIds) {
        for (int i = 0; i < pIds->GetSize(); ++i) {
            out.push_back(IdText((*pIds)[i]));
        }
    }
    return out;
}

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

inline bool HasFlag(const CScrollkeepData& data, const CUserID& id)
{
    CAliasInfo info;
    return data.m_mapPeers.Lookup(id, info) && info.m_bHaveP2P != 0;
}

}  // namespace skdm_test
