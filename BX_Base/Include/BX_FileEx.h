// File handle opened from one flag word.
//
// Flag word (shared with BX_File):
//   bits 0-1  access: 1 read, 2 write, 3 read and write; 0 is refused
//   0x10      others may not read        0x20  others may not write (both: no sharing)
//   bits 8-11 creation: 1 open existing (also 0), 2 open or create, 3 create or truncate,
//             4 create new only; anything else is refused
//   0x1000    read-only attribute on a created file; 0x2000 hidden; 0x4000 archive
//
// Ownership: the destructor does NOT close the handle; the owner closes it with Close before the
// object goes (readers built on this class hand the handle on). A failed Open keeps the previous
// handle; a successful Open on an object that held a handle closes the old one.
#pragma once

#include <windows.h>

#include "WinKit/Strings.h"

namespace BX {

enum : UINT {
    FILE_ACCESS_READ = 0x1,
    FILE_ACCESS_WRITE = 0x2,
    FILE_ACCESS_READWRITE = 0x3,
    FILE_ACCESS_MASK = 0x3,
    FILE_DENY_READ = 0x10,
    FILE_DENY_WRITE = 0x20,
    FILE_OPEN_EXISTING = 0x100,
    FILE_OPEN_ALWAYS = 0x200,
    FILE_CREATE_ALWAYS = 0x300,
    FILE_CREATE_NEW = 0x400,
    FILE_CREATION_MASK = 0xF00,
    FILE_ATTR_READONLY = 0x1000,
    FILE_ATTR_HIDDEN = 0x2000,
    FILE_ATTR_ARCHIVE = 0x4000,
};

// The CreateFileW arguments that a flag word gives.
struct FileOpenArgs {
    DWORD dwAccess;
    DWORD dwShareMode;
    DWORD dwCreation;
    DWORD dwAttributes;
};

// False when the access code is 0 or the creation code lies outside 1-4.
bool TranslateFileFlags(UINT nFlags, FileOpenArgs& args);

// Opens sPath as the flag word says; INVALID_HANDLE_VALUE on failure or refused flags.
HANDLE OpenFileHandle(const CStringW& sPath, UINT nFlags);

}  // namespace BX

class BX_FileEx {
public:
    BX_FileEx();
    virtual ~BX_FileEx();
    BX_FileEx(const BX_FileEx&) = delete;
    BX_FileEx& operator=(const BX_FileEx&) = delete;

    // False for an empty path, access 0, a creation code outside 1-4 or a failed open.
    bool Open(const CStringW& sPath, UINT nFlags);
    // False when not open.
    bool Close();
    // The bytes read; -1 for a missing buffer, n <= 0 or a failed read.
    long Read(void* pBuffer, long n);
    // The bytes written; 0 for n == 0; -1 for a negative n, a missing buffer, a closed file or a
    // failed write.
    long Write(const void* pBuffer, long n);
    // Low 32 bits of the file size.
    DWORD GetLength() const;

    HANDLE GetHandle() const { return m_hFile; }
    bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }
    const CStringW& GetPath() const { return m_sPath; }

protected:
    CStringW m_sPath;
    HANDLE m_hFile;
};
