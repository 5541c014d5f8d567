/*
 * Holds the benchmarks' plain helpers: UTF-8 and UTF-16 conversion through the Win32 calls, file
 * and folder checks, creation, copying, reading and deletion, a 64-bit FNV-1a hash that can be
 * chained across calls, a day-text parser, and two small owners of a SQLite connection and a
 * statement. The file helpers report failure by their return value and do not throw. HashFile
 * builds on ReadWholeFile and Fnv. CRawDb and CRawStmt release their handle in the destructor and
 * before any reopen or re-prepare, and CRawStmt converts to sqlite3_stmt* so ColumnText and
 * ColumnContent can read its current row.
 */
#include "BenchUtil.h"

#include <sqlite3.h>

#include <cstring>

namespace Bench {

std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    // The first call only asks for the byte count; the second fills a string of exactly that size,
    // so no terminator is written. A count of 0 from a failed conversion gives an empty string.
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n,
                              nullptr, nullptr);
    return out;
}

std::wstring Wide(const std::string& utf8)
{
    if (utf8.empty())
        return std::wstring();
    // The same two-call pattern as Utf8, counted in UTF-16 units; input that cannot be converted
    // gives an empty string.
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
    return out;
}

std::wstring WithSlash(const std::wstring& folder)
{
    if (folder.empty() || folder.back() == L'\\')
        return folder;
    return folder + L"\\";
}

