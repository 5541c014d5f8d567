/*
 * Writes a chat record into an existing history database so the next start of the viewer shows it.
 * Open binds the object to a database file and to its owner, and Write then turns one message into
 * a single immediate transaction. Write reads the message's time, hands the message to the person,
 * group or meeting writer, and commits, or rolls back on the first failure. Each writer fills in
 * alias rows through SetAlias, creates its message table when missing, inserts the message, and
 * adds to a day index through AddToDayIndex. Free helpers find the database from the program
 * folder of a window and rewrite picture markers in the text.
 */
#include "ClientDb.h"

#include "HgCalendar.h"
#include "HgFiles.h"
#include "HgUserId.h"

namespace clientsim {

namespace {

// Turns the Id into the generator's HgUserID pair and returns that pair's text. Every ID this file
// stores, and the owner text in m_strOwner, takes this narrow form, so equal IDs compare equal as
// strings.
std::string IdTextA(const Id& id)
{
    HgUserID hg;
    hg.first = id.dwFirst;
    hg.second = id.dwSecond;
    return HgIdText(hg);
}

// An ID is valid when the generator gives it a nonzero kind. The writers skip records that have an
// invalid ID and still report success.
bool IsValid(const Id& id)
{
    return HgGetIdKind(id.dwFirst, id.dwSecond) != 0;
}

// "YYYY-MM-DD HH:MM:SS" (the time of day may be left out) into a day number and a second of the
// day; false when it does not read as a real date.
bool ReadTime(const std::string& s, int& nDay, int& nSecond)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    // Reads exactly n decimal digits starting at the index at. It fails when the string ends first
    // or when any character there is not a digit, so "07" gives 7 and "7a" fails.
    auto digits = [&s](size_t at, size_t n, int& out) {
        if (at + n > s.size())
            return false;
        out = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (s[i] < '0' || s[i] > '9')
                return false;
            out = out * 10 + (s[i] - '0');
        }
        return true;
    };
    // Month and day ranges are not checked here. HgDayFromDate judges them, and a negative day
    // number from it makes ReadTime return false.
    if (!digits(0, 4, y) || s.size() < 10 || s[4] != '-' || !digits(5, 2, mo) || s[7] != '-' ||
        !digits(8, 2, d))
        return false;
    // Anything after the date must be the full 19-character form. When the time of day is left
    // out, h, mi and se stay 0, so the second of the day is 0.
    if (s.size() > 10) {
        if (s.size() != 19 || s[10] != ' ' || !digits(11, 2, h) || s[13] != ':' ||
            !digits(14, 2, mi) || s[16] != ':' || !digits(17, 2, se) || h > 23 || mi > 59 ||
            se > 59)
            return false;
    }
    nDay = HgDayFromDate(y, mo, d);
    // For example, 13:05:09 gives 13*3600 + 5*60 + 9 = 47109.
    nSecond = h * 3600 + mi * 60 + se;
    return nDay >= 0;
}

// Looks for an exact match with one comma-separated item, so "12,34" holds "34" but not "3". An
// empty list is one empty item, which matches only an empty entry.
bool ListHas(const std::string& strList, const std::string& strEntry)
{
    size_t i = 0;
    // The test uses <= so that an empty list, or a list with a trailing comma, still has its last,
    // empty item compared.
    while (i <= strList.size()) {
        const size_t j = strList.find(',', i);
        const size_t nEnd = j == std::string::npos ? strList.size() : j;
        if (strList.compare(i, nEnd - i, strEntry) == 0)
            return true;
        if (j == std::string::npos)
            break;
        i = j + 1;
    }
    return false;
}

}  // namespace

// Adds a backslash unless the folder already ends in either kind of slash. An empty folder gives a
// relative path.
std::wstring DatabasePathOf(const std::wstring& strProgramFolder, const Id& owner)
{
    std::wstring strFolder = strProgramFolder;
    if (!strFolder.empty() && strFolder.back() != L'\\' && strFolder.back() != L'/')
        strFolder += L'\\';
    return strFolder + L"vantordesk\\history\\" + IdText(owner) + L".db";
}

