// The baselines: the least work that gives the same answer as the store's operation, written with
// plain SQLite, zlib and the C++ library, never with the store's classes. Their answers are hashed
// the same way as the store's, so the table shows when the two disagree.
#include <windows.h>

#include <sqlite3.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "BenchOps.h"
#include "BenchUtil.h"

namespace Bench {

namespace {

// Builds, for each benchmark operation name, an Operation whose callbacks do the store's job
// directly with SQLite, zlib and the C++ library; the page read uses kPageSize as its row limit.
// Each Make function creates one shared state object that every callback captures by value, so the
// state lives as long as the callbacks do. prepareOnce sets up parameters, folders and files,
// prepareRun gives a run fresh state, measured is the timed work, answer turns what measured left
// into a count, digest and note, and afterRun frees. measured dereferences what prepareRun
// allocated, and answer reads what measured filled, so that order is needed. MakeBaselineOperation
// picks the builder by name.
const int kPageSize = 200;

// "YYYY-MM-DD hh:mm:ss" as two numbers: YYYYMMDD and hhmmss (0 for a text that does not read).
void SplitTime(const char* p, size_t n, int& nDate, int& nTime)
{
    // Both outputs start at 0, so a text shorter than the 19 characters of the full form gives 0
    // and 0.
    nDate = nTime = 0;
    if (n < 19)
        return;
    // Reads a fixed-width field digit by digit from a fixed offset; for a time part "04:05:06" the
    // offsets 11, 14 and 17 give 4*10000 + 5*100 + 6 = 40506.
    auto num = [&](size_t from, size_t len) {
        int v = 0;
        for (size_t i = from; i < from + len; ++i) v = v * 10 + (p[i] - '0');
        return v;
    };
    // Offsets 0, 5 and 8 skip the dashes, so the date packs as year*10000 + month*100 + day.
    nDate = num(0, 4) * 10000 + num(5, 2) * 100 + num(8, 2);
    nTime = num(11, 2) * 10000 + num(14, 2) * 100 + num(17, 2);
}

// The pieces of a comma list; empty pieces are left out.
void SplitList(const char* p, size_t n, std::vector<std::string>& out)
{
    // Running i up to n treats the end as one more comma, so the last piece is emitted; "a,,b,"
    // gives "a" and "b".
    size_t start = 0;
    for (size_t i = 0; i <= n; ++i) {
        if (i == n || p[i] == ',') {
            // Only a non-empty span between separators is kept, which drops the pieces of
            // adjacent, leading and trailing commas.
            if (i > start)
                out.emplace_back(p + start, i - start);
            // The next piece begins just past the comma.
            start = i + 1;
        }
    }
}

// Sorting then unique leaves each ID once in text order ("10" before "9"), so two lists read in
// different orders or with repeats compare equal.
void SortUnique(std::vector<std::string>& ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

// Reads inside one transaction take the file's shared lock once instead of once per statement.
class CReadTransaction {
public:
    // Holds the connection for the transaction's lifetime; the caller keeps it open longer than
    // this object.
    explicit CReadTransaction(sqlite3* pDb) : m_pDb(pDb)
    {
        // A plain begin is deferred: SQLite takes the shared lock at the first read inside it and
        // keeps it until the commit.
        sqlite3_exec(m_pDb, "begin;", nullptr, nullptr, nullptr);
    }
    // Committing at scope exit ends the read transaction on every return path, including the early
    // error returns of the readers.
    ~CReadTransaction() { sqlite3_exec(m_pDb, "commit;", nullptr, nullptr, nullptr); }
    // Copying is deleted so that each begin is matched by one commit.
    CReadTransaction(const CReadTransaction&) = delete;
    CReadTransaction& operator=(const CReadTransaction&) = delete;

private:
    sqlite3* m_pDb;
};

// ---- Open: the rows that the data manager's caches hold ----------------------------------------

struct RawPeer {
    // The alias from tblIDAlias, widened.
    std::wstring alias;
    // True only when HaveP2p reads exactly "1"; only such peers get their message table read.
    bool bHistory = false;
    // Date and time of the newest message by IndexID, as SplitTime packs them; both stay 0 when
    // there is no row or the table cannot be read.
    int nLastDate = 0;
    int nLastTime = 0;
};

// One tblMeets row, with its attendee list sorted and without repeats.
struct RawMeeting {
    int nIndex = 0;
    std::string initiator;
    int nMeetID = 0;
    std::string start;
    std::vector<std::string> attendees;
};

// One tblGroups row: the name and the sorted, repeat-free member IDs from Memo.
struct RawGroup {
    std::wstring name;
    std::vector<std::string> members;
};

// peers keyed by UserID, meetings in start order, groups by GrpID, person days by P2PDate with
// sorted ID texts, group days by GroupDate with group IDs in stored order.
struct RawCaches {
    std::unordered_map<std::string, RawPeer> peers;
    std::vector<RawMeeting> meetings;
    std::unordered_map<int, RawGroup> groups;
    std::unordered_map<int, std::vector<std::string>> p2pDays;
    std::unordered_map<int, std::vector<int>> groupDays;
};

// Reads every table the caches come from under one read transaction. Only a failed open or a
// missing password or system row makes it return false; any other statement that fails to prepare
// just yields no rows.
bool LoadRawCaches(const Config& cfg, CRawDb& db, RawCaches& c, std::string& error)
{
    if (db.Open(cfg.LiveDb(), SQLITE_OPEN_READWRITE) != SQLITE_OK) {
        error = "cannot open " + Utf8(cfg.LiveDb());
        return false;
    }
    // One read transaction: the file is locked and checked once, not once per statement.
    CReadTransaction tx(db.Get());
    {
        // The login's test reads the stored digest.
        CRawStmt stmt;
        // A failed prepare or an empty table ends the load; the transaction object still commits
        // on the way out.
        if (stmt.Prepare(db.Get(), "select Password from tblPassword;") != SQLITE_OK ||
            stmt.Step() != SQLITE_ROW) {
            error = "no password row";
            return false;
        }
        // Storing the length into a volatile keeps the read of the column from being dropped as
        // unused; the value itself is thrown away.
        volatile size_t n = ColumnText(stmt, 0).size();
        (void)n;
    }
    {
        CRawStmt stmt;
        // Only that a row exists is checked; its columns are never read.
        if (stmt.Prepare(db.Get(), "select IDVer, NewVer from tblSysInfo;") != SQLITE_OK ||
            stmt.Step() != SQLITE_ROW) {
            error = "no system row";
            return false;
        }
    }
    std::vector<const std::string*> history;
    {
        CRawStmt stmt;
        stmt.Prepare(db.Get(), "select UserID, UserAlias, HaveP2p from tblIDAlias;");
        while (stmt.Step() == SQLITE_ROW) {
            // operator[] creates the entry the first time an ID is seen; a repeated UserID
            // rewrites the alias and flag of that same entry.
            RawPeer& peer = c.peers[ColumnText(stmt, 0)];
            peer.alias = Wide(ColumnText(stmt, 1));
            peer.bHistory = ColumnText(stmt, 2) == "1";
        }
    }
    // One query per peer with history, each for the newest row by IndexID; a table that fails to
    // prepare is skipped and leaves that peer's date and time at 0.
    for (auto& kv : c.peers) {
        if (!kv.second.bHistory)
            continue;
        CRawStmt stmt;
        if (stmt.Prepare(db.Get(), "select SendTime from tbl" + kv.first +
                                       " order by IndexID desc limit 1;") != SQLITE_OK)
            continue;
        // An empty table gives no row, so the date and time stay 0.
        if (stmt.Step() == SQLITE_ROW) {
            const unsigned char* p = sqlite3_column_text(stmt, 0);
            if (p != nullptr)
                SplitTime(reinterpret_cast<const char*>(p),
                          static_cast<size_t>(sqlite3_column_bytes(stmt, 0)), kv.second.nLastDate,
                          kv.second.nLastTime);
        }
    }
    {
        CRawStmt stmt;
        // Start time then IndexID fixes the order whose positions RawCachesAnswer hashes and
        // RawSearch uses as meeting numbers.
        stmt.Prepare(db.Get(),
                     "Select IndexID, InitiatorID, MeetID, TimeStart, Attendees from tblMeets "
                     "order by TimeStart ASC, IndexID ASC;");
        while (stmt.Step() == SQLITE_ROW) {
            RawMeeting m;
            m.nIndex = sqlite3_column_int(stmt, 0);
            m.initiator = ColumnText(stmt, 1);
            m.nMeetID = sqlite3_column_int(stmt, 2);
            m.start = ColumnText(stmt, 3);
            // Copied into a string because SplitList needs the text's pointer and length together.
            const std::string list = ColumnText(stmt, 4);
            SplitList(list.data(), list.size(), m.attendees);
            SortUnique(m.attendees);
            c.meetings.push_back(std::move(m));
        }
    }
    {
        CRawStmt stmt;
        stmt.Prepare(db.Get(), "select GrpID, GrpName, Memo from tblGroups;");
        while (stmt.Step() == SQLITE_ROW) {
            // operator[] on GrpID: a repeated ID fills the same entry again and its member list
            // gains the new pieces before sorting.
            RawGroup& g = c.groups[sqlite3_column_int(stmt, 0)];
            // text16 yields UTF-16, which is what wchar_t holds on Windows; a NULL name leaves the
            // name empty.
            const void* pName = sqlite3_column_text16(stmt, 1);
            if (pName != nullptr)
                g.name = static_cast<const wchar_t*>(pName);
            // The member list is UTF-16 text of ID texts; they are digits only.
            const std::wstring memo = ColumnContent(stmt, 2);
            // Each UTF-16 unit is cut to one char; for digits and commas the text stays unchanged.
            std::string narrow(memo.begin(), memo.end());
            SplitList(narrow.data(), narrow.size(), g.members);
            SortUnique(g.members);
        }
    }
    {
        CRawStmt stmt;
        stmt.Prepare(db.Get(), "select GroupDate,ListGroupIDs from tblGroupDate;");
        while (stmt.Step() == SQLITE_ROW) {
            // A NULL or empty list makes no entry for that day.
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
            if (p == nullptr || *p == 0)
                continue;
            // Clearing means a GroupDate that appears in two rows keeps only the later row's list.
            std::vector<int>& groups = c.groupDays[sqlite3_column_int(stmt, 0)];
            groups.clear();
            // Every piece before a comma counts (an empty one as 0), the rest when not empty.
            const char* q = p;
            // Each atoi reads up to the next non-digit; "5,,7" gives 5, 0 and 7, while "5,7,"
            // gives 5 and 7 because the empty tail is skipped.
            for (const char* comma = std::strchr(q, ','); comma != nullptr;
                 comma = std::strchr(q, ',')) {
                groups.push_back(std::atoi(q));
                q = comma + 1;
            }
            if (*q != 0)
                groups.push_back(std::atoi(q));
        }
    }
    {
        CRawStmt stmt;
        stmt.Prepare(db.Get(), "select P2PDate,ListUserIDs from tblP2PDate;");
        while (stmt.Step() == SQLITE_ROW) {
            // Unlike group days, empty pieces are dropped and the IDs sorted without repeats; a
            // day with no IDs makes no entry.
            const unsigned char* p = sqlite3_column_text(stmt, 1);
            std::vector<std::string> ids;
            if (p != nullptr)
                SplitList(reinterpret_cast<const char*>(p),
                          static_cast<size_t>(sqlite3_column_bytes(stmt, 1)), ids);
            if (ids.empty())
                continue;
            SortUnique(ids);
            // Assignment replaces an earlier row's list for the same date.
            c.p2pDays[sqlite3_column_int(stmt, 0)] = std::move(ids);
        }
    }
    return true;
}

// The digest is a sum of per-item hashes, wrapping at 2^64, so the iteration order of the
// unordered maps does not change it; only the meetings are hashed with their position.
Answer RawCachesAnswer(const RawCaches& c)
{
    Answer a;
    // count is the number of distinct peer IDs, with or without history.
    a.count = static_cast<long long>(c.peers.size());
    uint64_t sum = 0;
    long long nHistory = 0, nDayIds = 0, nGroupDayIds = 0;
    for (const auto& kv : c.peers) {
        if (!kv.second.bHistory)
            continue;
        ++nHistory;
        // A peer's hash chains its ID with its last date and time, so a changed newest message
        // changes the digest.
        uint64_t h = Fnv(kv.first.data(), kv.first.size());
        h = FnvInt(kv.second.nLastDate, h);
        sum += FnvInt(kv.second.nLastTime, h);
    }
    // Each meeting contributes its position, IndexID and attendee count; the attendee IDs
    // themselves do not enter.
    for (size_t i = 0; i < c.meetings.size(); ++i)
        sum += FnvInt(static_cast<long long>(c.meetings[i].attendees.size()),
                      FnvInt(c.meetings[i].nIndex, FnvInt(static_cast<long long>(i))));
    // Distinct constant seeds for groups, person days and group days keep the same number in two
    // caches from hashing alike.
    for (const auto& kv : c.groups)
        sum += FnvInt(static_cast<long long>(kv.second.members.size()), FnvInt(kv.first, 7));
    for (const auto& kv : c.p2pDays) {
        for (const std::string& id : kv.second) {
            sum += Fnv(id.data(), id.size(), FnvInt(kv.first, 11));
            ++nDayIds;
        }
    }
    for (const auto& kv : c.groupDays) {
        for (int g : kv.second) {
            // Within a day the group IDs are summed, so their stored order does not change the
            // digest, but a repeated ID counts twice.
            sum += FnvInt(g, FnvInt(kv.first, 13));
            ++nGroupDayIds;
        }
    }
    a.digest = sum;
    // The note lists each cache's size and entry counts for the table.
    a.note = std::to_string(a.count) + " peers (" + std::to_string(nHistory) + " with history) " +
             std::to_string(c.meetings.size()) + " meetings " + std::to_string(c.groups.size()) +
             " groups " + std::to_string(c.p2pDays.size()) + " person days (" +
             std::to_string(nDayIds) + " entries) " + std::to_string(c.groupDays.size()) +
             " group days (" + std::to_string(nGroupDayIds) + " entries)";
    return a;
}

// Both parts are made fresh in prepareRun and freed in afterRun.
struct OpenState {
    std::unique_ptr<CRawDb> db;
    std::unique_ptr<RawCaches> caches;
};

void MakeOpen(Config& cfg, Operation& o)
{
    // cfg is captured by reference, so the Config must outlive the Operation; the state is shared
    // by pointer among the callbacks.
    auto st = std::make_shared<OpenState>();
    o.prepareOnce = [&cfg](std::string& error) {
        return PrepareWorkFolder(cfg, true, false, error);
    };
    // A new connection and empty caches each run, so the open and every cache fill fall inside the
    // timing.
    o.prepareRun = [st](std::string&) {
        st->db.reset(new CRawDb);
        st->caches.reset(new RawCaches);
        return true;
    };
    // The connection is opened inside LoadRawCaches, which is why opening is part of the measured
    // time.
    o.measured = [&cfg, st](std::string& error) {
        return LoadRawCaches(cfg, *st->db, *st->caches, error);
    };
    // Needs the caches that measured filled, so it must run before afterRun frees them.
    o.answer = [st](Answer& a, std::string&) {
        a = RawCachesAnswer(*st->caches);
        return true;
    };
    o.afterRun = [st] {
        st->caches.reset();
        st->db.reset();
    };
}

// ---- Day and page ------------------------------------------------------------------------------

struct RawMessage {
    int nIndex = 0;
    std::string sender;
    int nDate = 0;
    int nTime = 0;
    int nType = 0;
    std::wstring text;
};

// Expects the columns in the order IndexID, SenderID, SendTime, MsgType, MsgContent, steps to the
// end and appends to out.
void ReadMessages(sqlite3_stmt* pStmt, std::vector<RawMessage>& out)
{
    while (sqlite3_step(pStmt) == SQLITE_ROW) {
        RawMessage m;
        m.nIndex = sqlite3_column_int(pStmt, 0);
        m.sender = ColumnText(pStmt, 1);
        const unsigned char* p = sqlite3_column_text(pStmt, 2);
        if (p != nullptr)
            SplitTime(reinterpret_cast<const char*>(p),
                      static_cast<size_t>(sqlite3_column_bytes(pStmt, 2)), m.nDate, m.nTime);
        m.nType = sqlite3_column_int(pStmt, 3);
        m.text = ColumnContent(pStmt, 4);
        out.push_back(std::move(m));
    }
}

// A chained hash over the rows in read order, so unlike the cache sum a change of order changes
// the digest.
Answer MessagesAnswer(const std::vector<RawMessage>& rows)
{
    Answer a;
    a.count = static_cast<long long>(rows.size());
    uint64_t h = kFnvSeed;
    for (const RawMessage& m : rows) h = MessageHash(m.nIndex, m.text.data(), m.text.size(), h);
    a.digest = h;
    return a;
}

// The connection is opened once in prepareOnce and reused by every run; llCount and llMax are
// filled only in page mode.
struct LoadState {
    CRawDb db;
    std::unique_ptr<std::vector<RawMessage>> rows;
    std::string range;  // the day's SendTime condition
    std::string table;
    long long llCount = 0;
    long long llMax = 0;
};

// Returns false when the statement fails to prepare or gives no row; max over no rows gives NULL,
// which sqlite3_column_int64 reads as 0.
bool ScalarQuery(sqlite3* pDb, const std::string& sql, long long& value)
{
    CRawStmt stmt;
    if (stmt.Prepare(pDb, sql) != SQLITE_OK || stmt.Step() != SQLITE_ROW)
        return false;
    value = sqlite3_column_int64(stmt, 0);
    return true;
}

// Day mode reads all of one day's messages from one peer's table; page mode counts them, takes the
// highest IndexID and reads only the newest kPageSize.
void MakeLoad(Config& cfg, Operation& o, bool bPage)
{
    auto st = std::make_shared<LoadState>();
    o.prepareOnce = [&cfg, st](std::string& error) {
        const std::string day = cfg.Param("day");
        st->table = "tbl" + cfg.Param("peer");
        // SendTime is text, so between compares text; the fixed-width form makes that match time
        // order.
        st->range = "SendTime between '" + day + " 00:00:00' and '" + day + " 23:59:59'";
        if (!PrepareWorkFolder(cfg, true, false, error))
            return false;
        if (st->db.Open(cfg.LiveDb(), SQLITE_OPEN_READWRITE) != SQLITE_OK) {
            error = "cannot open the database";
            return false;
        }
        return true;
    };
    o.prepareRun = [st](std::string&) {
        st->rows.reset(new std::vector<RawMessage>);
        return true;
    };
    o.measured = [st, bPage](std::string& error) {
        std::string sql = "select IndexID, SenderID, SendTime, MsgType, MsgContent from " +
                          st->table + " where " + st->range;
        // The count, the max and the page are read in one transaction, so all three see the same
        // rows.
        CReadTransaction tx(st->db.Get());
        if (bPage) {
            if (!ScalarQuery(st->db.Get(),
                             "select count(*) from " + st->table + " where " + st->range + ";",
                             st->llCount) ||
                !ScalarQuery(st->db.Get(),
                             "select max(IndexID) from " + st->table + " where " + st->range + ";",
                             st->llMax)) {
                error = "count failed";
                return false;
            }
            // With 350 messages on the day, llCount is 350 and the page holds the 200 newest by
            // time then IndexID; the IndexID bound keeps the page to rows that existed when the
            // max was taken.
            sql += " and IndexID <= " + std::to_string(st->llMax) +
                   " order by SendTime desc, IndexID desc limit " + std::to_string(kPageSize) +
                   " offset 0";
        }
        CRawStmt stmt;
        // A failed prepare, such as for a peer with no table, ends the run with an error.
        if (stmt.Prepare(st->db.Get(), sql + ";") != SQLITE_OK) {
            error = "cannot prepare the load";
            return false;
        }
        // Rows go into the vector prepareRun made, so each run starts empty.
        ReadMessages(stmt, *st->rows);
        return true;
    };
    o.answer = [st, bPage](Answer& a, std::string&) {
        a = MessagesAnswer(*st->rows);
        if (bPage) {
            // Page mode folds the count and the max, cut to int, into the row digest so both must
            // match the store's answer.
            a.digest = FnvInt(static_cast<int>(st->llMax),
                              FnvInt(static_cast<int>(st->llCount), a.digest));
            a.note = "day count " + std::to_string(st->llCount) + "; max IndexID " +
                     std::to_string(st->llMax);
        }
        return true;
    };
    // Frees the rows after answer has hashed them.
    o.afterRun = [st] { st->rows.reset(); };
}

// ---- Search: every message blob scanned --------------------------------------------------------

struct RawHit {
    // IndexID of the matching row.
    int nIndex = 0;
    std::string sender;
    std::string time;
    std::wstring text;
    // 0 for a person table, 1 for a group table, 2 for a meeting table, as RawSearch passes them.
    int nKind = 0;
    // The peer ID, the group ID as text, or for a meeting the meeting's start-order position as
    // text (-1 when not found).
    std::string target;
};

// The connection and search text are set once in prepareOnce; hits is made fresh per run.
struct SearchState {
    CRawDb db;
    std::wstring text;
    std::unique_ptr<std::vector<RawHit>> hits;
};

// Scans one table; nMeetCol is the column of MeetID (meeting tables) or -1.
void ScanTable(sqlite3* pDb, const std::string& table, const std::wstring& pattern, int nKind,
               const std::string& target, const std::unordered_map<std::string, int>* pMeetIndex,
               std::vector<RawHit>& hits)
{
    CRawStmt stmt;
    // A meeting index is passed only for meeting tables, so its presence selects the extra MeetID
    // column.
    const bool bMeeting = pMeetIndex != nullptr;
    // MeetID becomes column 4 only for meeting tables; a table that fails to prepare, such as one
    // that does not exist, is skipped without error.
    if (stmt.Prepare(pDb, "select IndexID,SenderID,SendTime,MsgContent" +
                              std::string(bMeeting ? ",MeetID" : "") + " from " + table + ";") !=
        SQLITE_OK)
        return;
    const std::wstring_view needle(pattern);
    while (stmt.Step() == SQLITE_ROW) {
        // MsgContent is read as raw UTF-16 bytes, never as text, so SQLite does no conversion.
        const wchar_t* p = static_cast<const wchar_t*>(sqlite3_column_blob(stmt, 3));
        if (p == nullptr)
            continue;
        // The length is the byte count halved, then cut at the first zero unit; 10 bytes with a
        // zero in unit 3 give n = 3.
        const size_t nMax = static_cast<size_t>(sqlite3_column_bytes(stmt, 3)) / 2;
        size_t n = 0;
        while (n < nMax && p[n] != 0) ++n;
        // A case-sensitive match on raw UTF-16 units; rows without the pattern are skipped before
        // any other column is read.
        if (std::wstring_view(p, n).find(needle) == std::wstring_view::npos)
            continue;
        RawHit hit;
        hit.nIndex = sqlite3_column_int(stmt, 0);
        hit.sender = ColumnText(stmt, 1);
        hit.time = ColumnText(stmt, 2);
        hit.text.assign(p, n);
        hit.nKind = nKind;
        if (bMeeting) {
            // The key joins the initiator and MeetID with '#', the same form RawSearch builds from
            // tblMeets.
            auto it = pMeetIndex->find(target + "#" + ColumnText(stmt, 4));
            hit.target = std::to_string(it != pMeetIndex->end() ? it->second : -1);
        } else {
            hit.target = target;
        }
        hits.push_back(std::move(hit));
    }
}

// Scans person tables, then one meeting table per initiator, then group tables, all in one read
// transaction, then orders the hits newest first.
void RawSearch(sqlite3* pDb, const std::wstring& pattern, std::vector<RawHit>& hits)
{
    CReadTransaction tx(pDb);
    std::vector<std::string> peers;
    {
        CRawStmt stmt;
        // Only peers whose HaveP2p is '1' have their table scanned.
        stmt.Prepare(pDb, "select UserID from tblIDAlias where HaveP2p='1';");
        while (stmt.Step() == SQLITE_ROW) peers.push_back(ColumnText(stmt, 0));
    }
    for (const std::string& peer : peers)
        ScanTable(pDb, "tbl" + peer, pattern, 0, peer, nullptr, hits);

    // A meeting hit names its meeting's place in the start-ordered meeting list.
    std::unordered_map<std::string, int> meetIndex;
    std::vector<std::string> initiators;
    {
        CRawStmt stmt;
        stmt.Prepare(pDb,
                     "select InitiatorID, MeetID from tblMeets order by TimeStart ASC, IndexID "
                     "ASC;");
        int i = 0;
        std::unordered_set<std::string> seen;
        while (stmt.Step() == SQLITE_ROW) {
            const std::string initiator = ColumnText(stmt, 0);
            // Positions count every tblMeets row in start order; a repeated initiator and MeetID
            // pair keeps the later position.
            meetIndex[initiator + "#" + ColumnText(stmt, 1)] = i++;
            // Initiators keep first-seen order, and each one's table is scanned once however many
            // meetings it started.
            if (seen.insert(initiator).second)
                initiators.push_back(initiator);
        }
    }
    for (const std::string& initiator : initiators)
        ScanTable(pDb, "tblMConv" + initiator, pattern, 2, initiator, &meetIndex, hits);

    std::vector<int> groups;
    {
        CRawStmt stmt;
        stmt.Prepare(pDb, "select GrpID from tblGroups;");
        while (stmt.Step() == SQLITE_ROW) groups.push_back(sqlite3_column_int(stmt, 0));
    }
    // Group tables are named by GrpID; a group without a table is skipped inside ScanTable.
    for (int g : groups)
        ScanTable(pDb, "tblGrpConv" + std::to_string(g), pattern, 1, std::to_string(g), nullptr,
                  hits);

    // Times compare as text, which matches time order in the fixed-width form. std::sort is not
    // stable, so hits with equal times end in no fixed order; the summed digest does not depend on
    // it.
    std::sort(hits.begin(), hits.end(),
              [](const RawHit& a, const RawHit& b) { return a.time > b.time; });
}

void MakeSearch(Config& cfg, Operation& o, const char* pszWhich)
{
    auto st = std::make_shared<SearchState>();
    // Copied into a std::string so the lambda owns the parameter name after pszWhich is gone.
    const std::string which = pszWhich;
    o.prepareOnce = [&cfg, st, which](std::string& error) {
        // The parameter named by which ("rare" or "common") gives the pattern; an empty one stops
        // preparation.
        st->text = Wide(cfg.Param(which.c_str()));
        if (st->text.empty()) {
            error = "no search text";
            return false;
        }
        if (!PrepareWorkFolder(cfg, true, false, error))
            return false;
        if (st->db.Open(cfg.LiveDb(), SQLITE_OPEN_READONLY) != SQLITE_OK) {
            error = "cannot open the database";
            return false;
        }
        return true;
    };
    o.prepareRun = [st](std::string&) {
        st->hits.reset(new std::vector<RawHit>);
        return true;
    };
    o.measured = [st](std::string&) {
        RawSearch(st->db.Get(), st->text, *st->hits);
        return true;
    };
    o.answer = [st](Answer& a, std::string&) {
        a.count = static_cast<long long>(st->hits->size());
        uint64_t sum = 0;
        // Indexed by nKind, which RawSearch sets only to 0, 1 or 2.
        long long counts[3] = {0, 0, 0};
        for (const RawHit& hit : *st->hits) {
            // Each hit's hash is added, so the digest does not depend on hit order.
            sum += SearchHitHash(hit.nIndex, hit.nKind, hit.target, 0, hit.text.data(),
                                 hit.text.size());
            ++counts[hit.nKind];
        }
        a.digest = sum;
        // The note lists person, meeting and group hits in that order, not in nKind order.
        a.note = std::to_string(counts[0]) + " person " + std::to_string(counts[2]) + " meeting " +
                 std::to_string(counts[1]) + " group hits";
        return true;
    };
    o.afterRun = [st] { st->hits.reset(); };
}

// ---- Export: the same rows read and formatted into the same bytes --------------------------------

// "YYYY-MM-DD hh:mm:ss" of a stored time text, digits written by hand.
void AppendTime(std::wstring& out, const char* p, size_t n)
{
    // Splitting and rewriting gives the same form for every input; a NULL or short text, passed
    // with length 0 or under 19, writes "0000-00-00 00:00:00".
    int nDate = 0, nTime = 0;
    SplitTime(p, n, nDate, nTime);
    const int parts[6] = {nDate / 10000, nDate / 100 % 100, nDate % 100,
                          nTime / 10000, nTime / 100 % 100, nTime % 100};
    const wchar_t seps[6] = {0, L'-', L'-', L' ', L':', L':'};
    for (int i = 0; i < 6; ++i) {
        if (seps[i] != 0)
            out += seps[i];
        const int v = parts[i];
        // Only the year gets four digits; every other part gets two, so a time of 40506 writes
        // "04:05:06".
        if (i == 0) {
            out += static_cast<wchar_t>(L'0' + v / 1000 % 10);
            out += static_cast<wchar_t>(L'0' + v / 100 % 10);
        }
        out += static_cast<wchar_t>(L'0' + v / 10 % 10);
        out += static_cast<wchar_t>(L'0' + v % 10);
    }
}

struct ExportState {
    // Holds everything up to and including the blank line after the banner.
    std::string head;  // the file's head as the store wrote it (title from its resources)
    std::string table;
    std::wstring path;
    // Open before the timing starts, as the store's connection and alias cache are.
    std::unique_ptr<CRawDb> db;
    std::unordered_map<std::string, std::wstring> aliases;
};

void MakeExport(Config& cfg, Operation& o)
{
    auto st = std::make_shared<ExportState>();
    o.prepareOnce = [&cfg, st](std::string& error) {
        // The store's own output is read from export-store.txt beside this output.
        st->path = cfg.work + L"export-base.txt";
        st->table = "tbl" + cfg.Param("peer");
        std::string bytes;
        if (!ReadWholeFile(cfg.work + L"export-store.txt", bytes)) {
            error = "the store's export is needed first (export-store.txt)";
            return false;
        }
        // The head ends with the banner and one empty line; only the messages are timed.
        const size_t nEnd = bytes.find("\r\n\r\n");
        if (nEnd == std::string::npos) {
            error = "no head in the store's export";
            return false;
        }
        // Keeps the closing "\r\n\r\n" so the head ends on its blank line.
        st->head = bytes.substr(0, nEnd + 4);
        return PrepareWorkFolder(cfg, true, false, error);
    };
    // Opens the file, fills the alias map and removes the previous output, all untimed; the run
    // fails if removal fails.
    o.prepareRun = [&cfg, st](std::string& error) {
        st->db.reset(new CRawDb);
        if (st->db->Open(cfg.LiveDb(), SQLITE_OPEN_READONLY) != SQLITE_OK) {
            error = "cannot open the database";
            return false;
        }
        st->aliases.clear();
        CRawStmt stmt;
        stmt.Prepare(st->db->Get(), "select UserID, UserAlias from tblIDAlias;");
        while (stmt.Step() == SQLITE_ROW)
            st->aliases[ColumnText(stmt, 0)] = Wide(ColumnText(stmt, 1));
        return RemoveFile(st->path);
    };
    o.afterRun = [st] { st->db.reset(); };
    o.measured = [st](std::string& error) {
        CRawDb& db = *st->db;
        const std::unordered_map<std::string, std::wstring>& aliases = st->aliases;
        // Text mode turns each '\n' into CR LF on write, which is why the head's CRs are stripped
        // first; otherwise each line would end CR CR LF.
        FILE* pFile = _wfopen(st->path.c_str(), L"wt");
        if (pFile == nullptr) {
            error = "cannot open " + Utf8(st->path);
            return false;
        }
        // The head goes out as the store wrote it (its line ends are already CR LF).
        std::string headLf;
        for (size_t i = 0; i < st->head.size(); ++i)
            if (st->head[i] != '\r')
                headLf += st->head[i];
        bool bOk = std::fwrite(headLf.data(), 1, headLf.size(), pFile) == headLf.size();
        CRawStmt stmt;
        if (stmt.Prepare(db.Get(), "select SenderID, SendTime, MsgContent from " + st->table +
                                       ";") != SQLITE_OK) {
            std::fclose(pFile);
            error = "cannot read " + st->table;
            return false;
        }
        std::wstring text;
        std::string ansi;
        while (bOk && stmt.Step() == SQLITE_ROW) {
            const std::string sender = ColumnText(stmt, 0);
            const unsigned char* pTime = sqlite3_column_text(stmt, 1);
            // Each message is "\n", the time, two spaces, the alias in parentheses, a space and
            // newline, the content, then two newlines.
            text.assign(L"\n");
            AppendTime(text, reinterpret_cast<const char*>(pTime),
                       pTime ? static_cast<size_t>(sqlite3_column_bytes(stmt, 1)) : 0);
            text += L"  (";
            auto it = aliases.find(sender);
            // A sender with no alias is written as its own ID, widened.
            text += it != aliases.end() ? it->second : Wide(sender);
            text += L") \n";
            const std::wstring content = ColumnContent(stmt, 2);
            for (size_t i = 0; i < content.size(); ++i) {
                // Both CR LF and a lone CR become one '\n', so "a\r\nb\rc" becomes "a\nb\nc"
                // before text mode adds the CRs back.
                if (content[i] == L'\r') {
                    text += L'\n';
                    if (i + 1 < content.size() && content[i + 1] == L'\n')
                        ++i;
                } else {
                    text += content[i];
                }
            }
            text += L"\n\n";
            // The first call sizes the ANSI text and the second converts into it; text is never
            // empty because it starts with "\n".
            const int n = ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                                nullptr, 0, nullptr, nullptr);
            ansi.resize(static_cast<size_t>(n));
            ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &ansi[0], n,
                                  nullptr, nullptr);
            // The loop stops at the first short write, and bOk then fails the run.
            bOk = std::fwrite(ansi.data(), 1, ansi.size(), pFile) == ansi.size();
        }
        // fclose is checked too, so a failure to flush the last data fails the run.
        return std::fclose(pFile) == 0 && bOk;
    };
    o.answer = [st](Answer& a, std::string& error) {
        // Hashes the written file so a byte difference from the store's export shows in the
        // digest.
        if (!HashFile(st->path, a.digest, a.count)) {
            error = "cannot read the written file";
            return false;
        }
        a.note = "bytes written";
        return true;
    };
}

// The store's bytes written again: the earlier write-only baseline, kept beside the fair one.
void MakeExportWrite(Config& cfg, Operation& o)
{
    auto st = std::make_shared<ExportState>();
    // Here the whole store file is read, not only its head, and written back unchanged.
    o.prepareOnce = [&cfg, st](std::string& error) {
        st->path = cfg.work + L"export-base.txt";
        if (!ReadWholeFile(cfg.work + L"export-store.txt", st->head)) {
            error = "the store's export is needed first (export-store.txt)";
            return false;
        }
        return true;
    };
    // Removing the old copy first makes each run create the file anew.
    o.prepareRun = [st](std::string&) { return RemoveFile(st->path); };
    o.measured = [st](std::string& error) {
        // Binary mode writes the bytes exactly, with no CR LF translation.
        FILE* pFile = _wfopen(st->path.c_str(), L"wb");
        if (pFile == nullptr) {
            error = "cannot open " + Utf8(st->path);
            return false;
        }
        const bool bOk =
            std::fwrite(st->head.data(), 1, st->head.size(), pFile) == st->head.size();
        return std::fclose(pFile) == 0 && bOk;
    };
    o.answer = [st](Answer& a, std::string& error) {
        if (!HashFile(st->path, a.digest, a.count)) {
            error = "cannot read the written file";
            return false;
        }
        a.note = "bytes written";
        return true;
    };
}

// ---- Backup (gzip -9 of the file) and the unpacking of a backup --------------------------------

bool GzipFile(const std::wstring& from, const std::wstring& to, std::string& error)
{
    // Sharing read and write lets the live database file be opened while another handle has it
    // open.
    HANDLE h = ::CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = "cannot open " + Utf8(from);
        return false;
    }
    // "wb9" writes gzip at compression level 9.
    gzFile gz = gzopen_w(to.c_str(), "wb9");
    if (gz == nullptr) {
        ::CloseHandle(h);
        error = "cannot create " + Utf8(to);
        return false;
    }
    // Copies in 1 MiB pieces.
    std::vector<char> buf(1 << 20);
    bool bOk = true;
    for (;;) {
        DWORD dwRead = 0;
        if (!::ReadFile(h, buf.data(), static_cast<DWORD>(buf.size()), &dwRead, nullptr)) {
            bOk = false;
            break;
        }
        // A successful read of zero bytes is the end of the file.
        if (dwRead == 0)
            break;
        // gzwrite returns the uncompressed bytes it took; any shorter count counts as a failure.
        if (gzwrite(gz, buf.data(), dwRead) != static_cast<int>(dwRead)) {
            bOk = false;
            break;
        }
    }
    ::CloseHandle(h);
    // gzclose flushes the last block and writes the trailer, so its failure also fails the copy.
    if (gzclose(gz) != Z_OK)
        bOk = false;
    if (!bOk)
        error = "gzip failed";
    return bOk;
}

