// The legacy file streams: big-endian integers, length-prefixed UTF-8 strings and dates, read
// directly from a file (CFileByteStream) or from a whole file loaded into memory (CFileArchive),
// and the failures a short or hostile file must give: a thrown code, never a huge allocation.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BX_FileEx.h"
#include "LegacyFixtureWriter.h"
#include "LegacyStream.h"

using namespace legacy_fixture;

namespace {

const long kStreamError = CFileByteStream::kFileStreamError;

class LegacyStreamTest : public ::testing::Test {
protected:
    LegacyStreamTest() : m_folder(L"skdata_legacy_stream") {}

    std::wstring Save(const Writer& w, const wchar_t* pszName = L"data.bin")
    {
        const std::wstring path = m_folder.File(pszName);
        EXPECT_TRUE(w.Save(path));
        return path;
    }

    TempFolder m_folder;
};

// Opens a file for reading; its owner closes it at the end.
class OpenFile {
public:
    explicit OpenFile(const std::wstring& path)
    {
        EXPECT_TRUE(m_file.Open(path.c_str(), BX::FILE_ACCESS_READ | BX::FILE_OPEN_EXISTING));
    }
    BX_FileEx* Get() { return &m_file; }

private:
    CClosingFile m_file;
};

TEST_F(LegacyStreamTest, FileStreamReadsBigEndianValuesStringsAndDates)
{
    Writer w;
    w.U8(0xAB)
        .U16(0x1234)
        .U32(0x89ABCDEF)
        .Str("")
        .StrW(L"Zh\x5F20 \x00E9")
        .DateW(Date{0x4001F403, 0x0A0B0C0D});
    CFileByteStream ar;
    ASSERT_TRUE(ar.Open(Save(w).c_str(), true));
    EXPECT_EQ(static_cast<LONGLONG>(w.Size()), ar.GetLength());
    BYTE b = 0;
    WORD wValue = 0;
    DWORD dw = 0;
    ar.ReadByte(b).ReadInt16(wValue).ReadInt32(dw);
    EXPECT_EQ(0xAB, b);
    EXPECT_EQ(0x1234, wValue);
    EXPECT_EQ(0x89ABCDEFu, dw);

    // A count of 0 is the empty text and takes the 4 bytes of the count only.
    CStringW str = L"stale";
    const LONGLONG llBefore = ar.GetPosition();
    ar.ReadString(str);
    EXPECT_TRUE(str.IsEmpty());
    EXPECT_EQ(llBefore + 4, ar.GetPosition());

    ar.ReadString(str);
    EXPECT_STREQ(L"Zh\x5F20 \x00E9", str);
    CHistoryDate date;
    ar.LoadObject(date);
    EXPECT_EQ(0x4001F403u, date.GetWord1());
    EXPECT_EQ(0x0A0B0C0Du, date.GetWord2());
    EXPECT_TRUE(ar.IsEOF());
    EXPECT_EQ(1, ar.Close());
    EXPECT_EQ(-1, ar.Close());
}

TEST_F(LegacyStreamTest, FileStreamSeeksAndTextEndsAtTheFirstZeroByte)
{
    Writer w;
    w.U32(7).Str(std::string("ab\0cd", 5)).U32(9);
    CFileByteStream ar;
    ASSERT_TRUE(ar.Open(Save(w).c_str(), true));
    EXPECT_EQ(4, ar.Seek(4, FILE_BEGIN));
    CStringW str;
    ar.ReadString(str);
    EXPECT_STREQ(L"ab", str);
    EXPECT_EQ(13, ar.GetPosition());  // all five bytes were consumed
    DWORD dw = 0;
    ar.ReadInt32(dw);
    EXPECT_EQ(9u, dw);
    EXPECT_EQ(0, ar.Seek(-17, FILE_END));
    ar.ReadInt32(dw);
    EXPECT_EQ(7u, dw);
    EXPECT_EQ(-1, ar.Seek(-1, FILE_BEGIN));
    EXPECT_EQ(4, ar.GetPosition());
}

TEST_F(LegacyStreamTest, FileStreamShortReadsThrowOne)
{
    Writer w;
    w.U32(1).U16(2);  // six bytes
    CFileByteStream ar;
    ASSERT_TRUE(ar.Open(Save(w).c_str(), true));
    DWORD dw = 0;
    ar.ReadInt32(dw);
    // Two bytes before the end, a 4-byte read fails.
    EXPECT_THROW(
        {
            try {
                ar.ReadInt32(dw);
            } catch (long code) {
                EXPECT_EQ(kStreamError, code);
                throw;
            }
        },
        long);
    // Beyond the end: every read fails, also a single byte.
    ar.Seek(100, FILE_BEGIN);
    EXPECT_TRUE(ar.IsEOF());
    BYTE b = 0;
    EXPECT_THROW(ar.ReadByte(b), long);
}

TEST_F(LegacyStreamTest, FileStreamRefusesStringCountsBeyondTheFile)
{
    struct Case {
        const char* pszName;
        uint32_t count;
        std::string tail;
    };
    const Case cases[] = {
        {"one byte too many", 5, "abcd"},
        {"huge", 0x7FFFFFF0u, "abcd"},
        {"negative as signed", 0xFFFFFFF0u, "abcd"},
        {"count cut off", 0, ""},
    };
    for (const Case& c : cases) {
        Writer w;
        if (std::string(c.pszName) == "count cut off")
            w.U16(0);
        else
            w.U32(c.count).Raw(c.tail);
        CFileByteStream ar;
        ASSERT_TRUE(ar.Open(Save(w).c_str(), true)) << c.pszName;
        CStringW str = L"kept";
        EXPECT_THROW(ar.ReadString(str), long) << c.pszName;
    }
}

TEST_F(LegacyStreamTest, FileStreamOpenFailsForAMissingFileAndWriting)
{
    CFileByteStream ar;
    EXPECT_FALSE(ar.Open(m_folder.File(L"missing.msg").c_str(), true));
    EXPECT_FALSE(ar.IsOpen());
    EXPECT_EQ(0, ar.GetLength());
    EXPECT_FALSE(ar.Open(Save(Writer().U32(1)).c_str(), false));
    DWORD dw = 0;
    EXPECT_THROW(ar.ReadInt32(dw), long);
}

TEST_F(LegacyStreamTest, FileStreamReadsAcrossItsReadAheadBuffer)
{
    // Values straddling the 64 KB read-ahead boundary, read after seeking back and forth.
    Writer w;
    w.Raw(std::string(65534, 'x')).U32(0x01020304).StrW(std::wstring(70000, L'\x4E2D'));
    CFileByteStream ar;
    ASSERT_TRUE(ar.Open(Save(w).c_str(), true));
    ar.Seek(65534, FILE_BEGIN);
    DWORD dw = 0;
    ar.ReadInt32(dw);
    EXPECT_EQ(0x01020304u, dw);
    CStringW str;
    ar.ReadString(str);
    EXPECT_EQ(70000, str.GetLength());
    EXPECT_EQ(L'\x4E2D', str[69999]);
    EXPECT_TRUE(ar.IsEOF());
    ar.Seek(65534, FILE_BEGIN);
    ar.ReadInt32(dw);
    EXPECT_EQ(0x01020304u, dw);
}

TEST_F(LegacyStreamTest, StringsReadIntoOneValueAndAsViewsKeepEveryText)
{
    // Strings inside the read-ahead buffer, one straddling its end and one after it, read as
    // views and decoded again and again into one value, while copies of that value are held.
    const std::string straddling = "straddles \xE4\xB8\xAD " + std::string(100, 'y');
    Writer w;
    w.Str("first").Str("").Str("ab\0cd").Raw(std::string(65536 - 4 * 4 - 15, 'x'));
    w.Str(straddling).Str("\xE4\xB8\xAD\xE6\x96\x87").Str("last");
    const std::wstring path = Save(w);

    const std::string want[] = {"first", "", "ab\0cd", straddling, "\xE4\xB8\xAD\xE6\x96\x87",
                                "last"};
    const wchar_t* const wantText[] = {L"first", L"", L"ab", nullptr, L"\x4E2D\x6587", L"last"};
    const LONGLONG skip = 65536 - 4 * 4 - 15;
    CFileByteStream views;
    ASSERT_TRUE(views.Open(path.c_str(), true));
    CFileByteStream texts;
    ASSERT_TRUE(texts.Open(path.c_str(), true));
    CStringW value;
    std::vector<CStringW> held;
    for (int i = 0; i < 6; ++i) {
        if (i == 3) {
            views.Seek(skip, FILE_CURRENT);
            texts.Seek(skip, FILE_CURRENT);
        }
        const char* pBytes = nullptr;
        DWORD dwCount = 0;
        views.ReadStringView(pBytes, dwCount);
        EXPECT_EQ(want[i], std::string(pBytes, dwCount)) << i;
        texts.ReadString(value);
        if (wantText[i] != nullptr) {
            EXPECT_STREQ(wantText[i], value) << i;
        }
        held.push_back(value);
    }
    EXPECT_EQ(static_cast<int>(straddling.size()) - 2, held[3].GetLength());
    EXPECT_EQ(L'\x4E2D', held[3][10]);
    // A held copy keeps its text when the value is decoded into again.
    EXPECT_STREQ(L"first", held[0]);
    EXPECT_STREQ(L"ab", held[2]);
    EXPECT_STREQ(L"\x4E2D\x6587", held[4]);
    EXPECT_TRUE(views.IsEOF());
}

TEST_F(LegacyStreamTest, ArchiveOverTenBytesReadsTwoIntegersThenThrows)
{
    Writer w;
    w.U32(0x11223344).U32(0x55667788).U16(0x99AA);
    OpenFile file(Save(w));
    CFileArchive ar(file.Get(), 65536);
    EXPECT_EQ(10u, ar.GetLength());
    DWORD a = 0, b = 0, c = 0;
    ar.ReadInt32(a).ReadInt32(b);
    EXPECT_EQ(0x11223344u, a);
    EXPECT_EQ(0x55667788u, b);
    // The buffer holds 65536 bytes, but only the file's ten are readable.
    try {
        ar.ReadInt32(c);
        ADD_FAILURE() << "no throw";
    } catch (long code) {
        EXPECT_EQ(CFileArchive::kArchiveReadError, code);
    }
    ar.Read(nullptr, 0);  // nothing to read is no failure
    ar.Close();
}

TEST_F(LegacyStreamTest, ArchiveStringsDecodeAndCheckTheirCountFirst)
{
    Writer w;
    w.StrW(L"\x5F20\x4E09 and more")
        .Str(std::string("x\0y", 3))
        .Str("")
        .U32(0x7FFFFFF0u)
        .Raw("abc");
    OpenFile file(Save(w));
    CFileArchive ar(file.Get(), 16);  // a file larger than the buffer size still loads whole
    CStringW str;
    ar.ReadString(str);
    EXPECT_STREQ(L"\x5F20\x4E09 and more", str);
    CStringA strA;
    ar.ReadStringA(strA);
    EXPECT_STREQ("x", strA);
    ar.ReadString(str);
    EXPECT_TRUE(str.IsEmpty());
    const DWORD dwBefore = ar.GetPosition();
    try {
        ar.ReadString(str);
        ADD_FAILURE() << "no throw";
    } catch (long code) {
        EXPECT_EQ(CFileArchive::kArchiveReadError, code);
    }
    EXPECT_EQ(dwBefore + 4, ar.GetPosition());  // only the count was taken
}

TEST_F(LegacyStreamTest, ArchiveRefusesMissingFilesAndSmallCallerBuffers)
{
    try {
        CFileArchive ar(nullptr, 65536);
        ADD_FAILURE() << "no throw";
    } catch (long code) {
        EXPECT_EQ(CFileArchive::kArchiveNoFile, code);
    }
    OpenFile file(Save(Writer().U32(1).U32(2)));
    BYTE small[4];
    try {
        CFileArchive ar(file.Get(), sizeof(small), small);
        ADD_FAILURE() << "no throw";
    } catch (long code) {
        EXPECT_EQ(CFileArchive::kArchiveNoFile, code);
    }
    BYTE big[16];
    CFileArchive ar(file.Get(), sizeof(big), big);
    DWORD a = 0, b = 0;
    ar.ReadInt32(a).ReadInt32(b);
    EXPECT_EQ(2u, b);
    EXPECT_EQ(0x00, big[0]);
    EXPECT_EQ(0x02, big[7]);  // the caller's buffer holds the file
}

TEST_F(LegacyStreamTest, ArchiveOverAnEmptyFileThrowsOnTheFirstRead)
{
    OpenFile file(Save(Writer()));
    CFileArchive ar(file.Get(), 65536);
    EXPECT_EQ(0u, ar.GetLength());
    CStringW str;
    EXPECT_THROW(ar.ReadString(str), long);
}

TEST_F(LegacyStreamTest, SwapBytesReversesInPlace)
{
    BYTE b[5] = {1, 2, 3, 4, 5};
    CFileByteStream::SwapBytes(b, 4);
    EXPECT_EQ(4, b[0]);
    EXPECT_EQ(1, b[3]);
    EXPECT_EQ(5, b[4]);
    CFileByteStream::SwapBytes(b, 1);
    EXPECT_EQ(4, b[0]);
}

}  // namespace
