/*
 * Holds one Win32 file handle, which Open replaces, Close and the destructor release, and Write
 * uses; paths and flags go through BX::TranslateFileFlags and BX::OpenFileHandle.
 */
#include "BX_File.h"

#include "BX_Assert.h"

BX_File::BX_File() : m_hFile(INVALID_HANDLE_VALUE) {}

BX_File::~BX_File()
{
    Close();
}

bool BX_File::Open(const CStringW& sPath, UINT nFlags)
{
    if (sPath.IsEmpty()) {
        return false;
    }
    BX::FileOpenArgs args;
    // The flags are checked first, so a bad flag set asserts, while a failed open does not.
    if (!BX::TranslateFileFlags(nFlags, args)) {
        BX_ASSERT(FALSE);
        return false;
    }
    HANDLE hFile = BX::OpenFileHandle(sPath, nFlags);
    if (hFile == INVALID_HANDLE_VALUE) {
        return false;
    }
    // The new handle is opened before the old one is closed, so a failed Open keeps the previous
    // file.
    if (m_hFile != INVALID_HANDLE_VALUE) {
        ::CloseHandle(m_hFile);
    }
    m_hFile = hFile;
    m_sPath = sPath;
    return true;
}

int BX_File::Close()
{
    if (m_hFile == INVALID_HANDLE_VALUE) {
        return 0;
    }
    ::CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    return 1;
}

long BX_File::Write(const void* lpWriteBuf, long n)
{
    BX_ASSERT(INVALID_HANDLE_VALUE != m_hFile);
    BX_ASSERT(NULL != lpWriteBuf);
    if (n == 0) {
        return 0;
    }
    if (n < 0 || m_hFile == INVALID_HANDLE_VALUE || lpWriteBuf == nullptr) {
        return -1;
    }
    DWORD cbWritten = 0;
    if (!::WriteFile(m_hFile, lpWriteBuf, static_cast<DWORD>(n), &cbWritten, nullptr)) {
        return -1;
    }
    return static_cast<long>(cbWritten);
}