bool GunzipFile(const std::wstring& from, const std::wstring& to, long long& cb, std::string& error)
{
    gzFile gz = gzopen_w(from.c_str(), "rb");
    if (gz == nullptr) {
        error = "cannot open " + Utf8(from);
        return false;
    }
    // CREATE_ALWAYS replaces any earlier file at the target.
    HANDLE h = ::CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        gzclose(gz);
        error = "cannot create " + Utf8(to);
        return false;
    }
    std::vector<char> buf(1 << 20);
    cb = 0;
    int n;
    bool bOk = true;
    // gzread returns the bytes produced, 0 at the end and a negative number on error; cb sums the
    // uncompressed bytes.
    while ((n = gzread(gz, buf.data(), static_cast<unsigned>(buf.size()))) > 0) {
        DWORD dwWritten = 0;
        if (!::WriteFile(h, buf.data(), static_cast<DWORD>(n), &dwWritten, nullptr) ||
            dwWritten != static_cast<DWORD>(n)) {
            bOk = false;
            break;
        }
        cb += n;
    }
    ::CloseHandle(h);
    gzclose(gz);
    // A negative n means the read loop ended on a read error rather than at the end.
    if (n < 0 || !bOk) {
        error = "gunzip failed";
        return false;
    }
    return true;
}

