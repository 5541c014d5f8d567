/*
 * Supports the generator tests with a fresh temp folder per instance, text conversions, and a day
 * count for date strings. A read-only SQLite view turns query results and whole databases into
 * strings, so two generator runs can be compared by plain string equality. SmallOptions gives a
 * small seeded run in a given folder.
 */
#include "HistgenTestSupport.h"

#include <cstdio>

namespace histgen_test {

CTempFolder::CTempFolder()
{
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    // Shared by all instances and incremented atomically, so folders made in one process get
    // different names; the attempt number changes the name again when a directory already exists.
    static LONG counter = 0;
    for (int attempt = 0;; ++attempt) {
        std::wstring candidate = temp;
        candidate += L"histgen_test_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
                     std::to_wstring(::InterlockedIncrement(&counter)) + L"_" +
                     std::to_wstring(attempt);
        if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
            // Stored with a trailing backslash so callers append file names directly.
            m_path = candidate + L"\\";
            return;
        }
    }
}

CTempFolder::~CTempFolder()
{
    RemoveTree(m_path);
}

std::string Utf8(const std::wstring& text)
{
    // The first call only measures the UTF-8 length; empty input gives n of 0 and an empty string.
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], n,
                              nullptr, nullptr);
    return out;
}

std::wstring Utf16FromBlob(const std::string& blob)
{
    std::wstring out;
    // Bytes are taken as little-endian pairs, low byte first, so 41 00 42 00 gives "AB". An odd
    // last byte is dropped, and the first zero unit ends the text.
    for (size_t i = 0; i + 1 < blob.size(); i += 2) {
        const wchar_t unit = static_cast<wchar_t>(static_cast<unsigned char>(blob[i]) |
                                                  static_cast<unsigned char>(blob[i + 1]) << 8);
        if (unit == 0)
            break;
        out += unit;
    }
    return out;
}

std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> items;
    std::string item;
    // Empty items between commas are kept but an empty last one is not: "a,,b" gives three items,
    // "a," gives one and "" gives none.
    for (char c : text) {
        if (c == ',') {
            items.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    if (!item.empty())
        items.push_back(item);
    return items;
}

int DayOfText(const std::string& text)
{
    int y = 0, m = 0, d = 0;
    // Text after the day is ignored; fewer than three numbers gives -1.
    if (std::sscanf(text.c_str(), "%d-%d-%d", &y, &m, &d) != 3)
        return -1;
    // Days before the first of each month in a common year, indexed by month 1 to 12.
    static const int before[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // Ordinal from 0001-01-01 = 1, then 366 days of the year 0 in front of it.
    const int ordinal = (y - 1) * 365 + (y - 1) / 4 - (y - 1) / 100 + (y - 1) / 400 + before[m] +
                        (leap && m > 2 ? 1 : 0) + d;
    // Worked: 2008-03-01 gives 2007*365 + 501 − 20 + 5 = 733041, plus 59 before March, 1 for the
    // leap day and 1 for the day, so 733102, then 733467. 0001-01-01 gives 1 + 365 = 366, making
    // 0000-01-01 day 0.
    return ordinal + 365;
}

std::string ReadFileBytes(const std::wstring& path)
{
    std::string bytes;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                0, nullptr);
    // A file that cannot be opened reads as empty, the same as an empty file.
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    ::CloseHandle(file);
    return bytes;
}

CDatabase::CDatabase(const std::wstring& path)
{
    // A failed open can still leave a handle, so it is closed before m_db is cleared and IsOpen
    // reports false.
    if (sqlite3_open_v2(Utf8(path).c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

CDatabase::~CDatabase()
{
    if (m_db)
        sqlite3_close(m_db);
}

std::vector<std::vector<std::string>> CDatabase::Rows(const std::string& sql) const
{
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        // ADD_FAILURE fails the test without stopping it, and the caller gets no rows.
        ADD_FAILURE() << "cannot prepare " << sql << ": " << sqlite3_errmsg(m_db);
        return rows;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            if (sqlite3_column_type(stmt, i) == SQLITE_NULL) {
                row.push_back("<null>");
                continue;
            }
            // Numbers read as blobs come back in their text form; a zero-length value gives a null
            // pointer and so an empty string.
            const void* p = sqlite3_column_blob(stmt, i);
            const int n = sqlite3_column_bytes(stmt, i);
            row.push_back(p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n))
                            : std::string());
        }
        rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    return rows;
}

std::string CDatabase::Scalar(const std::string& sql) const
{
    const auto rows = Rows(sql);
    return rows.empty() || rows[0].empty() ? std::string("<none>") : rows[0][0];
}

bool CDatabase::HasTable(const std::string& name) const
{
    // count(*) comes back as text, so it is matched against "1".
    return Scalar("select count(*) from sqlite_master where type='table' and name='" + name +
                  "'") == "1";
}

std::vector<std::string> CDatabase::Tables() const
{
    std::vector<std::string> names;
    for (const auto& row : Rows("select name from sqlite_master where type='table' order by name"))
        names.push_back(row[0]);
    return names;
}

std::string CDatabase::Dump() const
{
    std::string dump;
    // Covers every schema entry, indexes included; an entry without a statement shows "<null>".
    // Only tables get their rows.
    for (const auto& row : Rows("select name, sql from sqlite_master order by name")) {
        dump += row[0] + "\n" + row[1] + "\n";
        if (!HasTable(row[0]))
            continue;
        sqlite3_stmt* stmt = nullptr;
        // Ordering by rowid keeps the row order the same between runs that insert the same rows.
        if (sqlite3_prepare_v2(m_db, ("select * from " + row[0] + " order by rowid").c_str(), -1,
                               &stmt, nullptr) != SQLITE_OK)
            continue;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const int type = sqlite3_column_type(stmt, i);
                // SQLite's type code, 1 for integer up to 5 for null, tags each cell, so the
                // integer 1 and the text "1" dump differently; a NULL cell adds no bytes and dumps
                // as "5|".
                dump += static_cast<char>('0' + type);
                const void* p = sqlite3_column_blob(stmt, i);
                const int n = sqlite3_column_bytes(stmt, i);
                if (p)
                    dump.append(static_cast<const char*>(p), static_cast<size_t>(n));
                dump += '|';
            }
            dump += '\n';
        }
        sqlite3_finalize(stmt);
    }
    return dump;
}

// The counts and years are fixed; only the folder and seed vary between callers.
HgOptions SmallOptions(const std::wstring& folder, uint64_t seed)
{
    HgOptions o;
    o.programFolder = folder;
    o.owner.first = 90001;
    o.owner.second = 10;
    o.password = L"secret";
    o.seed = seed;
    o.peers = 20;
    o.groups = 3;
    o.meetings = 4;
    o.messages = 1500;
    o.sms = 10;
    o.departments = 5;
    o.pictures = 6;
    o.yearFrom = 2008;
    o.yearTo = 2010;
    o.quiet = true;
    return o;
}

}  // namespace histgen_test
