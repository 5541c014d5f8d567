// Equipment for the backup, restore, merge and export tests: history databases of the client's
// layout written with raw SQLite, in-memory gzip, and a data manager opened on a fresh program
// folder the way the login opens it.
#pragma once

#include <windows.h>

#include <sqlite3.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScrollkeepData.h"
#include "client_schema_test_support.h"
#include "historydb_test_support.h"

namespace bkt {

using skdb_test::CRawDb;

using client_schema::kGroupColumns;
using client_schema::kMeetColumns;
using client_schema::kPeerColumns;
using client_schema::kSchema;

// The owner's ID text; LivePath names the live file after it, and OpenData opens the same number
// as CUserID(123456, 0).
const char kOwner[] = "123456";
const char kPeerA[] = "234567";
const char kPeerB[] = "345678";
const char kPeerC[] = "456789";

// Answers the day number a BX_DateEx holds after SetDate, which is the value P2PDate and GroupDate
// store in their day column.
inline int DayNumber(int y, int m, int d)
{
    BX_DateEx day;
    day.SetDate(y, m, d);
    return day.m_nDays;
}

// A history database written the way the client writes it.
class CFixtureDb {
public:
    // Creates every table of kSchema, then writes the system row with nVersion (771 unless given),
    // the owner and NewVer "1".
    CFixtureDb(const std::wstring& path, const std::string& owner, int nVersion = 771) : m_db(path)
    {
        for (const char* psz : kSchema) {
            m_db.MustExec(psz);
        }
        m_db.MustExec(client_schema::SysInfoRow(nVersion, owner, "1"));
    }

    CRawDb& Raw() { return m_db; }