// target is the backup path; cb is unused by the backup and holds the unpacked size for the
// unpacking operation.
struct GzipState {
    std::wstring target;
    long long cb = 0;
};

// measured compresses the live file into base.dbk; answer unpacks it again, untimed, to check it.
void MakeBackup(Config& cfg, Operation& o)
{
    auto st = std::make_shared<GzipState>();
    o.prepareOnce = [&cfg, st](std::string& error) {
        st->target = cfg.work + L"base.dbk";
        return PrepareWorkFolder(cfg, true, false, error);
    };
    // The old backup is removed so each run writes a new one.
    o.prepareRun = [st](std::string&) { return RemoveFile(st->target); };
    o.measured = [&cfg, st](std::string& error) {
        return GzipFile(cfg.LiveDb(), st->target, error);
    };
    o.answer = [&cfg, st](Answer& a, std::string& error) {
        // a.count receives the unpacked byte count, which is the database's size when the backup
        // is whole.
        if (!GunzipFile(st->target, cfg.work + L"base-check.db", a.count, error))
            return false;
        // Only the byte count is kept; the check copy is deleted and the removal's result ignored.
        RemoveFile(cfg.work + L"base-check.db");
        a.digest = static_cast<uint64_t>(a.count);
        a.note = "database bytes in the backup; " + std::to_string(FileSize(st->target) / 1024) +
                 " KB compressed";
        return true;
    };
}

