/*
 * Writes a whole history database through SQLite from a prepared plan. CHgConnection and
 * CHgStatement hold the handle and prepared statements and turn each failure into a wide error
 * text, the Hg* helpers build row texts and per-peer, per-group and per-meeting statements, and
 * CHgDatabaseWriter::Write fills the file. Write works inside one transaction and returns false at
 * the first failure, before the commit. Each peer, group and meeting draws from its own random
 * stream of the plan, so a table depends only on that stream and the order of draws within it.
 */
#include "HgDatabaseWriter.h"

#include "HgCalendar.h"
#include "HgFiles.h"
#include "HgSchema.h"

#include <sqlite3.h>
#include <windows.h>

#include <algorithm>
#include <utility>

namespace {

// n counts the terminating NUL, so n - 1 characters are kept; a null, empty or unconvertible text
// gives an empty string.
std::wstring Widen(const char* text)
{
    std::wstring out;
    if (!text)
        return out;
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (n > 1) {
        out.resize(static_cast<size_t>(n - 1));
        ::MultiByteToWideChar(CP_UTF8, 0, text, -1, &out[0], n);
    }
    return out;
}

}  // namespace

// ---- Connection and statements -----------------------------------------------------------------

CHgConnection::~CHgConnection()
{
    Close();
}

bool CHgConnection::Open(const std::wstring& path, bool bCreate, std::wstring& error)
{
    Close();
    const std::string utf8 = HgUtf8(path);
    const int flags = SQLITE_OPEN_READWRITE | (bCreate ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(utf8.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        error = (bCreate ? L"cannot create the database " : L"cannot open ") + path + L": " +
                Widen(sqlite3_errstr(rc));
        // sqlite3_open_v2 can leave a handle in m_db even when it fails; closing it here keeps a
        // failed Open from holding one.
        Close();
        return false;
    }
    return true;
}

void CHgConnection::SetBusyTimeout(int milliseconds)
{
    sqlite3_busy_timeout(m_db, milliseconds);
}

// The reporting close used at the end of Write. m_db is cleared even on failure, so the destructor
// never closes the same handle twice. SQLite refuses to close while prepared statements remain, so
// every CHgStatement must be gone first.
bool CHgConnection::Close(std::wstring& error)
{
    const int rc = sqlite3_close(m_db);
    m_db = nullptr;
    if (rc != SQLITE_OK) {
        error = L"closing the database failed: " + Widen(sqlite3_errstr(rc));
        return false;
    }
    return true;
}

void CHgConnection::Close()
{
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
}

// sqlite3_exec runs every statement in the text. Its message is allocated by SQLite and must be
// freed here. The error quotes at most the first 200 bytes of the SQL.
bool CHgConnection::Exec(const std::string& sql, std::wstring& error)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        error = L"statement failed (" + Widen(message ? message : sqlite3_errstr(rc)) + L"): " +
                Widen(sql.substr(0, 200).c_str());
        sqlite3_free(message);
        return false;
    }
    return true;
}

CHgStatement::~CHgStatement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

// A statement object can be prepared again: the old statement is finalized first, and m_sql is
// kept for Step's error text.
bool CHgStatement::Prepare(const std::string& sql, std::wstring& error)
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_sql = sql;
    const int rc = sqlite3_prepare_v2(m_db.Handle(), sql.c_str(), -1, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        error = L"cannot prepare (" + Widen(sqlite3_errmsg(m_db.Handle())) + L"): " +
                Widen(sql.substr(0, 200).c_str());
        return false;
    }
    return true;
}