// Returns an empty path when the window is null, its process is unknown or cannot be opened, or
// the image name query fails.
std::wstring ProgramFolderOfWindow(HWND hWnd)
{
    DWORD dwProcessId = 0;
    if (hWnd == nullptr || ::GetWindowThreadProcessId(hWnd, &dwProcessId) == 0)
        return std::wstring();
    HANDLE hProcess = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, dwProcessId);
    if (hProcess == nullptr)
        return std::wstring();
    wchar_t sz[MAX_PATH * 2] = {};
    // cch goes in as the buffer's capacity and comes back as the count of characters written, with
    // no terminator, so strPath gets exactly the name.
    DWORD cch = MAX_PATH * 2;
    const BOOL bOk = ::QueryFullProcessImageNameW(hProcess, 0, sz, &cch);
    ::CloseHandle(hProcess);
    if (!bOk)
        return std::wstring();
    std::wstring strPath(sz, cch);
    const size_t nSlash = strPath.find_last_of(L"\\/");
    // Keeps the final separator: C:\A\b.exe gives C:\A\.
    return nSlash == std::wstring::npos ? std::wstring() : strPath.substr(0, nSlash + 1);
}

// With text "x/-ury/-ur" and pictures {7}, the result is "x/-ur-/[7-/]y/-ur". The loop ends when
// either the markers or the pictures run out, and the rest of the text is copied unchanged.
std::wstring StoredText(const std::wstring& strText, const std::vector<int>& pictures)
{
    static const wchar_t kMarker[] = L"/-ur";
    std::wstring out;
    size_t nNext = 0, i = 0;
    for (;;) {
        const size_t j = strText.find(kMarker, i);
        if (j == std::wstring::npos || nNext >= pictures.size()) {
            out += strText.substr(i);
            return out;
        }
        // The marker is 4 characters long, so j + 4 copies the marker itself before its tag is
        // added.
        out += strText.substr(i, j + 4 - i);
        out += L"-/[" + std::to_wstring(pictures[nNext++]) + L"-/]";
        i = j + 4;
    }
}

HistoryFile::~HistoryFile()
{
    Close();
}

void HistoryFile::Close()
{
    m_db.Close();
}

bool HistoryFile::Open(const std::wstring& strPath, const Id& owner, std::wstring& strError)
{
    // Closing first means that reopening drops the earlier connection. The old owner text stays
    // until a later open succeeds.
    Close();
    // The client writes into the file the viewer made or found; it never makes one of its own.
    if (!HgFileExists(strPath)) {
        strError = L"no history database at " + strPath;
        return false;
    }
    if (!m_db.Open(strPath, false, strError))
        return false;
    // A writer that holds the file lock is waited for up to kBusyTimeoutMs milliseconds before a
    // statement fails.
    m_db.SetBusyTimeout(kBusyTimeoutMs);
    // WritePerson compares senders against this owner text to find which side of the chat is the
    // peer.
    m_strOwner = IdTextA(owner);
    return true;
}

