// Equipment for the history database tests: a fresh program folder per test, a notice recorder,
// raw SQLite access for building fixtures and checking files without going through the store.
#pragma once

#include <windows.h>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HistoryDB.h"
#include "StoreHost.h"
#include "TestFiles.h"

namespace skdb_test {

inline std::string Utf8Of(const std::wstring& w)
{
    int n = ::WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
    if (n > 1) {
        ::WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, &s[0], n, nullptr, nullptr);
    }
    return s;
}

using sktest::FileExists;

// A whole file's bytes; empty when it cannot be read.
inline std::string ReadFileBytes(const std::wstring& path)
{
    std::string out;
    sktest::ReadWholeFile(path, out);
    return out;
}

inline void WriteFileBytes(const std::wstring& path, const std::string& bytes)
{
    ASSERT_TRUE(sktest::WriteBytes(path, bytes)) << "cannot write the file";
}

inline void DeleteTree(const std::wstring& folder)
{
    sktest::RemoveTree(folder);
}

// Makes a file some days old (its last write time), so that an open takes it for an earlier
// day's file.
inline void AgeFile(const std::wstring& path, int days)
{
    HANDLE h = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME ft;
    ::GetSystemTimeAsFileTime(&ft);
    ULARGE_INTEGER u;
    u.LowPart = ft.dwLowDateTime;
    u.HighPart = ft.dwHighDateTime;
    u.QuadPart -= static_cast<ULONGLONG>(days) * 24 * 3600 * 10000000ULL;
    ft.dwLowDateTime = u.LowPart;
    ft.dwHighDateTime = u.HighPart;
    ::SetFileTime(h, nullptr, nullptr, &ft);
    ::CloseHandle(h);
}

// Records the damaged-history notices.
class CNoticeRecorder : public IStoreNotice {
public:
    void OnHistoryDamaged() override { ++m_nDamaged; }
    int m_nDamaged = 0;
};

// Raw SQLite connection on a file, for fixtures and checks.
class CRawDb {
public:
    explicit CRawDb(const std::wstring& path, bool bCreate = true)
    {
        int flags = SQLITE_OPEN_READWRITE | (bCreate ? SQLITE_OPEN_CREATE : 0);
        m_rc = sqlite3_open_v2(Utf8Of(path).c_str(), &m_p, flags, nullptr);
        if (m_p) {
            sqlite3_busy_timeout(m_p, 5000);
        }
    }
    ~CRawDb() { sqlite3_close_v2(m_p); }
    CRawDb(const CRawDb&) = delete;
    CRawDb& operator=(const CRawDb&) = delete;

    bool Ok() const { return m_rc == SQLITE_OK; }
    sqlite3* Get() const { return m_p; }

    int Exec(const std::string& sql)
    {
        char* err = nullptr;
        int rc = sqlite3_exec(m_p, sql.c_str(), nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            m_strLastError = err ? err : "";
        }
        sqlite3_free(err);
        return rc;
    }
    void MustExec(const std::string& sql)
    {
        int rc = Exec(sql);
        ASSERT_EQ(rc, SQLITE_OK) << sql << " : " << m_strLastError;
    }
    // First cell of the first row as text ("<null>" for NULL, "<none>" without row, "<error>").
    std::string Text(const std::string& sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_p, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            return "<error>";
        }
        std::string out = "<none>";
        if (sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            out = t ? reinterpret_cast<const char*>(t) : "<null>";
        }
        sqlite3_finalize(st);
        return out;
    }
    long long Int(const std::string& sql)
    {
        sqlite3_stmt* st = nullptr;
        long long v = -999999;
        if (sqlite3_prepare_v2(m_p, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            v = sqlite3_column_int64(st, 0);
        }
        sqlite3_finalize(st);
        return v;
    }
    std::vector<std::string> Column(const std::string& sql)
    {
        std::vector<std::string> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_p, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                const unsigned char* t = sqlite3_column_text(st, 0);
                out.push_back(t ? reinterpret_cast<const char*>(t) : "<null>");
            }
        }
        sqlite3_finalize(st);
        return out;
    }
    bool HasTable(const std::string& name)
    {
        return Int("select count(*) from sqlite_master where type='table' and name='" + name +
                   "'") > 0;
    }
    // Inserts a row binding a wide text as a blob with its zero unit, the store's message form.
    void InsertWithContent(const std::string& sqlWithOneParam, const std::wstring& content)
    {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(m_p, sqlWithOneParam.c_str(), -1, &st, nullptr), SQLITE_OK)
            << sqlWithOneParam << " : " << sqlite3_errmsg(m_p);
        sqlite3_bind_blob(st, 1, content.c_str(), static_cast<int>((content.size() + 1) * 2),
                          SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(m_p);
        sqlite3_finalize(st);
    }

    std::string m_strLastError;

