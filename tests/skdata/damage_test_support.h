// Equipment of the damage tests (open, salvage, recovery): the rows of history files as the tests
// compare them, read with raw SQLite independently of the store, and a data manager on a fresh
// program folder with the names of the owner's mark, good copy and set-aside file. Each case of
// those tests starts from an empty vantordesk folder, damages a history with raw bytes and ends
// with the same checks: every readable row of the history in the live file, no row it never had.
#pragma once

#include <windows.h>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>
#include <tuple>

#include "backup_test_support.h"

namespace dmg {

using namespace bkt;
using skdb_test::FileExists;
using skdb_test::ReadFileBytes;
using skdb_test::WriteFileBytes;

const size_t kPage = 4096;  // SQLite's default page size, which the fixtures keep

// One stored row as the tests compare them (IndexIDs change in a merge): the table and three
// cells, byte for byte.
typedef std::tuple<std::string, std::string, std::string, std::string> Row;

// A table and the three columns of it that are compared.
struct TableForm {
    const char* pszTable;
    const char* pszColumns;
};
const char kMessageColumns[] = "SenderID, SendTime, MsgContent";

inline std::string CellBytes(sqlite3_stmt* st, int i)
{
    const void* p = sqlite3_column_blob(st, i);
    return p ? std::string(static_cast<const char*>(p),
                           static_cast<size_t>(sqlite3_column_bytes(st, i)))
             : std::string("<null>");
}

inline std::string Utf16Bytes(const std::wstring& text)
{
    return std::string(reinterpret_cast<const char*>(text.c_str()), text.size() * 2);
}

inline void PutBE32(std::string& bytes, size_t at, unsigned long v)
{
    bytes[at] = static_cast<char>((v >> 24) & 0xFF);
    bytes[at + 1] = static_cast<char>((v >> 16) & 0xFF);
    bytes[at + 2] = static_cast<char>((v >> 8) & 0xFF);
    bytes[at + 3] = static_cast<char>(v & 0xFF);
}

// How ReadRows reads.
struct RowRead {
    // After "select <columns> from <table>": "" every row, " order by rowid" in rowid order, or
    // " where rowid=?" each rowid from 1 to nMaxRowid looked up on its own.
    const char* pszTail = "";
    int nMaxRowid = 0;
    // With the schema writable (so that a cut file still opens).
    bool bWritableSchema = false;
    // Columns that hold times: a time that does not parse (or the empty date) reads as
    // "<no time>", for a salvage may date such a row.
    bool (*pfnIsTime)(const char* pszTime) = nullptr;
};

// The rows of the tables that are tables and can be read; a read that fails ends its table.
inline std::set<Row> ReadRows(const std::wstring& path, std::initializer_list<TableForm> tables,
                              const RowRead& how = RowRead())
{
    std::set<Row> rows;
    CRawDb db(path, false);
    if (how.bWritableSchema) {
        sqlite3_db_config(db.Get(), SQLITE_DBCONFIG_WRITABLE_SCHEMA, 1, nullptr);
    }
    for (const TableForm& t : tables) {
        sqlite3_stmt* st = nullptr;
        if (!db.HasTable(t.pszTable) || sqlite3_prepare_v2(db.Get(),
                                                           (std::string("select ") + t.pszColumns +
                                                            " from " + t.pszTable + how.pszTail)
                                                               .c_str(),
                                                           -1, &st, nullptr) != SQLITE_OK) {
            continue;
        }
        const bool bByRowid = sqlite3_bind_parameter_count(st) == 1;
        const bool bTimes = how.pfnIsTime != nullptr &&
                            std::string(t.pszColumns).find("SendTime") != std::string::npos;
        for (int r = 1; r <= (bByRowid ? how.nMaxRowid : 1); ++r) {
            sqlite3_reset(st);
            sqlite3_bind_int(st, 1, r);
            while (sqlite3_step(st) == SQLITE_ROW) {
                std::string strTime = CellBytes(st, 1);
                if (bTimes && !how.pfnIsTime(strTime.c_str())) {
                    strTime = "<no time>";
                }
                rows.insert(Row(t.pszTable, CellBytes(st, 0), strTime, CellBytes(st, 2)));
            }
        }
        sqlite3_finalize(st);
    }
    return rows;
}

// The rows a read of damaged bytes gives, read from a scratch file of them.
inline std::set<Row> ReadRowsOfBytes(const std::wstring& scratch, const std::string& bytes,
                                     std::initializer_list<TableForm> tables,
                                     const RowRead& how = RowRead())
{
    WriteFileBytes(scratch, bytes);
    std::set<Row> rows = ReadRows(scratch, tables, how);
    ::DeleteFileW(scratch.c_str());
    return rows;
}

// The rows of `rows` that the history had.
inline std::set<Row> OwnRows(const std::set<Row>& rows, const std::set<Row>& original)
{
    std::set<Row> own;
    for (const Row& row : rows) {
        if (original.count(row) != 0) {
            own.insert(row);
        }
    }
    return own;
}

// A message time of the month given as "YYYY-MM" (days from the 1st): nSeconds after its
// midnight, as the tests space their messages.
inline std::string TimeInMonth(const char* pszMonth, int nSeconds)
{
    const int s = nSeconds;
    char buf[32];
    ::wsprintfA(buf, "%s-%02d %02d:%02d:%02d", pszMonth, 1 + s / 86400, s / 3600 % 24, s / 60 % 60,
                s % 60);
    return buf;
}

// A small history: Tom (peer A) with messages [0, nMessages), every nEvery-th of them also one of
// Bea (peer B), of group 77 and of Tom's meeting 5, so that the newer rows of every table sit at
// the end. pfnTime gives message n's time (with an offset in seconds per kind), pfnText its text.
inline void WriteTomAndBea(const std::wstring& path, int nMessages, int nEvery,
                           std::string (*pfnTime)(int n, int nOffset),
                           std::wstring (*pfnText)(int n), int nVersion = 771)
{
    CFixtureDb db(path, kOwner, nVersion);
    db.Raw().MustExec("begin;");
    db.Peer(kPeerA, L"Tom", true);
    db.Peer(kPeerB, L"Bea", true);
    db.Group(77, L"Team", L"123456,234567");
    db.Meeting(kPeerA, 5, pfnTime(0, 0), "123456,234567");
    for (int i = 0; i < nMessages; ++i) {
        db.P2P(kPeerA, i % 2 ? kPeerA : kOwner, pfnTime(i, 0), pfnText(i));
        if (i % nEvery == 0) {
            db.P2P(kPeerB, kPeerB, pfnTime(i, 1), L"Bea " + std::to_wstring(i));
            db.GroupMsg(77, kPeerA, "", pfnTime(i, 2), L"group " + std::to_wstring(i));
            db.MeetMsg(kPeerA, 5, kPeerA, "", pfnTime(i, 3), L"meeting " + std::to_wstring(i));
        }
    }
    db.Raw().MustExec("commit;");
}

// A data manager on a fresh program folder; the owner's files in its vantordesk folder.
class DamageTest : public BackupTest {
protected:
    std::wstring Mark() const { return Vantordesk() + L"123456.damaged"; }
    std::wstring GoodCopy() const { return Vantordesk() + L"123456.1"; }
    std::wstring Aside() const { return Vantordesk() + L"MYFILE.db"; }

