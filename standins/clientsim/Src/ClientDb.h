// The client's own writes into the owner's history database, made before it tells the viewer of a
// record: the viewer keeps what the client sends in its caches only, so what it shows after its
// next start is what the client wrote here.
//
// - Person records: the peer's and (untyped) the owner's alias rows, the peer's message table
//   (created when missing), the message with MsgType 0 (typed: 16 when the flag is set, else 1),
//   the person day index.
// - Group records: the sender's alias row, the group's row (named or renamed) and its message
//   table, the message, the group day index.
// - Meeting records: the sender's alias row, the meeting's row in tblMeets when no meeting of that
//   initiator and number started that day, the initiator's message table, the message.
// The connection, the statements and the row texts are the history generator's writer's
// (HgDatabaseWriter.h); every user text is bound as a parameter. One transaction per record; a
// viewer reading the file at that moment is waited for (busy timeout).
// Records the viewer refuses (an ID that is not valid, a group number of 0 or below) write nothing.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ClientSim.h"
#include "HgDatabaseWriter.h"

namespace clientsim {

// The owner's database in a program folder: <folder>\vantordesk\history\<owner ID text>.db.
std::wstring DatabasePathOf(const std::wstring& strProgramFolder, const Id& owner);
// The folder (with its trailing backslash) of the program that owns a window; empty when unknown.
std::wstring ProgramFolderOfWindow(HWND hWnd);
// The text as stored: after every "/-ur", left to right, "-/[" n "-/]" with the next picture number
// (markers beyond the list stay bare).
std::wstring StoredText(const std::wstring& strText, const std::vector<int>& pictures);

class HistoryFile {
public:
    static const int kBusyTimeoutMs = 10000;

    HistoryFile() = default;
    ~HistoryFile();
    HistoryFile(const HistoryFile&) = delete;
    HistoryFile& operator=(const HistoryFile&) = delete;

    // Opens an existing database of the owner; false (with the reason) when it does not open.
    bool Open(const std::wstring& strPath, const Id& owner, std::wstring& strError);
    bool IsOpen() const { return m_db.IsOpen(); }
    // Writes one record of kind 130-132 or 136-138; other kinds write nothing and answer true.
    bool Write(ULONG_PTR dwKind, const Message& msg, std::wstring& strError);
    void Close();

private:
    bool WritePerson(const Message& msg, bool bTyped, const std::string& strTime, int nDay,
                     std::wstring& strError);
    bool WriteGroup(const Message& msg, const std::string& strTime, int nDay,
                    std::wstring& strError);
    bool WriteMeeting(const Message& msg, const std::string& strTime, int nDay,
                      std::wstring& strError);
    // The alias row of an ID: its alias replaced (bKeepAlias: only when the row is new), its
    // has-history flag set when nHaveP2p is 0 or 1 (-1: left as it is; a new row gets 0).
    bool SetAlias(const std::string& strId, const std::wstring& strAlias, bool bKeepAlias,
                  int nHaveP2p, std::wstring& strError);
    // Adds an entry to the comma list of a day index row, or a row for the day.
    bool AddToDayIndex(const char* pszTable, const char* pszDayColumn, const char* pszListColumn,
                       int nDay, const std::string& strEntry, std::wstring& strError);

    CHgConnection m_db;
    std::string m_strOwner;
};

}  // namespace clientsim
