/*
 * Reads the legacy files' byte form in two ways: CFileByteStream reads a file at positions the
 * caller seeks to, through a 64 KB read-ahead buffer, and CFileArchive loads a whole file into
 * memory once and reads from there. Both decode 32-bit integers big-endian through FromBigEndian32
 * and strings as a count followed by bytes, checking each count against the bytes left and
 * throwing a long code on failure. A CFileByteStream is used as Open, then Seek, then reads; its
 * buffer is allocated at the first refill and kept across Close and Open until destruction.
 */
#include "LegacyStream.h"

#include <cstring>
#include <new>

#include "BX_FileEx.h"
#include "BX_Utf8.h"

namespace {

// Most significant byte first: bytes 00 00 01 02 give 0x00000102, which is 258.
DWORD FromBigEndian32(const BYTE* p)
{
    return (static_cast<DWORD>(p[0]) << 24) | (static_cast<DWORD>(p[1]) << 16) |
           (static_cast<DWORD>(p[2]) << 8) | static_cast<DWORD>(p[3]);
}

}  // namespace

// ---- CHistoryDate ------------------------------------------------------------------------------

void CHistoryDate::LoadFromFile(CFileByteStream& ar)
{
    DWORD dwWord1 = 0;
    DWORD dwWord2 = 0;
    ar.ReadInt32(dwWord1);
    ar.ReadInt32(dwWord2);
    // Word 1 comes first on the wire, so the order of the two reads must stay as it is.
    SetWords(dwWord1, dwWord2);
}

// ---- CFileByteStream ---------------------------------------------------------------------------

CFileByteStream::CFileByteStream()
    : m_hFile(INVALID_HANDLE_VALUE),
      m_llSize(0),
      m_llPos(0),
      m_llBufStart(0),
      m_dwBufLen(0),
      m_pBuf(nullptr)
{
}

CFileByteStream::~CFileByteStream()
{
    Close();
    // Close keeps the buffer so that a later Open can reuse it; only the destructor frees it.
    delete[] m_pBuf;
}

void CFileByteStream::Fail()
{
    throw kFileStreamError;
}

bool CFileByteStream::Open(const wchar_t* pszPath, bool bLoad)
{
    // The old handle is closed even when the call is then refused, so a refused Open always leaves
    // the stream closed.
    Close();
    if (!bLoad || pszPath == nullptr || *pszPath == 0)
        return false;
    m_hFile = ::CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_hFile == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    // The size is taken once here; if it cannot be had it stays 0, so GetRemaining is 0 and every
    // read fails.
    m_llSize = ::GetFileSizeEx(m_hFile, &size) ? size.QuadPart : 0;
    m_llPos = 0;
    // The buffered bytes belong to the previous file, so the buffer is marked empty while its
    // memory is kept.
    m_llBufStart = 0;
    m_dwBufLen = 0;
    return true;
}

int CFileByteStream::Close()
{
    if (m_hFile == INVALID_HANDLE_VALUE)
        return -1;
    const BOOL bClosed = ::CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_llSize = 0;
    m_llPos = 0;
    m_dwBufLen = 0;
    return bClosed ? 1 : 0;
}

LONGLONG CFileByteStream::Seek(LONGLONG llDistance, DWORD dwMethod)
{
    LONGLONG llBase = 0;
    switch (dwMethod) {
        case FILE_BEGIN:
            llBase = 0;
            break;
        case FILE_CURRENT:
            llBase = m_llPos;
            break;
        case FILE_END:
            llBase = m_llSize;
            break;
        default:
            return -1;
    }
    // Only the logical position moves, without a system call; a position past the end is accepted,
    // and the next read then fails because GetRemaining is 0.
    const LONGLONG llNew = llBase + llDistance;
    if (llNew < 0)
        return -1;
    m_llPos = llNew;
    return m_llPos;
}