    // The alias is bound as UTF-8, but the ID goes into the SQL text as it is, so it must hold no
    // quote. Only a peer with history gets its own table tbl<id>, and P2P needs that table before
    // it can insert.
    void Peer(const std::string& id, const std::wstring& alias, bool bHistory)
    {
        Bind16("Insert into tblIDAlias(UserID, UserAlias, HaveP2p) values('" + id + "', ?, '" +
                   (bHistory ? "1" : "0") + "');",
               alias, false);
        if (bHistory) {
            m_db.MustExec("Create Table tbl" + id + " (" + kPeerColumns + ");");
        }
    }
    // The time is stored as the text given, and the content is passed to InsertWithContent for the
    // single parameter.
    void P2P(const std::string& peer, const std::string& sender, const std::string& time,
             const std::wstring& text, int nType = 0)
    {
        m_db.InsertWithContent("Insert into tbl" + peer +
                                   " (SenderID, SendTime, MsgType, MsgContent) values('" + sender +
                                   "', '" + time + "', " + std::to_string(nType) + ", ?);",
                               text);
    }
    // ids is the day's comma-joined ID texts, stored as given.
    void P2PDate(int nDay, const std::string& ids)
    {
        m_db.MustExec("Insert into tblP2PDate(P2PDate, ListUserIDs) values(" +
                      std::to_string(nDay) + ", '" + ids + "');");
    }
    // Memo: member ID texts joined by ",", stored as UTF-16LE without the zero unit.
    void Group(int nGroup, const std::wstring& name, const std::wstring& memo)
    {
        sqlite3_stmt* st = nullptr;
        // A failed prepare returns from this function through ASSERT_EQ, so nothing below it runs.
        // The name is bound as UTF-16 of size*2 bytes, and the memo as a blob of the same raw
        // bytes: L"123456,234567" gives 13 units, or 26 bytes.
        ASSERT_EQ(SQLITE_OK,
                  sqlite3_prepare_v2(m_db.Get(),
                                     ("Insert Into tblGroups(GrpID, GrpName, Memo) Values(" +
                                      std::to_string(nGroup) + ", ?, ?);")
                                         .c_str(),
                                     -1, &st, nullptr));
        sqlite3_bind_text16(st, 1, name.c_str(), static_cast<int>(name.size() * 2),
                            SQLITE_TRANSIENT);
        sqlite3_bind_blob(st, 2, memo.c_str(), static_cast<int>(memo.size() * 2), SQLITE_TRANSIENT);
        EXPECT_EQ(SQLITE_DONE, sqlite3_step(st));
        sqlite3_finalize(st);
        // Each group gets its own message table, tblGrpConv<n>, which GroupMsg writes into.
        m_db.MustExec("Create Table tblGrpConv" + std::to_string(nGroup) + "(" + kGroupColumns +
                      ");");
    }
    void GroupMsg(int nGroup, const std::string& sender, const std::string& receiver,
                  const std::string& time, const std::wstring& text)
    {
        m_db.InsertWithContent("Insert into tblGrpConv" + std::to_string(nGroup) +
                                   "(SenderID, RecvID, SendTime, MsgContent) values('" + sender +
                                   "', '" + receiver + "', '" + time + "', ?);",
                               text);
    }
    void GroupDate(int nDay, const std::string& groups)
    {
        m_db.MustExec("insert into tblGroupDate(GroupDate, ListGroupIDs) values(" +
                      std::to_string(nDay) + ", '" + groups + "');");
    }
    void Meeting(const std::string& initiator, int nMeetID, const std::string& start,
                 const std::string& attendees)
    {
        m_db.MustExec("Insert into tblMeets(InitiatorID, MeetID, TimeStart, Attendees) Values('" +
                      initiator + "', '" + std::to_string(nMeetID) + "', '" + start + "', '" +
                      attendees + "');");
        // This table is created only if missing, so all meetings of one initiator share
        // tblMConv<initiator> and their rows are told apart by the MeetID column. MeetID itself is
        // stored as quoted text.
        m_db.MustExec("Create Table IF Not Exists tblMConv" + initiator + "(" + kMeetColumns +
                      ");");
    }
    void MeetMsg(const std::string& initiator, int nMeetID, const std::string& sender,
                 const std::string& receiver, const std::string& time, const std::wstring& text)
    {
        m_db.InsertWithContent("Insert into tblMConv" + initiator +
                                   "(MeetID, SenderID, RecvID, SendTime, MsgContent) values(" +
                                   std::to_string(nMeetID) + ", '" + sender + "', '" + receiver +
                                   "', '" + time + "', ?);",
                               text);
    }
    void Sms(const std::string& send, const std::string& recv, bool bSent, const std::string& time,
             const std::wstring& text)
    {
        // bSent selects MsgType '1'; otherwise it is '0'.
        m_db.InsertWithContent(
            "Insert into tblSMSInfo(SendMobieID, RecvMobieID, MsgType, SendTime, MsgContent) "
            "values('" +
                send + "', '" + recv + "', '" + (bSent ? "1" : "0") + "', '" + time + "', ?);",
            text);
    }
    void Dep(int nDep, const std::wstring& name, int nParent, const std::string& users,
             const std::string& nodes)
    {
        // The name goes through Bind16 as UTF-16 text, while users and nodes go into the SQL text
        // as given.
        Bind16("Insert Into tblDepInfo(DepID, DepName, ParentDepID,DepUsers,DepNodeIDs) Values(" +
                   std::to_string(nDep) + ", ?, " + std::to_string(nParent) + ", '" + users +
                   "', '" + nodes + "');",
               name, true);
    }

private:
    // Prepares sql, binds the text as parameter 1 and steps once. A bWithZero of true binds UTF-16
    // of size*2 bytes, and false binds its UTF-8 form. A failed step is reported with the SQL and
    // SQLite's message, but the test goes on.
    void Bind16(const std::string& sql, const std::wstring& text, bool bWithZero)
    {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(m_db.Get(), sql.c_str(), -1, &st, nullptr))
            << sql << " : " << sqlite3_errmsg(m_db.Get());
        if (bWithZero) {
            sqlite3_bind_text16(st, 1, text.c_str(), static_cast<int>(text.size() * 2),
                                SQLITE_TRANSIENT);
        } else {
            const std::string utf8 = skdb_test::Utf8Of(text);
            sqlite3_bind_text(st, 1, utf8.c_str(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        }
        EXPECT_EQ(SQLITE_DONE, sqlite3_step(st)) << sql << " : " << sqlite3_errmsg(m_db.Get());
        sqlite3_finalize(st);
    }

    CRawDb m_db;
};

// gzip (RFC 1952) in memory, the way the backup writes it, and back.
inline std::string Gzip(const std::string& bytes)
{
    z_stream zs = {};
    // Window bits of 15 + 16 make zlib write a gzip header and trailer instead of a zlib wrapper;
    // the level is 9.
    EXPECT_EQ(Z_OK, deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY));
    // The buffer is deflateBound plus spare room, so a single Z_FINISH call can end the stream; it
    // is then cut to total_out.
    std::string out(deflateBound(&zs, static_cast<uLong>(bytes.size())) + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(Z_STREAM_END, deflate(&zs, Z_FINISH));
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Accepts gzip only (15 + 16) and inflates in 64 KiB rounds, appending what each round produced,
// until inflate stops answering Z_OK. Answers true only at Z_STREAM_END. A cut or corrupt stream
// answers false and leaves what was inflated so far in out; empty input also answers false.
inline bool Gunzip(const std::string& gz, std::string& out)
{
    out.clear();
    z_stream zs = {};
    if (inflateInit2(&zs, 15 + 16) != Z_OK) {
        return false;
    }
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    zs.avail_in = static_cast<uInt>(gz.size());
    char buf[65536];
    int rc = Z_OK;
    do {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof(buf);
        rc = inflate(&zs, Z_NO_FLUSH);
        out.append(buf, sizeof(buf) - zs.avail_out);
    } while (rc == Z_OK);
    inflateEnd(&zs);
    return rc == Z_STREAM_END;
}

// The names in a folder that begin with a prefix (case-insensitive), for leftover checks.
inline std::vector<std::wstring> FilesLike(const std::wstring& folder, const std::wstring& pattern)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    // The pattern is appended to folder as it is, so folder must end with a separator and the
    // pattern is a FindFirstFileW wildcard such as a prefix and *. No match gives an empty list,
    // and names come in the order the file system lists them.
    HANDLE h = ::FindFirstFileW((folder + pattern).c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            names.push_back(fd.cFileName);
        } while (::FindNextFileW(h, &fd));
        ::FindClose(h);
    }
    return names;
}

// A fresh program folder with the owner's live database, and a data manager opened on it the way
// the login opens it (write-suppress switch set, so the caches and day indexes are loaded).
class BackupTest : public skdb_test::HistoryDBTest {
protected:
    // The data manager is destroyed before the base class's TearDown runs.
    void TearDown() override
    {
        m_pData.reset();
        skdb_test::HistoryDBTest::TearDown();
    }