// Reads every message row of a history file (person, meeting and group tables and the SMS table)
// with plain SQL in one read transaction: the least any merge must look at. Counts the
// conversation rows read (person, meeting and group messages).
bool ReadEveryMessage(const std::wstring& path, long long& llRows, uint64_t& cbRead,
                      std::string& error)
{
    CRawDb db;
    if (db.Open(path, SQLITE_OPEN_READONLY) != SQLITE_OK) {
        error = "cannot open " + Utf8(path);
        return false;
    }
    CReadTransaction tx(db.Get());
    std::vector<std::string> tables;
    {
        CRawStmt stmt;
        stmt.Prepare(db.Get(), "select name from sqlite_master where type='table';");
        while (stmt.Step() == SQLITE_ROW) {
            const std::string name = ColumnText(stmt, 0);
            // A person table is "tbl" followed by digits only: tbl123 matches, tblMeets does not.
            const bool bPerson = name.size() > 3 && name.compare(0, 3, "tbl") == 0 &&
                                 name.find_first_not_of("0123456789", 3) == std::string::npos;
            // A group table needs text after the "tblGrpConv" prefix; every table starting with
            // "tblMConv" is taken.
            if (bPerson || name.compare(0, 8, "tblMConv") == 0 ||
                (name.compare(0, 10, "tblGrpConv") == 0 && name.size() > 10) ||
                name == "tblSMSInfo")
                tables.push_back(name);
        }
    }
    for (const std::string& name : tables) {
        CRawStmt stmt;
        // A table that fails to prepare is skipped; the read still returns true.
        if (stmt.Prepare(db.Get(), "select * from " + name + ";") != SQLITE_OK)
            continue;
        const int nColumns = sqlite3_column_count(stmt);
        // The SMS rows are read too, but the store's answer counts conversation messages only.
        const bool bCounted = name != "tblSMSInfo";
        while (stmt.Step() == SQLITE_ROW) {
            // llRows and cbRead are added to, not set, so the caller must zero them first.
            if (bCounted)
                ++llRows;
            for (int i = 0; i < nColumns; ++i) {
                // Asking for the blob first makes sqlite3_column_bytes report the stored bytes
                // without a text conversion, and the fetch forces each value to be read.
                sqlite3_column_blob(stmt, i);
                cbRead += static_cast<uint64_t>(sqlite3_column_bytes(stmt, i));
            }
        }
    }
    return true;
}