bool FileExists(const std::wstring& path)
{
    const DWORD dw = ::GetFileAttributesW(path.c_str());
    return dw != INVALID_FILE_ATTRIBUTES && (dw & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool FolderExists(const std::wstring& path)
{
    const DWORD dw = ::GetFileAttributesW(path.c_str());
    return dw != INVALID_FILE_ATTRIBUTES && (dw & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool MakeFolders(const std::wstring& folder)
{
    std::wstring path = WithSlash(folder);
    for (size_t i = 3; i < path.size(); ++i) {
        if (path[i] != L'\\')
            continue;
        const std::wstring part = path.substr(0, i);
        if (!FolderExists(part) && !::CreateDirectoryW(part.c_str(), nullptr) &&
            ::GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return true;
}

long long FileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    // Joins the two 32-bit halves of the size; -1 marks a path whose attributes cannot be read.
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string LastErrorText(DWORD dwError)
{
    return "system error " + std::to_string(dwError);
}

bool CopyFileReplacing(const std::wstring& from, const std::wstring& to, std::string& error)
{
    if (!::CopyFileW(from.c_str(), to.c_str(), FALSE)) {
        error = "cannot copy " + Utf8(from) + " to " + Utf8(to) + ": " +
                LastErrorText(::GetLastError());
        return false;
    }
    // A copy keeps the source's attributes; the benchmarks write into their copies.
    ::SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    return true;
}

bool ReadWholeFile(const std::wstring& path, std::string& bytes)
{
    bytes.clear();
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    // Files of 2^31 bytes or more are refused.
    bool bOk = ::GetFileSizeEx(h, &size) != 0 && size.QuadPart < (1ll << 31);
    if (bOk) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        size_t done = 0;
        while (bOk && done < bytes.size()) {
            DWORD dwRead = 0;
            // Reads in chunks of at most 16 MiB, so a 40 MiB file takes three reads (16, 16, 8). A
            // read that returns zero bytes before the end counts as failure, which also ends the
            // loop.
            const DWORD dwWant = static_cast<DWORD>(
                bytes.size() - done > (1u << 24) ? (1u << 24) : bytes.size() - done);
            bOk = ::ReadFile(h, &bytes[done], dwWant, &dwRead, nullptr) != 0 && dwRead > 0;
            done += dwRead;
        }
    }
    ::CloseHandle(h);
    return bOk;
}

bool RemoveFile(const std::wstring& path)
{
    if (!FileExists(path))
        return true;
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Attributes are reset first so a read-only file can still be deleted; a missing file returns
    // true.
    return ::DeleteFileW(path.c_str()) != 0;
}

uint64_t Fnv(const void* pData, size_t cb, uint64_t h)
{
    const unsigned char* p = static_cast<const unsigned char*>(pData);
    // FNV-1a order: xor the byte in, then multiply. Passing an earlier result as h continues the
    // same hash, which is how FnvInt values are chained.
    for (size_t i = 0; i < cb; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

uint64_t FnvInt(long long value, uint64_t h)
{
    return Fnv(&value, sizeof(value), h);
}

bool HashFile(const std::wstring& path, uint64_t& hash, long long& cb)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes))
        return false;
    hash = Fnv(bytes.data(), bytes.size());
    cb = static_cast<long long>(bytes.size());
    return true;
}

bool ParseDayText(const std::string& text, int& y, int& m, int& d)
{
    // Needs at least ten characters with dashes at indexes 4 and 7. Digits are read by position,
    // so any non-digit in the year, month or day fails. Ranges are not checked, so a month of 13
    // parses.
    if (text.size() < 10 || text[4] != '-' || text[7] != '-')
        return false;
    auto digits = [&](size_t from, size_t n, int& out) {
        out = 0;
        for (size_t i = from; i < from + n; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    return digits(0, 4, y) && digits(5, 2, m) && digits(8, 2, d);
}

CRawDb::~CRawDb()
{
    Close();
}

int CRawDb::Open(const std::wstring& path, int nFlags)
{
    Close();
    // Any open connection is closed first. On success, a 5000 ms busy timeout makes calls wait on
    // a locked file instead of failing at once.
    const int rc = sqlite3_open_v2(Utf8(path).c_str(), &m_pDb, nFlags, nullptr);
    if (rc == SQLITE_OK)
        sqlite3_busy_timeout(m_pDb, 5000);
    return rc;
}

void CRawDb::Close()
{
    // close_v2 lets the close wait for statements that are still open. The pointer is cleared so a
    // second Close, or the destructor, does nothing.
    if (m_pDb != nullptr)
        sqlite3_close_v2(m_pDb);
    m_pDb = nullptr;
}

int CRawDb::Exec(const char* pszSql)
{
    return sqlite3_exec(m_pDb, pszSql, nullptr, nullptr, nullptr);
}

std::string CRawDb::ErrorText() const
{
    return m_pDb != nullptr ? sqlite3_errmsg(m_pDb) : "not open";
}

CRawStmt::~CRawStmt()
{
    Finalize();
}

int CRawStmt::Prepare(sqlite3* pDb, const std::string& sql)
{
    // Any earlier statement is finalized first, so one object can be prepared again.
    Finalize();
    return sqlite3_prepare_v2(pDb, sql.c_str(), static_cast<int>(sql.size()), &m_pStmt, nullptr);
}

int CRawStmt::Step()
{
    return sqlite3_step(m_pStmt);
}

void CRawStmt::Reset()
{
    sqlite3_reset(m_pStmt);
}

void CRawStmt::Finalize()
{
    if (m_pStmt != nullptr)
        sqlite3_finalize(m_pStmt);
    m_pStmt = nullptr;
}

std::string ColumnText(sqlite3_stmt* pStmt, int nCol)
{
    const unsigned char* p = sqlite3_column_text(pStmt, nCol);
    if (p == nullptr)
        return std::string();
    // The length comes from column_bytes, so zero bytes inside the text are kept.
    return std::string(reinterpret_cast<const char*>(p),
                       static_cast<size_t>(sqlite3_column_bytes(pStmt, nCol)));
}

std::wstring ColumnContent(sqlite3_stmt* pStmt, int nCol)
{
    const void* p = sqlite3_column_blob(pStmt, nCol);
    if (p == nullptr)
        return std::wstring();
    // The blob is read as UTF-16 units. An odd trailing byte is dropped, and the text stops at the
    // first zero unit, so a blob holding h, i, 0, x gives hi.
    const size_t nUnits = static_cast<size_t>(sqlite3_column_bytes(pStmt, nCol)) / 2;
    const wchar_t* pw = static_cast<const wchar_t*>(p);
    size_t n = 0;
    while (n < nUnits && pw[n] != 0) ++n;
    return std::wstring(pw, n);
}

bool TableNames(sqlite3* pDb, const char* pszLike, std::vector<std::string>& names)
{
    CRawStmt stmt;
    // The prefix is followed by % in a like pattern. Names are appended to what names already
    // holds, in rowid order, and a step error ends the list without failing.
    if (stmt.Prepare(pDb, std::string("select name from sqlite_master where type='table' and "
                                      "name like '") +
                              pszLike + "%' order by rowid;") != SQLITE_OK)
        return false;
    while (stmt.Step() == SQLITE_ROW) names.push_back(ColumnText(stmt, 0));
    return true;
}

}  // namespace Bench