bool HistoryFile::Write(ULONG_PTR dwKind, const Message& msg, std::wstring& strError)
{
    if (!m_db.IsOpen()) {
        strError = L"the history database is not open";
        return false;
    }
    // Typed kinds map onto the base kinds by subtracting 6, so 137 becomes 131, a group. Kinds 133
    // to 135, and any other kind, return true without touching the database.
    const bool bTyped = dwKind >= 136 && dwKind <= 138;
    const ULONG_PTR dwBase = bTyped ? dwKind - 6 : dwKind;
    if (dwBase < 130 || dwBase > 132)
        return true;

    int nDay = 0, nSecond = 0;
    if (!ReadTime(msg.strTime, nDay, nSecond)) {
        // A time that does not read is filed under now, as the viewer files it.
        SYSTEMTIME st;
        ::GetLocalTime(&st);
        nDay = HgDayFromDate(st.wYear, st.wMonth, st.wDay);
        nSecond = st.wHour * 3600 + st.wMinute * 60 + st.wSecond;
    }
    // Every table gets the same normalized time text, whether or not the input had a time of day.
    const std::string strTime = HgDateTimeText(nDay, nSecond);

    // BEGIN IMMEDIATE takes the write lock at the start, so the alias, table, message and index
    // writes of one record are stored together or not at all.
    if (!m_db.Exec("BEGIN IMMEDIATE;", strError))
        return false;
    bool bOk = false;
    if (dwBase == 130)
        bOk = WritePerson(msg, bTyped, strTime, nDay, strError);
    else if (dwBase == 131)
        bOk = WriteGroup(msg, strTime, nDay, strError);
    else
        bOk = WriteMeeting(msg, strTime, nDay, strError);
    if (!bOk) {
        // The rollback's own error is discarded, so strError keeps the reason the writer failed.
        std::wstring strIgnored;
        m_db.Exec("ROLLBACK;", strIgnored);
        return false;
    }
    return m_db.Exec("COMMIT;", strError);
}

bool HistoryFile::SetAlias(const std::string& strId, const std::wstring& strAlias, bool bKeepAlias,
                           int nHaveP2p, std::wstring& strError)
{
    const std::string strAliasBytes = HgAliasBytes(strAlias);
    bool bExists = false;
    {
        CHgStatement find(m_db);
        if (!find.Prepare("Select UserID from tblIDAlias where UserID = ?;", strError))
            return false;
        find.Text(1, strId);
        bExists = find.Row();
    }
    // Any value other than 1 gives "0", so a new row inserted with -1 gets 0.
    const std::string strFlag = nHaveP2p == 1 ? "1" : "0";
    if (!bExists) {
        CHgStatement insert(m_db);
        if (!insert.Prepare(kHgInsertAlias, strError))
            return false;
        insert.Text(1, strId);
        insert.Text(2, strAliasBytes);
        insert.Text(3, strFlag);
        return insert.Step(strError);
    }
    // bKeepAlias keeps the alias of an existing row. The flag update below still runs.
    if (!bKeepAlias) {
        CHgStatement update(m_db);
        if (!update.Prepare("Update tblIDAlias Set UserAlias = ? where UserID = ?;", strError))
            return false;
        update.Text(1, strAliasBytes);
        update.Text(2, strId);
        if (!update.Step(strError))
            return false;
    }
    if (nHaveP2p >= 0) {
        CHgStatement update(m_db);
        if (!update.Prepare("Update tblIDAlias Set HaveP2p = ? where UserID = ?;", strError))
            return false;
        update.Text(1, strFlag);
        update.Text(2, strId);
        if (!update.Step(strError))
            return false;
    }
    return true;
}

bool HistoryFile::AddToDayIndex(const char* pszTable, const char* pszDayColumn,
                                const char* pszListColumn, int nDay, const std::string& strEntry,
                                std::wstring& strError)
{
    std::string strList;
    bool bHasDay = false;
    {
        CHgStatement find(m_db);
        // The day number is put into the SQL text with HgDecimal. Table and column names are
        // literals supplied by the callers, and only the entry is bound.
        if (!find.Prepare(std::string("Select ") + pszListColumn + " from " + pszTable + " where " +
                              pszDayColumn + " = " + HgDecimal(nDay) + ";",
                          strError))
            return false;
        // Only the first row found for the day is read.
        if (find.Row()) {
            bHasDay = true;
            strList = find.ColumnText(0);
        }
    }
    if (!bHasDay) {
        CHgStatement insert(m_db);
        if (!insert.Prepare(std::string("Insert into ") + pszTable + "(" + pszDayColumn + ", " +
                                pszListColumn + ") values(" + HgDecimal(nDay) + ", ?);",
                            strError))
            return false;
        insert.Text(1, strEntry);
        return insert.Step(strError);
    }
    // An entry already in the list causes no write. Otherwise, adding "c" to "a,b" gives "a,b,c",
    // and adding it to an empty stored list gives "c".
    if (ListHas(strList, strEntry))
        return true;
    if (!strList.empty())
        strList += ',';
    strList += strEntry;
    CHgStatement update(m_db);
    if (!update.Prepare(std::string("Update ") + pszTable + " Set " + pszListColumn +
                            " = ? where " + pszDayColumn + " = " + HgDecimal(nDay) + ";",
                        strError))
        return false;
    update.Text(1, strList);
    return update.Step(strError);
}