// cb is the unpacked size; llLive and llCopy are the message rows of each file; cbRead sums the
// column bytes of both.
struct RestoreState {
    long long cb = 0;
    long long llLive = 0;
    long long llCopy = 0;
    uint64_t cbRead = 0;
};

void MakeRestore(Config& cfg, Operation& o)
{
    auto st = std::make_shared<RestoreState>();
    // An own.dbk already in the work folder is reused; only when it is absent is one made from the
    // live file.
    o.prepareOnce = [&cfg](std::string& error) {
        // The store's own backup when its side ran first, else a gzip of the history.
        if (!PrepareWorkFolder(cfg, true, false, error))
            return false;
        if (!FileExists(cfg.work + L"own.dbk"))
            return GzipFile(cfg.LiveDb(), cfg.work + L"own.dbk", error);
        return true;
    };
    // A fresh state each run because ReadEveryMessage adds to the counters.
    o.prepareRun = [st](std::string&) {
        *st = RestoreState();
        return true;
    };
    o.measured = [&cfg, st](std::string& error) {
        const std::wstring unpacked = cfg.work + L"unpacked.db";
        // The chain stops at the first failure; both reads add to the same cbRead.
        return GunzipFile(cfg.work + L"own.dbk", unpacked, st->cb, error) &&
               ReadEveryMessage(cfg.LiveDb(), st->llLive, st->cbRead, error) &&
               ReadEveryMessage(unpacked, st->llCopy, st->cbRead, error);
    };
    // Only the count is compared; the digest is 0.
    o.answer = [st](Answer& a, std::string&) {
        // The store's answer is the live file's message count after the merge: for a merge of
        // the history's own backup, the count read here.
        a.count = st->llLive;
        a.digest = 0;
        a.note = "unpacked " + std::to_string(st->cb) + " bytes; read " +
                 std::to_string(st->llLive) + " live and " + std::to_string(st->llCopy) +
                 " unpacked rows (" + std::to_string(st->cbRead / 1024) + " KB)";
        return true;
    };
}

