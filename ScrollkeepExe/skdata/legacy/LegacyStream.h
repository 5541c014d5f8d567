// Readers of the legacy history files' byte form, the form the client wrote before the history
// moved into SQLite.
//
// Wire form: 16- and 32-bit integers big-endian; a string is a 32-bit big-endian byte count and
// then that many bytes of UTF-8 without terminator (the text ends at the first zero byte, if any);
// a date is the two 32-bit words of a CHistoryDate, word 1 first.
//
// The files are outside input. Every count is checked against the bytes that remain before
// anything is allocated, so a damaged or hostile file fails at once instead of asking for
// gigabytes. Failures are thrown as a `long`: CFileByteStream throws kFileStreamError,
// CFileArchive the kArchive* codes. The readers never catch what they throw; the import does.
//
// Only the reading side exists: nothing in the system writes legacy files.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>

#include "BX_ByteStream.h"
#include "BX_FileEx.h"
#include "PackedDateTime.h"
#include "WinKit/Strings.h"

class CFileByteStream;

// A BX_FileEx that closes its handle when it goes (the base class's destructor leaves it open, as
// the base library has always had it): the owner every reader of the legacy files uses.
class CClosingFile : public BX_FileEx {
public:
    CClosingFile() = default;
    ~CClosingFile() override
    {
        if (IsOpen())
            Close();
    }
    CClosingFile(const CClosingFile&) = delete;
    CClosingFile& operator=(const CClosingFile&) = delete;
};

// A date as the legacy files carry it.
class CHistoryDate : public CPackedDateTime {
public:
    CHistoryDate() noexcept = default;
    CHistoryDate(const CHistoryDate& src) noexcept = default;
    CHistoryDate(const CPackedDateTime& src) noexcept : CPackedDateTime(src) {}
    CHistoryDate& operator=(const CHistoryDate& src) noexcept = default;

    // Word 1, then word 2, each a 4-byte big-endian integer.
    virtual void LoadFromFile(CFileByteStream& ar);
};

// Reads a file directly, at positions the caller seeks to. Used for the per-peer message files and
// the meetings file, whose blocks are reached through offsets kept in the index. Reads are served
// from a small read-ahead buffer; the file is never written.
class CFileByteStream : public BX_ByteStream {
public:
    // The one code every failure throws.
    static constexpr long kFileStreamError = 1;
    // No single string of a legacy file is longer than this; a longer count is damage.
    static constexpr long kMaxStringBytes = 16 * 1024 * 1024;

    CFileByteStream();
    ~CFileByteStream() override;
    CFileByteStream(const CFileByteStream&) = delete;
    CFileByteStream& operator=(const CFileByteStream&) = delete;

    // Opens an existing file for reading (others may read); closes an open handle first. Only
    // bLoad == true is supported: the legacy files are never written. True when the handle is
    // valid.
    bool Open(const wchar_t* pszPath, bool bLoad);
    // -1 when no handle is open, else CloseHandle's result; the handle is then closed.
    int Close();
    bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }

    // The file's size as it was when opened; 0 when it could not be had.
    LONGLONG GetLength() const { return m_llSize; }
    // The new position (method FILE_BEGIN, FILE_CURRENT or FILE_END); -1 and no move when the
    // result would be negative or the method is unknown.
    LONGLONG Seek(LONGLONG llDistance, DWORD dwMethod);
    LONGLONG GetPosition() const { return m_llPos; }
    bool IsEOF() const { return m_llPos >= m_llSize; }
    // Bytes between the position and the end (0 when at or beyond the end).
    LONGLONG GetRemaining() const { return m_llPos < m_llSize ? m_llSize - m_llPos : 0; }

    CFileByteStream& ReadByte(BYTE& value);
    CFileByteStream& ReadInt16(WORD& value);
    CFileByteStream& ReadInt32(DWORD& value);
    // The string form; a count beyond the bytes left (or beyond kMaxStringBytes) throws before
    // anything is allocated. The text is decoded into the value's own buffer when it is not
    // shared and large enough, so a reader that reuses one value allocates nothing per string.
    CFileByteStream& ReadString(CStringW& value);
    // The string form's bytes as stored, not decoded (the same checks): for a reader that meets
    // the same text again and again (the names of a day's records) and decodes it once.
    CFileByteStream& ReadStringBytes(std::string& bytes);
    // The same bytes without a copy when they lie in the read-ahead buffer (else copied into a
    // buffer of the stream's): valid until the next read of this stream.
    CFileByteStream& ReadStringView(const char*& pBytes, DWORD& dwCount);
    // UTF-8 bytes as ReadString decodes them (the text ends at the first zero byte).
    static void DecodeString(const std::string& bytes, CStringW& value);
    // Has the date read itself from this stream.
    CFileByteStream& LoadObject(CHistoryDate& value);

    // Reverses the order of n bytes.
    static void SwapBytes(void* pBytes, int n);