bool HistoryFile::WritePerson(const Message& msg, bool bTyped, const std::string& strTime, int nDay,
                              std::wstring& strError)
{
    if (!IsValid(msg.sender) || !IsValid(msg.receiver))
        return true;
    const std::string strSender = IdTextA(msg.sender);
    // Any sender other than the owner becomes the peer, whoever the receiver is.
    const bool bFromOwner = strSender == m_strOwner;
    const std::string strPeer = bFromOwner ? IdTextA(msg.receiver) : strSender;
    const std::wstring& strPeerAlias = bFromOwner ? msg.strReceiverAlias : msg.strSenderAlias;
    const std::wstring& strOwnerAlias = bFromOwner ? msg.strSenderAlias : msg.strReceiverAlias;

    // The typed notices leave the names as they are.
    if (!bTyped && !SetAlias(m_strOwner, strOwnerAlias, false, -1, strError))
        return false;
    // The peer's has-history flag is always set to 1. Typed notices keep an existing alias and
    // write one only for a new row.
    if (!SetAlias(strPeer, strPeerAlias, bTyped, 1, strError))
        return false;
    // Each peer gets its own message table, named from the peer's ID text.
    if (!m_db.Exec(HgCreatePersonTableIfMissing(strPeer), strError))
        return false;
    {
        CHgStatement insert(m_db);
        if (!insert.Prepare(HgInsertPersonMessage(strPeer), strError))
            return false;
        // Typed text is stored as it is, without picture numbers.
        const std::wstring strText = bTyped ? msg.strText : StoredText(msg.strText, msg.pictures);
        insert.Text(1, strSender);
        insert.Text(2, strTime);
        // MsgType is 0 for untyped messages. Typed messages get 16 when byFlag is nonzero, and 1
        // otherwise.
        insert.Int(3, bTyped ? (msg.byFlag != 0 ? 16 : 1) : 0);
        insert.MessageBlob(4, strText);
        if (!insert.Step(strError))
            return false;
    }
    return AddToDayIndex("tblP2PDate", "P2PDate", "ListUserIDs", nDay, strPeer, strError);
}

