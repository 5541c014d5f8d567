// CScrollkeepData: the ".dbk" backup file and its restore.
//
// A ".dbk" is a gzip stream (level 9) whose content is the history database file of the owner,
// as the client and older viewers read it, with NewVer '2' in its system row. It is compressed as
// the live file is read inside one read transaction (the client may be writing the live file: its
// commits wait for the read), and read back into a temporary file that is checked as a whole
// before anything of it is merged.
//
// Temporary files get unique names in the history folder ("MYFILE~<hex>.tmps", "MYFILE~<hex>.db"),
// never in the process's current folder, and are deleted on every way out; the partial output of
// a backup is written beside the target and only renamed into place once it is complete.
#include <windows.h>

#include <zlib.h>

#include <cstring>
#include <vector>

#include "ScrollkeepData.h"
#include "ScrollkeepDataFiles.h"

using namespace ScrollkeepFiles;

namespace {

// Data is moved in blocks of this size in both directions.
const int kBlockSize = 32768;

// The compressed output of a backup: one gzip member written at level 9. Every write and the
// close are checked.
class CGzipOut {
public:
    CGzipOut() = default;
    ~CGzipOut() { Close(); }
    CGzipOut(const CGzipOut&) = delete;
    CGzipOut& operator=(const CGzipOut&) = delete;

    bool Open(const wchar_t* pszTarget)
    {
        Close();
        m_gz = gzopen_w(pszTarget, "wb9");
        m_ullTotal = 0;
        return m_gz != nullptr;
    }
    bool Write(const void* pData, unsigned nBytes)
    {
        if (m_gz == nullptr || gzwrite(m_gz, pData, nBytes) != static_cast<int>(nBytes)) {
            return false;
        }
        m_ullTotal += nBytes;
        return true;
    }
    // The close writes the last compressed block and the trailer: its failure is a failure.
    bool Close()
    {
        if (m_gz == nullptr) {
            return true;
        }
        const int rc = gzclose(m_gz);
        m_gz = nullptr;
        return rc == Z_OK;
    }
    unsigned long long Total() const { return m_ullTotal; }

private:
    gzFile m_gz = nullptr;
    unsigned long long m_ullTotal = 0;
};

// Compresses the file at pszSource into out. An empty source counts as a failure.
bool CompressFile(const wchar_t* pszSource, CGzipOut& out)
{
    CHandle source(::CreateFileW(pszSource, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!source.IsValid()) {
        return false;
    }
    std::vector<char> buffer(kBlockSize);
    for (;;) {
        DWORD dwRead = 0;
        if (!::ReadFile(source.Get(), buffer.data(), kBlockSize, &dwRead, nullptr)) {
            return false;
        }
        if (dwRead == 0) {
            break;
        }
        if (!out.Write(buffer.data(), static_cast<unsigned>(dwRead))) {
            return false;
        }
    }
    return out.Total() > 0;
}

// The slow way, for a file that cannot be read as it stands (see CHistoryDB::StreamMarkedCopy): a
// consistent copy by SQLite's online backup in the history folder, marked, then compressed.
bool CompressMarkedCopy(CHistoryDB& live, const CUserID& owner, const CStringW& strFolder,
                        CGzipOut& out)
{
    CTempFile copy;
    if (!copy.Create(strFolder + L"MYFILE", L".tmps", nullptr) || live.BackupTo(copy.Path()) != 0) {
        return false;
    }
    {
        CHistoryDB db;
        if (db.OpenPath(copy.Path(), false) != 0 || db.SetNewVer(owner, 2) != 0 ||
            !db.IsRestoredCopy()) {
            return false;
        }
        db.Close();
    }
    return CompressFile(copy.Path(), out);
}

// Unpacks one complete gzip stream into hTarget. The backup writer makes exactly one member and
// nothing after it, so anything else is not one of its files: false for a file that is not gzip,
// a stream that is truncated or damaged (a wrong check value or length included), any byte after
// the first member's trailer (a second member included), a stream that unpacks to nothing or to
// more than ullLimit bytes, and for a failed read or write.
bool UnpackFile(const wchar_t* pszSource, HANDLE hTarget, unsigned long long ullLimit)
{
    CHandle source(::CreateFileW(pszSource, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!source.IsValid()) {
        return false;
    }
    z_stream zs = {};
    // 16 + 15: the gzip wrapper only (no raw deflate, no zlib wrapper), the largest window.
    if (inflateInit2(&zs, 16 + 15) != Z_OK) {
        return false;
    }
    std::vector<unsigned char> input(kBlockSize);
    std::vector<unsigned char> output(kBlockSize);
    unsigned long long ullTotal = 0;
    bool bOk = true;
    bool bEnded = false;
    for (;;) {
        DWORD dwRead = 0;
        if (!::ReadFile(source.Get(), input.data(), kBlockSize, &dwRead, nullptr)) {
            bOk = false;
            break;
        }
        if (dwRead == 0) {
            break;  // end of file: complete only when the member ended
        }
        if (bEnded) {
            bOk = false;  // bytes after the member
            break;
        }
        zs.next_in = input.data();
        zs.avail_in = dwRead;
        while (bOk && zs.avail_in > 0 && !bEnded) {
            zs.next_out = output.data();
            zs.avail_out = kBlockSize;
            const int rc = inflate(&zs, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
                bOk = false;
                break;
            }
            const DWORD dwOut = static_cast<DWORD>(kBlockSize - zs.avail_out);
            ullTotal += dwOut;
            if (ullTotal > ullLimit) {
                bOk = false;
                break;
            }
            DWORD dwWritten = 0;
            if (dwOut > 0 && (!::WriteFile(hTarget, output.data(), dwOut, &dwWritten, nullptr) ||
                              dwWritten != dwOut)) {
                bOk = false;
                break;
            }
            if (rc == Z_STREAM_END) {
                bEnded = true;
            } else if (rc == Z_BUF_ERROR && dwOut == 0) {
                break;  // needs more input
            }
        }
        if (!bOk) {
            break;
        }
        if (bEnded && zs.avail_in > 0) {
            bOk = false;  // bytes after the member in the same block
            break;
        }
    }
    inflateEnd(&zs);
    return bOk && bEnded && ullTotal > 0;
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
        // Compressed beside the target and renamed into place only when complete, so that a
        // failure leaves no partial ".dbk" (and an earlier file of that name as it was).
        CTempFile part;
        if (!part.Create(CStringW(pszTargetPath), L".part", nullptr)) {
            return false;
        }
        {
            CGzipOut out;
            if (!out.Open(part.Path())) {
                return false;
            }
            // The live file read once, in one read transaction, straight into the stream; the
            // stream, not the file, carries the mark of a copy made by a backup.
            const int rc = m_db.StreamMarkedCopy(
                m_ownerId, '2',
                [&out](const unsigned char* p, unsigned n) { return out.Write(p, n); });
            if (rc == CHistoryDB::kNeedsCopy) {
                if (!CompressMarkedCopy(m_db, m_ownerId, strFolder, out)) {
                    return false;
                }
            } else if (rc != 0 || out.Total() == 0) {
                return false;
            }
            if (!out.Close()) {
                return false;
            }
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
        // Whatever the merge's connection leaves beside the copy goes with it, on every way out.
        CSideFiles sideFiles(unpacked);
        CHandle file(hFile);
        if (!UnpackFile(pszBackupPath, file.Get(), m_ullMaxRestoreBytes) ||
            !ClearWalMarks(file.Get()) || !file.Close()) {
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
