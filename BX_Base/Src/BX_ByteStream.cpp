/*
 * Reads or writes a flat, caller-owned buffer through one cursor whose direction is fixed by the
 * bLoad flag given to Attach. Every transfer passes through Transfer and CheckRange, which throw a
 * read or write error value rather than go past the buffer's length. Counts and strings carry
 * either a four-byte prefix or a compact length of one to five bytes. Reads that take several
 * steps use PositionRestorer, so a throw puts the cursor back at the start of the record.
 */
#include "BX_ByteStream.h"

#include <cstring>

#include "BX_Assert.h"
#include "BX_Utf8.h"

namespace {

// Puts the position back when a multi-part read (prefix, then bytes) throws half-way, so that a
// failed read never leaves the cursor inside a record.
class PositionRestorer {
public:
    explicit PositionRestorer(long& lPos) : m_lPos(lPos), m_lSaved(lPos) {}
    ~PositionRestorer()
    {
        if (!m_bKeep) {
            m_lPos = m_lSaved;
        }
    }
    void Keep() { m_bKeep = true; }

private:
    long& m_lPos;
    long m_lSaved;
    bool m_bKeep = false;
};

// Bytes needed for a compact length: 7 value bits fit in one byte, then 14, 21 and 28 bits, and a
// five-byte form holds anything larger.
int CompactLengthSize(unsigned long n)
{
    if (n < 0x80UL) {
        return 1;
    }
    if (n < 0x4000UL) {
        return 2;
    }
    if (n < 0x200000UL) {
        return 3;
    }
    if (n < 0x10000000UL) {
        return 4;
    }
    return 5;
}

}  // namespace

BX_ByteStream::BX_ByteStream(void* pBuf, long lLen, bool bLoad)
    : m_pBuf(nullptr), m_lPos(0), m_lLen(0), m_bLoad(false)
{
    // Not virtual dispatch here on purpose: a derived stream is not built yet.
    BX_ByteStream::Attach(pBuf, lLen, bLoad);
}

BX_ByteStream::~BX_ByteStream() = default;

void BX_ByteStream::Attach(void* pBuf, long lLen, bool bLoad)
{
    BX_ASSERT(!bLoad || pBuf);
    BX_ASSERT(lLen >= 0);
    m_pBuf = static_cast<char*>(pBuf);
    m_lLen = lLen;
    m_bLoad = bLoad;
    m_lPos = 0;
    // A reading stream without a buffer has nothing to read: every read then fails its range
    // check instead of touching a null buffer.
    if (bLoad && pBuf == nullptr) {
        m_lLen = 0;
    }
}

void* BX_ByteStream::GetBuffer()
{
    return m_pBuf;
}

void BX_ByteStream::Fail() const
{
    throw m_bLoad ? BX_STREAM_READ_ERROR : BX_STREAM_WRITE_ERROR;
}

long BX_ByteStream::CheckRange(long pos, long len)
{
    // pos + len <= length, written so that it cannot overflow.
    if (pos < 0 || len < 0 || pos > m_lLen || len > m_lLen - pos) {
        Fail();
    }
    return pos + len;
}

void BX_ByteStream::Transfer(long offset, long len, void* pData)
{
    // The offset is relative to the cursor and is added in 64 bits, so a large offset cannot wrap
    // round before the check.
    const long long llPos = static_cast<long long>(m_lPos) + offset;
    if (llPos < 0 || llPos > m_lLen) {
        Fail();
    }
    const long p = static_cast<long>(llPos);
    // The cursor moves even when no bytes are copied, so a call with null data skips len bytes.
    m_lPos = CheckRange(p, len);
    if (pData == nullptr || len == 0) {
        return;
    }
    if (m_bLoad) {
        std::memcpy(pData, m_pBuf + p, static_cast<size_t>(len));
    } else if (m_pBuf != nullptr) {
        std::memcpy(m_pBuf + p, pData, static_cast<size_t>(len));
    }
}

void BX_ByteStream::Read(void* pData, long n)
{
    // Reading from a writing stream, or into null, asserts and does nothing, and the cursor stays
    // put.
    if (!(m_bLoad && pData)) {
        BX_ASSERT_TEXT(false, "m_bLoad && pData");
        return;
    }
    if (n != 0) {
        Transfer(0, n, pData);
    }
}

void BX_ByteStream::Write(const void* pData, long n)
{
    if (!(!m_bLoad && pData)) {
        BX_ASSERT_TEXT(false, "!m_bLoad && pData");
        return;
    }
    if (n != 0) {
        Transfer(0, n, const_cast<void*>(pData));
    }
}

void BX_ByteStream::SwapBytes(char* p, int size)
{
    if (!s_bSwapBytes) {
        return;
    }
    BX_ASSERT(size > 0);
    for (int i = 0, j = size - 1; i < j; ++i, --j) {
        const char c = p[i];
        p[i] = p[j];
        p[j] = c;
    }
}

