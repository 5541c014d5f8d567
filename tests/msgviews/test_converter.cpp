// The picture converter: DIB conversions of every bit count, BMP bytes, JPEG written and decoded
// back, a metafile at 105 dpi, error texts and a libjpeg error.
#include <gtest/gtest.h>

#include <wincodec.h>

#include <string>
#include <vector>

#include "MsgViewsTestSupport.h"
#include "PictureConverter.h"

using namespace msgtest;

namespace {

// A packed DIB in a global block: header, colour table, rows as given (bottom row first).
HGLOBAL MakeDib(int w, int h, int bits, const std::vector<RGBQUAD>& table,
                const std::vector<BYTE>& pixels, size_t cbCut = 0)
{
    // cbCut shortens the block from its end to build truncated input; the full size is header plus
    // table plus pixels.
    size_t cb = sizeof(BITMAPINFOHEADER) + table.size() * sizeof(RGBQUAD) + pixels.size();
    HGLOBAL hDib = ::GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, cb - cbCut);
    auto* p = static_cast<BYTE*>(hDib);
    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof(bih);
    bih.biWidth = w;
    bih.biHeight = h;
    bih.biPlanes = 1;
    bih.biBitCount = static_cast<WORD>(bits);
    bih.biCompression = BI_RGB;
    // Copies only the part of the header that fits when the cut reaches into it.
    size_t cbHead = cb - cbCut < sizeof(bih) ? cb - cbCut : sizeof(bih);
    memcpy(p, &bih, cbHead);
    if (cb - cbCut > sizeof(bih)) {
        size_t cbRest = cb - cbCut - sizeof(bih);
        std::vector<BYTE> rest(table.size() * sizeof(RGBQUAD) + pixels.size());
        if (!table.empty())
            memcpy(rest.data(), table.data(), table.size() * sizeof(RGBQUAD));
        if (!pixels.empty())
            memcpy(rest.data() + table.size() * sizeof(RGBQUAD), pixels.data(), pixels.size());
        // Table and pixels are joined in one buffer first, so the copy can stop at any point
        // inside either.
        memcpy(p + sizeof(bih), rest.data(), cbRest);
    }
    return hDib;
}

std::vector<BYTE> Rows(HGLOBAL hDib, int w, int h, bool* pOk, CStringW* pError)
{
    // Output has w * 3 bytes per row with no padding; rows[i] points at row i of out, and the
    // expected vectors list the top picture row first.
    std::vector<BYTE> out(static_cast<size_t>(w) * 3 * static_cast<size_t>(h));
    std::vector<BYTE*> rows(static_cast<size_t>(h));
    for (int i = 0; i < h; ++i)
        rows[static_cast<size_t>(i)] = out.data() + static_cast<size_t>(i) * w * 3;
    *pOk = DIBToRGBRows(hDib, w * 3, rows.data(), pError);
    return out;
}

RGBQUAD Q(BYTE r, BYTE g, BYTE b)
{
    RGBQUAD q{};
    q.rgbRed = r;
    q.rgbGreen = g;
    q.rgbBlue = b;
    return q;
}

TEST(Converter, Rgb555Expansion)
{
    // Pairs of a 5-bit channel value and the 8-bit value it must expand to; the ends map to 0 and
    // 255.
    const int in[] = {0, 1, 2, 3, 30, 31};
    const BYTE out[] = {0, 16, 24, 32, 248, 255};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(Rgb555To888(in[i]), out[i]) << in[i];
}

