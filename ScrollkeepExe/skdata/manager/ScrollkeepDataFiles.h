// File helpers shared by the data manager's units that work with scratch copies of history files
// (the restore of a ".dbk" and the recovery of a damaged file). Not for use outside skdata.
#pragma once

#include <windows.h>

#include <cstring>
#include <initializer_list>

#include "WinKit/Strings.h"

namespace ScrollkeepFiles {

// Deletes its file when it goes out of scope, unless released.
class CTempFile {
public:
    CTempFile() = default;
    ~CTempFile()
    {
        if (!m_strPath.IsEmpty()) {
            ::DeleteFileW(m_strPath);
        }
    }
    CTempFile(const CTempFile&) = delete;
    CTempFile& operator=(const CTempFile&) = delete;

    // Creates an empty file "<prefix>~<8 hex digits><ext>" that did not exist before and keeps
    // the handle (read and write, not shared) open in phFile when given; else closes it. False
    // when no such file can be made.
    bool Create(const CStringW& strPrefix, const wchar_t* pszExt, HANDLE* phFile)
    {
        static volatile LONG s_nCounter = 0;
        for (int nTry = 0; nTry < 64; ++nTry) {
            const DWORD dwUnique =
                (::GetCurrentProcessId() << 16) ^ ::GetTickCount() ^
                static_cast<DWORD>(::InterlockedIncrement(&s_nCounter)) * 2654435761u;
            CStringW strPath;
            strPath.Format(L"%s~%08lX%s", strPrefix.GetString(),
                           static_cast<unsigned long>(dwUnique), pszExt);
            HANDLE h = ::CreateFileW(strPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h == INVALID_HANDLE_VALUE) {
                const DWORD dwError = ::GetLastError();
                if (dwError == ERROR_FILE_EXISTS || dwError == ERROR_ALREADY_EXISTS) {
                    continue;
                }
                return false;
            }
            m_strPath = strPath;
            if (phFile != nullptr) {
                *phFile = h;
            } else {
                ::CloseHandle(h);
            }
            return true;
        }
        return false;
    }
    const CStringW& Path() const { return m_strPath; }
    // The file now belongs elsewhere (it was renamed into place).
    void Release() { m_strPath.Empty(); }

private:
    CStringW m_strPath;
};

// Removes what SQLite may have left beside a scratch database ("-wal", "-shm", "-journal").
inline void DeleteSideFiles(const CStringW& strPath)
{
    if (strPath.IsEmpty()) {
        return;
    }
    for (const wchar_t* pszSuffix : {L"-wal", L"-shm", L"-journal"}) {
        ::DeleteFileW(strPath + pszSuffix);
    }
}

// Declared after its CTempFile, so that it runs first: the side files go before the file.
class CSideFiles {
public:
    explicit CSideFiles(const CTempFile& file) : m_file(file) {}
    ~CSideFiles() { DeleteSideFiles(m_file.Path()); }
    CSideFiles(const CSideFiles&) = delete;
    CSideFiles& operator=(const CSideFiles&) = delete;

private:
    const CTempFile& m_file;
};

class CHandle {
public:
    explicit CHandle(HANDLE h = INVALID_HANDLE_VALUE) : m_h(h) {}
    ~CHandle() { Close(); }
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;
    HANDLE Get() const { return m_h; }
    bool IsValid() const { return m_h != INVALID_HANDLE_VALUE && m_h != nullptr; }
    bool Close()
    {
        bool bOk = true;
        if (IsValid()) {
            bOk = ::CloseHandle(m_h) != FALSE;
        }
        m_h = INVALID_HANDLE_VALUE;
        return bOk;
    }

private:
    HANDLE m_h;
};

// The folder of a file path, with its trailing backslash; empty without one.
inline CStringW FolderOf(const CStringW& strPath)
{
    const int nSlash = strPath.ReverseFind(L'\\');
    return nSlash >= 0 ? strPath.Left(nSlash + 1) : CStringW();
}

// The first 100 bytes of a file: the SQLite database header when bHeader.
inline bool ReadDbHeader(HANDLE hFile, unsigned char (&header)[100], bool& bHeader)
{
    static const char kMagic[] = "SQLite format 3";  // with its zero byte: 16 bytes
    bHeader = false;
    DWORD dwRead = 0;
    LARGE_INTEGER zero = {};
    if (!::SetFilePointerEx(hFile, zero, nullptr, FILE_BEGIN) ||
        !::ReadFile(hFile, header, sizeof(header), &dwRead, nullptr)) {
        return false;
    }
    bHeader = dwRead == sizeof(header) && std::memcmp(header, kMagic, sizeof(kMagic)) == 0;
    return true;
}

// SQLite marks a database in WAL mode by 2 in the header's write and read version bytes (18, 19);
// opening such a file makes "-wal" and "-shm" beside it. A scratch copy is ours and holds no log
// of its own (only the main file was copied or packed), so it is marked for the rollback journal
// before it is opened: its rows read the same, and no side file is made. Files that are not
// databases are left to the checks of whoever opens them.
inline bool ClearWalMarks(HANDLE hFile)
{
    unsigned char header[100] = {};
    bool bHeader = false;
    if (!ReadDbHeader(hFile, header, bHeader)) {
        return false;
    }
    if (!bHeader || (header[18] != 2 && header[19] != 2)) {
        return true;
    }
    unsigned char versions[2] = {static_cast<unsigned char>(header[18] == 2 ? 1 : header[18]),
                                 static_cast<unsigned char>(header[19] == 2 ? 1 : header[19])};
    LARGE_INTEGER at = {};
    at.QuadPart = 18;
    DWORD dwWritten = 0;
    return ::SetFilePointerEx(hFile, at, nullptr, FILE_BEGIN) &&
           ::WriteFile(hFile, versions, 2, &dwWritten, nullptr) && dwWritten == 2;
}

// SQLite refuses a database as a whole for a header field it does not take: a read version above
// 2, payload fractions other than 64/32/32, a usable page size below 480 bytes, a schema format
// above 4 ("unsupported file format"). A scratch copy of a damaged file gets the values the
// history's own files have there, so that its rows can be read; nothing else of it changes.
// Files that are not databases are left to the checks of whoever opens them.
inline bool MendRefusedHeader(HANDLE hFile)
{
    unsigned char header[100] = {};
    bool bHeader = false;
    if (!ReadDbHeader(hFile, header, bHeader)) {
        return false;
    }
    if (!bHeader) {
        return true;
    }
    unsigned char mended[100];
    std::memcpy(mended, header, sizeof(mended));
    for (int i : {18, 19}) {
        if (mended[i] > 2) {
            mended[i] = 1;
        }
    }
    mended[21] = 64;
    mended[22] = 32;
    mended[23] = 32;
    const unsigned long ulPageSize =
        ((static_cast<unsigned long>(mended[16]) << 8) | mended[17]) == 1
            ? 65536
            : (static_cast<unsigned long>(mended[16]) << 8) | mended[17];
    if (ulPageSize >= 512 && ulPageSize - mended[20] < 480) {
        mended[20] = 0;
    }
    if (mended[44] != 0 || mended[45] != 0 || mended[46] != 0 || mended[47] > 4) {
        mended[44] = mended[45] = mended[46] = 0;
        mended[47] = 4;
    }
    if (std::memcmp(mended, header, sizeof(mended)) == 0) {
        return true;
    }
    LARGE_INTEGER at = {};
    DWORD dwWritten = 0;
    return ::SetFilePointerEx(hFile, at, nullptr, FILE_BEGIN) &&
           ::WriteFile(hFile, mended, sizeof(mended), &dwWritten, nullptr) &&
           dwWritten == sizeof(mended);
}

// A database cut short is refused as a whole by SQLite when its header gives more pages than the
// file holds. A scratch copy is brought back to the header's size (the missing pages read as
// zeros, which SQLite reports as damaged only where they are reached), so that the pages before
// the cut stay readable. Nothing is done beyond ullLimit bytes or without a valid page count.
inline bool ExtendToHeaderSize(HANDLE hFile, unsigned long long ullLimit)
{
    unsigned char h[100] = {};
    bool bHeader = false;
    if (!ReadDbHeader(hFile, h, bHeader)) {
        return false;
    }
    if (!bHeader) {
        return true;
    }
    auto be32 = [&h](int i) {
        return (static_cast<unsigned long>(h[i]) << 24) |
               (static_cast<unsigned long>(h[i + 1]) << 16) |
               (static_cast<unsigned long>(h[i + 2]) << 8) | static_cast<unsigned long>(h[i + 3]);
    };
    unsigned long ulPageSize = (static_cast<unsigned long>(h[16]) << 8) | h[17];
    if (ulPageSize == 1) {
        ulPageSize = 65536;
    }
    if (ulPageSize < 512 || ulPageSize > 65536 || (ulPageSize & (ulPageSize - 1)) != 0) {
        return true;
    }
    const unsigned long ulPages = be32(28);
    if (ulPages == 0 || be32(24) != be32(92)) {
        return true;  // the count is not valid: SQLite goes by the file's size
    }
    const unsigned long long ullWanted = static_cast<unsigned long long>(ulPages) * ulPageSize;
    LARGE_INTEGER size = {};
    if (!::GetFileSizeEx(hFile, &size)) {
        return false;
    }
    if (ullWanted <= static_cast<unsigned long long>(size.QuadPart) || ullWanted > ullLimit) {
        return true;
    }
    LARGE_INTEGER at = {};
    at.QuadPart = static_cast<LONGLONG>(ullWanted);
    return ::SetFilePointerEx(hFile, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(hFile);
}

}  // namespace ScrollkeepFiles
