/*
 * Holds the SQL text used to lay out a history database: eleven fixed Create Table statements, a
 * separate password table, column lists for per-meeting and per-group message tables, and the head
 * and tail wrapped around a per-person table name. It also defines the memo string and a schema
 * version number as constants. The statements keep their exact spelling, types, brackets and tab
 * characters.
 */
#include "HgSchema.h"

// The array bound is fixed at 11. More initialisers would not compile, and fewer would leave null
// entries at the end, so adding a statement means raising the bound.
const char* const kHgCreateTables[11] = {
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

// Kept apart from kHgCreateTables, so creating the password table is a separate step from the
// eleven listed tables.
const char* const kHgCreatePassword =
    "Create Table tblPassword (UserID vchar[24] NOT NULL,Password varchar[128],PRIMARY "
    "KEY(UserID));";

// Only a column list, with no Create Table or name; a caller must wrap it with those and
// parentheses.
const char* const kHgMeetingColumns =
    "IndexID INTEGER PRIMARY KEY, MeetID unsigned INTEGER,SenderID varchar[64],RecvID "
    "varchar[64],SendTime time, MsgContent BLOB";

// Same shape as the meeting columns but without MeetID.
const char* const kHgGroupColumns =
    "IndexID INTEGER PRIMARY KEY,SenderID varchar[64],RecvID varchar[64], SendTime "
    "time,MsgContent BLOB";

const char* const kHgMemo = "vantor histroy db file 3.2";
const int kHgSchemaVersion = 771;

// A person table's statement is this head, then the table-name suffix, then kHgPersonTableTail,
// which opens the column list itself.
const char* const kHgPersonTableHead = "Create Table tbl";
const char* const kHgPersonTableTail =
    " (IndexID integer PRIMARY KEY, SenderID varchar[64], \t\tSendTime time, MsgType char[1], "
    "MsgContent blob);";