// Unpacking alone: the figure the table had before the fair baseline, kept beside it.
void MakeRestoreUnpack(Config& cfg, Operation& o)
{
    // There is no prepareRun; each run's unpacking replaces unpacked.db because GunzipFile creates
    // it always.
    auto st = std::make_shared<GzipState>();
    o.prepareOnce = [&cfg](std::string& error) {
        if (!PrepareWorkFolder(cfg, true, false, error))
            return false;
        if (!FileExists(cfg.work + L"own.dbk"))
            return GzipFile(cfg.LiveDb(), cfg.work + L"own.dbk", error);
        return true;
    };
    o.measured = [&cfg, st](std::string& error) {
        return GunzipFile(cfg.work + L"own.dbk", cfg.work + L"unpacked.db", st->cb, error);
    };
    o.answer = [st](Answer& a, std::string&) {
        a.count = 0;
        a.digest = 0;
        // The note carries the unpacked size, which is the only figure this operation gives.
        a.note = "unpacked " + std::to_string(st->cb) + " bytes";
        return true;
    };
}

// ---- Legacy import: the rows it wrote, inserted in bulk ----------------------------------------

struct RawRow {
    // The text columns in the order the insert binds them.
    std::vector<std::string> texts;  // the text columns, in insert order
    // The message content, kept as raw bytes.
    std::string blob;                // MsgContent
};