TEST(Converter, DefaultPalettes)
{
    RGBQUAD table[256] = {};
    SetDefaultPalette(table, 8);
    // Packs an entry as 0xRRGGBB so the expectations read as hex colours.
    auto rgb = [&](int i) {
        return (static_cast<DWORD>(table[i].rgbRed) << 16) |
               (static_cast<DWORD>(table[i].rgbGreen) << 8) | table[i].rgbBlue;
    };
    EXPECT_EQ(rgb(7), 0xC0C0C0u);
    EXPECT_EQ(rgb(8), 0xC0DCC0u);
    EXPECT_EQ(rgb(10), 0xFFF0D4u);
    EXPECT_EQ(rgb(11), 0xFFE2B1u);
    EXPECT_EQ(rgb(12), 0xFFD48Eu);
    EXPECT_EQ(rgb(226), 0xF2F2F2u);
    EXPECT_EQ(rgb(245), 0x0E0E0Eu);
    EXPECT_EQ(rgb(246), 0xFFFBF0u);
    EXPECT_EQ(rgb(255), 0xFFFFFFu);
    // Later calls reuse the same table; only entries within the smaller palette are checked.
    SetDefaultPalette(table, 4);
    EXPECT_EQ(rgb(9), 0xFF0000u);
    SetDefaultPalette(table, 1);
    EXPECT_EQ(rgb(1), 0xFFFFFFu);
}

// One case per bit count: a 2 x 2 picture whose top row is red, green and bottom row blue, white.
TEST(Converter, RowsOfEveryBitCount)
{
    const std::vector<BYTE> expected = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    std::vector<RGBQUAD> pal8(256);
    pal8[1] = Q(255, 0, 0);
    pal8[2] = Q(0, 255, 0);
    pal8[3] = Q(0, 0, 255);
    pal8[4] = Q(255, 255, 255);
    // The first 16 entries of the 8-bit table, so both palette sizes use indices 1 to 4 for the
    // four colours.
    std::vector<RGBQUAD> pal4(pal8.begin(), pal8.begin() + 16);
    struct {
        int bits;
        std::vector<RGBQUAD> table;
        std::vector<BYTE> pixels;  // bottom row first, rows padded to 4 bytes
    } cases[] = {
        {4, pal4, {0x34, 0, 0, 0, 0x12, 0, 0, 0}},
        {8, pal8, {3, 4, 0, 0, 1, 2, 0, 0}},
        {16, {}, {0x1F, 0x00, 0xFF, 0x7F, 0x00, 0x7C, 0xE0, 0x03}},
        {24, {}, {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0}},
        {32, {}, {255, 0, 0, 9, 255, 255, 255, 9, 0, 0, 255, 9, 0, 255, 0, 9}},
    };
    // Every bit count must give the same 12 bytes, so each is checked against one top-to-bottom
    // RGB expectation.
    for (auto& c : cases) {
        HGLOBAL hDib = MakeDib(2, 2, c.bits, c.table, c.pixels);
        CStringW strError;
        bool bOk = false;
        std::vector<BYTE> rows = Rows(hDib, 2, 2, &bOk, &strError);
        EXPECT_TRUE(bOk) << c.bits;
        EXPECT_EQ(rows, expected) << c.bits;
        ::GlobalFree(hDib);
    }
    // 1 bit: top row black, white; bottom row white, black.
    std::vector<RGBQUAD> pal1 = {Q(0, 0, 0), Q(255, 255, 255)};
    HGLOBAL hDib = MakeDib(2, 2, 1, pal1, {0x80, 0, 0, 0, 0x40, 0, 0, 0});
    CStringW strError;
    bool bOk = false;
    std::vector<BYTE> rows = Rows(hDib, 2, 2, &bOk, &strError);
    EXPECT_TRUE(bOk);
    EXPECT_EQ(rows, (std::vector<BYTE>{0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0}));
    ::GlobalFree(hDib);
}

