// Typed reads and writes in a caller's memory buffer, in the system's wire form.
//
// Wire form: 2- and 4-byte integers little-endian, single bytes as they are. A string is its byte
// count and then its bytes without terminator; the count is either a 4-byte integer or a compact
// big-endian prefix of 1 to 5 bytes (written in its shortest form). Wide text travels as UTF-8.
//
// Errors: a transfer outside the buffer, a negative count and an invalid compact prefix throw a
// `long`: BX_STREAM_READ_ERROR when reading (and for every invalid prefix), BX_STREAM_WRITE_ERROR
// when writing. A throw leaves the position where it was before the failing operation, so a caller
// that catches it may drop the record and go on. Wrong use (reading from a writing stream, a
// missing data pointer) is reported by assertion and transfers nothing.
//
// The stream never owns its buffer. A writing stream without a buffer only counts: its position
// is the number of bytes the writes would take.
#pragma once

#include <windows.h>

#include "WinKit/Strings.h"

const long BX_STREAM_READ_ERROR = static_cast<long>(0x81000001UL);
const long BX_STREAM_WRITE_ERROR = static_cast<long>(0x81000002UL);

class BX_ByteStream {
public:
    BX_ByteStream() : m_pBuf(nullptr), m_lPos(0), m_lLen(0), m_bLoad(false) {}
    BX_ByteStream(void* pBuf, long lLen, bool bLoad);
    virtual ~BX_ByteStream();

    virtual void Attach(void* pBuf, long lLen, bool bLoad);
    virtual void* GetBuffer();
    // pos + len when the range lies inside the buffer; throws otherwise.
    virtual long CheckRange(long pos, long len);
    // Moves the position by offset, then transfers len bytes there (skips them when pData is
    // null). The range is checked before anything moves.
    virtual void Transfer(long offset, long len, void* pData);

    void Read(void* pData, long n);
    void Write(const void* pData, long n);

    long GetPosition() const { return m_lPos; }
    long GetLength() const { return m_lLen; }
    bool IsLoading() const { return m_bLoad; }

    // Reverses the bytes of a value only when the host's byte order differs from the wire's.
    static void SwapBytes(char* p, int size);

    // Typed values in the wire form.
    BX_ByteStream& operator>>(char& v) { return ReadValue(v); }
    BX_ByteStream& operator>>(signed char& v) { return ReadValue(v); }
    BX_ByteStream& operator>>(unsigned char& v) { return ReadValue(v); }
    BX_ByteStream& operator>>(short& v) { return ReadValue(v); }
    BX_ByteStream& operator>>(unsigned short& v) { return ReadValue(v); }
    BX_ByteStream& operator>>(int& v) { return ReadValue(v); }
    BX_ByteStream& operator>>(unsigned int& v) { return ReadValue(v); }
    BX_ByteStream& operator>>(long& v) { return ReadValue(v); }
    BX_ByteStream& operator>>(unsigned long& v) { return ReadValue(v); }

    BX_ByteStream& operator<<(char v) { return WriteValue(v); }
    BX_ByteStream& operator<<(signed char v) { return WriteValue(v); }
    BX_ByteStream& operator<<(unsigned char v) { return WriteValue(v); }
    BX_ByteStream& operator<<(short v) { return WriteValue(v); }
    BX_ByteStream& operator<<(unsigned short v) { return WriteValue(v); }
    BX_ByteStream& operator<<(int v) { return WriteValue(v); }
    BX_ByteStream& operator<<(unsigned int v) { return WriteValue(v); }
    BX_ByteStream& operator<<(long v) { return WriteValue(v); }
    BX_ByteStream& operator<<(unsigned long v) { return WriteValue(v); }

    // The compact count prefix. Reading throws BX_STREAM_READ_ERROR for a first byte above 0xF0;
    // the count comes back as a signed 32-bit value (a 5-byte prefix may give a negative one,
    // which every string read refuses). Writing uses the shortest form.
    long ReadCompactLength();
    void WriteCompactLength(long lCount);

    // A string: its count (4-byte integer when bFixedLength, else the compact prefix), then its
    // bytes. The count is checked against the bytes left before anything is allocated. Both
    // return the string's length + 1.
    int ReadString(CStringA& strOut, bool bFixedLength);
    // The same bytes decoded from UTF-8; the text ends at the first zero byte.
    int ReadUtf8String(CStringW& strOut, bool bFixedLength);
    // Wide text is converted to UTF-8 by the caller first (CStringWToUtf8).
    void WriteString(const CStringA& strText, bool bFixedLength);

protected:
    // The host and the wire are both little-endian: nothing is ever reversed.
    static const bool s_bSwapBytes = false;

    template <typename T>
    BX_ByteStream& ReadValue(T& v)
    {
        T t = 0;
        Read(&t, sizeof(T));
        SwapBytes(reinterpret_cast<char*>(&t), sizeof(T));
        v = t;
        return *this;
    }
    template <typename T>
    BX_ByteStream& WriteValue(T v)
    {
        SwapBytes(reinterpret_cast<char*>(&v), sizeof(T));
        Write(&v, sizeof(T));
        return *this;
    }

    [[noreturn]] void Fail() const;
    // Reads a count in either form, refusing one larger than the bytes left.
    long ReadCount(bool bFixedLength);

    char* m_pBuf;
    long m_lPos;
    long m_lLen;
    bool m_bLoad;
};