    std::wstring LivePath() const { return HistoryFolder() + L"123456.db"; }
    std::wstring Path(const wchar_t* pszName) const { return m_folder + L"\\" + pszName; }

    // Creates the folders and a live database with the client schema and the kOwner system row;
    // the caller adds rows through the returned writer.
    std::unique_ptr<CFixtureDb> MakeLive()
    {
        MakeFolders();
        return std::unique_ptr<CFixtureDb>(new CFixtureDb(LivePath(), kOwner));
    }

    // Made on first use, so a test may set members before OpenData; TearDown or StartCase-style
    // resets end it.
    CScrollkeepData& Data()
    {
        if (!m_pData) {
            m_pData.reset(new CScrollkeepData);
        }
        return *m_pData;
    }
    // The write-suppress switch is set before Open and left set. A non-zero answer fails the test
    // and returns from this helper through ASSERT_EQ.
    void OpenData()
    {
        Data().m_bNoDbWrite = 1;
        ASSERT_EQ(0, Data().Open(CUserID(123456, 0), false, nullptr));
    }

    // Writes a ".dbk" of a database file.
    void PackBackup(const std::wstring& dbPath, const std::wstring& dbkPath)
    {
        // The whole database file is read, gzipped in memory and written as the .dbk.
        skdb_test::WriteFileBytes(dbkPath, Gzip(skdb_test::ReadFileBytes(dbPath)));
    }

    // Each call opens its own connection on the live file, separate from the data manager's, and
    // it ends when the function returns.
    long long LiveInt(const std::string& sql)
    {
        CRawDb db(LivePath(), false);
        return db.Int(sql);
    }
    std::vector<std::string> LiveColumn(const std::string& sql)
    {
        CRawDb db(LivePath(), false);
        return db.Column(sql);
    }

    std::unique_ptr<CScrollkeepData> m_pData;
};

}  // namespace bkt