TEST(Converter, RowsRefuseBadInput)
{
    // The 24-bit block is 56 bytes: a cut of 4 leaves 12 of its 16 pixel bytes, and a cut of 40
    // leaves 16 header bytes; the 8-bit block's 1080 bytes cut by 1000 leave 40 of its 1024 table
    // bytes.
    struct {
        int bits;
        size_t cut;
        const wchar_t* error;
    } cases[] = {
        {2, 0, L"Invalid bitmap bit count"},
        {24, 4, L"Invalid input data"},   // pixel area cut short
        {8, 1000, L"Invalid input data"}, // colour table cut short
        {24, 40, L"Invalid input data"},  // header cut short
    };
    for (auto& c : cases) {
        // Only the 8-bit case gets a table, with 256 entries; every case carries 16 pixel bytes
        // before the cut.
        std::vector<RGBQUAD> table(c.bits == 8 ? 256 : 0);
        HGLOBAL hDib = MakeDib(2, 2, c.bits, table, std::vector<BYTE>(16), c.cut);
        CStringW strError;
        bool bOk = true;
        Rows(hDib, 2, 2, &bOk, &strError);
        EXPECT_FALSE(bOk) << c.bits << "/" << c.cut;
        EXPECT_EQ(strError, c.error) << c.bits << "/" << c.cut;
        ::GlobalFree(hDib);
    }
}

std::string ReadAll(const CStringW& strPath)
{
    std::string bytes;
    HANDLE h = ::CreateFileW(strPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                             nullptr);
    // A missing file gives an empty string, which the size assertion then reports.
    if (h == INVALID_HANDLE_VALUE)
        return bytes;
    char buf[4096];
    DWORD cb = 0;
    // Reads until an error or a zero-byte read, which marks the end of the file.
    while (::ReadFile(h, buf, sizeof(buf), &cb, nullptr) && cb > 0)
        bytes.append(buf, cb);
    ::CloseHandle(h);
    return bytes;
}

TEST(Converter, BmpFileBytes)
{
    TempFolder temp;
    std::vector<BYTE> pixels = {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0};
    HGLOBAL hDib = MakeDib(2, 2, 24, {}, pixels);
    // A name outside the ANSI code page stays as it was asked.
    CStringW strPath = temp.Path() + L"\x56FE\x7247.bmp";
    ASSERT_TRUE(SaveDIBAsBmp(strPath, hDib));
    std::string bytes = ReadAll(strPath);
    // A 14-byte file header, a 40-byte info header and 16 pixel bytes (two rows of 6 bytes padded
    // to 8) make 70 in all, with the pixels at offset 54.
    ASSERT_EQ(bytes.size(), 14u + 40u + 16u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(*reinterpret_cast<const DWORD*>(bytes.data() + 2), 70u);
    EXPECT_EQ(*reinterpret_cast<const DWORD*>(bytes.data() + 10), 54u);
    // A folder that does not exist makes the save fail.
    EXPECT_FALSE(SaveDIBAsBmp((temp.Path() + L"missing\\x.bmp").GetString(), hDib));
    ::GlobalFree(hDib);
}

// Decodes a JPEG file with the platform's imaging component: width, height and the top-left pixel.
bool DecodeJpeg(const CStringW& strPath, UINT& w, UINT& h, BYTE rgb[3])
{
    IWICImagingFactory* pFactory = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IWICImagingFactory, reinterpret_cast<void**>(&pFactory))))
        return false;
    IWICBitmapDecoder* pDecoder = nullptr;
    IWICBitmapFrameDecode* pFrame = nullptr;
    IWICFormatConverter* pConv = nullptr;
    // Converting to 24-bit BGR gives a known byte order, which is reversed into rgb below.
    bool bOk = SUCCEEDED(pFactory->CreateDecoderFromFilename(strPath, nullptr, GENERIC_READ,
                                                            WICDecodeMetadataCacheOnLoad,
                                                            &pDecoder)) &&
               SUCCEEDED(pDecoder->GetFrame(0, &pFrame)) &&
               SUCCEEDED(pFactory->CreateFormatConverter(&pConv)) &&
               SUCCEEDED(pConv->Initialize(pFrame, GUID_WICPixelFormat24bppBGR,
                                           WICBitmapDitherTypeNone, nullptr, 0.0,
                                           WICBitmapPaletteTypeCustom)) &&
               SUCCEEDED(pConv->GetSize(&w, &h));
    if (bOk) {
        // Only a 1 x 1 rectangle is copied with a stride of 3, so just the first 3 bytes are used.
        std::vector<BYTE> px(static_cast<size_t>(w) * h * 3 + 16);
        WICRect rc{0, 0, 1, 1};
        bOk = SUCCEEDED(pConv->CopyPixels(&rc, 3, 3, px.data()));
        rgb[0] = px[2];
        rgb[1] = px[1];
        rgb[2] = px[0];
    }
    // Interfaces are released in reverse order of creation, whether or not the chain succeeded.
    if (pConv)
        pConv->Release();
    if (pFrame)
        pFrame->Release();
    if (pDecoder)
        pDecoder->Release();
    pFactory->Release();
    return bOk;
}

