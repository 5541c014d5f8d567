// Shared helpers of the generator tests: a fresh temp folder, small SQLite queries and a canonical
// dump of a database for comparing two runs.
#pragma once

#include "HgOptions.h"
#include "HistoryGenerator.h"

#include <sqlite3.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestFiles.h"

namespace histgen_test {

// A new folder under the temp path, removed with everything in it at the end.
class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    const std::wstring& Path() const { return m_path; }  // ends with a backslash

private:
    std::wstring m_path;
};

// Takes a folder with or without its trailing backslash.
using sktest::RemoveTree;

// A read-only connection for checks.
class CDatabase {
public:
    explicit CDatabase(const std::wstring& path);
    ~CDatabase();
    bool IsOpen() const { return m_db != nullptr; }
    sqlite3* Handle() const { return m_db; }

    // Rows of a query with every cell as text (NULL as "<null>"); blobs as their raw bytes.
    std::vector<std::vector<std::string>> Rows(const std::string& sql) const;
    std::string Scalar(const std::string& sql) const;
    bool HasTable(const std::string& name) const;
    std::vector<std::string> Tables() const;
    // Every table's statement and rows in a stable order, cells tagged with their types.
    std::string Dump() const;

private:
    sqlite3* m_db = nullptr;
};

std::string Utf8(const std::wstring& text);
std::wstring Utf16FromBlob(const std::string& blob);
std::vector<std::string> SplitList(const std::string& text);
// Day number of "yyyy-mm-dd..." counted from 0000-01-01.
int DayOfText(const std::string& text);
std::string ReadFileBytes(const std::wstring& path);

// Options for a small history in folder.
HgOptions SmallOptions(const std::wstring& folder, uint64_t seed = 5);

}  // namespace histgen_test