// SQLITE_STATIC makes SQLite keep a pointer, not a copy, so the string must stay alive and
// unchanged until the Step that uses it. Write relies on this by stepping before it clears
// timeText or leaves the scope of a bound local.
void CHgStatement::Text(int i, const std::string& s)
{
    sqlite3_bind_text(m_stmt, i, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
}

// The length counts the terminating zero unit, so the stored text ends in U+0000; L"ab" binds 6
// bytes. MessageBlob below binds the same bytes as a blob.
void CHgStatement::Text16WithZero(int i, const std::wstring& s)
{
    sqlite3_bind_text16(m_stmt, i, s.c_str(), static_cast<int>(s.size() * 2 + 2), SQLITE_STATIC);
}

void CHgStatement::MessageBlob(int i, const std::wstring& s)
{
    sqlite3_bind_blob(m_stmt, i, s.c_str(), static_cast<int>(s.size() * 2 + 2), SQLITE_STATIC);
}

void CHgStatement::Blob(int i, const void* p, int bytes)
{
    sqlite3_bind_blob(m_stmt, i, p, bytes, SQLITE_STATIC);
}

void CHgStatement::Int(int i, int64_t v)
{
    sqlite3_bind_int64(m_stmt, i, v);
}

// The reset right after the step lets the next row rebind and step the same statement, and the
// bindings stay in place. Any result but SQLITE_DONE, including a returned row, counts as an
// error.
bool CHgStatement::Step(std::wstring& error)
{
    const int rc = sqlite3_step(m_stmt);
    sqlite3_reset(m_stmt);
    if (rc != SQLITE_DONE) {
        error = L"insert failed (" + Widen(sqlite3_errmsg(m_db.Handle())) + L"): " +
                Widen(m_sql.substr(0, 200).c_str());
        return false;
    }
    return true;
}

// Unlike Step, this does not reset, so repeated calls walk the result rows; it returns false at
// the end or on an error.
bool CHgStatement::Row()
{
    return sqlite3_step(m_stmt) == SQLITE_ROW;
}

// SQL NULL gives an empty text. The column pointer is valid only until the next step, hence the
// copy.
std::string CHgStatement::ColumnText(int i) const
{
    const unsigned char* p = sqlite3_column_text(m_stmt, i);
    return p != nullptr ? std::string(reinterpret_cast<const char*>(p)) : std::string();
}

// ---- Row texts ---------------------------------------------------------------------------------

std::string HgDecimal(int64_t v)
{
    std::string s;
    if (v < 0) {
        s += '-';
        HgAppendUnsigned(s, static_cast<uint64_t>(-v), 0);
    } else {
        HgAppendUnsigned(s, static_cast<uint64_t>(v), 0);
    }
    return s;
}

// Cuts to at most 128 UTF-8 bytes without splitting a character: while the byte at the cut is a
// continuation byte (10xxxxxx), the cut moves back toward the lead byte. With 127 ASCII bytes and
// then a 3-byte character, utf8[128] continues that character, so the cut lands at 127 and the
// character is dropped whole.
std::string HgAliasBytes(const std::wstring& alias)
{
    std::string utf8 = HgUtf8(alias);
    if (utf8.size() > 128) {
        size_t cut = 128;
        while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
        utf8.resize(cut);
    }
    return utf8;
}

const char* const kHgInsertAlias =
    "Insert into tblIDAlias(UserID, UserAlias, HaveP2p) values(?, ?, ?);";

// The table name is spliced in as text, so peerText must be usable inside an SQL name; the values
// go through the four parameters.
std::string HgInsertPersonMessage(const std::string& peerText)
{
    return "Insert into tbl" + peerText +
           " (SenderID, SendTime, MsgType, MsgContent) values(?, ?, ?, ?);";
}

std::string HgInsertGroupMessage(const std::string& groupNumber)
{
    return "Insert into tblGrpConv" + groupNumber +
           "(SenderID, RecvID, SendTime, MsgContent) values(?, ?, ?, ?);";
}

std::string HgInsertMeetingMessage(const std::string& initiatorText)
{
    return "Insert into tblMConv" + initiatorText +
           "(MeetID, SenderID, RecvID, SendTime, MsgContent) values(?, ?, ?, ?, ?);";
}

std::string HgCreatePersonTableIfMissing(const std::string& peerText)
{
    return std::string("Create Table IF Not Exists tbl") + peerText + kHgPersonTableTail;
}

std::string HgCreateGroupTableIfMissing(const std::string& groupNumber)
{
    return "Create Table IF Not Exists tblGrpConv" + groupNumber + "(" + kHgGroupColumns + ");";
}

// Meeting tables are per initiator, and IF Not Exists lets a later meeting of the same initiator
// reuse the table made for an earlier one.
std::string HgCreateMeetingTableIfMissing(const std::string& initiatorText)
{
    return "Create Table IF Not Exists tblMConv" + initiatorText + "(" + kHgMeetingColumns + ");";
}

// ---- The planned history -----------------------------------------------------------------------

CHgDatabaseWriter::CHgDatabaseWriter(const HgOptions& options, const CHgPlan& plan,
                                     const CHgTextMaker& texts)
    : m_options(options), m_plan(plan), m_texts(texts)
{
}

// contacts[0] is the owner. Its ID text goes into the system row, the password row and every
// owner-sent message, and the person loop starts at 1, so the plan must hold at least the owner.
bool CHgDatabaseWriter::Write(const std::wstring& path, HgSummary& summary, std::wstring& error)
{
    const std::vector<HgContact>& contacts = m_plan.contacts;
    const std::string& ownerText = contacts[0].idText;

    CHgConnection db;
    if (!db.Open(path, true, error))
        return false;
    // Speed only: none of these settings is kept in the file.
    if (!db.Exec("PRAGMA synchronous=OFF;", error) ||
        !db.Exec("PRAGMA journal_mode=MEMORY;", error) ||
        !db.Exec("PRAGMA cache_size=-65536;", error))
        return false;
    if (!db.Exec("begin transaction;", error))
        return false;

    // A new file: its tables in order, the system row right after the first.
    for (int i = 0; i < 11; ++i) {
        if (!db.Exec(kHgCreateTables[i], error))
            return false;
        if (i == 0) {
            const std::string row = "Insert into tblSysInfo(IDVer, idOwner, NewVer, memo) Values(" +
                                    HgDecimal(kHgSchemaVersion) + ", '" + ownerText + "', 0, '" +
                                    kHgMemo + "');";
            if (!db.Exec(row, error))
                return false;
        }
    }

    // The password: MD5 of the ANSI bytes of the typed text, as the login computes it.
    {
        std::string digest;
        if (!HgMd5Hex(HgAnsi(m_options.password), digest, error))
            return false;
        if (!db.Exec(kHgCreatePassword, error))
            return false;
        CHgStatement insert(db);
        if (!insert.Prepare("Insert into tblPassword(UserID, Password) Values(?, ?);", error))
            return false;
        insert.Text(1, ownerText);
        insert.Text(2, digest);
        if (!insert.Step(error))
            return false;
    }

    // The viewer marks a file converted after its first open; a file whose legacy files are still
    // to be imported stays unmarked.
    if (!m_options.firstOpen && m_options.legacy == HgLegacyMode::None) {
        // NewVer is written as 0 in the system row and only this update changes it, so a plan for
        // a first open or with legacy files keeps 0.
        if (!db.Exec("Update tblSysInfo Set NewVer='1' where idOwner='" + ownerText + "'", error))
            return false;
    }

    // The peer list: the owner (no person table of its own), the peers, the group-only contacts.
    {
        CHgStatement insert(db);
        if (!insert.Prepare(kHgInsertAlias, error))
            return false;
        // Static because a bound text must outlive its Step.
        static const std::string kOne = "1", kZero = "0";
        for (const HgContact& c : contacts) {
            const std::string alias = HgAliasBytes(c.alias);
            insert.Text(1, c.idText);
            insert.Text(2, alias);
            // HaveP2p is "1" only for contacts with at least one planned message.
            insert.Text(3, c.messages > 0 ? kOne : kZero);
            if (!insert.Step(error))
                return false;
        }
    }

    std::wstring text;
    std::string timeText;
    std::vector<HgStamp> stamps;
    // These collect one pair each time a table's stamps move to a new day; the day-index rows are
    // built from them after all messages are written.
    std::vector<std::pair<int, uint32_t>> personDays;  // (day, contact index)
    std::vector<std::pair<int, int>> groupDays;        // (day, group number)

    // Person tables, each in time order.
    for (uint32_t p = 1; p <= m_plan.peerCount; ++p) {
        const HgContact& peer = contacts[p];
        if (peer.messages == 0)
            continue;
        if (!db.Exec(kHgPersonTableHead + peer.idText + kHgPersonTableTail, error))
            return false;
        CHgStatement insert(db);
        if (!insert.Prepare(HgInsertPersonMessage(peer.idText), error))
            return false;
        // This stream drives the stamps and then, for each message, the sender roll, the type roll
        // and the text. Adding or reordering a draw changes every later message of this peer.
        CHgRandom r = m_plan.Stream(kHgStreamPeer + p);
        CHgPlan::MakeStamps(r, peer.messages, m_plan.dayFrom, m_plan.dayTo, stamps);
        int lastDay = -1;
        for (const HgStamp& s : stamps) {
            const bool fromOwner = r.Chance(500);
            int type = 0;
            // Rolls 0..2 give type 16 and 3..11 give type 1, both with notice text; any other roll
            // gives an ordinary message.
            const uint32_t typeRoll = r.Below(1000);
            if (typeRoll < 3)
                type = 16;
            else if (typeRoll < 12)
                type = 1;
            if (type != 0)
                m_texts.Notice(r, text);
            else
                m_texts.Message(r, text, true);
            timeText.clear();
            HgAppendDateTime(timeText, s.day, s.second);
            insert.Text(1, fromOwner ? ownerText : peer.idText);
            insert.Text(2, timeText);
            insert.Int(3, type);
            insert.MessageBlob(4, text);
            if (!insert.Step(error))
                return false;
            // A pair is added only when the day differs from the previous stamp's, so a run of
            // messages on one day adds one pair.
            if (s.day != lastDay) {
                personDays.emplace_back(s.day, p);
                lastDay = s.day;
            }
        }
        summary.personMessages += peer.messages;
        ++summary.personTables;
        // Strictly greater, so on a tie the earlier peer stays the largest.
        if (peer.messages > summary.largestPeerMessages) {
            summary.largestPeerMessages = peer.messages;
            summary.largestPeer = peer.idText;
        }
    }

    // Groups: the row, the message table, the member list, the messages.
    for (size_t g = 0; g < m_plan.groups.size(); ++g) {
        const HgGroup& group = m_plan.groups[g];
        const std::string number = HgDecimal(group.number);
        {
            CHgStatement insert(db);
            if (!insert.Prepare("Insert Into tblGroups(GrpID, GrpName) Values(" + number + ", ?);",
                                error))
                return false;
            insert.Text16WithZero(1, group.name);
            if (!insert.Step(error))
                return false;
        }
        // This is a plain Create Table, so a group number repeated in the plan makes it fail and
        // ends the write.
        if (!db.Exec("Create Table tblGrpConv" + number + "(" + kHgGroupColumns + ");", error))
            return false;
        {
            // The member list as UTF-16LE bytes without a terminating unit.
            std::wstring memo;
            for (size_t k = 0; k < group.members.size(); ++k) {
                if (k > 0)
                    memo += L',';
                const std::string& id = contacts[group.members[k]].idText;
                // Each byte of the ID text becomes one UTF-16 unit. The blob is size * 2 bytes
                // with no zero unit, unlike MessageBlob.
                memo.append(id.begin(), id.end());
            }
            CHgStatement update(db);
            if (!update.Prepare("Update tblGroups Set memo=? where GrpID=" + number + ";", error))
                return false;
            update.Blob(1, memo.c_str(), static_cast<int>(memo.size() * 2));
            if (!update.Step(error))
                return false;
        }
        CHgStatement insert(db);
        if (!insert.Prepare(HgInsertGroupMessage(number), error))
            return false;
        CHgRandom r = m_plan.Stream(kHgStreamGroup + g);
        CHgPlan::MakeStamps(r, group.messages, m_plan.dayFrom, m_plan.dayTo, stamps);
        int lastDay = -1;
        static const std::string kEveryone = "0";
        const uint32_t memberCount = static_cast<uint32_t>(group.members.size());
        for (const HgStamp& s : stamps) {
            const uint32_t sender = group.members[r.Below(memberCount)];
            uint32_t receiver = 0;
            // A direct message is only rolled when there is more than one member; if the drawn
            // receiver is the sender, the message goes to everyone ("0") after all.
            bool toOne = memberCount > 1 && r.Chance(100);
            if (toOne) {
                receiver = group.members[r.Below(memberCount)];
                toOne = receiver != sender;
            }
            m_texts.Message(r, text, true);
            timeText.clear();
            HgAppendDateTime(timeText, s.day, s.second);
            insert.Text(1, contacts[sender].idText);
            insert.Text(2, toOne ? contacts[receiver].idText : kEveryone);
            insert.Text(3, timeText);
            insert.MessageBlob(4, text);
            if (!insert.Step(error))
                return false;
            if (s.day != lastDay) {
                groupDays.emplace_back(s.day, group.number);
                lastDay = s.day;
            }
        }
        summary.groupMessages += group.messages;
    }

    // Meetings in start order; each initiator has one message table.
    for (const HgMeeting& meeting : m_plan.meetings) {
        const HgContact& initiator = contacts[meeting.initiator];
        // The row is literal SQL, with the initiator, meeting ID, start time and comma-joined
        // attendee IDs as quoted texts.
        std::string row =
            "Insert into tblMeets(IndexID, InitiatorID, MeetID,TimeStart,Attendees) "
            "Values(" +
            HgDecimal(meeting.indexId) + ", '" + initiator.idText + "', '" +
            HgDecimal(meeting.meetId) + "','" + HgDateTimeText(meeting.day, meeting.second) + "','";
        for (size_t k = 0; k < meeting.attendees.size(); ++k) {
            if (k > 0)
                row += ',';
            row += contacts[meeting.attendees[k]].idText;
        }
        row += "');";
        if (!db.Exec(row, error))
            return false;
        if (!db.Exec(HgCreateMeetingTableIfMissing(initiator.idText), error))
            return false;
        CHgStatement insert(db);
        if (!insert.Prepare(HgInsertMeetingMessage(initiator.idText), error))
            return false;
        CHgRandom r = m_plan.Stream(kHgStreamMeeting + meeting.ordinal);
        // Each later message moves forward by 10 plus a Below(170) roll, stays on the meeting's
        // day and is clamped at 86399. From a start of 86300, any step of 99 or more puts the next
        // message at 86399.
        int second = meeting.second;
        static const std::string kEveryone = "0";
        const uint32_t attendeeCount = static_cast<uint32_t>(meeting.attendees.size());
        for (uint32_t k = 0; k < meeting.messages; ++k) {
            // The first message is always the initiator's; later senders are drawn from the
            // attendees.
            const uint32_t sender =
                k == 0 ? meeting.initiator : meeting.attendees[r.Below(attendeeCount)];
            uint32_t receiver = meeting.attendees[r.Below(attendeeCount)];
            // Chance is only drawn when the receiver differs from the sender, so whether this draw
            // happens depends on the earlier ones.
            const bool toOne = receiver != sender && r.Chance(60);
            m_texts.Message(r, text, true);
            timeText.clear();
            HgAppendDateTime(timeText, meeting.day, second);
            insert.Int(1, meeting.meetId);
            insert.Text(2, contacts[sender].idText);
            insert.Text(3, toOne ? contacts[receiver].idText : kEveryone);
            insert.Text(4, timeText);
            insert.MessageBlob(5, text);
            if (!insert.Step(error))
                return false;
            second = std::min(86399, second + 10 + static_cast<int>(r.Below(170)));
        }
        summary.meetingMessages += meeting.messages;
    }

    // Day indexes: one row per day, the IDs in ascending order, no trailing ",".
    std::sort(personDays.begin(), personDays.end(),
              [&](const std::pair<int, uint32_t>& a, const std::pair<int, uint32_t>& b) {
                  if (a.first != b.first)
                      return a.first < b.first;
                  return contacts[a.second].id < contacts[b.second].id;
              });
    // Each run of equal days becomes one row, and j - i, the number of contacts listed that day,
    // feeds widestPersonDay.
    for (size_t i = 0; i < personDays.size();) {
        std::string row = "Insert into tblP2PDate(P2PDate, ListUserIDs) values(" +
                          HgDecimal(personDays[i].first) + ", '";
        size_t j = i;
        for (; j < personDays.size() && personDays[j].first == personDays[i].first; ++j) {
            if (j > i)
                row += ',';
            row += contacts[personDays[j].second].idText;
        }
        row += "');";
        if (!db.Exec(row, error))
            return false;
        ++summary.personDays;
        summary.widestPersonDay = std::max(summary.widestPersonDay, static_cast<uint32_t>(j - i));
        i = j;
    }
    std::sort(groupDays.begin(), groupDays.end());
    for (size_t i = 0; i < groupDays.size();) {
        std::string row = "insert into tblGroupDate(GroupDate, ListGroupIDs) values(" +
                          HgDecimal(groupDays[i].first) + ",'";
        size_t j = i;
        for (; j < groupDays.size() && groupDays[j].first == groupDays[i].first; ++j) {
            if (j > i)
                row += ',';
            row += HgDecimal(groupDays[j].second);
        }
        row += "');";
        if (!db.Exec(row, error))
            return false;
        ++summary.groupDays;
        i = j;
    }

    // SMS.
    {
        CHgStatement insert(db);
        if (!insert.Prepare("Insert into tblSMSInfo(SendMobieID, RecvMobieID, MsgType, SendTime, "
                            "MsgContent) values(?, ?, ?, ?, ?);",
                            error))
            return false;
        // Sender and receiver go in as ANSI bytes, and MsgType is 1 for sent messages and 0
        // otherwise. Both locals live until the Step that uses them.
        for (const HgSms& m : m_plan.sms) {
            const std::string sender = HgAnsi(m.sender), receiver = HgAnsi(m.receiver);
            timeText.clear();
            HgAppendDateTime(timeText, m.day, m.second);
            insert.Text(1, sender);
            insert.Text(2, receiver);
            insert.Int(3, m.sent ? 1 : 0);
            insert.Text(4, timeText);
            insert.MessageBlob(5, m.text);
            if (!insert.Step(error))
                return false;
        }
    }

    // Departments.
    for (const HgDepartment& dep : m_plan.departments) {
        std::string users, nodes;
        for (size_t k = 0; k < dep.users.size(); ++k) {
            if (k > 0)
                users += ',';
            users += contacts[dep.users[k]].idText;
        }
        for (size_t k = 0; k < dep.groups.size(); ++k) {
            if (k > 0)
                nodes += ',';
            nodes += HgDecimal(dep.groups[k]);
        }
        CHgStatement insert(db);
        // User IDs and group numbers are comma-joined literals. Only the name is bound, as UTF-16
        // with a trailing zero unit.
        if (!insert.Prepare(
                "Insert Into tblDepInfo(DepID, DepName, ParentDepID,DepUsers,DepNodeIDs) "
                "Values(" +
                    HgDecimal(dep.id) + ", ?, " + HgDecimal(dep.parent) + ", '" + users + "', '" +
                    nodes + "');",
                error))
            return false;
        insert.Text16WithZero(1, dep.name);
        if (!insert.Step(error))
            return false;
    }

    // Picture rows; the files are written by the caller.
    {
        CHgStatement insert(db);
        if (!insert.Prepare(
                "Insert into tblstrPahtForBmp(IndexID, BmpstrPathContent) values(?, ?);", error))
            return false;
        for (const HgPicture& picture : m_plan.pictures) {
            insert.Int(1, picture.index);
            insert.Text(2, picture.fileName);
            if (!insert.Step(error))
                return false;
        }
    }

    // Commit, then close with error reporting. Every statement of this method is out of scope by
    // now, so SQLite can close.
    if (!db.Exec("commit transaction;", error))
        return false;
    return db.Close(error);
}
