/*
 * Turns a flag word into CreateFileW arguments and opens a handle with them, and BX_FileEx wraps
 * such a handle with reads, writes and a size query. The flag word holds an access field,
 * share-deny bits, a creation field in the bits shifted down by 8, and attribute bits.
 */
#include "BX_FileEx.h"

#include "BX_Assert.h"

namespace BX {

bool TranslateFileFlags(UINT nFlags, FileOpenArgs& args)
{
    // The access field must be 1 (read), 2 (write) or 3 (both); any other value fails the
    // translation.
    switch (nFlags & FILE_ACCESS_MASK) {
        case 1:
            args.dwAccess = GENERIC_READ;
            break;
        case 2:
            args.dwAccess = GENERIC_WRITE;
            break;
        case 3:
            args.dwAccess = GENERIC_READ | GENERIC_WRITE;
            break;
        default:
            return false;
    }

    // Sharing starts open for both read and write, and each deny bit takes one of them away.
    args.dwShareMode = FILE_SHARE_READ | FILE_SHARE_WRITE;
    if (nFlags & FILE_DENY_READ) {
        args.dwShareMode &= ~static_cast<DWORD>(FILE_SHARE_READ);
    }
    if (nFlags & FILE_DENY_WRITE) {
        args.dwShareMode &= ~static_cast<DWORD>(FILE_SHARE_WRITE);
    }

    // Creation values 0 and 1 both open an existing file, 2 opens or creates, 3 always creates
    // anew, and 4 creates only if the file is missing; other values fail.
    switch ((nFlags & FILE_CREATION_MASK) >> 8) {
        case 0:
        case 1:
            args.dwCreation = OPEN_EXISTING;
            break;
        case 2:
            args.dwCreation = OPEN_ALWAYS;
            break;
        case 3:
            args.dwCreation = CREATE_ALWAYS;
            break;
        case 4:
            args.dwCreation = CREATE_NEW;
            break;
        default:
            return false;
    }

    args.dwAttributes = FILE_ATTRIBUTE_NORMAL;
    if (nFlags & FILE_ATTR_READONLY) {
        args.dwAttributes |= FILE_ATTRIBUTE_READONLY;
    }
    if (nFlags & FILE_ATTR_HIDDEN) {
        args.dwAttributes |= FILE_ATTRIBUTE_HIDDEN;
    }
    if (nFlags & FILE_ATTR_ARCHIVE) {
        args.dwAttributes |= FILE_ATTRIBUTE_ARCHIVE;
    }
    return true;
}

HANDLE OpenFileHandle(const CStringW& sPath, UINT nFlags)
{
    FileOpenArgs args;
    // An empty path or a bad flag set returns INVALID_HANDLE_VALUE without calling CreateFileW.
    if (sPath.IsEmpty() || !TranslateFileFlags(nFlags, args)) {
        return INVALID_HANDLE_VALUE;
    }
    // Not inheritable, no security descriptor.
    return ::CreateFileW(sPath.GetString(), args.dwAccess, args.dwShareMode, nullptr,
                         args.dwCreation, args.dwAttributes, nullptr);
}

}  // namespace BX

BX_FileEx::BX_FileEx() : m_hFile(INVALID_HANDLE_VALUE) {}

BX_FileEx::~BX_FileEx() = default;

bool BX_FileEx::Open(const CStringW& sPath, UINT nFlags)
{
    // As in BX_File, the old handle is closed only after the new one opens.
    HANDLE hFile = BX::OpenFileHandle(sPath, nFlags);
    if (hFile == INVALID_HANDLE_VALUE) {
        return false;
    }
    if (m_hFile != INVALID_HANDLE_VALUE) {
        ::CloseHandle(m_hFile);
    }
    m_hFile = hFile;
    m_sPath = sPath;
    return true;
}

bool BX_FileEx::Close()
{
    if (m_hFile == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    return true;
}

// Returns the bytes read, 0 at end of file, and -1 for a null buffer, a count of zero or less, a
// closed file or a read error.
long BX_FileEx::Read(void* pBuffer, long n)
{
    if (pBuffer == nullptr || n <= 0 || m_hFile == INVALID_HANDLE_VALUE) {
        return -1;
    }
    DWORD cbRead = 0;
    if (!::ReadFile(m_hFile, pBuffer, static_cast<DWORD>(n), &cbRead, nullptr)) {
        return -1;
    }
    return static_cast<long>(cbRead);
}

long BX_FileEx::Write(const void* pBuffer, long n)
{
    // A null handle also counts as closed.
    const bool bOpen = m_hFile != nullptr && m_hFile != INVALID_HANDLE_VALUE;
    BX_ASSERT_TEXT(bOpen && pBuffer != nullptr, "m_hFile != NULL && buffer != NULL");
    if (n == 0) {
        return 0;
    }
    if (n < 0 || !bOpen || pBuffer == nullptr) {
        return -1;
    }
    DWORD cbWritten = 0;
    if (!::WriteFile(m_hFile, pBuffer, static_cast<DWORD>(n), &cbWritten, nullptr)) {
        return -1;
    }
    return static_cast<long>(cbWritten);
}

DWORD BX_FileEx::GetLength() const
{
    return ::GetFileSize(m_hFile, nullptr);
}
