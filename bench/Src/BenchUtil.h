// Small helpers of the benchmarks: texts, files, hashing and a thin RAII layer over SQLite for the
// baselines (which must not go through the store's own classes).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Bench {

std::string Utf8(const std::wstring& text);
std::wstring Wide(const std::string& utf8);

// Folder texts always end with a backslash.
std::wstring WithSlash(const std::wstring& folder);
bool FileExists(const std::wstring& path);
bool FolderExists(const std::wstring& path);
// Creates the folder and its parents.
bool MakeFolders(const std::wstring& folder);
long long FileSize(const std::wstring& path);
// Copies with replace; false with the system's error text in error.
bool CopyFileReplacing(const std::wstring& from, const std::wstring& to, std::string& error);
bool ReadWholeFile(const std::wstring& path, std::string& bytes);
// Deletes the file when it exists; true when it is gone.
bool RemoveFile(const std::wstring& path);
std::string LastErrorText(DWORD dwError);

// 64-bit FNV-1a, continued from a previous value.
const uint64_t kFnvSeed = 1469598103934665603ull;
uint64_t Fnv(const void* pData, size_t cb, uint64_t h = kFnvSeed);
uint64_t FnvInt(long long value, uint64_t h = kFnvSeed);
// The hash of a whole file (size in cb); false when it cannot be read.
bool HashFile(const std::wstring& path, uint64_t& hash, long long& cb);

// Parses "YYYY-MM-DD" (and ignores what follows).
bool ParseDayText(const std::string& text, int& y, int& m, int& d);

// A connection of the baselines. Closed by the destructor.
class CRawDb {
public:
    CRawDb() = default;
    ~CRawDb();
    CRawDb(const CRawDb&) = delete;
    CRawDb& operator=(const CRawDb&) = delete;

    // SQLite flags; the SQLite code.
    int Open(const std::wstring& path, int nFlags);
    void Close();
    int Exec(const char* pszSql);
    sqlite3* Get() const { return m_pDb; }
    std::string ErrorText() const;

private:
    sqlite3* m_pDb = nullptr;
};

class CRawStmt {
public:
    CRawStmt() = default;
    ~CRawStmt();
    CRawStmt(const CRawStmt&) = delete;
    CRawStmt& operator=(const CRawStmt&) = delete;

    int Prepare(sqlite3* pDb, const std::string& sql);
    int Step();
    void Reset();
    void Finalize();
    operator sqlite3_stmt*() const { return m_pStmt; }

private:
    sqlite3_stmt* m_pStmt = nullptr;
};

// The text of a column, "" for NULL.
std::string ColumnText(sqlite3_stmt* pStmt, int nCol);
// A stored message text: UTF-16 units up to the first zero unit, no further than the blob.
std::wstring ColumnContent(sqlite3_stmt* pStmt, int nCol);
// Table names of the database that start with the prefix.
bool TableNames(sqlite3* pDb, const char* pszLike, std::vector<std::string>& names);

}  // namespace Bench
