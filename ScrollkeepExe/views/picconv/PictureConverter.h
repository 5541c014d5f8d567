// The picture converter: a Windows metafile played into a device-independent bitmap, a
// device-dependent bitmap read out as a packed DIB, and a packed DIB written as a JPEG file
// (libjpeg, 6b API) or a BMP file. Nothing in the viewer reaches it today (its only caller would
// be the message views' clipboard paste, which is not built); it is complete and tested directly.
//
// Packed DIB: a BITMAPINFOHEADER, the colour table (2^bits entries for 1, 4 and 8 bits), then the
// rows bottom first, each padded to 4 bytes; held in a global memory block whose size bounds every
// read. Paths stay wide throughout. A writer that fails leaves no file behind.
//
// The metafile conversion reports failure by throwing CComError (E_INVALIDARG, E_OUTOFMEMORY);
// every other function answers by its result. UI thread (the JPEG error box is shown over the
// active window).
#pragma once

#include <windows.h>

#include "WinKit/Strings.h"

// The error object the metafile conversion throws.
class CComError {
public:
    explicit CComError(HRESULT hr) : m_hr(hr) {}
    HRESULT Error() const { return m_hr; }

private:
    HRESULT m_hr;
};

class CMetaFileImage {
public:
    // A null handle throws CComError(E_INVALIDARG). Width and height in HIMETRIC.
    CMetaFileImage(HMETAFILE hMetaFile, int nWidth, int nHeight, bool bOwns);
    ~CMetaFileImage();
    CMetaFileImage(const CMetaFileImage&) = delete;
    CMetaFileImage& operator=(const CMetaFileImage&) = delete;

    void Close();
    // The picture played into a DIB section of nBits bits at nDpi; with ppHeader, a copy of the
    // header and colour table the caller frees with GlobalFree. Throws CComError(E_OUTOFMEMORY)
    // when a graphics object cannot be made.
    HBITMAP ToDIBSection(int nDpi, int nBits, HGLOBAL* ppHeader = nullptr);

private:
    HMETAFILE m_hMetaFile;
    int m_nWidth;
    int m_nHeight;
    bool m_bOwns;
};

// Owns a block made by GlobalAlloc and frees it when destroyed.
class CDibHolder {
public:
    explicit CDibHolder(HGLOBAL hBlock = nullptr) : m_hBlock(hBlock) {}
    ~CDibHolder()
    {
        if (m_hBlock != nullptr)
            ::GlobalFree(m_hBlock);
    }
    CDibHolder(const CDibHolder&) = delete;
    CDibHolder& operator=(const CDibHolder&) = delete;
    CDibHolder* GetHandle() { return this; }
    HGLOBAL Get() const { return m_hBlock; }

private:
    HGLOBAL m_hBlock;
};

int HimetricToPixels(int nDpi, int nHimetric);
// The default colour table of a 1-, 4- or 8-bit DIB; other bit counts leave it untouched.
void SetDefaultPalette(RGBQUAD* pTable, int nBits);
// One 5-bit channel value expanded to 8 bits.
BYTE Rgb555To888(int v);

// Bytes of the colour table a header announces (0 above 8 bits).
size_t DibColorTableSize(const BITMAPINFOHEADER& bih);

// The bitmap as a packed DIB in a fixed global block (the caller frees it); none for
// BI_BITFIELDS or a failure.
HGLOBAL CreateDIBFromBitmap(HBITMAP hBitmap, DWORD dwCompression, HPALETTE hPalette);
// True when the whole file was written; a failed write leaves no file.
bool SaveDIBAsBmp(const wchar_t* pszPath, HGLOBAL hDib);
// True when the file was written and the error text is empty. Without an error text it does
// nothing and answers false. Errors: "Invalid input data", "Cannot open " + path, "Invalid bitmap
// bit count", or a libjpeg error (shown in a "JPEG Error" box). A failed write leaves no file.
bool SaveDIBAsJpeg(HGLOBAL hDib, int nQuality, const wchar_t* pszPath, CStringW* pError);
// The DIB's rows as RGB bytes, top row first, into rows of nRowLength bytes. A header or colour
// table or pixel area its block cannot hold is refused ("Invalid input data").
bool DIBToRGBRows(HGLOBAL hDib, int nRowLength, BYTE** ppRows, CStringW* pError);
// The bitmap as a JPEG (jpeg) or BMP file: the writer's answer.
bool SaveBitmapToFile(HWND hWnd, HBITMAP hBitmap, const wchar_t* pszPath, bool bJpeg);