bool HistoryFile::WriteGroup(const Message& msg, const std::string& strTime, int nDay,
                             std::wstring& strError)
{
    // A group number of 0 or below, or an invalid sender, writes nothing and reports success.
    if (msg.nGroup <= 0 || !IsValid(msg.sender))
        return true;
    const std::string strGroup = HgDecimal(msg.nGroup);
    // The sender's alias is replaced while its has-history flag is left as it is.
    if (!SetAlias(IdTextA(msg.sender), msg.strSenderAlias, false, -1, strError))
        return false;
    bool bKnown = false;
    {
        CHgStatement find(m_db);
        if (!find.Prepare("Select GrpID from tblGroups where GrpID = " + strGroup + ";", strError))
            return false;
        bKnown = find.Row();
    }
    {
        CHgStatement name(m_db);
        // An existing group row gets its name replaced; otherwise a row is inserted with the group
        // number and name.
        if (!name.Prepare(
                bKnown ? "Update tblGroups Set GrpName = ? where GrpID = " + strGroup + ";"
                       : "Insert Into tblGroups(GrpID, GrpName) Values(" + strGroup + ", ?);",
                strError))
            return false;
        name.Text16WithZero(1, msg.strGroupName);
        if (!name.Step(strError))
            return false;
    }
    if (!m_db.Exec(HgCreateGroupTableIfMissing(strGroup), strError))
        return false;
    {
        CHgStatement insert(m_db);
        if (!insert.Prepare(HgInsertGroupMessage(strGroup), strError))
            return false;
        // Bound texts are not copied: each lives until the step.
        const std::string strSender = IdTextA(msg.sender);
        // An invalid receiver is stored as "0" rather than causing the record to be skipped.
        const std::string strReceiver = IsValid(msg.receiver) ? IdTextA(msg.receiver) : "0";
        const std::wstring strText = StoredText(msg.strText, msg.pictures);
        insert.Text(1, strSender);
        insert.Text(2, strReceiver);
        insert.Text(3, strTime);
        insert.MessageBlob(4, strText);
        if (!insert.Step(strError))
            return false;
    }
    return AddToDayIndex("tblGroupDate", "GroupDate", "ListGroupIDs", nDay, strGroup, strError);
}

// Meetings keep no day index: the day is not needed here.
bool HistoryFile::WriteMeeting(const Message& msg, const std::string& strTime, int /*nDay*/,
                               std::wstring& strError)
{
    // The initiator and the sender must both be valid. The receiver is optional and falls back to
    // "0" below.
    if (!IsValid(msg.initiator) || !IsValid(msg.sender))
        return true;
    const std::string strInitiator = IdTextA(msg.initiator);
    if (!SetAlias(IdTextA(msg.sender), msg.strSenderAlias, false, -1, strError))
        return false;
    // A meeting is the same one when it started on the message's day.
    bool bKnown = false;
    {
        CHgStatement find(m_db);
        if (!find.Prepare("Select IndexID from tblMeets where InitiatorID = ? and MeetID = ? and "
                          "substr(TimeStart, 1, 10) = ?;",
                          strError))
            return false;
        // The first 10 characters of the normalized time are its date, which is compared with the
        // date part of each meeting's start time.
        const std::string strDate = strTime.substr(0, 10);
        find.Text(1, strInitiator);
        find.Int(2, msg.nMeetID);
        find.Text(3, strDate);
        bKnown = find.Row();
    }
    // A new meeting row takes this message's time as its start and lists only the initiator as
    // attendee.
    if (!bKnown) {
        CHgStatement insert(m_db);
        if (!insert.Prepare("Insert into tblMeets(InitiatorID, MeetID, TimeStart, Attendees) "
                            "Values(?, ?, ?, ?);",
                            strError))
            return false;
        insert.Text(1, strInitiator);
        insert.Int(2, msg.nMeetID);
        insert.Text(3, strTime);
        insert.Text(4, strInitiator);
        if (!insert.Step(strError))
            return false;
    }
    // Message tables belong to the initiator rather than to a meeting; the meeting number is
    // stored as the first column.
    if (!m_db.Exec(HgCreateMeetingTableIfMissing(strInitiator), strError))
        return false;
    CHgStatement insert(m_db);
    if (!insert.Prepare(HgInsertMeetingMessage(strInitiator), strError))
        return false;
    const std::string strSender = IdTextA(msg.sender);
    const std::string strReceiver = IsValid(msg.receiver) ? IdTextA(msg.receiver) : "0";
    const std::wstring strText = StoredText(msg.strText, msg.pictures);
    insert.Int(1, msg.nMeetID);
    insert.Text(2, strSender);
    insert.Text(3, strReceiver);
    insert.Text(4, strTime);
    insert.MessageBlob(5, strText);
    return insert.Step(strError);
}

}  // namespace clientsim