    // Each case of a table starts here: no data manager, an empty vantordesk folder, no notice.
    void StartCase()
    {
        m_pData.reset();
        skdb_test::DeleteTree(m_folder + L"\\vantordesk");
        m_notice.m_nDamaged = 0;
        MakeFolders();
    }

    static std::string IntegrityOf(const std::wstring& path)
    {
        CRawDb db(path, false);
        return db.Text("PRAGMA integrity_check");
    }

    // The end of every case: each readable row of the history is in the live file, which holds
    // no row the history never had; the good copy (when there is one) is as it was.
    static void ExpectRowsGivenBack(const std::set<Row>& readable, const std::set<Row>& original,
                                    const std::set<Row>& live)
    {
        for (const Row& row : readable) {
            if (original.count(row) != 0) {
                EXPECT_EQ(live.count(row), 1u)
                    << std::get<0>(row) << " lost a readable row: " << std::get<1>(row) << " "
                    << std::get<2>(row);
            }
        }
        for (const Row& row : live) {
            EXPECT_EQ(original.count(row), 1u)
                << std::get<0>(row) << " holds a row the history never had: " << std::get<1>(row)
                << " " << std::get<2>(row);
        }
    }
    void ExpectGoodCopyKept(const std::string& goodBytes) const
    {
        if (!goodBytes.empty()) {
            EXPECT_TRUE(goodBytes == ReadFileBytes(GoodCopy())) << "the good copy was replaced";
        }
    }
};

}  // namespace dmg