struct RawTable {
    std::string name;
    // Empty for tblIDAlias and tblMeets, whose tables come from the base schema; set for each
    // message table.
    std::string createSql;
    std::string insertSql;
    std::vector<RawRow> rows;
};

struct LegacyState {
    // The create statements of every table that is neither a person nor a meeting message table,
    // in schema order.
    std::vector<std::string> baseSchema;  // every table the new file starts with
    // The rows to insert, with their insert statements.
    std::vector<RawTable> tables;         // tblIDAlias, tblMeets, then the message tables
    long long llMessages = 0;
    long long llInserted = 0;
};

// Reads the columns in rowid order and builds an insert with one marker per column; three text
// columns plus a blob give "?,?,?,?". The column list names the blob column last.
bool ReadTable(sqlite3* pDb, const std::string& name, const char* pszColumns, int nTexts,
               bool bBlob, RawTable& t)
{
    t.name = name;
    CRawStmt stmt;
    if (stmt.Prepare(pDb, std::string("select ") + pszColumns + " from " + name +
                              " order by rowid;") != SQLITE_OK)
        return false;
    std::string marks;
    for (int i = 0; i < nTexts + (bBlob ? 1 : 0); ++i) marks += i == 0 ? "?" : ",?";
    t.insertSql = "insert into " + name + "(" + pszColumns + ") values(" + marks + ");";
    while (stmt.Step() == SQLITE_ROW) {
        RawRow row;
        for (int i = 0; i < nTexts; ++i) row.texts.push_back(ColumnText(stmt, i));
        if (bBlob) {
            // A NULL blob is stored as an empty string.
            const void* p = sqlite3_column_blob(stmt, nTexts);
            row.blob.assign(
                static_cast<const char*>(p),
                p != nullptr ? static_cast<size_t>(sqlite3_column_bytes(stmt, nTexts)) : 0);
        }
        t.rows.push_back(std::move(row));
    }
    return true;
}