private:
    // Copies n bytes at the position and advances; throws when fewer are there. Bytes already in
    // the read-ahead buffer are taken here; the rest goes through ReadRawFromFile.
    void ReadRaw(void* pDest, DWORD n)
    {
        const LONGLONG llInBuf = m_llPos - m_llBufStart;
        if (m_dwBufLen != 0 && llInBuf >= 0 && llInBuf + n <= static_cast<LONGLONG>(m_dwBufLen)) {
            std::memcpy(pDest, m_pBuf + llInBuf, n);
            m_llPos += n;
            return;
        }
        ReadRawFromFile(pDest, n);
    }
    void ReadRawFromFile(void* pDest, DWORD n);
    // Reads a string's count and checks it against the bytes left and kMaxStringBytes.
    DWORD ReadStringCount();
    [[noreturn]] static void Fail();

    enum : DWORD { kBufferSize = 64 * 1024 };

    std::string m_scratch;  // ReadString's bytes, kept so that a string costs no allocation here

    HANDLE m_hFile;
    LONGLONG m_llSize;
    LONGLONG m_llPos;
    LONGLONG m_llBufStart;  // file offset of m_pBuf[0]
    DWORD m_dwBufLen;       // valid bytes in m_pBuf
    BYTE* m_pBuf;
};

// Loads a whole file into memory and reads from there. Used for the index file. The file object is
// the caller's: the archive never closes it.
class CFileArchive {
public:
    // No file given, or a caller's buffer smaller than the file.
    static constexpr long kArchiveNoFile = static_cast<long>(0x81000000UL);
    // A read beyond the file's bytes, or a failed read of the file.
    static constexpr long kArchiveReadError = static_cast<long>(0x81000001UL);
    // No memory for the buffer.
    static constexpr long kArchiveNoMemory = static_cast<long>(0x81000003UL);

    // Reads the whole file: the buffer is nBufferSize bytes, or the file's length when that is
    // larger (with a caller's buffer that is too small: kArchiveNoFile). Throws kArchiveNoMemory
    // when the buffer cannot be had and kArchiveReadError when the file cannot be read whole.
    CFileArchive(BX_FileEx* pFile, DWORD nBufferSize, BYTE* pCallerBuffer = nullptr);
    ~CFileArchive();
    CFileArchive(const CFileArchive&) = delete;
    CFileArchive& operator=(const CFileArchive&) = delete;

    // n == 0 does nothing; a read beyond the file's bytes throws kArchiveReadError.
    void Read(void* pDest, DWORD n);
    CFileArchive& ReadInt32(DWORD& value);
    // The count, then the bytes; a count beyond the bytes left throws kArchiveReadError before
    // anything is allocated. The text ends at the first zero byte.
    CFileArchive& ReadStringA(CStringA& value);
    // ReadStringA, then UTF-8 decoding.
    CFileArchive& ReadString(CStringW& value);
    // Detaches the file (which stays open).
    void Close();

    DWORD GetPosition() const { return m_nPos; }
    DWORD GetLength() const { return m_nLength; }
    DWORD GetRemaining() const { return m_nLength - m_nPos; }

private:
    BX_FileEx* m_pFile;
    DWORD m_nPos;
    DWORD m_nCapacity;
    DWORD m_nLength;  // the readable extent: the file's length
    BYTE* m_pBuf;
    bool m_bCallerBuffer;
};
