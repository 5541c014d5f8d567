// CScrollkeepData: the ".dbk" backup file and its restore.
//
// A ".dbk" is a gzip stream (level 9) whose content is the history database file of the owner,
// as the client and older viewers read it, with NewVer '2' in its system row. It is written from
// a consistent copy made by SQLite's online backup (the client may be writing the live file), and
// read back into a temporary file that is checked as a whole before anything of it is merged.
//
// Temporary files get unique names in the history folder ("MYFILE~<hex>.tmps", "MYFILE~<hex>.db"),
// never in the process's current folder, and are deleted on every way out; the partial output of
// a backup is written beside the target and only renamed into place once it is complete.
#include <windows.h>

#include <zlib.h>

#include <vector>

#include "ScrollkeepData.h"

namespace {

// Data is moved in blocks of this size in both directions.
const int kBlockSize = 32768;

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
    // the handle open in phFile (when given; else closes it). False when no such file can be
    // made.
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
            HANDLE h = ::CreateFileW(strPath, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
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
CStringW FolderOf(const CStringW& strPath)
{
    const int nSlash = strPath.ReverseFind(L'\\');
    return nSlash >= 0 ? strPath.Left(nSlash + 1) : CStringW();
}

// Compresses the file at pszSource into a new gzip file at pszTarget. Every write and the close
// are checked; an empty source counts as a failure.
bool CompressFile(const wchar_t* pszSource, const wchar_t* pszTarget)
{
    CHandle source(::CreateFileW(pszSource, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!source.IsValid()) {
        return false;
    }
    gzFile gz = gzopen_w(pszTarget, "wb9");
    if (gz == nullptr) {
        return false;
    }
    std::vector<char> buffer(kBlockSize);
    unsigned long long ullTotal = 0;
    bool bOk = true;
    for (;;) {
        DWORD dwRead = 0;
        if (!::ReadFile(source.Get(), buffer.data(), kBlockSize, &dwRead, nullptr)) {
            bOk = false;
            break;
        }
        if (dwRead == 0) {
            break;
        }
        if (gzwrite(gz, buffer.data(), static_cast<unsigned>(dwRead)) != static_cast<int>(dwRead)) {
            bOk = false;
            break;
        }
        ullTotal += dwRead;
    }
    // The close writes the last compressed block and the trailer: its failure is a failure.
    if (gzclose(gz) != Z_OK) {
        bOk = false;
    }
    return bOk && ullTotal > 0;
}

// Unpacks one complete gzip stream into hTarget. False for a file that is not gzip, a stream that
// is truncated or damaged (a wrong check value included), one that unpacks to nothing or to more
// than ullLimit bytes, and for a failed write.
bool UnpackFile(const wchar_t* pszSource, HANDLE hTarget, unsigned long long ullLimit)
{
    gzFile gz = gzopen_w(pszSource, "rb9");
    if (gz == nullptr) {
        return false;
    }
    std::vector<char> buffer(kBlockSize);
    unsigned long long ullTotal = 0;
    bool bOk = true;
    bool bFormatChecked = false;
    for (;;) {
        const int nRead = gzread(gz, buffer.data(), kBlockSize);
        if (nRead < 0) {
            bOk = false;
            break;
        }
        if (nRead == 0) {
            break;
        }
        if (!bFormatChecked) {
            // zlib passes a file without the gzip header through unchanged: that is no backup.
            bFormatChecked = true;
            if (gzdirect(gz)) {
                bOk = false;
                break;
            }
        }
        ullTotal += static_cast<unsigned long long>(nRead);
        if (ullTotal > ullLimit) {
            bOk = false;
            break;
        }
        DWORD dwWritten = 0;
        if (!::WriteFile(hTarget, buffer.data(), static_cast<DWORD>(nRead), &dwWritten, nullptr) ||
            dwWritten != static_cast<DWORD>(nRead)) {
            bOk = false;
            break;
        }
    }
    // A stream that ends early reads like an end of file; only the error state tells.
    int nError = Z_OK;
    gzerror(gz, &nError);
    if (nError != Z_OK) {
        bOk = false;
    }
    if (gzclose(gz) != Z_OK) {
        bOk = false;
    }
    return bOk && ullTotal > 0;
}

}  // namespace

bool CScrollkeepData::WriteBackup(const wchar_t* pszTargetPath)
{
    if (pszTargetPath == nullptr || *pszTargetPath == 0 || !m_db.IsOpen() || !m_ownerId.IsValid()) {
        return false;
    }
    const CStringW strFolder = FolderOf(m_db.GetPath());
    if (strFolder.IsEmpty()) {
        return false;
    }
    try {
        // 1. A consistent copy of the live file, whatever the client is doing with it.
        CTempFile copy;
        if (!copy.Create(strFolder + L"MYFILE", L".tmps", nullptr) ||
            m_db.BackupTo(copy.Path()) != 0) {
            return false;
        }
        // 2. The copy, not the live file, is marked as one made by a backup.
        {
            CHistoryDB db;
            if (db.OpenPath(copy.Path(), false) != 0 || db.SetNewVer(m_ownerId, 2) != 0 ||
                !db.IsRestoredCopy()) {
                return false;
            }
            db.Close();
        }
        // 3. Compressed beside the target and renamed into place only when complete, so that a
        //    failure leaves no partial ".dbk" (and an earlier file of that name as it was).
        CTempFile part;
        if (!part.Create(CStringW(pszTargetPath), L".part", nullptr) ||
            !CompressFile(copy.Path(), part.Path())) {
            return false;
        }
        if (!::MoveFileExW(part.Path(), pszTargetPath,
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return false;
        }
        part.Release();
        return true;
    } catch (...) {
        return false;
    }
}

int CScrollkeepData::RestoreBackup(const wchar_t* pszBackupPath)
{
    if (pszBackupPath == nullptr || *pszBackupPath == 0 || !m_db.IsOpen() || !m_ownerId.IsValid()) {
        return -1;
    }
    const CStringW strFolder = FolderOf(m_db.GetPath());
    if (strFolder.IsEmpty()) {
        return -1;
    }
    try {
        CTempFile unpacked;
        HANDLE hFile = INVALID_HANDLE_VALUE;
        if (!unpacked.Create(strFolder + L"MYFILE", L".db", &hFile)) {
            return -1;
        }
        CHandle file(hFile);
        if (!UnpackFile(pszBackupPath, file.Get(), m_ullMaxRestoreBytes) || !file.Close()) {
            return -1;
        }
        const int nResult = ImportDatabase(unpacked.Path());
        if (nResult == 0) {
            // The caches follow the merged tables; the day maps and the department map already
            // hold what the merge did to them.
            {
                CHistoryReadScope read(m_db);
                m_db.LoadAll(m_ownerId, m_mapPeers, m_arrMeetings, m_mapGroups);
            }
            m_bNoDbWrite = 1;
        }
        return nResult;
    } catch (...) {
        return -1;
    }
}
