// File handle opened from the BX_FileEx flag word (see BX_FileEx.h), for writers that own the
// handle: the destructor closes it. A failed Open keeps the previous handle; a successful Open on
// an object that held a handle closes the old one.
#pragma once

#include <windows.h>

#include "BX_FileEx.h"
#include "WinKit/Strings.h"

class BX_File {
public:
    BX_File();
    virtual ~BX_File();
    BX_File(const BX_File&) = delete;
    BX_File& operator=(const BX_File&) = delete;

    // False for an empty path, access 0 or a creation code outside 1-4 (both asserted) or a failed
    // open.
    bool Open(const CStringW& sPath, UINT nFlags);
    // 1 when closed, 0 when it was not open.
    int Close();
    // The bytes written; 0 for n == 0; -1 for a negative n, a missing buffer, a closed file or a
    // failed write.
    long Write(const void* lpWriteBuf, long n);

    HANDLE GetHandle() const { return m_hFile; }
    bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }
    const CStringW& GetPath() const { return m_sPath; }

protected:
    CStringW m_sPath;
    HANDLE m_hFile;
};