void CFileByteStream::ReadRawFromFile(void* pDest, DWORD n)
{
    // The whole request is checked against the size before anything is copied, so a short file
    // fails at once rather than part-way.
    if (m_hFile == INVALID_HANDLE_VALUE || static_cast<LONGLONG>(n) > GetRemaining())
        Fail();
    BYTE* pOut = static_cast<BYTE*>(pDest);
    while (n > 0) {
        const LONGLONG llInBuf = m_llPos - m_llBufStart;
        if (m_dwBufLen > 0 && llInBuf >= 0 && llInBuf < static_cast<LONGLONG>(m_dwBufLen)) {
            const DWORD dwOffset = static_cast<DWORD>(llInBuf);
            DWORD dwTake = m_dwBufLen - dwOffset;
            if (dwTake > n)
                dwTake = n;
            std::memcpy(pOut, m_pBuf + dwOffset, dwTake);
            pOut += dwTake;
            n -= dwTake;
            m_llPos += dwTake;
            continue;
        }
        // Refill the read-ahead buffer at the position.
        if (m_pBuf == nullptr) {
            // nothrow turns a failed allocation into kFileStreamError instead of std::bad_alloc.
            m_pBuf = new (std::nothrow) BYTE[kBufferSize];
            if (m_pBuf == nullptr)
                Fail();
        }
        m_dwBufLen = 0;
        LARGE_INTEGER li;
        li.QuadPart = m_llPos;
        // Seek never moves the system's file pointer, so it is set here from the logical position
        // before each refill.
        if (!::SetFilePointerEx(m_hFile, li, nullptr, FILE_BEGIN))
            Fail();
        DWORD dwRead = 0;
        // A read of 0 bytes means the file is shorter than the size taken at Open; failing here
        // keeps the loop from spinning forever.
        if (!::ReadFile(m_hFile, m_pBuf, kBufferSize, &dwRead, nullptr) || dwRead == 0)
            Fail();
        m_llBufStart = m_llPos;
        m_dwBufLen = dwRead;
    }
}

CFileByteStream& CFileByteStream::ReadByte(BYTE& value)
{
    ReadRaw(&value, 1);
    return *this;
}

CFileByteStream& CFileByteStream::ReadInt16(WORD& value)
{
    BYTE b[2];
    ReadRaw(b, 2);
    // Bytes 0x01 0x02 give 0x0102, which is 258.
    value = static_cast<WORD>((b[0] << 8) | b[1]);
    return *this;
}

CFileByteStream& CFileByteStream::ReadInt32(DWORD& value)
{
    BYTE b[4];
    ReadRaw(b, 4);
    value = FromBigEndian32(b);
    return *this;
}

CFileByteStream& CFileByteStream::ReadString(CStringW& value)
{
    ReadStringBytes(m_scratch);
    DecodeString(m_scratch, value);
    return *this;
}

DWORD CFileByteStream::ReadStringCount()
{
    DWORD dwCount = 0;
    ReadInt32(dwCount);
    // The count is checked before any resize: a count of 0x7FFFFFFF with 100 bytes left fails
    // without allocating.
    if (static_cast<LONGLONG>(dwCount) > GetRemaining() ||
        dwCount > static_cast<DWORD>(kMaxStringBytes))
        Fail();
    return dwCount;
}

CFileByteStream& CFileByteStream::ReadStringBytes(std::string& bytes)
{
    const DWORD dwCount = ReadStringCount();
    bytes.resize(dwCount);
    if (dwCount > 0)
        ReadRaw(&bytes[0], dwCount);
    return *this;
}

CFileByteStream& CFileByteStream::ReadStringView(const char*& pBytes, DWORD& dwCount)
{
    dwCount = ReadStringCount();
    const LONGLONG llInBuf = m_llPos - m_llBufStart;
    if (llInBuf >= 0 && llInBuf + dwCount <= static_cast<LONGLONG>(m_dwBufLen)) {
        pBytes = reinterpret_cast<const char*>(m_pBuf + llInBuf);
        m_llPos += dwCount;
        return *this;
    }
    // The copy goes into m_scratch, which ReadString also uses, so a later read of either kind
    // overwrites these bytes.
    m_scratch.resize(dwCount);
    if (dwCount > 0)
        ReadRaw(&m_scratch[0], dwCount);
    pBytes = m_scratch.data();
    return *this;
}

void CFileByteStream::DecodeString(const std::string& bytes, CStringW& value)
{
    // A leading zero byte ends the text at once, so the value is empty.
    if (bytes.empty() || bytes[0] == '\0') {
        value.Empty();
        return;
    }
    // A sequence never gives more units than it has bytes, so the value's buffer sized by the
    // byte count holds the whole text; a buffer of the value's own that is large enough is
    // written in place.
    const int nMax = static_cast<int>(bytes.size());
    // GetBuffer(nMax) gives room for nMax units plus a terminator, the limit passed on: "héllo" is
    // 6 bytes and decodes to 5 units.
    wchar_t* p = value.GetBuffer(nMax);
    Utf8ToUtf16(p, bytes.c_str(), nMax + 1);
    // A zero unit decoded from the input (an overlong or cut-off sequence) ends the text.
    value.ReleaseBuffer(-1);
}

