// The client's history database at version 771, the layout its own files have. The tests write it
// with raw SQLite rather than through the store, so that the store is checked against the client's
// files and not against itself.
#pragma once

#include <string>

namespace client_schema {

const char* const kSchema[] = {
    "Create Table tblSysInfo (IDVer short,idOwner varchar[24], NewVer\tchar[1],memo varchar[64], "
    "PRIMARY KEY(idOwner));",
    "Create Table tblIDAlias(UserID vchar[24] NOT NULL, UserAlias varchar[128] NOT NULL, HaveP2p "
    "char[1] default 1, PRIMARY KEY(UserID));",
    "Create Table tblMeets( IndexID INTEGER PRIMARY KEY,InitiatorID varchar[64] NOT NULL,MeetID "
    "unsigned INTEGER,TimeStart time,TimeEnd time, Attendees varchar[10240], Memo vchar[1024]);",
    "Create Table tblMeetsConv(IndexID INTEGER PRIMARY KEY, MeetIndex INTEGER NOT NULL,SenderID "
    "varchar[64], SendTime time, MsgContent BLOB);",
    "Create Table tblGroups(GrpID INTEGER NOT NULL,GrpName varchar[128],Memo BLOB,PRIMARY "
    "KEY(GrpID));",
    "Create Table tblGrpConv(IndexID INTEGER PRIMARY KEY,GrpID INTEGER NOT NULL,SenderID "
    "varchar[64], SendTime time, MsgContent BLOB);",
    "Create Table tblSMSInfo(IndexID INTEGER PRIMARY KEY,SendMobieID varchar[24] NOT "
    "NULL,RecvMobieID varchar[256] NOT NULL,MsgType  char[1]  NOT NULL,SendTime   time, "
    "MsgContent BLOB);",
    "Create Table tblP2PDate(IndexID INTEGER PRIMARY KEY,P2PDate unsigned INTEGER, ListUserIDs "
    "varchar[2048]);",
    "Create Table tblGroupDate(IndexID INTEGER PRIMARY KEY,GroupDate unsigned INTEGER, "
    "ListGroupIDs varchar[2048]);",
    "Create Table tblDepInfo(DepID INTEGER NOT NULL,DepName BLOB,ParentDepID INTEGER NOT "
    "NULL,DepUsers\tvarchar[2048],DepNodeIDs varchar[2048],DepMemo\t\tBLOB,PRIMARY KEY(DepID));",
    "Create Table tblstrPahtForBmp(IndexID INTEGER PRIMARY KEY,BmpstrPathContent BLOB);",
};

const char kPeerColumns[] =
    "IndexID integer PRIMARY KEY, SenderID varchar[64], \t\tSendTime time, MsgType char[1], "
    "MsgContent blob";
const char kGroupColumns[] =
    "IndexID INTEGER PRIMARY KEY,SenderID varchar[64],RecvID varchar[64], SendTime "
    "time,MsgContent BLOB";
const char kMeetColumns[] =
    "IndexID INTEGER PRIMARY KEY, MeetID unsigned INTEGER,SenderID varchar[64],RecvID "
    "varchar[64],SendTime time, MsgContent BLOB";

// The system row of a database of the given version, owner ID text and NewVer mark.
inline std::string SysInfoRow(int nVersion, const std::string& owner, const char* pszNewVer)
{
    return "Insert into tblSysInfo(IDVer, idOwner, NewVer, memo) Values(" +
           std::to_string(nVersion) + ", '" + owner + "', '" + pszNewVer +
           "', 'vantor histroy db file 3.2');";
}

}  // namespace client_schema
