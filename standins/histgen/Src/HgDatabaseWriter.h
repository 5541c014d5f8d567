// Writes the planned history into a new SQLite database the way the client program does: the
// tables of a new file, the system row, the password table, the peer list, one table per peer,
// per group and per meeting initiator, the meeting list, the day indexes, SMS, departments and
// picture rows. Everything goes in one transaction through prepared statements.
//
// Contract: the file must not exist (the caller removes an old one). On failure the connection is
// closed and the caller deletes the half-made file; the error text says which step failed.
#pragma once

#include "HgOptions.h"
#include "HgPlan.h"
#include "HgTexts.h"

#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

// ---- The client's writes, one statement at a time
// ------------------------------------------------ The pieces every writer of a history file in the
// client's manner uses: the whole planned history below, and the client simulator's records (one
// transaction per record into the file the viewer made). Texts bound are not copied: they must
// outlive the step.

// One connection, closed on every way out.
class CHgConnection {
public:
    CHgConnection() = default;
    ~CHgConnection();
    CHgConnection(const CHgConnection&) = delete;
    CHgConnection& operator=(const CHgConnection&) = delete;

    // bCreate: a new file may be made; otherwise the file must exist and is opened read-write.
    bool Open(const std::wstring& path, bool bCreate, std::wstring& error);
    // How long a statement waits for another connection's lock.
    void SetBusyTimeout(int milliseconds);
    bool Exec(const std::string& sql, std::wstring& error);
    // False (with the reason) when the close fails; the connection is gone either way.
    bool Close(std::wstring& error);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    sqlite3* Handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// One prepared statement, finalized on every way out.
class CHgStatement {
public:
    explicit CHgStatement(CHgConnection& db) : m_db(db) {}
    ~CHgStatement();
    CHgStatement(const CHgStatement&) = delete;
    CHgStatement& operator=(const CHgStatement&) = delete;

    bool Prepare(const std::string& sql, std::wstring& error);
    void Text(int i, const std::string& s);
    // UTF-16 text bound with its terminating zero unit counted, as the client binds names.
    void Text16WithZero(int i, const std::wstring& s);
    // A message text: UTF-16LE units and the terminating zero unit.
    void MessageBlob(int i, const std::wstring& s);
    void Blob(int i, const void* p, int bytes);
    void Int(int i, int64_t v);
    // Runs a write to its end and resets the statement for the next values.
    bool Step(std::wstring& error);
    // Steps a query: true while it gives a row (read with ColumnText).
    bool Row();
    std::string ColumnText(int i) const;

private:
    CHgConnection& m_db;
    sqlite3_stmt* m_stmt = nullptr;
    std::string m_sql;
};

// Decimal digits of a number.
std::string HgDecimal(int64_t v);
// An alias as the peer list keeps it: UTF-8, at most 128 bytes. The cut never splits a character.
std::string HgAliasBytes(const std::wstring& alias);

// The inserts of the client's rows, with the values bound in the order the columns are named.
extern const char* const kHgInsertAlias;  // UserID, UserAlias, HaveP2p
// SenderID, SendTime, MsgType, MsgContent
std::string HgInsertPersonMessage(const std::string& peerText);
// SenderID, RecvID, SendTime, MsgContent
std::string HgInsertGroupMessage(const std::string& groupNumber);
// MeetID, SenderID, RecvID, SendTime, MsgContent
std::string HgInsertMeetingMessage(const std::string& initiatorText);
// "Create Table IF Not Exists" of a person's, a group's and an initiator's message table.
std::string HgCreatePersonTableIfMissing(const std::string& peerText);
std::string HgCreateGroupTableIfMissing(const std::string& groupNumber);
std::string HgCreateMeetingTableIfMissing(const std::string& initiatorText);

struct HgSummary {
    uint64_t personMessages = 0;
    uint64_t groupMessages = 0;
    uint64_t meetingMessages = 0;
    uint32_t personTables = 0;
    uint32_t personDays = 0;       // rows of the person day index
    uint32_t groupDays = 0;        // rows of the group day index
    uint32_t widestPersonDay = 0;  // most IDs in one row of the person day index
    std::string largestPeer;       // ID text of the peer with the most messages
    uint32_t largestPeerMessages = 0;
    uint64_t legacyMessages = 0;
};

class CHgDatabaseWriter {
public:
    CHgDatabaseWriter(const HgOptions& options, const CHgPlan& plan, const CHgTextMaker& texts);

    bool Write(const std::wstring& path, HgSummary& summary, std::wstring& error);

private:
    const HgOptions& m_options;
    const CHgPlan& m_plan;
    const CHgTextMaker& m_texts;
};
