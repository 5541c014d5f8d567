// CHistoryDB: the damage mark of an owner's history, and the salvage of the rows that can still be
// read from a damaged file.
//
// The mark. A statement that SQLite answers with "corrupt" or "not a database" on one of the
// store's own connections (see HistoryDBDetail::Checked), or the daily copy's check finding the
// copy unsound, marks the history damaged. The mark is the file "<owner ID text>.damaged" in the
// vantordesk folder beside the backup copies: it outlives the run, so that the next Open checks
// the file as a whole before using it and, when SQLite confirms the damage, sets the file aside
// and recovers instead of going on with it silently. The file holds nothing that is read back.
//
// The salvage reads a damaged file as untrusted input: it is opened by OpenPath (read-only,
// defensive, schema not trusted), only the tables that the history's own layout names are read,
// their names are rebuilt from the parsed IDs and numbers, and the rows go into tables made with
// the system's own statements.
#include <windows.h>

#include <climits>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

#include "HistoryDB.h"
#include "HistoryDBInternal.h"

using namespace HistoryDBDetail;

const wchar_t CHistoryDB::kDamageMarkSuffix[] = L".damaged";

// ---- The connections that are watched for damage ---------------------------------------------

namespace {

struct CWatched {
    sqlite3* pDB;
    CHistoryDB* pStore;
};

std::mutex g_watchLock;
std::vector<CWatched> g_watched;

}  // namespace