TEST(Converter, JpegWrittenAndDecodedBack)
{
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    TempFolder temp;
    // 16 x 8, all one colour (200, 100, 50), 24 bits.
    std::vector<BYTE> pixels;
    // 16 pixels of 3 bytes make a 48-byte row, already a multiple of 4, so no padding is added;
    // each pixel is stored blue, green, red.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            pixels.push_back(50);
            pixels.push_back(100);
            pixels.push_back(200);
        }
    HGLOBAL hDib = MakeDib(16, 8, 24, {}, pixels);
    CStringW strPath = temp.Path() + L"\x56FE.jpg";
    // Starts non-empty to check that success clears the error text.
    CStringW strError = L"stale";
    ASSERT_TRUE(SaveDIBAsJpeg(hDib, 100, strPath, &strError));
    EXPECT_TRUE(strError.IsEmpty());
    UINT w = 0, h = 0;
    BYTE rgb[3] = {};
    ASSERT_TRUE(DecodeJpeg(strPath, w, h, rgb));
    EXPECT_EQ(w, 16u);
    EXPECT_EQ(h, 8u);
    // JPEG is lossy even at quality 100, so each channel may be off by up to 4.
    EXPECT_NEAR(rgb[0], 200, 4);
    EXPECT_NEAR(rgb[1], 100, 4);
    EXPECT_NEAR(rgb[2], 50, 4);

    struct {
        int quality;
        const wchar_t* path;
        const wchar_t* error;
    } bad[] = {
        {101, L"x.jpg", L"Invalid input data"},
        {-1, L"x.jpg", L"Invalid input data"},
        {90, L"", L"Invalid input data"},
    };
    for (auto& c : bad) {
        CStringW strErr;
        EXPECT_FALSE(SaveDIBAsJpeg(hDib, c.quality, c.path, &strErr));
        EXPECT_EQ(strErr, c.error);
    }
    CStringW strMissing = temp.Path() + L"no\\such.jpg";
    CStringW strErr;
    EXPECT_FALSE(SaveDIBAsJpeg(hDib, 90, strMissing, &strErr));
    // A path that cannot be opened is named in the error text.
    EXPECT_EQ(strErr, L"Cannot open " + strMissing);
    // With no error pointer the call is expected to fail, even for a path that was just written.
    EXPECT_FALSE(SaveDIBAsJpeg(hDib, 90, strPath, nullptr));
    ::GlobalFree(hDib);

    // An unsupported bit count fails after the file was opened: no file is left.
    HGLOBAL hBad = MakeDib(2, 2, 2, {}, std::vector<BYTE>(16));
    CStringW strBadPath = temp.Path() + L"bad.jpg";
    EXPECT_FALSE(SaveDIBAsJpeg(hBad, 90, strBadPath, &strErr));
    EXPECT_EQ(strErr, L"Invalid bitmap bit count");
    EXPECT_EQ(::GetFileAttributesW(strBadPath), INVALID_FILE_ATTRIBUTES);
    ::GlobalFree(hBad);
}