CFileByteStream& CFileByteStream::LoadObject(CHistoryDate& value)
{
    value.LoadFromFile(*this);
    return *this;
}

void CFileByteStream::SwapBytes(void* pBytes, int n)
{
    BYTE* p = static_cast<BYTE*>(pBytes);
    // Swaps the ends and moves inward; n of 0 or 1 leaves the bytes unchanged.
    for (int i = 0, j = n - 1; i < j; ++i, --j) {
        const BYTE b = p[i];
        p[i] = p[j];
        p[j] = b;
    }
}

// ---- CFileArchive ------------------------------------------------------------------------------

CFileArchive::CFileArchive(BX_FileEx* pFile, DWORD nBufferSize, BYTE* pCallerBuffer)
    : m_pFile(pFile),
      m_nPos(0),
      m_nCapacity(nBufferSize),
      m_nLength(0),
      m_pBuf(pCallerBuffer),
      m_bCallerBuffer(pCallerBuffer != nullptr)
{
    if (m_pFile == nullptr || !m_pFile->IsOpen())
        throw kArchiveNoFile;
    const DWORD nLength = m_pFile->GetLength();
    // Without a caller's buffer the capacity grows to the file: a 4096-byte request for a
    // 10000-byte file gives a 10000-byte buffer.
    if (m_nCapacity < nLength) {
        if (m_bCallerBuffer)
            throw kArchiveNoFile;
        m_nCapacity = nLength;
    }
    if (!m_bCallerBuffer) {
        // At least one byte is allocated, so an empty file still gives a valid pointer.
        m_pBuf = new (std::nothrow) BYTE[m_nCapacity > 0 ? m_nCapacity : 1];
        if (m_pBuf == nullptr)
            throw kArchiveNoMemory;
    }
    // The whole file, in as many reads as the system needs.
    DWORD nDone = 0;
    while (nDone < nLength) {
        // Each read asks for at most 16 MiB, so that its count fits the long that Read takes.
        const DWORD nChunk = nLength - nDone < 0x1000000UL ? nLength - nDone : 0x1000000UL;
        const long lRead = m_pFile->Read(m_pBuf + nDone, static_cast<long>(nChunk));
        // A destructor does not run when its constructor throws, so the buffer is freed here
        // before the throw.
        if (lRead <= 0) {
            if (!m_bCallerBuffer)
                delete[] m_pBuf;
            m_pBuf = nullptr;
            throw kArchiveReadError;
        }
        nDone += static_cast<DWORD>(lRead);
    }
    m_nLength = nLength;
}

CFileArchive::~CFileArchive()
{
    if (!m_bCallerBuffer)
        delete[] m_pBuf;
}

void CFileArchive::Read(void* pDest, DWORD n)
{
    if (n == 0)
        return;
    // m_nPos only ever advances by checked amounts, so m_nLength - m_nPos cannot wrap around.
    if (n > GetRemaining())
        throw kArchiveReadError;
    std::memcpy(pDest, m_pBuf + m_nPos, n);
    m_nPos += n;
}

CFileArchive& CFileArchive::ReadInt32(DWORD& value)
{
    BYTE b[4];
    Read(b, 4);
    value = FromBigEndian32(b);
    return *this;
}

CFileArchive& CFileArchive::ReadStringA(CStringA& value)
{
    DWORD dwCount = 0;
    ReadInt32(dwCount);
    if (dwCount > GetRemaining())
        throw kArchiveReadError;
    // The bytes are already in memory: take them up to the first zero byte.
    const char* p = reinterpret_cast<const char*>(m_pBuf + m_nPos);
    // The search for a zero byte stays within the count; the position still advances by the whole
    // count, so the fields that follow stay aligned.
    const void* pZero = std::memchr(p, 0, dwCount);
    const DWORD dwText =
        pZero != nullptr ? static_cast<DWORD>(static_cast<const char*>(pZero) - p) : dwCount;
    if (dwText == 0) {
        value.Empty();
    } else {
        char* pOut = value.GetBufferSetLength(static_cast<int>(dwText));
        std::memcpy(pOut, p, dwText);
        value.ReleaseBufferSetLength(static_cast<int>(dwText));
    }
    m_nPos += dwCount;
    return *this;
}

CFileArchive& CFileArchive::ReadString(CStringW& value)
{
    CStringA strBytes;
    ReadStringA(strBytes);
    Utf8ToCStringW(value, strBytes.GetString());
    return *this;
}

void CFileArchive::Close()
{
    // Only detaches the file; closing it is left to its owner, such as a CClosingFile.
    m_pFile = nullptr;
}