void HistoryDBDetail::WatchConnection(sqlite3* pDB, CHistoryDB* pStore)
{
    if (pDB == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> guard(g_watchLock);
    for (CWatched& w : g_watched) {
        if (w.pDB == pDB) {
            w.pStore = pStore;
            return;
        }
    }
    g_watched.push_back(CWatched{pDB, pStore});
}

void HistoryDBDetail::UnwatchConnection(sqlite3* pDB)
{
    if (pDB == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> guard(g_watchLock);
    for (size_t i = 0; i < g_watched.size(); ++i) {
        if (g_watched[i].pDB == pDB) {
            g_watched.erase(g_watched.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void HistoryDBDetail::NoteDamage(sqlite3* pDB)
{
    if (pDB == nullptr) {
        return;
    }
    // The store is alive while one of its statements runs (its close waits for the statement's
    // lock), so the mark is set under the watch lock, which the close needs too.
    std::lock_guard<std::mutex> guard(g_watchLock);
    for (const CWatched& w : g_watched) {
        if (w.pDB == pDB) {
            w.pStore->MarkDamaged();
            return;
        }
    }
}

// ---- The mark --------------------------------------------------------------------------------

namespace {

bool FileExistsW(const CStringW& strPath)
{
    const DWORD dw = ::GetFileAttributesW(strPath);
    return dw != INVALID_FILE_ATTRIBUTES && (dw & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void WriteMarkFile(const CStringW& strMark)
{
    HANDLE h = ::CreateFileW(strMark, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        static const char kText[] =
            "SQLite found this history damaged; the next open recovers it.\r\n";
        DWORD dw = 0;
        ::WriteFile(h, kText, sizeof(kText) - 1, &dw, nullptr);
        ::FlushFileBuffers(h);
        ::CloseHandle(h);
    }
}

}  // namespace

CStringW CHistoryDB::DamageMarkPath() const
{
    // m_strDamageMark is set by Open before any statement runs and emptied by the next Open.
    return m_strDamageMark;
}

void CHistoryDB::MarkDamaged()
{
    if (::InterlockedExchange(&m_nDamaged, 1) != 0) {
        return;  // marked already in this run
    }
    const CStringW strMark = DamageMarkPath();
    if (strMark.IsEmpty()) {
        return;  // not an owner's history (a backup being merged, a copy)
    }
    WriteMarkFile(strMark);
}

void CHistoryDB::WriteDamageMark(const CStringW& strFolder, const CUserID& owner)
{
    if (strFolder.IsEmpty() || !owner.IsValid()) {
        return;
    }
    CStringW strOwner;
    owner.FormatToW(strOwner);
    WriteMarkFile(strFolder + strOwner + kDamageMarkSuffix);
}

bool CHistoryDB::IsMarkedDamaged() const
{
    if (m_nDamaged != 0) {
        return true;
    }
    const CStringW strMark = DamageMarkPath();
    return !strMark.IsEmpty() && FileExistsW(strMark);
}

CStringW CHistoryDB::TakeSetAsideFile()
{
    CLockGuard guard(m_conn.Lock());
    CStringW str = m_strSetAside;
    m_strSetAside.Empty();
    return str;
}

// ---- Salvage ---------------------------------------------------------------------------------

namespace {

// How often one table's scan may be resumed past a part that cannot be read.
const int kMaxResumes = 100000;

// The tables a salvage takes, by the forms of the history's layout.
enum ETableKind {
    kSkip,
    kAliases,
    kMeetings,
    kGroups,
    kSms,
    kDepartments,
    kPeer,
    kMeetConv,
    kGroupConv
};

struct CTableForm {
    ETableKind eKind;
    const char* pszColumns;
    int nColumns;
};

const CTableForm kForms[] = {
    {kAliases, "UserID, UserAlias, HaveP2p", 3},
    {kMeetings, "IndexID, InitiatorID, MeetID, TimeStart, TimeEnd, Attendees, Memo", 7},
    {kGroups, "GrpID, GrpName, Memo", 3},
    {kSms, "IndexID, SendMobieID, RecvMobieID, MsgType, SendTime, MsgContent", 6},
    {kDepartments, "DepID, DepName, ParentDepID, DepUsers, DepNodeIDs, DepMemo", 6},
    {kPeer, "IndexID, SenderID, SendTime, MsgType, MsgContent", 5},
    {kMeetConv, "IndexID, MeetID, SenderID, RecvID, SendTime, MsgContent", 6},
    {kGroupConv, "IndexID, SenderID, RecvID, SendTime, MsgContent", 5},
};

const CTableForm& FormOf(ETableKind eKind)
{
    for (const CTableForm& form : kForms) {
        if (form.eKind == eKind) {
            return form;
        }
    }
    return kForms[0];
}

// An ID text exactly as this system writes it.
bool ParseExactID(const char* pszText, CUserID& id)
{
    if (pszText == nullptr || *pszText == 0) {
        return false;
    }
    CUserID parsed;
    parsed.Parse(pszText);
    if (!parsed.IsValid()) {
        return false;
    }
    CStringA strBack;
    parsed.FormatToA(strBack);
    if (strBack != pszText) {
        return false;
    }
    id = parsed;
    return true;
}

bool ParseGroupNumber(const char* pszText, int& nGroup)
{
    if (pszText == nullptr || *pszText == 0 || std::strlen(pszText) > 10) {
        return false;
    }
    long long ll = 0;
    for (const char* p = pszText; *p != 0; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
        ll = ll * 10 + (*p - '0');
    }
    if (ll > INT_MAX || (pszText[0] == '0' && pszText[1] != 0)) {
        return false;
    }
    nGroup = static_cast<int>(ll);
    return true;
}

bool StartsWithNoCase(const char* pszText, const char* pszPrefix, const char*& pszRest)
{
    const size_t n = std::strlen(pszPrefix);
    if (sqlite3_strnicmp(pszText, pszPrefix, static_cast<int>(n)) != 0) {
        return false;
    }
    pszRest = pszText + n;
    return true;
}

// What a table name of the damaged file stands for; strName gets the name as this system writes
// it, which is the only form that ever reaches a statement.
ETableKind Classify(const char* pszName, CStringA& strName, CUserID& id, int& nGroup)
{
    static const struct {
        const char* pszName;
        ETableKind eKind;
    } kFixed[] = {{"tblIDAlias", kAliases},
                  {"tblMeets", kMeetings},
                  {"tblGroups", kGroups},
                  {"tblSMSInfo", kSms},
                  {"tblDepInfo", kDepartments}};
    for (const auto& fixed : kFixed) {
        if (sqlite3_stricmp(pszName, fixed.pszName) == 0) {
            strName = fixed.pszName;
            return fixed.eKind;
        }
    }
    const char* pszRest = nullptr;
    if (StartsWithNoCase(pszName, "tblMConv", pszRest)) {
        if (ParseExactID(pszRest, id)) {
            MeetConvTable(id, strName);
            return kMeetConv;
        }
        return kSkip;
    }
    if (StartsWithNoCase(pszName, "tblGrpConv", pszRest)) {
        if (ParseGroupNumber(pszRest, nGroup)) {
            strName = SqlF("tblGrpConv%d", nGroup);
            return kGroupConv;
        }
        return kSkip;
    }
    if (StartsWithNoCase(pszName, "tbl", pszRest) && ParseExactID(pszRest, id)) {
        PeerTable(id, strName);
        return kPeer;
    }
    return kSkip;
}

// Seeks "rowid >= t" from the root of the table: 1 a row is there, 0 no row from t on, -1 the way
// to it cannot be read.
int ProbeFrom(sqlite3* pIn, const CStringA& strProbe, sqlite3_int64 t)
{
    CStmt stmt;
    if (stmt.Prepare(pIn, strProbe) != SQLITE_OK) {
        return -1;
    }
    sqlite3_bind_int64(stmt, 1, t);
    const int rc = stmt.Step();
    return rc == SQLITE_ROW ? 1 : rc == SQLITE_DONE ? 0 : -1;
}

// The scan failed after `last`: the smallest t > last from which the table can be sought again,
// found by doubling steps and then halving back (a seek lands in the damaged part exactly while t
// lies in the key range that leads there). False when nothing readable follows.
bool FindReadableAfter(sqlite3* pIn, const CStringA& strProbe, sqlite3_int64 last,
                       sqlite3_int64& next)
{
    sqlite3_int64 lo = last;
    sqlite3_int64 hi = 0;
    bool bFound = false;
    for (sqlite3_int64 k = 1; k > 0 && k <= (LLONG_MAX >> 1); k <<= 1) {
        if (last > LLONG_MAX - k) {
            break;
        }
        const sqlite3_int64 t = last + k;
        if (ProbeFrom(pIn, strProbe, t) >= 0) {
            hi = t;
            bFound = true;
            break;
        }
        lo = t;
    }
    if (!bFound) {
        return false;
    }
    while (hi - lo > 1) {
        const sqlite3_int64 mid = lo + (hi - lo) / 2;
        if (ProbeFrom(pIn, strProbe, mid) >= 0) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    if (ProbeFrom(pIn, strProbe, hi) != 1) {
        return false;  // no row after the damaged part
    }
    next = hi;
    return true;
}

// Debris: a row read from a broken page whose keys do not hold (an ID of kind 0, a group number of
// 0 or below, a time that does not parse) and that carries no text. A row
// with real text stays whatever else of it was lost: a merge keeps what it can of it.
bool HasDate(sqlite3_stmt* pRow, int iCol)
{
    BX_DateTimeEx when;
    ColumnDateTime(pRow, iCol, when);
    return when.m_nDays != BX_DateEx::EMPTY_DAYS && BX_DateEx::IsValidDays(when.m_nDays);
}

bool HasText(sqlite3_stmt* pRow, int iCol)
{
    return !ColumnContent(pRow, iCol).IsEmpty();
}

bool HasBytes(sqlite3_stmt* pRow, int iCol)
{
    return sqlite3_column_bytes(pRow, iCol) > 0;
}

// The row's columns follow the form's, after the rowid in column 0.
bool IsDebris(ETableKind eKind, sqlite3_stmt* pRow, int nGroup)
{
    switch (eKind) {
        case kAliases:
            return !ColumnID(pRow, 1).IsValid() && !HasBytes(pRow, 2);
        case kMeetings:
            return (!ColumnID(pRow, 2).IsValid() || !HasDate(pRow, 4)) && !HasBytes(pRow, 6) &&
                   !HasBytes(pRow, 7);
        case kGroups:
            return ColumnInt32(pRow, 1) <= 0 && !HasBytes(pRow, 2) && !HasText(pRow, 3);
        case kSms:
            return !HasDate(pRow, 5) && !HasText(pRow, 6);
        case kPeer:
            return (!ColumnID(pRow, 2).IsValid() || !HasDate(pRow, 3)) && !HasText(pRow, 5);
        case kMeetConv:
            return (!ColumnID(pRow, 3).IsValid() || !HasDate(pRow, 5)) && !HasText(pRow, 6);
        case kGroupConv:
            return (nGroup <= 0 || !ColumnID(pRow, 2).IsValid() || !HasDate(pRow, 4)) &&
                   !HasText(pRow, 5);
        case kDepartments:
        case kSkip:
            break;
    }
    return false;
}

// Reads every row of one table that can be read, in the order of the table's b-tree, and hands
// each to sink (rowid in column 0, then the form's columns), going on past a part that cannot be
// read. sink answers false to stop. Answers -1 when the table cannot be read at all, else 0.
template <class SINK>
int ScanReadableRows(sqlite3* pIn, const CStringA& strTable, const CTableForm& form, SINK sink)
{
    const CStringA strSelect = SqlF("select rowid, %s from %s where rowid >= ?1 order by rowid;",
                                    form.pszColumns, static_cast<const char*>(strTable));
    const CStringA strProbe = SqlF("select rowid from %s where rowid >= ?1 order by rowid limit 1;",
                                   static_cast<const char*>(strTable));
    sqlite3_int64 from = LLONG_MIN;  // where the pass starts
    for (int nResume = 0; nResume <= kMaxResumes; ++nResume) {
        CStmt select;
        if (select.Prepare(pIn, strSelect) != SQLITE_OK) {
            return nResume == 0 ? -1 : 0;
        }
        sqlite3_bind_int64(select, 1, from);
        bool bPassRow = false;
        sqlite3_int64 passMax = LLONG_MIN;  // the highest rowid of the pass
        int rc;
        while ((rc = select.Step()) == SQLITE_ROW) {
            const sqlite3_int64 rowid = sqlite3_column_int64(select, 0);
            if (!bPassRow || rowid > passMax) {
                passMax = rowid;
            }
            bPassRow = true;
            if (!sink(select.Get(), rowid)) {
                return 0;
            }
        }
        if (rc == SQLITE_DONE) {
            return 0;
        }
        select.Finalize();
        // Where the damaged part begins: after the rows the pass read; at the row the pass
        // started from when it read none (so that every pass moves on); at the first key
        // (IndexIDs start at 1) when nothing of the table could be read yet.
        const sqlite3_int64 failedAfter =
            bPassRow ? (passMax > from ? passMax : from) : (from == LLONG_MIN ? 0 : from);
        sqlite3_int64 next = 0;
        if (!FindReadableAfter(pIn, strProbe, failedAfter, next)) {
            return 0;
        }
        from = next;
    }
    return 0;
}

// Binds the row's form columns (1 to n) to the parameters from iFirst on. Done before the row is
// looked at: reading a column as another type may change the value the row hands on.
void BindRow(sqlite3_stmt* pTo, int iFirst, sqlite3_stmt* pRow, int nColumns)
{
    for (int i = 0; i < nColumns; ++i) {
        sqlite3_bind_value(pTo, iFirst + i, sqlite3_column_value(pRow, i + 1));
    }
}

// Steps the bound statement (when bWrite) and makes it ready for the next row; true when a row
// was added.
bool StepBound(sqlite3* pOut, sqlite3_stmt* pTo, bool bWrite)
{
    const bool bAdded = bWrite && sqlite3_step(pTo) == SQLITE_DONE && sqlite3_changes(pOut) > 0;
    sqlite3_reset(pTo);
    sqlite3_clear_bindings(pTo);
    return bAdded;
}

// The positions of a longest strictly rising run through keys (not necessarily adjacent): the
// rows that sit in rowid order once the fewest cells are left out.
std::vector<bool> LongestRisingRun(const std::vector<sqlite3_int64>& keys)
{
    std::vector<size_t> tails;  // per length, the position whose key ends such a run lowest
    std::vector<size_t> before(keys.size(), SIZE_MAX);
    for (size_t i = 0; i < keys.size(); ++i) {
        size_t lo = 0;
        size_t hi = tails.size();
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (keys[tails[mid]] < keys[i]) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        before[i] = lo > 0 ? tails[lo - 1] : SIZE_MAX;
        if (lo == tails.size()) {
            tails.push_back(i);
        } else {
            tails[lo] = i;
        }
    }
    std::vector<bool> keep(keys.size(), false);
    for (size_t i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = before[i]) {
        keep[i] = true;
    }
    return keep;
}

// Copies the rows of one table that can be read, debris left out, in rowid order. A cell whose
// rowid breaks that order is wrong (a flipped bit in its key, a page found where it does not
// belong): when one turns up, the table is read again through a scratch table and only the
// fewest cells that break the order are left out. Answers the number of rows copied (-1 when
// the table cannot be read at all).
int CopyReadableRows(sqlite3* pIn, sqlite3* pOut, const CStringA& strTable, const CTableForm& form,
                     ETableKind eKind, int nGroup)
{
    CStringA strParams;
    for (int i = 0; i < form.nColumns; ++i) {
        strParams += i == 0 ? "?" : ",?";
    }
    CStmt insert;
    if (insert.Prepare(pOut, SqlF("insert or ignore into %s(%s) values(%s);",
                                  static_cast<const char*>(strTable), form.pszColumns,
                                  static_cast<const char*>(strParams))) != SQLITE_OK) {
        return -1;
    }
    // Rows in order go straight to the target: the common case, also in a damaged file.
    int nCopied = 0;
    bool bAny = false;
    bool bOutOfOrder = false;
    sqlite3_int64 last = 0;
    int rc = ScanReadableRows(pIn, strTable, form, [&](sqlite3_stmt* pRow, sqlite3_int64 rowid) {
        BindRow(insert, 1, pRow, form.nColumns);
        if (IsDebris(eKind, pRow, nGroup)) {
            StepBound(pOut, insert, false);
            return true;
        }
        if (bAny && rowid <= last) {
            StepBound(pOut, insert, false);
            bOutOfOrder = true;
            return false;
        }
        nCopied += StepBound(pOut, insert, true) ? 1 : 0;
        last = rowid;
        bAny = true;
        return true;
    });
    if (rc != 0 || !bOutOfOrder) {
        return rc != 0 ? -1 : nCopied;
    }

    // Out of order: every row is staged in the order read, then the rising run is copied.
    static const char kStage[] = "tblSalvageScan";
    CStringA strStageColumns;
    for (int i = 0; i < form.nColumns; ++i) {
        strStageColumns += SqlF(",c%d", i);
    }
    sqlite3_exec(pOut, SqlF("delete from %s;", static_cast<const char*>(strTable)), nullptr,
                 nullptr, nullptr);
    sqlite3_exec(pOut, SqlF("drop table if exists %s;", kStage), nullptr, nullptr, nullptr);
    if (sqlite3_exec(pOut,
                     SqlF("create table %s(Seq INTEGER PRIMARY KEY, RowKey%s);", kStage,
                          static_cast<const char*>(strStageColumns)),
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        return -1;
    }
    nCopied = 0;
    {
        CStmt stage;
        if (stage.Prepare(pOut, SqlF("insert into %s(RowKey%s) values(?,%s);", kStage,
                                     static_cast<const char*>(strStageColumns),
                                     static_cast<const char*>(strParams))) != SQLITE_OK) {
            return -1;
        }
        rc = ScanReadableRows(pIn, strTable, form, [&](sqlite3_stmt* pRow, sqlite3_int64 rowid) {
            sqlite3_bind_int64(stage, 1, rowid);
            BindRow(stage, 2, pRow, form.nColumns);
            const bool bDebris = IsDebris(eKind, pRow, nGroup);
            return StepBound(pOut, stage, !bDebris) || bDebris;
        });
    }
    std::vector<sqlite3_int64> keys;
    {
        CStmt read;
        if (rc == 0 &&
            read.Prepare(pOut, SqlF("select RowKey from %s order by Seq;", kStage)) == SQLITE_OK) {
            while (read.Step() == SQLITE_ROW) {
                keys.push_back(sqlite3_column_int64(read, 0));
            }
        }
    }
    const std::vector<bool> keep = LongestRisingRun(keys);
    {
        CStmt read;
        if (read.Prepare(pOut, SqlF("select RowKey%s from %s order by Seq;",
                                    static_cast<const char*>(strStageColumns), kStage)) ==
            SQLITE_OK) {
            for (size_t i = 0; i < keep.size() && read.Step() == SQLITE_ROW; ++i) {
                if (keep[i]) {
                    BindRow(insert, 1, read, form.nColumns);
                    nCopied += StepBound(pOut, insert, true) ? 1 : 0;
                }
            }
        }
    }
    sqlite3_exec(pOut, SqlF("drop table %s;", kStage), nullptr, nullptr, nullptr);
    return nCopied;
}

// A meeting row for each meeting whose messages were salvaged while its own row was lost: the
// initiator is the table's, the number its messages'; the start is the live file's when that
// holds the meeting (so that the merge takes the two for one), else the first time its messages
// give, else the time of the rebuild (as a meeting new to the client starts). The rest is left
// as a new meeting row leaves it.
void RebuildLostMeetings(CHistoryConnection& out, const CUserIDArray& initiators,
                         const BX_Array<CMeetRecord>* pKnown)
{
    std::set<std::tuple<DWORD, DWORD, int>> rows;
    {
        CStmt stmt;
        if (out.Prepare(stmt, "select InitiatorID, MeetID from tblMeets;") == SQLITE_OK) {
            while (stmt.Step() == SQLITE_ROW) {
                const CUserID id = ColumnID(stmt, 0);
                rows.emplace(id.GetPart1(), id.GetPart2(), ColumnInt32(stmt, 1));
            }
        }
    }
    for (int i = 0; i < initiators.GetSize(); ++i) {
        const CUserID& initiator = initiators[i];
        CStringA strTable, strId;
        if (!MeetConvTable(initiator, strTable) || !TableIdText(initiator, strId)) {
            continue;
        }
        std::map<int, BX_DateTimeEx> lost;  // MeetID -> first time (empty when none parses)
        {
            CStmt stmt;
            if (out.Prepare(stmt, SqlF("select MeetID, SendTime from %s;",
                                       static_cast<const char*>(strTable))) != SQLITE_OK) {
                continue;
            }
            while (stmt.Step() == SQLITE_ROW) {
                const int nMeetID = ColumnInt32(stmt, 0);
                if (rows.count(std::make_tuple(initiator.GetPart1(), initiator.GetPart2(),
                                               nMeetID)) != 0) {
                    continue;
                }
                BX_DateTimeEx when;
                ColumnDateTime(stmt, 1, when);
                const bool bDated = when.m_nDays != BX_DateEx::EMPTY_DAYS;
                auto it = lost.find(nMeetID);
                if (it == lost.end()) {
                    lost.emplace(nMeetID, bDated ? when : BX_DateTimeEx());
                } else if (bDated &&
                           (it->second.m_nDays == BX_DateEx::EMPTY_DAYS || when < it->second)) {
                    it->second = when;
                }
            }
        }
        for (auto& meeting : lost) {
            BX_DateTimeEx start = meeting.second;
            bool bKnown = false;
            for (int k = 0; pKnown != nullptr && k < pKnown->GetSize() && !bKnown; ++k) {
                const CMeetRecord& m = (*pKnown)[k];
                if (m.m_idInitiator == initiator && m.m_nMeetID == meeting.first) {
                    start = m.m_dtStart;
                    bKnown = true;
                }
            }
            if (!bKnown && start.m_nDays == BX_DateEx::EMPTY_DAYS) {
                start.SetTimeT(::time(nullptr));
            }
            out.Exec(
                SqlF("Insert into tblMeets(InitiatorID,MeetID,TimeStart) Values('%s', %d, "
                     "'%s');",
                     static_cast<const char*>(strId), meeting.first,
                     static_cast<const char*>(TimeText(start))));
        }
    }
}

}  // namespace

int CHistoryDB::SalvageTo(const wchar_t* pszTarget, const CUserID& owner, int& nRows,
                          const BX_Array<CMeetRecord>* pKnownMeetings)
{
    nRows = 0;
    CLockGuard guard(m_conn.Lock());
    if (m_conn.Handle() == nullptr) {
        return kNotOpen;
    }
    CStringA strOwner;
    if (!TableIdText(owner, strOwner)) {
        return kBadName;
    }
    CHistoryDB target;
    int rc = target.OpenPath(pszTarget, false);
    if (rc != SQLITE_OK) {
        return rc;
    }
    // A scratch file: nothing is lost when the machine stops while it is written.
    sqlite3_exec(target.m_conn.Handle(), "PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
    rc = target.CreateTables(strOwner);
    if (rc != SQLITE_OK) {
        return rc;
    }

    // The file was this owner's live file, so it is this owner's, unless its system row names
    // another owner: then it is a file of another owner put in this one's place, and the merge
    // refuses it. Only a whole system row names anyone: the one row of the table, read from the
    // table itself (never through its key index, which may be the damaged part), with a version
    // of the history's layout and a valid ID. Whatever else the table's pages give (no row, a
    // row that cannot be read, rows of another table's page, debris) is damage, not a name.
    {
        CStmt stmt;
        if (stmt.Prepare(m_conn.Handle(), "select IDVer, idOwner from tblSysInfo NOT INDEXED;") ==
            SQLITE_OK) {
            int nRows = 0;
            bool bOther = false;
            CStringA strNamed;
            while (nRows < 2 && stmt.Step() == SQLITE_ROW) {
                ++nRows;
                const bool bInteger = sqlite3_column_type(stmt, 0) == SQLITE_INTEGER;
                const sqlite3_int64 llVersion = sqlite3_column_int64(stmt, 0);
                const CUserID named = ColumnID(stmt, 1);
                bOther = bInteger && llVersion >= 768 && llVersion <= kSchemaVersion &&
                         named.IsValid() && !(named == owner);
                strNamed = ColumnTextA(stmt, 1);
            }
            if (nRows == 1 && bOther) {
                // Kept as read (bound, never part of the statement).
                CStmt update;
                if (update.Prepare(target.m_conn.Handle(), "Update tblSysInfo Set idOwner=?;") ==
                    SQLITE_OK) {
                    sqlite3_bind_text(update, 1, strNamed, strNamed.GetLength(), SQLITE_TRANSIENT);
                    update.Step();
                }
            }
        }
    }

    // The table names, as far as the schema can be read.
    std::vector<CStringA> names;
    {
        CStmt stmt;
        if (stmt.Prepare(m_conn.Handle(), "select name from sqlite_master where type='table';") ==
            SQLITE_OK) {
            while (stmt.Step() == SQLITE_ROW) {
                names.push_back(ColumnTextA(stmt, 0));
            }
        }
    }
    // Meetings of the older layout (no InitiatorID) are not taken: their rows do not fit.
    bool bOlderMeetings = true;
    {
        CStmt stmt;
        bOlderMeetings =
            stmt.Prepare(m_conn.Handle(), "select InitiatorID from tblMeets limit 0;") != SQLITE_OK;
    }

    if (target.BeginTransaction() != SQLITE_OK) {
        target.RollbackTransaction();
        return SQLITE_ABORT;
    }
    CUserIDArray peersWithRows;
    CUserIDArray initiatorsWithRows;
    BX_Array<int> groupsWithRows;
    for (const CStringA& strFound : names) {
        CStringA strName;
        CUserID id;
        int nGroup = 0;
        const ETableKind eKind = Classify(strFound, strName, id, nGroup);
        if (eKind == kSkip || (eKind == kMeetings && bOlderMeetings)) {
            continue;
        }
        if (eKind == kPeer) {
            target.CreateP2PTable(id);
        } else if (eKind == kMeetConv) {
            target.EnsureMeetConvTable(id);
        } else if (eKind == kGroupConv) {
            target.m_conn.Exec(SqlF("Create Table IF Not Exists %s(%s);",
                                    static_cast<const char*>(strName), kGroupConvColumns));
        }
        const int nCopied = CopyReadableRows(m_conn.Handle(), target.m_conn.Handle(), strName,
                                             FormOf(eKind), eKind, nGroup);
        if (nCopied <= 0) {
            continue;
        }
        nRows += nCopied;
        if (eKind == kPeer && !peersWithRows.Contains(id)) {
            peersWithRows.Add(id);
        } else if (eKind == kMeetConv && !initiatorsWithRows.Contains(id)) {
            initiatorsWithRows.Add(id);
        } else if (eKind == kGroupConv && groupsWithRows.Find(nGroup) < 0) {
            groupsWithRows.Add(nGroup);
        }
    }
    // Messages whose head row was lost still reach the merge, which goes by the heads: a peer
    // gets an alias row (its ID text) marked with history, a group a row named by its number, a
    // meeting a row of its initiator and number.
    RebuildLostMeetings(target.m_conn, initiatorsWithRows, pKnownMeetings);
    for (int i = 0; i < peersWithRows.GetSize(); ++i) {
        CStringA strId;
        TableIdText(peersWithRows[i], strId);
        target.m_conn.Exec(
            SqlF("insert or ignore into tblIDAlias(UserID, UserAlias, HaveP2p) "
                 "values('%s', '%s', '1');",
                 static_cast<const char*>(strId), static_cast<const char*>(strId)));
        target.m_conn.Exec(SqlF("update tblIDAlias set HaveP2p='1' where UserID='%s';",
                                static_cast<const char*>(strId)));
    }
    for (int i = 0; i < groupsWithRows.GetSize(); ++i) {
        target.m_conn.Exec(
            SqlF("insert or ignore into tblGroups(GrpID, GrpName, Memo) "
                 "values(%d, '%d', NULL);",
                 groupsWithRows[i], groupsWithRows[i]));
    }
    rc = target.CommitTransaction();
    target.Close();
    return rc;
}
