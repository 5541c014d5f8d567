// The picture converter: metafile to DIB, bitmap to packed DIB, packed DIB to JPEG and BMP files.
#include "PictureConverter.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "WinKit/UiSeam.h"

extern "C" {
#include <jpeglib.h>
}

namespace {

// These texts are placed in the caller's error string when the input is rejected.
const wchar_t kInvalidInput[] = L"Invalid input data";
const wchar_t kInvalidBitCount[] = L"Invalid bitmap bit count";

// DIB rows are padded to whole 32-bit words. Width 10 at 24 bits: (240 + 31) / 32 = 8 words, so 32
// bytes. The product is taken in long long so a large width cannot overflow int.
DWORD RowBytes(LONG nWidth, int nBits)
{
    return static_cast<DWORD>(((static_cast<long long>(nWidth) * nBits + 31) / 32) * 4);
}

// The error manager: libjpeg's standard one with its message output and error exit replaced. The
// exit jumps back into the frame that started the compression.
struct CJpegErrorManager {
    // pub must stay the first member: libjpeg only knows cinfo->err as a pointer to pub, and
    // JpegErrorExit casts it back to the whole manager.
    jpeg_error_mgr pub;
    jmp_buf jump;
};

}  // namespace

extern "C" {

static void JpegOutputMessage(j_common_ptr cinfo)
{
    // libjpeg's message is ANSI text. It is converted to wide characters and cut at 199, then
    // shown in a box over the active window.
    char szMessage[JMSG_LENGTH_MAX < 200 ? 200 : JMSG_LENGTH_MAX] = {};
    (*cinfo->err->format_message)(cinfo, szMessage);
    wchar_t szWide[200] = {};
    ::MultiByteToWideChar(CP_ACP, 0, szMessage, -1, szWide, 199);
    WinKit::UiSeam().ShowMessageBox(::GetActiveWindow(), szWide, L"JPEG Error", MB_OK);
}

// libjpeg requires error_exit not to return. The message is shown, the compressor is destroyed
// here, and control jumps back to the setjmp in CompressRows with value 1. This is why
// SaveDIBAsJpeg must not destroy it a second time.
static void JpegErrorExit(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    CJpegErrorManager* pErr = reinterpret_cast<CJpegErrorManager*>(cinfo->err);
    jpeg_destroy(cinfo);
    longjmp(pErr->jump, 1);
}

}  // extern "C"

// ---- Metafile ---------------------------------------------------------------------------------

CMetaFileImage::CMetaFileImage(HMETAFILE hMetaFile, int nWidth, int nHeight, bool bOwns)
    : m_hMetaFile(hMetaFile), m_nWidth(nWidth), m_nHeight(nHeight), m_bOwns(bOwns)
{
    if (hMetaFile == nullptr) {
        // A null handle throws at construction, so every existing object holds a handle until
        // Close.
        throw CComError(E_INVALIDARG);
    }
}

CMetaFileImage::~CMetaFileImage()
{
    Close();
}

void CMetaFileImage::Close()
{
    // Only an owned handle is deleted. The handle is nulled either way, so a later Close or the
    // destructor never deletes it twice.
    if (m_bOwns && m_hMetaFile != nullptr) {
        ::DeleteMetaFile(m_hMetaFile);
    }
    m_hMetaFile = nullptr;
}

int HimetricToPixels(int nDpi, int nHimetric)
{
    // 2540 HIMETRIC units make an inch. At 96 dpi, 2540 gives 96 pixels and 1000 gives 37. The
    // product is taken in long long before the division.
    return static_cast<int>(static_cast<long long>(nDpi) * nHimetric / 2540);
}

