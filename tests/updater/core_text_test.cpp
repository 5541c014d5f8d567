#include <gtest/gtest.h>

#include <string>

#include "BX_DateTimeEx.h"
#include "DownloadStats.h"
#include "RenewellResIds.h"
#include "UpdaterText.h"

namespace {

std::wstring W(const CStringW& s)
{
    return std::wstring(s.GetString());
}

struct SizeCase {
    unsigned nBytes;
    const wchar_t* pszText;
};

const SizeCase kSizes[] = {
    {0, L"0B"},
    {1023, L"1023B"},
    {1024, L"1KB"},
    {1048575, L"1023KB"},
    {1048576, L"1.0MB"},
    {1610612736, L"1.5GB"},  // 1.5 x 2^30
    {1073741823, L"1.0GB"},  // 2^30 - 1 rounds to 1.0 in single precision
    {1342177280, L"1.3GB"},  // 1.25 GB: the runtime rounds half away from zero
    {4294967295u, L"4.0GB"},
    {10000, L"9KB"},
};

}  // namespace

TEST(UpdaterText, FormatSizeTable)
{
    for (const SizeCase& c : kSizes) {
        SCOPED_TRACE(c.nBytes);
        EXPECT_EQ(std::wstring(c.pszText), W(FormatSize(c.nBytes)));
    }
}

TEST(UpdaterText, FormatDurationTable)
{
    const struct {
        unsigned nMs;
        const wchar_t* pszText;
    } cases[] = {
        {0, L"0s"},         {59999, L"59s"},      {60000, L"1m0s"},
        {3600000, L"1h0s"}, {3661000, L"1h1m1s"}, {4294967295u, L"1193h2m47s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nMs);
        EXPECT_EQ(std::wstring(c.pszText), W(FormatDuration(c.nMs)));
    }
}

TEST(UpdaterText, FormatResFormatsAndCuts)
{
    EXPECT_EQ(L"12.5%", W(FormatRes(IDS_QZ_PERCENT, 12.5)));
    EXPECT_EQ(L"1.0MB of 2.0MB", W(FormatRes(IDS_QZ_SIZES, FormatSize(1048576).GetString(),
                                             FormatSize(2097152).GetString())));
    EXPECT_EQ(L"9KB/s", W(FormatRes(IDS_QZ_SPEED, FormatSize(10 * 1000).GetString())));
    EXPECT_EQ(L"left ", W(FormatRes(IDS_QZ_TIME_LEFT, L"")));
    // Missing and empty strings give an empty text.
    EXPECT_EQ(L"", W(FormatRes(9999)));
    EXPECT_EQ(L"", W(FormatRes(IDS_QZ_CAPTION)));
    // A result longer than the buffer is cut and terminated.
    std::wstring strLong(1000, L'n');
    const CStringW s = FormatRes(IDS_QZ_PRODUCT, strLong.c_str());
    EXPECT_EQ(kFormatResChars - 1, s.GetLength());
    EXPECT_EQ(L"product nnn", W(s.Left(11)));
}

TEST(UpdaterText, ReleaseDate)
{
    BX_DateEx date;
    ASSERT_TRUE(date.SetDate(2011, 4, 2));
    EXPECT_EQ(L"2011-04-02", W(FormatReleaseDate(date.GetDays())));
    EXPECT_EQ(L"", W(FormatReleaseDate(-5)));
}

TEST(DownloadStats, TenTicksThenTheAverageRestarts)
{
    unsigned nTicks = 0, nBytes = 0;
    // 10 KB in the first second.
    nBytes += 10 * 1024;
    EXPECT_EQ(10u, SpeedTick(nTicks, nBytes));
    EXPECT_EQ(L"9KB", W(FormatSize(10u * 1000u)));
    // 20 KB each further second: the average climbs over the window.
    unsigned nSpeed = 0;
    for (int i = 2; i <= 10; ++i) {
        nBytes += 20 * 1024;
        nSpeed = SpeedTick(nTicks, nBytes);
    }
    EXPECT_EQ((10u + 9u * 20u) / 10u, nSpeed);  // 19
    EXPECT_EQ(1u, nTicks);
    EXPECT_EQ(nSpeed << 10, nBytes);
    // The eleventh tick divides the previous average plus the new bytes by 2.
    nBytes += 41 * 1024;
    EXPECT_EQ((19u + 41u) / 2u, SpeedTick(nTicks, nBytes));
}

TEST(DownloadStats, NearFourGigabytes)
{
    const unsigned nTotal = 4294967295u;
    const unsigned nHalf = 2147483648u;
    // done x 100 does not wrap in 32 bits.
    EXPECT_EQ(50, ProgressBarPos(nHalf, nTotal));
    EXPECT_EQ(100, ProgressBarPos(nTotal, nTotal));
    EXPECT_EQ(0, ProgressBarPos(43u * 1024 * 1024 / 100, nTotal));
    EXPECT_EQ(100, ProgressBarPos(0, 0));
    EXPECT_EQ(100, ProgressBarPos(5, 4));
    EXPECT_NEAR(50.0, PercentDone(nHalf, nTotal), 1e-6);
    EXPECT_DOUBLE_EQ(100.0, PercentDone(0, 0));
    // An engine that reports more done than total shows 100%, not a number that overflows the
    // field.
    EXPECT_DOUBLE_EQ(100.0, PercentDone(3000000u, 1u));
    EXPECT_DOUBLE_EQ(100.0, PercentDone(5, 4));
    EXPECT_DOUBLE_EQ(100.0, ShownPercent(300000000.0));
    EXPECT_DOUBLE_EQ(42.5, ShownPercent(42.5));
    // Time left never wraps when more than the total was reported.
    EXPECT_EQ(0u, TimeLeftMs(nTotal, nTotal, 100));
    EXPECT_EQ(0u, TimeLeftMs(10, 5, 100));
    EXPECT_EQ(0u, TimeLeftMs(0, 5, 0));
    EXPECT_EQ(nTotal / 7u, TimeLeftMs(0, nTotal, 7));
}
