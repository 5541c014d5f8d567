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
#include <mutex>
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

// Copies the rows of one table that can be read, in rowid order. A row whose rowid is not above
// the last one copied sits on a page that does not belong where it was found: it is left out.
// Answers the number of rows copied (-1 when the table cannot be read at all).
int CopyReadableRows(sqlite3* pIn, sqlite3* pOut, const CStringA& strTable, const CTableForm& form)
{
    const CStringA strSelect = SqlF("select rowid, %s from %s where rowid >= ?1 order by rowid;",
                                    form.pszColumns, static_cast<const char*>(strTable));
    const CStringA strProbe = SqlF("select rowid from %s where rowid >= ?1 order by rowid limit 1;",
                                   static_cast<const char*>(strTable));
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
    int nCopied = 0;
    bool bAny = false;
    sqlite3_int64 last = LLONG_MIN;  // the last rowid copied, when bAny
    sqlite3_int64 from = LLONG_MIN;  // where the scan starts
    for (int nResume = 0; nResume <= kMaxResumes; ++nResume) {
        CStmt select;
        if (select.Prepare(pIn, strSelect) != SQLITE_OK) {
            return nResume == 0 ? -1 : nCopied;
        }
        sqlite3_bind_int64(select, 1, from);
        bool bPassRow = false;
        int rc;
        while ((rc = select.Step()) == SQLITE_ROW) {
            bPassRow = true;
            const sqlite3_int64 rowid = sqlite3_column_int64(select, 0);
            if (bAny && rowid <= last) {
                continue;
            }
            for (int i = 0; i < form.nColumns; ++i) {
                sqlite3_bind_value(insert, i + 1, sqlite3_column_value(select, i + 1));
            }
            if (insert.Step() == SQLITE_DONE && sqlite3_changes(pOut) > 0) {
                ++nCopied;
            }
            sqlite3_reset(insert);
            sqlite3_clear_bindings(insert);
            last = rowid;
            bAny = true;
        }
        if (rc == SQLITE_DONE) {
            return nCopied;
        }
        select.Finalize();
        // Where the damaged part begins: after the last row read; at the row the pass started
        // from when it read none (so that every pass moves on); at the first key (IndexIDs start
        // at 1) when nothing of the table could be read yet.
        const sqlite3_int64 failedAfter =
            bPassRow ? (last > from ? last : from) : (from == LLONG_MIN ? 0 : from);
        sqlite3_int64 next = 0;
        if (!FindReadableAfter(pIn, strProbe, failedAfter, next)) {
            return nCopied;
        }
        from = next;
    }
    return nCopied;
}

}  // namespace

int CHistoryDB::SalvageTo(const wchar_t* pszTarget, const CUserID& owner, int& nRows)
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

    // The owner the damaged file names itself, when that can be read: the merge refuses a file of
    // another owner. A file whose row is lost stood in this owner's place.
    {
        CStmt stmt;
        if (stmt.Prepare(m_conn.Handle(), "select idOwner from tblSysInfo;") == SQLITE_OK &&
            stmt.Step() == SQLITE_ROW) {
            const CUserID named = ColumnID(stmt, 0);
            if (!named.IsValid() || !(named == owner)) {
                // Kept as read (bound, never part of the statement): the merge's owner check
                // refuses it, whether it names another owner or nothing that reads as an ID.
                CStmt update;
                if (update.Prepare(target.m_conn.Handle(), "Update tblSysInfo Set idOwner=?;") ==
                    SQLITE_OK) {
                    const CStringA strNamed = ColumnTextA(stmt, 0);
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
        const int nCopied =
            CopyReadableRows(m_conn.Handle(), target.m_conn.Handle(), strName, FormOf(eKind));
        if (nCopied <= 0) {
            continue;
        }
        nRows += nCopied;
        if (eKind == kPeer && !peersWithRows.Contains(id)) {
            peersWithRows.Add(id);
        } else if (eKind == kGroupConv && groupsWithRows.Find(nGroup) < 0) {
            groupsWithRows.Add(nGroup);
        }
    }
    // Messages whose head row was lost still reach the merge, which goes by the heads: a peer
    // gets an alias row (its ID text) marked with history, a group a row named by its number.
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