HBITMAP CMetaFileImage::ToDIBSection(int nDpi, int nBits, HGLOBAL* ppHeader)
{
    int w = HimetricToPixels(nDpi, m_nWidth);
    int h = HimetricToPixels(nDpi, m_nHeight);
    // Bit counts up to 8 need a colour table of 2^bits entries; above that there is none, and the
    // header alone is allocated.
    int nColors = nBits <= 8 ? (1 << nBits) : 0;
    size_t cbInfo = sizeof(BITMAPINFOHEADER) + static_cast<size_t>(nColors) * sizeof(RGBQUAD);
    CDibHolder header(::GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, cbInfo));
    if (header.Get() == nullptr) {
        throw CComError(E_OUTOFMEMORY);
    }
    BITMAPINFO* pInfo = static_cast<BITMAPINFO*>(header.Get());
    BITMAPINFOHEADER& bih = pInfo->bmiHeader;
    bih.biSize = sizeof(BITMAPINFOHEADER);
    bih.biWidth = w;
    bih.biHeight = h;
    bih.biPlanes = 1;
    bih.biBitCount = static_cast<WORD>(nBits);
    bih.biCompression = BI_RGB;
    bih.biSizeImage = RowBytes(w, nBits) * static_cast<DWORD>(h);
    // Dots per inch are scaled to dots per metre: 96 dpi gives 3779.
    bih.biXPelsPerMeter = bih.biYPelsPerMeter = static_cast<LONG>(nDpi * 39.37007874015748);
    if (nColors != 0) {
        bih.biClrUsed = static_cast<DWORD>(nColors);
        SetDefaultPalette(pInfo->bmiColors, nBits);
    }
    HDC hScreen = ::GetDC(nullptr);
    void* pBits = nullptr;
    // The screen DC only serves as a template for the section and the memory DC, so it is released
    // as soon as both exist.
    HBITMAP hSection = ::CreateDIBSection(hScreen, pInfo, DIB_RGB_COLORS, &pBits, nullptr, 0);
    HDC hMem = hScreen != nullptr ? ::CreateCompatibleDC(hScreen) : nullptr;
    if (hScreen != nullptr) {
        ::ReleaseDC(nullptr, hScreen);
    }
    // Each failure frees whatever was already made before throwing, so the caller never receives a
    // partial result.
    if (hSection == nullptr || hMem == nullptr) {
        if (hSection != nullptr)
            ::DeleteObject(hSection);
        if (hMem != nullptr)
            ::DeleteDC(hMem);
        throw CComError(E_OUTOFMEMORY);
    }
    // The mapping changes below are undone by RestoreDC before the DC is deleted.
    int nSaved = ::SaveDC(hMem);
    if (::SelectObject(hMem, hSection) == nullptr) {
        ::DeleteDC(hMem);
        ::DeleteObject(hSection);
        throw CComError(E_OUTOFMEMORY);
    }
    ::SetMapMode(hMem, MM_ANISOTROPIC);
    ::SetWindowOrgEx(hMem, 0, 0, nullptr);
    ::SetWindowExtEx(hMem, m_nWidth, m_nHeight, nullptr);
    ::SetViewportExtEx(hMem, w, h, nullptr);
    // The rectangle is in logical units, so it covers the full bitmap before the metafile is
    // played onto it.
    RECT rc{0, 0, m_nWidth, m_nHeight};
    HBRUSH hWhite = ::CreateSolidBrush(0x02FFFFFF);
    ::FillRect(hMem, &rc, hWhite);
    ::DeleteObject(hWhite);
    ::SetBkMode(hMem, TRANSPARENT);
    ::PlayMetaFile(hMem, m_hMetaFile);
    ::RestoreDC(hMem, nSaved);
    ::DeleteDC(hMem);
    if (ppHeader != nullptr) {
        // The caller receives its own copy of the header, colour table included. On allocation
        // failure the copy is null while the section is still returned.
        HGLOBAL hCopy = ::GlobalAlloc(GMEM_FIXED, cbInfo);
        if (hCopy != nullptr) {
            memcpy(hCopy, pInfo, cbInfo);
        }
        *ppHeader = hCopy;
    }
    return hSection;
}

