#include "ClientDb.h"

#include <sqlite3.h>

#include "HgCalendar.h"
#include "HgFiles.h"
#include "HgSchema.h"
#include "HgUserId.h"

namespace clientsim {

namespace {

std::wstring Widen(const char* psz)
{
    std::wstring out;
    if (psz == nullptr)
        return out;
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, psz, -1, nullptr, 0);
    if (n > 1) {
        out.resize(static_cast<size_t>(n - 1));
        ::MultiByteToWideChar(CP_UTF8, 0, psz, -1, &out[0], n);
    }
    return out;
}

// One prepared statement, finalized on every way out. Bound texts must outlive Step.
class Statement {
public:
    Statement(sqlite3* db, const std::string& strSql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, strSql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK)
            m_stmt = nullptr;
    }
    ~Statement()
    {
        if (m_stmt != nullptr)
            sqlite3_finalize(m_stmt);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok(std::wstring& strError) const
    {
        if (m_stmt == nullptr)
            strError = L"cannot prepare a statement: " + Widen(sqlite3_errmsg(m_db));
        return m_stmt != nullptr;
    }
    void Text(int i, const std::string& s)
    {
        sqlite3_bind_text(m_stmt, i, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
    }
    // A name as the client binds it: UTF-16 with the terminating zero unit counted.
    void Text16WithZero(int i, const std::wstring& s)
    {
        sqlite3_bind_text16(m_stmt, i, s.c_str(), static_cast<int>(s.size() * 2 + 2),
                            SQLITE_STATIC);
    }
    // A message text: UTF-16LE units and the terminating zero unit.
    void MessageBlob(int i, const std::wstring& s)
    {
        sqlite3_bind_blob(m_stmt, i, s.c_str(), static_cast<int>(s.size() * 2 + 2), SQLITE_STATIC);
    }
    void Int(int i, long long v) { sqlite3_bind_int64(m_stmt, i, v); }
    // SQLITE_ROW or SQLITE_DONE; anything else is an error.
    int Step() { return sqlite3_step(m_stmt); }
    bool Done(std::wstring& strError)
    {
        const int rc = Step();
        if (rc != SQLITE_DONE) {
            strError = L"a statement failed: " + Widen(sqlite3_errmsg(m_db));
            return false;
        }
        return true;
    }
    std::string ColumnText(int i) const
    {
        const unsigned char* p = sqlite3_column_text(m_stmt, i);
        return p != nullptr ? std::string(reinterpret_cast<const char*>(p)) : std::string();
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

std::string Decimal(long long v)
{
    return std::to_string(v);
}

std::string IdTextA(const Id& id)
{
    HgUserID hg;
    hg.first = id.dwFirst;
    hg.second = id.dwSecond;
    return HgIdText(hg);
}

bool IsValid(const Id& id)
{
    return HgGetIdKind(id.dwFirst, id.dwSecond) != 0;
}

// An alias as the peer list keeps it: UTF-8, at most 128 bytes, never split inside a character.
std::string AliasBytes(const std::wstring& strAlias)
{
    std::string utf8 = HgUtf8(strAlias);
    if (utf8.size() > 128) {
        size_t nCut = 128;
        while (nCut > 0 && (static_cast<unsigned char>(utf8[nCut]) & 0xC0) == 0x80) --nCut;
        utf8.resize(nCut);
    }
    return utf8;
}

// "YYYY-MM-DD HH:MM:SS" (the time of day may be left out) into a day number and a second of the
// day; false when it does not read as a real date.
bool ReadTime(const std::string& s, int& nDay, int& nSecond)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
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
    if (!digits(0, 4, y) || s.size() < 10 || s[4] != '-' || !digits(5, 2, mo) || s[7] != '-' ||
        !digits(8, 2, d))
        return false;
    if (s.size() > 10) {
        if (s.size() != 19 || s[10] != ' ' || !digits(11, 2, h) || s[13] != ':' ||
            !digits(14, 2, mi) || s[16] != ':' || !digits(17, 2, se) || h > 23 || mi > 59 ||
            se > 59)
            return false;
    }
    nDay = HgDayFromDate(y, mo, d);
    nSecond = h * 3600 + mi * 60 + se;
    return nDay >= 0;
}

bool ListHas(const std::string& strList, const std::string& strEntry)
{
    size_t i = 0;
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

std::wstring DatabasePathOf(const std::wstring& strProgramFolder, const Id& owner)
{
    std::wstring strFolder = strProgramFolder;
    if (!strFolder.empty() && strFolder.back() != L'\\' && strFolder.back() != L'/')
        strFolder += L'\\';
    return strFolder + L"vantordesk\\history\\" + IdText(owner) + L".db";
}

std::wstring ProgramFolderOfWindow(HWND hWnd)
{
    DWORD dwProcessId = 0;
    if (hWnd == nullptr || ::GetWindowThreadProcessId(hWnd, &dwProcessId) == 0)
        return std::wstring();
    HANDLE hProcess = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, dwProcessId);
    if (hProcess == nullptr)
        return std::wstring();
    wchar_t sz[MAX_PATH * 2] = {};
    DWORD cch = MAX_PATH * 2;
    const BOOL bOk = ::QueryFullProcessImageNameW(hProcess, 0, sz, &cch);
    ::CloseHandle(hProcess);
    if (!bOk)
        return std::wstring();
    std::wstring strPath(sz, cch);
    const size_t nSlash = strPath.find_last_of(L"\\/");
    return nSlash == std::wstring::npos ? std::wstring() : strPath.substr(0, nSlash + 1);
}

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
    if (m_db != nullptr)
        sqlite3_close(m_db);
    m_db = nullptr;
}

bool HistoryFile::Open(const std::wstring& strPath, const Id& owner, std::wstring& strError)
{
    Close();
    // The client writes into the file the viewer made or found; it never makes one of its own.
    if (!HgFileExists(strPath)) {
        strError = L"no history database at " + strPath;
        return false;
    }
    const int rc = sqlite3_open_v2(HgUtf8(strPath).c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        strError = L"cannot open " + strPath + L": " + Widen(sqlite3_errstr(rc));
        Close();
        return false;
    }
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    m_strOwner = IdTextA(owner);
    return true;
}

bool HistoryFile::Exec(const std::string& strSql, std::wstring& strError)
{
    char* pszMessage = nullptr;
    const int rc = sqlite3_exec(m_db, strSql.c_str(), nullptr, nullptr, &pszMessage);
    if (rc != SQLITE_OK) {
        strError = L"a statement failed (" +
                   Widen(pszMessage != nullptr ? pszMessage : sqlite3_errstr(rc)) + L")";
        sqlite3_free(pszMessage);
        return false;
    }
    return true;
}

bool HistoryFile::Write(ULONG_PTR dwKind, const Message& msg, std::wstring& strError)
{
    if (m_db == nullptr) {
        strError = L"the history database is not open";
        return false;
    }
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
    const std::string strTime = HgDateTimeText(nDay, nSecond);

    if (!Exec("BEGIN IMMEDIATE;", strError))
        return false;
    bool bOk = false;
    if (dwBase == 130)
        bOk = WritePerson(msg, bTyped, strTime, nDay, strError);
    else if (dwBase == 131)
        bOk = WriteGroup(msg, strTime, nDay, strError);
    else
        bOk = WriteMeeting(msg, strTime, nDay, strError);
    if (!bOk) {
        std::wstring strIgnored;
        Exec("ROLLBACK;", strIgnored);
        return false;
    }
    return Exec("COMMIT;", strError);
}

bool HistoryFile::SetAlias(const std::string& strId, const std::wstring& strAlias, bool bKeepAlias,
                           int nHaveP2p, std::wstring& strError)
{
    const std::string strAliasBytes = AliasBytes(strAlias);
    bool bExists = false;
    {
        Statement find(m_db, "Select UserID from tblIDAlias where UserID = ?;");
        if (!find.Ok(strError))
            return false;
        find.Text(1, strId);
        bExists = find.Step() == SQLITE_ROW;
    }
    const std::string strFlag = nHaveP2p == 1 ? "1" : "0";
    if (!bExists) {
        Statement insert(m_db,
                         "Insert into tblIDAlias(UserID, UserAlias, HaveP2p) values(?, ?, ?);");
        if (!insert.Ok(strError))
            return false;
        insert.Text(1, strId);
        insert.Text(2, strAliasBytes);
        insert.Text(3, strFlag);
        return insert.Done(strError);
    }
    if (!bKeepAlias) {
        Statement update(m_db, "Update tblIDAlias Set UserAlias = ? where UserID = ?;");
        if (!update.Ok(strError))
            return false;
        update.Text(1, strAliasBytes);
        update.Text(2, strId);
        if (!update.Done(strError))
            return false;
    }
    if (nHaveP2p >= 0) {
        Statement update(m_db, "Update tblIDAlias Set HaveP2p = ? where UserID = ?;");
        if (!update.Ok(strError))
            return false;
        update.Text(1, strFlag);
        update.Text(2, strId);
        if (!update.Done(strError))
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
        Statement find(m_db, std::string("Select ") + pszListColumn + " from " + pszTable +
                                 " where " + pszDayColumn + " = " + Decimal(nDay) + ";");
        if (!find.Ok(strError))
            return false;
        if (find.Step() == SQLITE_ROW) {
            bHasDay = true;
            strList = find.ColumnText(0);
        }
    }
    if (!bHasDay) {
        Statement insert(m_db, std::string("Insert into ") + pszTable + "(" + pszDayColumn + ", " +
                                   pszListColumn + ") values(" + Decimal(nDay) + ", ?);");
        if (!insert.Ok(strError))
            return false;
        insert.Text(1, strEntry);
        return insert.Done(strError);
    }
    if (ListHas(strList, strEntry))
        return true;
    if (!strList.empty())
        strList += ',';
    strList += strEntry;
    Statement update(m_db, std::string("Update ") + pszTable + " Set " + pszListColumn +
                               " = ? where " + pszDayColumn + " = " + Decimal(nDay) + ";");
    if (!update.Ok(strError))
        return false;
    update.Text(1, strList);
    return update.Done(strError);
}

bool HistoryFile::WritePerson(const Message& msg, bool bTyped, const std::string& strTime, int nDay,
                              std::wstring& strError)
{
    if (!IsValid(msg.sender) || !IsValid(msg.receiver))
        return true;
    const std::string strSender = IdTextA(msg.sender);
    const bool bFromOwner = strSender == m_strOwner;
    const std::string strPeer = bFromOwner ? IdTextA(msg.receiver) : strSender;
    const std::wstring& strPeerAlias = bFromOwner ? msg.strReceiverAlias : msg.strSenderAlias;
    const std::wstring& strOwnerAlias = bFromOwner ? msg.strSenderAlias : msg.strReceiverAlias;

    // The typed notices leave the names as they are.
    if (!bTyped && !SetAlias(m_strOwner, strOwnerAlias, false, -1, strError))
        return false;
    if (!SetAlias(strPeer, strPeerAlias, bTyped, 1, strError))
        return false;
    if (!Exec(std::string("Create Table IF Not Exists tbl") + strPeer + kHgPersonTableTail,
              strError))
        return false;
    {
        Statement insert(m_db,
                         "Insert into tbl" + strPeer +
                             " (SenderID, SendTime, MsgType, MsgContent) values(?, ?, ?, ?);");
        if (!insert.Ok(strError))
            return false;
        const std::wstring strText = bTyped ? msg.strText : StoredText(msg.strText, msg.pictures);
        insert.Text(1, strSender);
        insert.Text(2, strTime);
        insert.Int(3, bTyped ? (msg.byFlag != 0 ? 16 : 1) : 0);
        insert.MessageBlob(4, strText);
        if (!insert.Done(strError))
            return false;
    }
    return AddToDayIndex("tblP2PDate", "P2PDate", "ListUserIDs", nDay, strPeer, strError);
}

bool HistoryFile::WriteGroup(const Message& msg, const std::string& strTime, int nDay,
                             std::wstring& strError)
{
    if (msg.nGroup <= 0 || !IsValid(msg.sender))
        return true;
    const std::string strGroup = Decimal(msg.nGroup);
    if (!SetAlias(IdTextA(msg.sender), msg.strSenderAlias, false, -1, strError))
        return false;
    bool bKnown = false;
    {
        Statement find(m_db, "Select GrpID from tblGroups where GrpID = " + strGroup + ";");
        if (!find.Ok(strError))
            return false;
        bKnown = find.Step() == SQLITE_ROW;
    }
    {
        Statement name(
            m_db, bKnown ? "Update tblGroups Set GrpName = ? where GrpID = " + strGroup + ";"
                         : "Insert Into tblGroups(GrpID, GrpName) Values(" + strGroup + ", ?);");
        if (!name.Ok(strError))
            return false;
        name.Text16WithZero(1, msg.strGroupName);
        if (!name.Done(strError))
            return false;
    }
    if (!Exec("Create Table IF Not Exists tblGrpConv" + strGroup + "(" + kHgGroupColumns + ");",
              strError))
        return false;
    {
        Statement insert(m_db, "Insert into tblGrpConv" + strGroup +
                                   "(SenderID, RecvID, SendTime, MsgContent) values(?, ?, ?, ?);");
        if (!insert.Ok(strError))
            return false;
        const std::string strReceiver = IsValid(msg.receiver) ? IdTextA(msg.receiver) : "0";
        const std::wstring strText = StoredText(msg.strText, msg.pictures);
        insert.Text(1, IdTextA(msg.sender));
        insert.Text(2, strReceiver);
        insert.Text(3, strTime);
        insert.MessageBlob(4, strText);
        if (!insert.Done(strError))
            return false;
    }
    return AddToDayIndex("tblGroupDate", "GroupDate", "ListGroupIDs", nDay, strGroup, strError);
}

// Meetings keep no day index: the day is not needed here.
bool HistoryFile::WriteMeeting(const Message& msg, const std::string& strTime, int /*nDay*/,
                               std::wstring& strError)
{
    if (!IsValid(msg.initiator) || !IsValid(msg.sender))
        return true;
    const std::string strInitiator = IdTextA(msg.initiator);
    if (!SetAlias(IdTextA(msg.sender), msg.strSenderAlias, false, -1, strError))
        return false;
    // A meeting is the same one when it started on the message's day.
    bool bKnown = false;
    {
        Statement find(m_db,
                       "Select IndexID from tblMeets where InitiatorID = ? and MeetID = ? and "
                       "substr(TimeStart, 1, 10) = ?;");
        if (!find.Ok(strError))
            return false;
        const std::string strDate = strTime.substr(0, 10);
        find.Text(1, strInitiator);
        find.Int(2, msg.nMeetID);
        find.Text(3, strDate);
        bKnown = find.Step() == SQLITE_ROW;
    }
    if (!bKnown) {
        Statement insert(m_db,
                         "Insert into tblMeets(InitiatorID, MeetID, TimeStart, Attendees) "
                         "Values(?, ?, ?, ?);");
        if (!insert.Ok(strError))
            return false;
        insert.Text(1, strInitiator);
        insert.Int(2, msg.nMeetID);
        insert.Text(3, strTime);
        insert.Text(4, strInitiator);
        if (!insert.Done(strError))
            return false;
    }
    if (!Exec("Create Table IF Not Exists tblMConv" + strInitiator + "(" + kHgMeetingColumns + ");",
              strError))
        return false;
    Statement insert(m_db, "Insert into tblMConv" + strInitiator +
                               "(MeetID, SenderID, RecvID, SendTime, MsgContent) "
                               "values(?, ?, ?, ?, ?);");
    if (!insert.Ok(strError))
        return false;
    const std::string strSender = IdTextA(msg.sender);
    const std::string strReceiver = IsValid(msg.receiver) ? IdTextA(msg.receiver) : "0";
    const std::wstring strText = StoredText(msg.strText, msg.pictures);
    insert.Int(1, msg.nMeetID);
    insert.Text(2, strSender);
    insert.Text(3, strReceiver);
    insert.Text(4, strTime);
    insert.MessageBlob(5, strText);
    return insert.Done(strError);
}

}  // namespace clientsim