// Splits the store's imported file: person and meeting tables have their rows kept, every other
// table only its create statement.
bool LoadImportedRows(const std::wstring& path, LegacyState& st, std::string& error)
{
    CRawDb db;
    if (db.Open(path, SQLITE_OPEN_READONLY) != SQLITE_OK) {
        error = "the store's import is needed first (legacy-imported.db)";
        return false;
    }
    std::vector<std::string> persons, meetings;
    {
        CRawStmt stmt;
        stmt.Prepare(db.Get(),
                     "select name, sql from sqlite_master where type='table' order by "
                     "rowid;");
        while (stmt.Step() == SQLITE_ROW) {
            const std::string name = ColumnText(stmt, 0);
            const std::string sql = ColumnText(stmt, 1);
            // The same person-table test as ReadEveryMessage.
            const bool bPerson = name.size() > 3 && name.compare(0, 3, "tbl") == 0 &&
                                 name.find_first_not_of("0123456789", 3) == std::string::npos;
            if (bPerson)
                persons.push_back(name);
            else if (name.compare(0, 8, "tblMConv") == 0)
                meetings.push_back(name);
            else
                st.baseSchema.push_back(sql + ";");
        }
    }
    RawTable alias;
    // Only a failure to read tblIDAlias stops the load; tblMeets is read without a check.
    if (!ReadTable(db.Get(), "tblIDAlias", "UserID, UserAlias, HaveP2p", 3, false, alias)) {
        error = "cannot read tblIDAlias";
        return false;
    }
    st.tables.push_back(std::move(alias));
    RawTable meets;
    ReadTable(db.Get(), "tblMeets", "IndexID, InitiatorID, MeetID, TimeStart, Attendees", 5, false,
              meets);
    st.tables.push_back(std::move(meets));
    // The stored create statement of one table with ";" added, or an empty string when the name
    // has no entry.
    auto createOf = [&](const std::string& name) {
        CRawStmt stmt;
        stmt.Prepare(db.Get(), "select sql from sqlite_master where name='" + name + "';");
        return stmt.Step() == SQLITE_ROW ? ColumnText(stmt, 0) + ";" : std::string();
    };
    for (const std::string& name : persons) {
        RawTable t;
        ReadTable(db.Get(), name, "SenderID, SendTime, MsgType, MsgContent", 3, true, t);
        t.createSql = createOf(name);
        // llMessages sums the rows loaded from all message tables.
        st.llMessages += static_cast<long long>(t.rows.size());
        st.tables.push_back(std::move(t));
    }
    for (const std::string& name : meetings) {
        RawTable t;
        ReadTable(db.Get(), name, "MeetID, SenderID, RecvID, SendTime, MsgContent", 4, true, t);
        t.createSql = createOf(name);
        st.llMessages += static_cast<long long>(t.rows.size());
        st.tables.push_back(std::move(t));
    }
    return true;
}

void MakeLegacyImport(Config& cfg, Operation& o)
{
    auto st = std::make_shared<LegacyState>();
    // Computed once and captured by value in both run callbacks.
    const std::wstring target = cfg.work + L"bulk.db";
    o.prepareOnce = [&cfg, st](std::string& error) {
        return LoadImportedRows(cfg.work + L"legacy-imported.db", *st, error);
    };
    o.prepareRun = [st, target](std::string& error) {
        // A new file with the tables every history starts with, as the store's set-up has it.
        if (!RemoveFile(target)) {
            error = "cannot remove the previous file";
            return false;
        }
        CRawDb db;
        if (db.Open(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) != SQLITE_OK) {
            error = "cannot create the file";
            return false;
        }
        // The whole base schema is created in one transaction, outside the timing.
        db.Exec("begin;");
        for (const std::string& sql : st->baseSchema) {
            if (db.Exec(sql.c_str()) != SQLITE_OK) {
                error = "schema: " + db.ErrorText();
                return false;
            }
        }
        return db.Exec("commit;") == SQLITE_OK;
    };
    // Every message table is created and every row inserted in one transaction; only the message
    // tables' creation falls inside the timing.
    o.measured = [st, target](std::string& error) {
        CRawDb db;
        if (db.Open(target, SQLITE_OPEN_READWRITE) != SQLITE_OK) {
            error = "cannot open the file";
            return false;
        }
        st->llInserted = 0;
        if (db.Exec("begin;") != SQLITE_OK)
            return false;
        for (const RawTable& t : st->tables) {
            if (!t.createSql.empty() && db.Exec(t.createSql.c_str()) != SQLITE_OK) {
                error = "create " + t.name + ": " + db.ErrorText();
                return false;
            }
            CRawStmt stmt;
            if (stmt.Prepare(db.Get(), t.insertSql) != SQLITE_OK) {
                error = "prepare " + t.name + ": " + db.ErrorText();
                return false;
            }
            // Only message tables have create SQL here, so that also marks the tables whose last
            // column is a blob.
            const bool bMessages = !t.createSql.empty();
            for (const RawRow& row : t.rows) {
                int col = 1;
                // SQLITE_STATIC is enough because the strings live in the state until after the
                // step; the blob binds to the parameter after the texts.
                for (const std::string& text : row.texts)
                    sqlite3_bind_text(stmt, col++, text.data(), static_cast<int>(text.size()),
                                      SQLITE_STATIC);
                if (bMessages)
                    sqlite3_bind_blob(stmt, col, row.blob.data(), static_cast<int>(row.blob.size()),
                                      SQLITE_STATIC);
                if (stmt.Step() != SQLITE_DONE) {
                    error = "insert into " + t.name + ": " + db.ErrorText();
                    return false;
                }
                // Resetting lets the one prepared insert run for the next row; each binding is
                // overwritten there.
                stmt.Reset();
                if (bMessages)
                    ++st->llInserted;
            }
        }
        // The version flag is set in the same transaction, so a failed commit leaves it unset
        // along with the rows.
        if (db.Exec("Update tblSysInfo Set NewVer='1';") != SQLITE_OK ||
            db.Exec("commit;") != SQLITE_OK) {
            error = "commit: " + db.ErrorText();
            return false;
        }
        return true;
    };
    o.answer = [st](Answer& a, std::string&) {
        a.count = st->llInserted;
        a.digest = static_cast<uint64_t>(a.count);
        // The two tables before the message tables, tblIDAlias and tblMeets, are left out of the
        // count.
        a.note = std::to_string(st->tables.size() - 2) + " message tables";
        return true;
    };
}

}  // namespace

// Fills o for a known name and returns true; an unknown name sets status and returns false,
// leaving o untouched.
bool MakeBaselineOperation(const std::string& op, Config& cfg, Operation& o, std::string& status)
{
    // "open" and "open-daily" build the same baseline.
    if (op == "open" || op == "open-daily") {
        MakeOpen(cfg, o);
    } else if (op == "day" || op == "page") {
        // "page" turns on the count, the max and the limit; "day" reads the whole day.
        MakeLoad(cfg, o, op == "page");
    } else if (op == "search-rare" || op == "search-common") {
        // Each search name maps to the config parameter that holds its text.
        MakeSearch(cfg, o, op == "search-rare" ? "rare" : "common");
    } else if (op == "export") {
        MakeExport(cfg, o);
    } else if (op == "export-write") {
        MakeExportWrite(cfg, o);
    } else if (op == "backup") {
        MakeBackup(cfg, o);
    } else if (op == "restore") {
        MakeRestore(cfg, o);
    } else if (op == "restore-unpack") {
        MakeRestoreUnpack(cfg, o);
    } else if (op == "legacy-import") {
        MakeLegacyImport(cfg, o);
    } else {
        status = "unknown operation " + op;
        return false;
    }
    return true;
}

}  // namespace Bench
