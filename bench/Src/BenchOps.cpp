// What both sides share: the work folder, the probe and its parameters, the answer hashes.
#include "BenchOps.h"

#include <sqlite3.h>

#include <cstdio>
#include <vector>

#include "BenchUtil.h"

namespace Bench {

// The table order of the operations; kOperationCount is derived from the array's size (12 names),
// so a name added here is counted without further change.
const char* const kOperations[] = {
    "open",   "open-daily", "day",            "page",          "search-rare", "search-common",
    "export", "export-write", "backup",     "restore",        "restore-unpack", "legacy-import",
};
const int kOperationCount = static_cast<int>(sizeof(kOperations) / sizeof(kOperations[0]));

std::string Config::Param(const char* pszKey) const
{
    // A missing key gives an empty string; find on the const map inserts nothing.
    auto it = params.find(pszKey);
    return it != params.end() ? it->second : std::string();
}

namespace {

// The file's last write becomes now.
bool TouchFile(const std::wstring& path)
{
    // The file is opened only for its attributes and must exist, so its contents are untouched and
    // a missing file fails.
    HANDLE h = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FILETIME ft;
    ::GetSystemTimeAsFileTime(&ft);
    // Only the last-write time is set; creation and access times are passed as nullptr and stay as
    // they were.
    const bool bOk = ::SetFileTime(h, nullptr, nullptr, &ft) != 0;
    ::CloseHandle(h);
    return bOk;
}

bool CopyFolderFiles(const std::wstring& from, const std::wstring& to, std::string& error)
{
    if (!MakeFolders(to)) {
        error = "cannot create " + Utf8(to);
        return false;
    }
    WIN32_FIND_DATAW fd;
    // from must end with a backslash, since "*" is appended directly; SourceLegacy() and Legacy()
    // do end with one.
    HANDLE h = ::FindFirstFileW((from + L"*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) {
        error = "cannot list " + Utf8(from);
        return false;
    }
    bool bOk = true;
    do {
        // Skips "." and ".." and any subfolder, so only files at the top level are copied.
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            continue;
        // The loop stops at the first failed copy, keeping the error text that CopyFileReplacing
        // left.
        bOk = CopyFileReplacing(from + fd.cFileName, to + fd.cFileName, error);
    } while (bOk && ::FindNextFileW(h, &fd));
    ::FindClose(h);
    return bOk;
}

}  // namespace

bool PrepareWorkFolder(const Config& cfg, bool bDatabase, bool bLegacy, std::string& error)
{
    // The history folder is made even when no database is copied.
    if (!MakeFolders(cfg.History())) {
        error = "cannot create " + Utf8(cfg.History());
        return false;
    }
    if (bDatabase) {
        // The generated history must already exist in the source folder; nothing here creates it.
        if (!FileExists(cfg.SourceDb())) {
            error = "no generated history at " + Utf8(cfg.SourceDb());
            return false;
        }
        if (!CopyFileReplacing(cfg.SourceDb(), cfg.LiveDb(), error))
            return false;
        // Today's backup copy is there already, as after the day's first open: the set-up's own
        // opens do not make one (open-daily removes it to measure that).
        const std::wstring copy = cfg.work + L"vantordesk\\" + cfg.ownerText + L".1";
        // Touching sets the copy's last write to now, so it counts as today's copy whatever time
        // it carried after the copy.
        if (!CopyFileReplacing(cfg.SourceDb(), copy, error) || !TouchFile(copy)) {
            error = "cannot write " + Utf8(copy);
            return false;
        }
    }
    // Legacy files are copied only when asked, and after the database.
    if (bLegacy && !CopyFolderFiles(cfg.SourceLegacy(), cfg.Legacy(), error))
        return false;
    return true;
}

bool Probe(const Config& cfg, const std::wstring& paramsPath, std::string& error)
{
    CRawDb db;
    // Opened read-only, so the generated history is never changed.
    if (db.Open(cfg.SourceDb(), SQLITE_OPEN_READONLY) != SQLITE_OK) {
        error = "cannot open " + Utf8(cfg.SourceDb()) + ": " + db.ErrorText();
        return false;
    }
    std::vector<std::string> peers;
    {
        CRawStmt stmt;
        // Candidates are the aliases with HaveP2p '1'; each one's messages are read from the table
        // "tbl" followed by its UserID.
        if (stmt.Prepare(db.Get(), "select UserID from tblIDAlias where HaveP2p='1';") !=
            SQLITE_OK) {
            error = "cannot read tblIDAlias: " + db.ErrorText();
            return false;
        }
        while (stmt.Step() == SQLITE_ROW) peers.push_back(ColumnText(stmt, 0));
    }
    std::string best;
    long long llBest = -1;
    for (const std::string& peer : peers) {
        CRawStmt stmt;
        // A peer whose table cannot be counted is skipped, not treated as an error.
        if (stmt.Prepare(db.Get(), "select count(*) from tbl" + peer + ";") != SQLITE_OK ||
            stmt.Step() != SQLITE_ROW)
            continue;
        const long long n = sqlite3_column_int64(stmt, 0);
        // The strict > keeps the first peer met on a tie, and llBest starting at -1 lets a peer
        // with 0 messages win, so best stays empty only when no table could be counted.
        if (n > llBest) {
            llBest = n;
            best = peer;
        }
    }
    if (best.empty()) {
        error = "no peer with history";
        return false;
    }
    std::string day;
    long long llDay = 0;
    {
        CRawStmt stmt;
        // The day is the first 10 characters of SendTime; the day with most messages wins, and on
        // a tie the later day.
        if (stmt.Prepare(db.Get(), "select substr(SendTime,1,10) as d, count(*) as c from tbl" +
                                       best + " group by d order by c desc, d desc limit 1;") !=
                SQLITE_OK ||
            stmt.Step() != SQLITE_ROW) {
            error = "cannot find the busiest day: " + db.ErrorText();
            return false;
        }
        day = ColumnText(stmt, 0);
        llDay = sqlite3_column_int64(stmt, 1);
    }
    std::string owner;
    {
        CRawStmt stmt;
        // owner stays empty when tblSysInfo cannot be read or has no row; that is not an error.
        if (stmt.Prepare(db.Get(), "select idOwner from tblSysInfo;") == SQLITE_OK &&
            stmt.Step() == SQLITE_ROW)
            owner = ColumnText(stmt, 0);
    }
    // A notice of the client that about one message in a thousand carries, and a word that one
    // message in five holds.
    std::string text =
        "owner=" + owner + "\npeer=" + best + "\npeer_messages=" + std::to_string(llBest) +
        "\nday=" + day + "\nday_messages=" + std::to_string(llDay) +
        "\nrare=" + Utf8(L"\u89c6\u9891\u901a\u8bdd\u5df2\u53d6\u6d88") + "\ncommon=the\n";
    // Written in binary, so the lines end in "\n" alone; ReadParams accepts "\r\n" as well.
    FILE* pFile = _wfopen(paramsPath.c_str(), L"wb");
    if (pFile == nullptr) {
        error = "cannot write " + Utf8(paramsPath);
        return false;
    }
    const bool bOk = std::fwrite(text.data(), 1, text.size(), pFile) == text.size();
    return std::fclose(pFile) == 0 && bOk;
}

bool ReadParams(const std::wstring& paramsPath, std::map<std::string, std::string>& params,
                std::string& error)
{
    std::string bytes;
    if (!ReadWholeFile(paramsPath, bytes)) {
        error = "cannot read " + Utf8(paramsPath);
        return false;
    }
    size_t start = 0;
    // Each line splits at its first '=', so a value may itself hold '=': "peer=9000111" gives key
    // "peer"; a line without '=' is ignored, a repeated key keeps its last value, and params is
    // not cleared first.
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        // A trailing carriage return is dropped, so files with CRLF lines read the same.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            params[line.substr(0, eq)] = line.substr(eq + 1);
        start = end + 1;
    }
    return true;
}

long long CountMessages(const std::wstring& path)
{
    CRawDb db;
    if (db.Open(path, SQLITE_OPEN_READONLY) != SQLITE_OK)
        return -1;
    std::vector<std::string> tables;
    if (!TableNames(db.Get(), "tbl", tables))
        return -1;
    // One read transaction around all the counts, so every count sees the same state of the file.
    db.Exec("begin;");
    long long llTotal = 0;
    for (const std::string& name : tables) {
        // Person tables are "tbl" followed only by digits, e.g. "tbl9000111"; a bare "tbl" has
        // size 3 and fails.
        const bool bPerson =
            name.size() > 3 && name.find_first_not_of("0123456789", 3) == std::string::npos;
        // Group tables need at least one character after "tblGrpConv"; any name starting with
        // "tblMConv" counts as a meeting table, the bare one included.
        const bool bGroup = name.compare(0, 10, "tblGrpConv") == 0 && name.size() > 10;
        const bool bMeeting = name.compare(0, 8, "tblMConv") == 0;
        if (!bPerson && !bGroup && !bMeeting)
            continue;
        CRawStmt stmt;
        // Any table that cannot be counted makes the whole result -1.
        if (stmt.Prepare(db.Get(), "select count(*) from " + name + ";") != SQLITE_OK ||
            stmt.Step() != SQLITE_ROW)
            return -1;
        llTotal += sqlite3_column_int64(stmt, 0);
    }
    db.Exec("commit;");
    return llTotal;
}

uint64_t SearchHitHash(int nIndexID, int nKind, const std::string& target, int nTarget2,
                       const wchar_t* pszText, size_t nLength)
{
    // Each field is chained through h in a fixed order, so both sides must feed the same values in
    // the same order; the text enters as its raw bytes, nLength times sizeof(wchar_t).
    uint64_t h = FnvInt(nIndexID);
    h = FnvInt(nKind, h);
    h = Fnv(target.data(), target.size(), h);
    h = FnvInt(nTarget2, h);
    return Fnv(pszText, nLength * sizeof(wchar_t), h);
}

uint64_t MessageHash(int nIndexID, const wchar_t* pszText, size_t nLength, uint64_t h)
{
    // h is taken in and returned, so a load folds its messages one after another and the digest
    // depends on their order.
    h = FnvInt(nIndexID, h);
    return Fnv(pszText, nLength * sizeof(wchar_t), h);
}

}  // namespace Bench