long BX_ByteStream::ReadCompactLength()
{
    PositionRestorer restore(m_lPos);
    unsigned char b[5] = {};
    Read(b, 1);
    int nMore;
    unsigned long n;
    // The lead byte's high bits give the count of bytes that follow, and its low bits give the top
    // of the value. Example: 300 is stored as 0x81 0x2C; the lead 0x81 means one more byte and
    // value bits 0x01, so the result is 0x01 << 8 | 0x2C = 300. Lead bytes above 0xF0 are refused.
    if (b[0] < 0x80) {
        nMore = 0;
        n = b[0];
    } else if (b[0] < 0xC0) {
        nMore = 1;
        n = b[0] & 0x3FUL;
    } else if (b[0] < 0xE0) {
        nMore = 2;
        n = b[0] & 0x1FUL;
    } else if (b[0] < 0xF0) {
        nMore = 3;
        n = b[0] & 0x0FUL;
    } else if (b[0] == 0xF0) {
        nMore = 4;
        n = 0;
    } else {
        throw BX_STREAM_READ_ERROR;
    }
    if (nMore > 0) {
        Read(b + 1, nMore);
        for (int i = 1; i <= nMore; ++i) {
            n = (n << 8) | b[i];
        }
    }
    restore.Keep();
    return static_cast<long>(n);
}

void BX_ByteStream::WriteCompactLength(long lCount)
{
    if (lCount < 0) {
        BX_ASSERT(lCount >= 0);
        Fail();
    }
    const unsigned long n = static_cast<unsigned long>(lCount);
    unsigned char b[5];
    const int nSize = CompactLengthSize(n);
    static const unsigned char s_lead[6] = {0, 0x00, 0x80, 0xC0, 0xE0, 0xF0};
    // The five-byte form has a bare 0xF0 lead and the whole 32-bit value in the next four bytes,
    // high byte first.
    if (nSize == 5) {
        b[0] = 0xF0;
        b[1] = static_cast<unsigned char>(n >> 24);
        b[2] = static_cast<unsigned char>(n >> 16);
        b[3] = static_cast<unsigned char>(n >> 8);
        b[4] = static_cast<unsigned char>(n);
    } else {
        // Smaller values are stored high byte first, then the size's lead pattern is ORed into the
        // first byte, whose top bits the size limits leave free.
        for (int i = nSize - 1; i >= 0; --i) {
            b[i] = static_cast<unsigned char>(n >> (8 * (nSize - 1 - i)));
        }
        b[0] = static_cast<unsigned char>(b[0] | s_lead[nSize]);
    }
    Write(b, nSize);
}

long BX_ByteStream::ReadCount(bool bFixedLength)
{
    long lCount;
    if (bFixedLength) {
        *this >> lCount;
    } else {
        lCount = ReadCompactLength();
    }
    // A count from the wire is refused before anything is allocated for it.
    CheckRange(m_lPos, lCount);
    return lCount;
}

int BX_ByteStream::ReadString(CStringA& strOut, bool bFixedLength)
{
    if (!m_bLoad) {
        BX_ASSERT_TEXT(false, "m_bLoad && pData");
        // On a writing stream nothing is read, and the current length of strOut plus one is
        // returned.
        return strOut.GetLength() + 1;
    }
    PositionRestorer restore(m_lPos);
    const long lCount = ReadCount(bFixedLength);
    if (lCount == 0) {
        strOut.Empty();
    } else {
        // The text is read into a work string, so strOut stays as it was if the read throws.
        CStringA strWork;
        char* p = strWork.GetBufferSetLength(static_cast<int>(lCount));
        Read(p, lCount);
        strWork.ReleaseBufferSetLength(static_cast<int>(lCount));
        strOut = strWork;
    }
    restore.Keep();
    return strOut.GetLength() + 1;
}

int BX_ByteStream::ReadUtf8String(CStringW& strOut, bool bFixedLength)
{
    CStringA strWork;
    ReadString(strWork, bFixedLength);
    Utf8ToCStringW(strOut, strWork.GetString());
    return strOut.GetLength() + 1;
}

void BX_ByteStream::WriteString(const CStringA& strText, bool bFixedLength)
{
    if (m_bLoad) {
        BX_ASSERT_TEXT(false, "!m_bLoad && pData");
        return;
    }
    const long lCount = strText.GetLength();
    const long lPrefix = bFixedLength ? 4 : CompactLengthSize(static_cast<unsigned long>(lCount));
    // The whole string must fit before its prefix is written: a write that throws moves nothing.
    CheckRange(m_lPos, lPrefix);
    CheckRange(m_lPos + lPrefix, lCount);
    if (bFixedLength) {
        *this << lCount;
    } else {
        WriteCompactLength(lCount);
    }
    Write(strText.GetString(), lCount);
}
