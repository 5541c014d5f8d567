// The helpers shared by the CHistoryDB source units: SQL text building, column forms and row
// reads.
#include "HistoryDBInternal.h"

#include <windows.h>

#include <cstdarg>
#include <cstring>
#include <cwchar>

#include "BX_Utf8.h"

using namespace HistoryDBDetail;

namespace HistoryDBDetail {

// The column list that EnsureMeetConvTable puts inside its create statement. Meeting tables carry
// MeetID and group tables do not, so the two lists differ by that column.
const char kMeetConvColumns[] =
    "IndexID INTEGER PRIMARY KEY, MeetID unsigned INTEGER,SenderID varchar[64],RecvID "
    "varchar[64],SendTime time, MsgContent BLOB";
const char kGroupConvColumns[] =
    "IndexID INTEGER PRIMARY KEY,SenderID varchar[64],RecvID varchar[64], SendTime time,MsgContent "
    "BLOB";

// Formats through CStringA::FormatV and ends the argument list before returning, so every caller
// gets an owned string.
CStringA SqlF(const char* pszFormat, ...)
{
    CStringA str;
    va_list args;
    va_start(args, pszFormat);
    str.FormatV(pszFormat, args);
    va_end(args);
    return str;
}

CStringA IntMatch(const char* pszColumn, int nValue)
{
    // A non-negative value prints the same under %d and %u, so one equality test finds it. A
    // negative value is also tested as unsigned, which is 2^32 plus the value.
    if (nValue >= 0) {
        return SqlF("%s=%d", pszColumn, nValue);
    }
    return SqlF("(%s=%d or %s=%u)", pszColumn, nValue, pszColumn, static_cast<unsigned>(nValue));
}

bool TableIdText(const CUserID& id, CStringA& strOut)
{
    // The output is emptied on failure, so a caller that ignores the result cannot build a name
    // from text left by an earlier call.
    if (!id.IsValid()) {
        strOut.Empty();
        return false;
    }
    id.FormatToA(strOut);
    return true;
}

bool PeerTable(const CUserID& peer, CStringA& strOut)
{
    CStringA strId;
    if (!TableIdText(peer, strId)) {
        return false;
    }
    // On failure strOut is left as it was, because only the success path assigns it.
    strOut = CStringA("tbl") + strId;
    return true;
}

bool MeetConvTable(const CUserID& initiator, CStringA& strOut)
{
    CStringA strId;
    if (!TableIdText(initiator, strId)) {
        return false;
    }
    strOut = CStringA("tblMConv") + strId;
    return true;
}

CStringA DayRange(BX_DateEx day)
{
    int y = 0, m = 0, d = 0;
    day.GetDate(y, m, d);
    // Both ends are inclusive. SendTime is compared as text, and the zero-padded fixed widths make
    // text order follow time order within a day.
    return SqlF("SendTime between '%04u-%02u-%02u 00:00:00' and '%04u-%02u-%02u 23:59:59'", y, m, d,
                y, m, d);
}

CStringA TimeText(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond)
{
    // 72 bytes leaves room for the formatter's path, where six 10-digit numbers and five
    // separators still fit.
    char buf[kTimeTextBufferSize];
    const int n = TimeTextTo(buf, nYear, nMonth, nDay, nHour, nMinute, nSecond);
    return CStringA(buf, n);
}

int TimeTextTo(char (&buf)[kTimeTextBufferSize], int nYear, int nMonth, int nDay, int nHour,
               int nMinute, int nSecond)
{
    // The digits written here: the legacy import and the merges write one per row, and the
    // formatter cost more than the rest of the row. Values the fixed widths cannot hold take the
    // formatter's path (the same text).
    const int parts[6] = {nYear, nMonth, nDay, nHour, nMinute, nSecond};
    // Fixed digits are used only when the year has at most 4 digits and every other part at most
    // 2, with none negative. For example, nYear 12345 or nMonth -1 goes to the formatter. There
    // %02u prints -1 as 4294967295.
    bool bFixed = nYear >= 0 && nYear <= 9999;
    for (int i = 1; i < 6 && bFixed; ++i) {
        bFixed = parts[i] >= 0 && parts[i] <= 99;
    }
    if (!bFixed) {
        const CStringA str =
            SqlF("%04u-%02u-%02u %02u:%02u:%02u", nYear, nMonth, nDay, nHour, nMinute, nSecond);
        int n = str.GetLength();
        if (n > kTimeTextBufferSize - 1) {
            n = kTimeTextBufferSize - 1;  // six numbers of at most 10 digits never reach it
        }
        std::memcpy(buf, str.GetString(), static_cast<size_t>(n));
        buf[n] = 0;
        return n;
    }
    // The first two year digits are written here; the loop's i == 0 step writes the last two. For
    // nYear 999 this gives '0', '9', then "99", so "0999", the same as %04u.
    buf[0] = static_cast<char>('0' + nYear / 1000);
    buf[1] = static_cast<char>('0' + nYear / 100 % 10);
    int n = 2;
    // separators[0] is never read, because the loop adds a separator only before parts 1 to 5. The
    // fixed text is always 19 characters.
    const char separators[6] = {0, '-', '-', ' ', ':', ':'};
    for (int i = 0; i < 6; ++i) {
        if (i > 0) {
            buf[n++] = separators[i];
        }
        const int v = i == 0 ? nYear % 100 : parts[i];
        buf[n++] = static_cast<char>('0' + v / 10);
        buf[n++] = static_cast<char>('0' + v % 10);
    }
    buf[n] = 0;
    return n;
}

CStringA TimeText(const BX_DateTimeEx& time)
{
    int y = 0, m = 0, d = 0;
    time.GetDate(y, m, d);
    int t = time.m_Time.m_nTime;
    // The divisors treat m_nTime as 10000 ticks per second, and integer division drops fractions.
    // For t = 37230000 the hour is 37230000/36000000 = 1, the minute is 62 % 60 = 2 and the second
    // is 3723 % 60 = 3, giving 01:02:03.
    return TimeText(y, m, d, t / 36000000, t / 600000 % 60, t / 10000 % 60);
}

CUserID ColumnID(sqlite3_stmt* pStmt, int iCol)
{
    CUserID id;
    const unsigned char* p = sqlite3_column_text(pStmt, iCol);
    if (p != nullptr) {
        // The result of Parse is ignored; the header documents an empty ID for unparsable text.
        id.Parse(reinterpret_cast<const char*>(p));
    }
    return id;
}

void ColumnDateTime(sqlite3_stmt* pStmt, int iCol, BX_DateTimeEx& out)
{
    // Cleared first, so a NULL column or a failed Parse leaves out empty rather than holding a
    // caller's earlier value.
    out.Clear();
    const unsigned char* p = sqlite3_column_text(pStmt, iCol);
    if (p == nullptr) {
        return;
    }
    BX_DateTimeEx dt;
    if (dt.Parse(reinterpret_cast<const char*>(p))) {
        out = dt;
    }
}

CStringW ColumnContent(sqlite3_stmt* pStmt, int iCol)
{
    CStringW str;
    const void* p = sqlite3_column_blob(pStmt, iCol);
    int cb = sqlite3_column_bytes(pStmt, iCol);
    if (p == nullptr || cb < 2) {
        return str;
    }
    // An odd byte count drops its last byte: cb = 7 gives 3 units. A blob of 0 or 1 byte returns
    // the empty string.
    int nUnits = cb / 2;
    // The blob need not be aligned for wide characters: copy, then cut at the first zero unit.
    wchar_t* pBuf = str.GetBuffer(nUnits);
    std::memcpy(pBuf, p, static_cast<size_t>(nUnits) * sizeof(wchar_t));
    int nLength = 0;
    // Stopping at the first zero unit drops the terminator that BindContent stores, along with
    // anything after it.
    while (nLength < nUnits && pBuf[nLength] != 0) {
        ++nLength;
    }
    str.ReleaseBuffer(nLength);
    return str;
}

CStringA ColumnTextA(sqlite3_stmt* pStmt, int iCol)
{
    const unsigned char* p = sqlite3_column_text(pStmt, iCol);
    return p ? CStringA(reinterpret_cast<const char*>(p)) : CStringA();
}

CStringW ColumnUtf8(sqlite3_stmt* pStmt, int iCol)
{
    CStringW str;
    const void* p = sqlite3_column_blob(pStmt, iCol);
    int cb = sqlite3_column_bytes(pStmt, iCol);
    if (p == nullptr || cb <= 0) {
        return str;
    }
    CStringA strBytes(static_cast<const char*>(p), cb);  // ends at a zero byte it may hold
    Utf8ToCStringW(str, strBytes);
    return str;
}

int ColumnInt32(sqlite3_stmt* pStmt, int iCol)
{
    sqlite3_int64 v = sqlite3_column_int64(pStmt, iCol);
    // Going through unsigned keeps only the low 32 bits, so a stored 4294967291 comes back as -5.
    return static_cast<int>(static_cast<unsigned int>(static_cast<unsigned long long>(v)));
}

int BindContent(sqlite3_stmt* pStmt, int iParam, const wchar_t* pszContent, bool bCopy)
{
    if (pszContent == nullptr) {
        // A null text binds as the empty text, which is still a 2-byte blob holding only the zero
        // unit.
        pszContent = L"";
    }
    size_t n = std::wcslen(pszContent);
    return sqlite3_bind_blob(pStmt, iParam, pszContent, static_cast<int>((n + 1) * 2),
                             bCopy ? SQLITE_TRANSIENT : SQLITE_STATIC);
}

int BindText16Z(sqlite3_stmt* pStmt, int iParam, const CStringW& str)
{
    // The byte count includes the terminator, and SQLITE_TRANSIENT makes SQLite copy the text, so
    // str may change after the bind.
    return sqlite3_bind_text16(pStmt, iParam, static_cast<const wchar_t*>(str),
                               str.GetLength() * 2 + 2, SQLITE_TRANSIENT);
}

bool ContentMatches(const CStringW& strContent, const wchar_t* pszPattern)
{
    if (pszPattern == nullptr || *pszPattern == 0) {
        // A null or empty pattern matches every row.
        return true;
    }
    return std::wcsstr(strContent, pszPattern) != nullptr;
}

CStringA PathToUtf8(const wchar_t* pszPath)
{
    CStringA strOut;
    // With length -1 the count includes the terminator, so n > 1 means a non-empty result.
    // ReleaseBuffer(n - 1) then drops the terminator. An empty path or a failed conversion gives
    // "".
    int n = ::WideCharToMultiByte(CP_UTF8, 0, pszPath, -1, nullptr, 0, nullptr, nullptr);
    if (n > 1) {
        char* p = strOut.GetBuffer(n);
        ::WideCharToMultiByte(CP_UTF8, 0, pszPath, -1, p, n, nullptr, nullptr);
        strOut.ReleaseBuffer(n - 1);
    }
    return strOut;
}

bool FileExists(const CStringW& strPath)
{
    DWORD dw = ::GetFileAttributesW(strPath);
    // Any failure to read attributes (missing file, no access) answers false, as does a directory.
    return dw != INVALID_FILE_ATTRIBUTES && (dw & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

CStringA ToAnsi(const CStringW& str)
{
    CStringA strOut;
    if (str.IsEmpty()) {
        return strOut;
    }
    // Unlike PathToUtf8, an explicit length is passed, so n counts no terminator and the whole of
    // n is kept.
    int n = ::WideCharToMultiByte(CP_ACP, 0, str, str.GetLength(), nullptr, 0, nullptr, nullptr);
    if (n > 0) {
        char* p = strOut.GetBuffer(n);
        ::WideCharToMultiByte(CP_ACP, 0, str, str.GetLength(), p, n, nullptr, nullptr);
        strOut.ReleaseBuffer(n);
    }
    return strOut;
}

CStringW FromAnsi(const char* psz)
{
    CStringW strOut;
    if (psz == nullptr || *psz == 0) {
        return strOut;
    }
    int n = ::MultiByteToWideChar(CP_ACP, 0, psz, -1, nullptr, 0);
    if (n > 1) {
        wchar_t* p = strOut.GetBuffer(n);
        ::MultiByteToWideChar(CP_ACP, 0, psz, -1, p, n);
        strOut.ReleaseBuffer(n - 1);
    }
    return strOut;
}

void FreeDayMap(CP2PDayMap& map)
{
    FreeOwnedValues(map);
}

void FreeGroupDayMap(CGroupDayMap& map)
{
    FreeOwnedValues(map);
}

}  // namespace HistoryDBDetail

void HistoryDBDetail::CountPageRows(CHistoryConnection& db, const char* pszTable,
                                    const char* pszWhere, int& nCount, int& nMaxIndexID)
{
    long long llCount = 0, llMax = 0;
    bool bRow = false;
    // -1 marks a count that failed or returned no row.
    nCount = -1;
    if (db.QueryInt(SqlF("select count(*) from %s where %s;", pszTable, pszWhere), llCount, bRow) ==
            SQLITE_OK &&
        bRow) {
        nCount = static_cast<int>(llCount);
    }
    // When this query fails, llMax is reset to 0, so a partly written value is never reported.
    if (db.QueryInt(SqlF("select max(IndexID) from %s where %s;", pszTable, pszWhere), llMax,
                    bRow) != SQLITE_OK) {
        llMax = 0;
    }
    nMaxIndexID = static_cast<int>(llMax);
}