private:
    sqlite3* m_p = nullptr;
    int m_rc = SQLITE_ERROR;
};

// A fresh program folder for each test; the store's paths start from it.
class HistoryDBTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH + 1] = {};
        ::GetTempPathW(MAX_PATH, temp);
        static LONG s_counter = 0;
        wchar_t name[64];
        ::wsprintfW(name, L"skdb_%lu_%ld", ::GetCurrentProcessId(),
                    ::InterlockedIncrement(&s_counter));
        m_folder = std::wstring(temp) + name;
        DeleteTree(m_folder);
        ::CreateDirectoryW(m_folder.c_str(), nullptr);
        StoreHost::SetProgramFolder(CStringW(m_folder.c_str()));
        m_pOldNotice = StoreHost::SetNotice(&m_notice);
    }
    void TearDown() override
    {
        StoreHost::SetNotice(m_pOldNotice);
        StoreHost::SetProgramFolder(CStringW());
        DeleteTree(m_folder);
    }

    std::wstring Vantordesk() const { return m_folder + L"\\vantordesk\\"; }
    std::wstring HistoryFolder() const { return Vantordesk() + L"history\\"; }
    std::wstring DbPath(const CUserID& owner) const
    {
        return HistoryFolder() + std::wstring(owner.FormatW().GetString()) + L".db";
    }
    void MakeFolders() const
    {
        ::CreateDirectoryW(Vantordesk().c_str(), nullptr);
        ::CreateDirectoryW(HistoryFolder().c_str(), nullptr);
    }

    // Opens the owner's store the way the data manager does, with caches of our own.
    int OpenStore(CHistoryDB& db, const CUserID& owner, char bCheckPassword = 0,
                  const wchar_t* pszPassword = nullptr, BYTE bLoad = 1)
    {
        m_bRebuild = false;
        int rc = db.Open(owner, m_peers, m_meetings, m_groups, &m_bRebuild, bCheckPassword,
                         pszPassword, bLoad);
        if (rc != CHistoryDB::OPEN_FAILED) {
            db.m_bOpened = 1;
        }
        return rc;
    }
    void FreeGroups()
    {
        POSITION pos = m_groups.GetStartPosition();
        while (pos) {
            UINT k = 0;
            CGroupInfo* p = nullptr;
            m_groups.GetNextAssoc(pos, k, p);
            delete p;
        }
        m_groups.RemoveAll();
    }
    ~HistoryDBTest() override { FreeGroups(); }

    std::wstring m_folder;
    CNoticeRecorder m_notice;
    IStoreNotice* m_pOldNotice = nullptr;
    CPeerMap m_peers;
    BX_Array<CMeetRecord> m_meetings;
    CGroupMap m_groups;
    bool m_bRebuild = false;
};

// Owner and peers used throughout: plain IDs and one two-part ID.
inline CUserID Owner()
{
    return CUserID(123456, 0);
}
inline CUserID PeerA()
{
    return CUserID(234567, 0);
}
inline CUserID PeerB()
{
    return CUserID(345678, 0);
}
inline CUserID PeerPair()
{
    return CUserID(90001, 10);
}  // "9000110"

inline BX_DateTimeEx At(int y, int mo, int d, int h, int mi, int s)
{
    BX_DateTimeEx dt;
    dt.SetDateTime(y, mo, d, h, mi, s, 0);
    return dt;
}
inline BX_DateEx Day(int y, int mo, int d)
{
    BX_DateEx day;
    day.SetDate(y, mo, d);
    return day;
}

// The owner's store opened before each test and closed after it.
class OpenedHistoryDBTest : public HistoryDBTest {
protected:
    void SetUp() override
    {
        HistoryDBTest::SetUp();
        ASSERT_EQ(OpenStore(m_db, Owner()), 0);
    }
    void TearDown() override
    {
        m_db.Close();
        HistoryDBTest::TearDown();
    }
    CRawDb Raw() { return CRawDb(DbPath(Owner()), false); }

    CHistoryDB m_db;
};

}  // namespace skdb_test