// ---- Colour tables -----------------------------------------------------------------------------

namespace {

RGBQUAD Quad(DWORD rgb)
{
    RGBQUAD q{};
    // 0xRRGGBB is split into the RGBQUAD's fields; the reserved byte stays zero.
    q.rgbRed = static_cast<BYTE>((rgb >> 16) & 0xFF);
    q.rgbGreen = static_cast<BYTE>((rgb >> 8) & 0xFF);
    q.rgbBlue = static_cast<BYTE>(rgb & 0xFF);
    return q;
}

// All sixteen entries fill a 4-bit table; an 8-bit table takes only the first eight.
const DWORD kVga16[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                          0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                          0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
// These ten entries close an 8-bit table, at indices 246 to 255.
const DWORD kTail[10] = {0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
                         0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// Entries 10 to 225: 36 ramps of 6 shades. Ramp 0 runs from 0xFFF0D4 by (0, -0x0E, -0x23) per
// shade; the other ramps take that ramp's channels in each of the six orders, each order at six
// tints 0x10 apart.
DWORD RampColour(int k)
{
    // k runs from 0 to 215: ramp k/6 (0 to 35), shade k%6, channel order ramp%6 and tint ramp/6 (0
    // to 5). k = 7 gives ramp 1, shade 1, order 1, tint 0; the channels are 0xFF, 0xE2 and 0xB1,
    // reordered as {0,2,1} into 0xFFB1E2.
    int nRamp = k / 6;
    int nShade = k % 6;
    int nOrder = nRamp % 6;
    int nTint = nRamp / 6;
    int a = 0xFF - 0x10 * nTint;
    int b = 0xF0 - 0x10 * nTint - 0x0E * nShade;
    int c = 0xD4 - 0x10 * nTint - 0x23 * nShade;
    // The third channel can fall below zero at the darkest tint and shade: tint 5, shade 5 gives
    // 0xD4 - 0x50 - 0xAF = -43, which is clamped to 0.
    if (c < 0)
        c = 0;
    static const int kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                      {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    int v[3] = {a, b, c};
    int r = v[kOrders[nOrder][0]], g = v[kOrders[nOrder][1]], bl = v[kOrders[nOrder][2]];
    return (static_cast<DWORD>(r) << 16) | (static_cast<DWORD>(g) << 8) | static_cast<DWORD>(bl);
}

}  // namespace

void SetDefaultPalette(RGBQUAD* pTable, int nBits)
{
    if (pTable == nullptr) {
        return;
    }
    // The table must hold 2, 16 or 256 entries for 1, 4 or 8 bits. Any other bit count, or a null
    // table, leaves it untouched.
    switch (nBits) {
    case 1:
        pTable[0] = Quad(0x000000);
        pTable[1] = Quad(0xFFFFFF);
        break;
    case 4:
        for (int i = 0; i < 16; ++i)
            pTable[i] = Quad(kVga16[i]);
        break;
    case 8:
        for (int i = 0; i < 8; ++i)
            pTable[i] = Quad(kVga16[i]);
        pTable[8] = Quad(0xC0DCC0);
        pTable[9] = Quad(0xA6CAF0);
        for (int k = 0; k < 216; ++k)
            pTable[10 + k] = Quad(RampColour(k));
        for (int i = 0; i < 20; ++i) {
            // Twenty greys run downward from 0xF2 by 0x0C, down to 0x0E at i = 19, filling indices
            // 226 to 245.
            DWORD g = static_cast<DWORD>(0xF2 - 0x0C * i);
            pTable[226 + i] = Quad((g << 16) | (g << 8) | g);
        }
        for (int i = 0; i < 10; ++i)
            pTable[246 + i] = Quad(kTail[i]);
        break;
    default:
        break;
    }
}

BYTE Rgb555To888(int v)
{
    // A 5-bit channel maps to 8 bits: 0 becomes 0, 1 becomes 16, 2 to 30 become 24 + 8·(v−2) (so
    // 30 becomes 248), and 31 becomes 255.
    if (v <= 0)
        return 0;
    if (v == 1)
        return 16;
    if (v >= 31)
        return 255;
    return static_cast<BYTE>(24 + 8 * (v - 2));
}

size_t DibColorTableSize(const BITMAPINFOHEADER& bih)
{
    // The size always counts the full 2^bits entries, whatever biClrUsed says: 8 bits gives 1024
    // bytes, and above 8 bits there is no table.
    if (bih.biBitCount > 8) {
        return 0;
    }
    return (static_cast<size_t>(1) << bih.biBitCount) * sizeof(RGBQUAD);
}

// ---- Bitmap to DIB ----------------------------------------------------------------------------

HGLOBAL CreateDIBFromBitmap(HBITMAP hBitmap, DWORD dwCompression, HPALETTE hPalette)
{
    // BI_BITFIELDS and a null bitmap answer null at once; no DC is taken for them.
    if (dwCompression == BI_BITFIELDS || hBitmap == nullptr) {
        return nullptr;
    }
    BITMAP bm{};
    if (::GetObjectW(hBitmap, sizeof(bm), &bm) == 0) {
        return nullptr;
    }
    if (hPalette == nullptr) {
        // Without a palette the stock default palette is selected, so the DC always holds one to
        // restore at the end.
        hPalette = static_cast<HPALETTE>(::GetStockObject(DEFAULT_PALETTE));
    }
    HDC hDC = ::GetDC(nullptr);
    HPALETTE hOldPal = ::SelectPalette(hDC, hPalette, FALSE);
    ::RealizePalette(hDC);

    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof(bih);
    bih.biWidth = bm.bmWidth;
    bih.biHeight = bm.bmHeight;
    bih.biPlanes = 1;
    // The bit count is planes times bits per pixel of the device-dependent bitmap.
    bih.biBitCount = static_cast<WORD>(bm.bmPlanes * bm.bmBitsPixel);
    bih.biCompression = dwCompression;
    size_t cbTable = DibColorTableSize(bih);
    HGLOBAL hDib = ::GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(bih) + cbTable);
    HGLOBAL hResult = nullptr;
    if (hDib != nullptr) {
        memcpy(hDib, &bih, sizeof(bih));
        BITMAPINFO* pInfo = static_cast<BITMAPINFO*>(hDib);
        ::GetDIBits(hDC, hBitmap, 0, static_cast<UINT>(bm.bmHeight), nullptr, pInfo,
                    DIB_RGB_COLORS);
        // The completed header is copied back, because the block is about to be reallocated and
        // may move.
        bih = pInfo->bmiHeader;
        if (bih.biSizeImage == 0) {
            bih.biSizeImage = RowBytes(bih.biWidth, bih.biBitCount) *
                              static_cast<DWORD>(bih.biHeight < 0 ? -bih.biHeight : bih.biHeight);
        }
        size_t cbAll = sizeof(bih) + cbTable + bih.biSizeImage;
        HGLOBAL hBig = ::GlobalReAlloc(hDib, cbAll, GMEM_MOVEABLE | GMEM_ZEROINIT);
        if (hBig != nullptr) {
            hDib = hBig;
            pInfo = static_cast<BITMAPINFO*>(hDib);
            pInfo->bmiHeader = bih;
            BYTE* pBits = reinterpret_cast<BYTE*>(pInfo) + sizeof(bih) + cbTable;
            if (::GetDIBits(hDC, hBitmap, 0, static_cast<UINT>(bm.bmHeight), pBits, pInfo,
                            DIB_RGB_COLORS) != 0) {
                // Ownership passes to the caller, who frees the block with GlobalFree; a failed
                // second read frees it below instead.
                hResult = hDib;
                hDib = nullptr;
            }
        }
        if (hDib != nullptr) {
            ::GlobalFree(hDib);
        }
    }
    ::SelectPalette(hDC, hOldPal, FALSE);
    ::ReleaseDC(nullptr, hDC);
    return hResult;
}

// ---- Writers ----------------------------------------------------------------------------------

bool SaveDIBAsBmp(const wchar_t* pszPath, HGLOBAL hDib)
{
    if (pszPath == nullptr || *pszPath == L'\0' || hDib == nullptr) {
        return false;
    }
    SIZE_T cbDib = ::GlobalSize(hDib);
    if (cbDib < sizeof(BITMAPINFOHEADER)) {
        return false;
    }
    const BITMAPINFOHEADER* pBih = static_cast<const BITMAPINFOHEADER*>(hDib);
    BITMAPFILEHEADER bfh{};
    bfh.bfType = 0x4D42;
    // The file is the file header followed by the whole memory block. The offset skips both
    // headers and the colour table: an 8-bit DIB with a 40-byte header starts its bits at 14 + 40
    // + 1024 = 1078.
    bfh.bfSize = static_cast<DWORD>(cbDib + sizeof(bfh));
    bfh.bfOffBits = static_cast<DWORD>(sizeof(bfh) + pBih->biSize + DibColorTableSize(*pBih));
    HANDLE hFile = ::CreateFileW(pszPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD cbDone = 0;
    bool bOk = ::WriteFile(hFile, &bfh, sizeof(bfh), &cbDone, nullptr) && cbDone == sizeof(bfh);
    bOk = bOk && ::WriteFile(hFile, hDib, static_cast<DWORD>(cbDib), &cbDone, nullptr) &&
          cbDone == cbDib;
    // CloseHandle is evaluated first, so the handle is closed even after a failed write. Any
    // failure deletes the partial file.
    bOk = ::CloseHandle(hFile) && bOk;
    if (!bOk) {
        ::DeleteFileW(pszPath);
    }
    return bOk;
}

bool DIBToRGBRows(HGLOBAL hDib, int nRowLength, BYTE** ppRows, CStringW* pError)
{
    // The output must have one row per DIB row, each at least width × 3 bytes long. Any null
    // argument is rejected, and pError is set whenever it is present.
    if (hDib == nullptr || nRowLength <= 0 || ppRows == nullptr || pError == nullptr) {
        if (pError != nullptr)
            *pError = kInvalidInput;
        return false;
    }
    SIZE_T cbBlock = ::GlobalSize(hDib);
    const BYTE* pBlock = static_cast<const BYTE*>(hDib);
    if (cbBlock < sizeof(BITMAPINFOHEADER)) {
        *pError = kInvalidInput;
        return false;
    }
    const BITMAPINFOHEADER* pBih = reinterpret_cast<const BITMAPINFOHEADER*>(pBlock);
    int nBits = pBih->biBitCount;
    if (nBits != 1 && nBits != 4 && nBits != 8 && nBits != 16 && nBits != 24 && nBits != 32) {
        *pError = kInvalidBitCount;
        return false;
    }
    LONG nWidth = pBih->biWidth;
    LONG nHeight = pBih->biHeight;
    // A negative height, meaning a top-down DIB, is rejected, as is a width too wide for the given
    // row length.
    if (pBih->biSize < sizeof(BITMAPINFOHEADER) || nWidth < 0 || nHeight < 0 ||
        static_cast<long long>(nWidth) * 3 > nRowLength) {
        *pError = kInvalidInput;
        return false;
    }
    // The header, the colour table and every row must lie inside the block.
    unsigned long long cbTable = DibColorTableSize(*pBih);
    unsigned long long cbRow = RowBytes(nWidth, nBits);
    // The check is done in 64 bits, so a huge height times the row size cannot wrap around and
    // pass.
    unsigned long long cbNeeded = pBih->biSize + cbTable + cbRow * static_cast<unsigned long long>(nHeight);
    if (cbNeeded > cbBlock) {
        *pError = kInvalidInput;
        return false;
    }
    const RGBQUAD* pTable = reinterpret_cast<const RGBQUAD*>(pBlock + pBih->biSize);
    const BYTE* pBits = pBlock + pBih->biSize + cbTable;
    for (LONG i = 0; i < nHeight; ++i) {
        // DIB rows are stored bottom-up. Output row 0 takes the last source row, so the result
        // reads top to bottom.
        const BYTE* pSrc = pBits + cbRow * static_cast<unsigned long long>(nHeight - 1 - i);
        BYTE* pDst = ppRows[i];
        for (LONG x = 0; x < nWidth; ++x) {
            BYTE r = 0, g = 0, b = 0;
            switch (nBits) {
            case 1:
            case 4:
            case 8: {
                // Pixels are packed with the leftmost pixel in the high bits. At 4 bits, x = 2
                // reads byte 1 shifted by 4 (the high nibble), and x = 3 reads byte 1 shifted by 0
                // (the low nibble).
                int nPerByte = 8 / nBits;
                BYTE byte = pSrc[x / nPerByte];
                int nShift = 8 - nBits * (x % nPerByte + 1);
                int nIndex = (byte >> nShift) & ((1 << nBits) - 1);
                r = pTable[nIndex].rgbRed;
                g = pTable[nIndex].rgbGreen;
                b = pTable[nIndex].rgbBlue;
                break;
            }
            case 16: {
                // 16-bit pixels are read as little-endian 5-5-5, with red in bits 10 to 14 and the
                // top bit ignored.
                WORD w = static_cast<WORD>(pSrc[2 * x] | (pSrc[2 * x + 1] << 8));
                r = Rgb555To888((w >> 10) & 0x1F);
                g = Rgb555To888((w >> 5) & 0x1F);
                b = Rgb555To888(w & 0x1F);
                break;
            }
            case 24:
                b = pSrc[3 * x];
                g = pSrc[3 * x + 1];
                r = pSrc[3 * x + 2];
                break;
            // 32-bit pixels are blue, green, red and a fourth byte that is ignored.
            default:
                b = pSrc[4 * x];
                g = pSrc[4 * x + 1];
                r = pSrc[4 * x + 2];
                break;
            }
            pDst[3 * x] = r;
            pDst[3 * x + 1] = g;
            pDst[3 * x + 2] = b;
        }
    }
    return true;
}

namespace {

// The compression itself. The error exit jumps back here, so this frame holds no object with a
// destructor: everything it allocates belongs to the compressor's pools. Answers 0 written, 1 a
// libjpeg error (the compressor is already destroyed), 2 the rows could not be made.
int CompressRows(CJpegErrorManager* pErr, jpeg_compress_struct* pInfo, FILE* pFile,
                 HGLOBAL hDib, int nQuality, CStringW* pError)
{
    // A second return from setjmp means libjpeg failed and JpegErrorExit has already destroyed the
    // compressor. The row array lies in the compressor's image pool, so nothing leaks.
    if (setjmp(pErr->jump) != 0) {
        return 1;
    }
    const BITMAPINFOHEADER* pBih = static_cast<const BITMAPINFOHEADER*>(hDib);
    jpeg_stdio_dest(pInfo, pFile);
    // Negative extents become 0, although DIBToRGBRows rejects a negative height anyway.
    pInfo->image_width = static_cast<JDIMENSION>(pBih->biWidth < 0 ? 0 : pBih->biWidth);
    pInfo->image_height = static_cast<JDIMENSION>(pBih->biHeight < 0 ? 0 : pBih->biHeight);
    pInfo->input_components = 3;
    pInfo->in_color_space = JCS_RGB;
    jpeg_set_defaults(pInfo);
    jpeg_set_quality(pInfo, nQuality, TRUE);
    jpeg_start_compress(pInfo, TRUE);
    JDIMENSION nRowLength = pInfo->image_width * 3;
    JSAMPARRAY rows = (*pInfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(pInfo),
                                                  JPOOL_IMAGE, nRowLength, pInfo->image_height);
    // The rows are filled only after compression has started, because the row array comes from the
    // compressor's pool, which needs its settings first.
    if (!DIBToRGBRows(hDib, static_cast<int>(nRowLength), rows, pError)) {
        jpeg_abort_compress(pInfo);
        return 2;
    }
    jpeg_write_scanlines(pInfo, rows, pInfo->image_height);
    jpeg_finish_compress(pInfo);
    return 0;
}

}  // namespace

bool SaveDIBAsJpeg(HGLOBAL hDib, int nQuality, const wchar_t* pszPath, CStringW* pError)
{
    // Without an error string nothing is attempted. With one, it is always either set or emptied.
    if (pError == nullptr) {
        return false;
    }
    if (nQuality < 0 || nQuality > 100 || hDib == nullptr || pszPath == nullptr ||
        *pszPath == L'\0' || ::GlobalSize(hDib) < sizeof(BITMAPINFOHEADER)) {
        *pError = kInvalidInput;
        return false;
    }
    pError->Empty();
    jpeg_compress_struct info{};
    CJpegErrorManager err{};
    info.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = JpegErrorExit;
    err.pub.output_message = JpegOutputMessage;
    jpeg_create_compress(&info);
    // The path stays wide: a name outside the ANSI code page is written where it was asked.
    FILE* pFile = _wfopen(pszPath, L"wb");
    if (pFile == nullptr) {
        *pError = CStringW(L"Cannot open ") + pszPath;
        jpeg_destroy_compress(&info);
        return false;
    }
    int nResult = CompressRows(&err, &info, pFile, hDib, nQuality, pError);
    // After a jump the compressor is already destroyed, so it is destroyed here only for results 0
    // and 2.
    if (nResult != 1) {
        jpeg_destroy_compress(&info);
    }
    bool bClosed = fclose(pFile) == 0;
    // Success needs a clean compression, a clean close and no error text. Any failure removes the
    // written file.
    bool bOk = nResult == 0 && bClosed && pError->IsEmpty();
    if (!bOk) {
        _wremove(pszPath);
    }
    return bOk;
}

bool SaveBitmapToFile(HWND hWnd, HBITMAP hBitmap, const wchar_t* pszPath, bool bJpeg)
{
    HDC hDC = ::GetWindowDC(hWnd);
    HPALETTE hPalette = nullptr;
    // On palette devices the DIB takes its colours from the system palette's first 255 entries;
    // elsewhere CreateDIBFromBitmap uses the stock palette.
    if (hDC != nullptr && (::GetDeviceCaps(hDC, RASTERCAPS) & RC_PALETTE)) {
        struct {
            WORD wVersion;
            WORD wCount;
            PALETTEENTRY entries[255];
        } pal{};
        pal.wVersion = 0x300;
        pal.wCount = 255;
        ::GetSystemPaletteEntries(hDC, 0, 255, pal.entries);
        hPalette = ::CreatePalette(reinterpret_cast<LOGPALETTE*>(&pal));
    }
    // The DIB is always BI_RGB. A JPEG is written at quality 100 and its error text is dropped;
    // only the bool reaches the caller.
    HGLOBAL hDib = CreateDIBFromBitmap(hBitmap, BI_RGB, hPalette);
    bool bOk = false;
    if (hDib != nullptr) {
        if (bJpeg) {
            CStringW strError;
            bOk = SaveDIBAsJpeg(hDib, 100, pszPath, &strError);
        } else {
            bOk = SaveDIBAsBmp(pszPath, hDib);
        }
        ::GlobalFree(hDib);
    }
    if (hPalette != nullptr) {
        ::DeleteObject(hPalette);
    }
    if (hDC != nullptr) {
        ::ReleaseDC(hWnd, hDC);
    }
    return bOk;
}