TEST(Converter, LibjpegErrorIsShownAndReturns)
{
    RecordingSeam seam;
    WinKit::CUiSeamOverride over(&seam);
    TempFolder temp;
    // A picture without rows: the library refuses to start and exits through the error handler.
    HGLOBAL hEmpty = MakeDib(4, 0, 24, {}, {});
    CStringW strPath = temp.Path() + L"empty.jpg";
    CStringW strErr;
    EXPECT_FALSE(SaveDIBAsJpeg(hEmpty, 90, strPath, &strErr));
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_FALSE(seam.boxes[0].empty());
    // After the error exit, the file that was started must not remain.
    EXPECT_EQ(::GetFileAttributesW(strPath), INVALID_FILE_ATTRIBUTES);
    ::GlobalFree(hEmpty);
}

TEST(Converter, BitmapToFileAnswersTheWriter)
{
    TempFolder temp;
    HDC hScreen = ::GetDC(nullptr);
    // The bitmap is compatible with the screen, so its bit count follows the display.
    HBITMAP hbm = ::CreateCompatibleBitmap(hScreen, 8, 4);
    ::ReleaseDC(nullptr, hScreen);
    ASSERT_NE(hbm, nullptr);
    // The last argument picks JPEG over BMP; a path inside a missing folder fails for both.
    EXPECT_TRUE(SaveBitmapToFile(nullptr, hbm, temp.Path() + L"a.bmp", false));
    EXPECT_TRUE(SaveBitmapToFile(nullptr, hbm, temp.Path() + L"a.jpg", true));
    EXPECT_FALSE(SaveBitmapToFile(nullptr, hbm, temp.Path() + L"no\\a.bmp", false));
    EXPECT_FALSE(SaveBitmapToFile(nullptr, hbm, temp.Path() + L"no\\a.jpg", true));
    HGLOBAL hDib = CreateDIBFromBitmap(hbm, BI_RGB, nullptr);
    ASSERT_NE(hDib, nullptr);
    EXPECT_EQ(static_cast<BITMAPINFOHEADER*>(hDib)->biWidth, 8);
    ::GlobalFree(hDib);
    // Asking for BI_BITFIELDS gives null rather than a DIB.
    EXPECT_EQ(CreateDIBFromBitmap(hbm, BI_BITFIELDS, nullptr), nullptr);
    ::DeleteObject(hbm);
}

TEST(Converter, MetafileAt105Dpi)
{
    // A null metafile throws instead of building an image.
    EXPECT_THROW(CMetaFileImage(nullptr, 100, 100, false), CComError);
    HDC hMeta = ::CreateMetaFileW(nullptr);
    ::Rectangle(hMeta, 0, 0, 2540, 2540);
    HMETAFILE hmf = ::CloseMetaFile(hMeta);
    ASSERT_NE(hmf, nullptr);
    // 2540 by 1270, taken as hundredths of a millimetre, is 1 by 0.5 inches, so at 105 dpi the
    // bitmap is 105 by 52.5 pixels, expected as 105 by 52.
    CMetaFileImage image(hmf, 2540, 1270, true);
    HGLOBAL hHeader = nullptr;
    HBITMAP hbm = image.ToDIBSection(105, 24, &hHeader);
    ASSERT_NE(hbm, nullptr);
    BITMAP bm{};
    ::GetObjectW(hbm, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 105);
    EXPECT_EQ(bm.bmHeight, 52);
    ASSERT_NE(hHeader, nullptr);
    const BITMAPINFOHEADER* pBih = static_cast<const BITMAPINFOHEADER*>(hHeader);
    // 105 dots per inch divided by 0.0254 m is 4133.86 per metre, expected as 4133.
    EXPECT_EQ(pBih->biXPelsPerMeter, 4133);
    // Each row is 105 * 24 = 2520 bits, rounded up to 2528 bits or 316 bytes; 52 rows give 16432.
    EXPECT_EQ(pBih->biSizeImage, ((105u * 24 + 31) / 32 * 4) * 52);
    ::GlobalFree(hHeader);
    ::DeleteObject(hbm);
    // 105 and 2540 give 105 whichever argument is the resolution, since 2540 hundredths of a
    // millimetre make one inch.
    EXPECT_EQ(HimetricToPixels(105, 2540), 105);
}

}  // namespace
