// SkPictureControl.dll: the test and demo stand-in of the animated-picture OLE control the rich
// message views embed. In-process COM server of one class; each object decodes one picture file
// with the platform's imaging component (GIF frames, JPEG, PNG, BMP), shows a framed placeholder
// for a file it cannot decode, and, once started, steps a multi-frame GIF's frames and invalidates
// the window its container activated it in.
//
// The platform's rich edit draws and sizes objects only through IDataObject::GetData (CF_BITMAP),
// so every call hands out a fresh copy of the current frame; IViewObject2 draws the same picture.
// Frames keep their alpha (a GIF's transparent index is transparent): IViewObject2 blends them
// over what the container drew, and the CF_BITMAP copy, which has no alpha, is laid on the view's
// background, the window colour the rich views keep.
//
// Steered by the environment, read at each creation:
//   SK_PICTCTRL_LOG=path          a line per call: serial, call, path, status
//   SK_PICTCTRL_REFUSE_ABOVE=n    load answers 1 while more than n objects live
//   SK_PICTCTRL_FAIL_CREATE=1     creation fails
// SkPictCtrlGetCounts gives in-process tests the live/load/start/stop counts.
#include <windows.h>
#include <ole2.h>
#include <olectl.h>
#include <wincodec.h>

#include <atomic>
#include <cwchar>
#include <string>
#include <vector>

#include "PictureControlApi.h"

namespace {

// Set in DllMain; DllRegisterServer uses it to get the library's own path.
HMODULE g_hModule = nullptr;
// Raised by each constructor and lowered by each destructor. DllCanUnloadNow and the refuse limit
// both read it.
std::atomic<LONG> g_nLive{0};
std::atomic<LONG> g_nLoads{0};
std::atomic<LONG> g_nStarts{0};
std::atomic<LONG> g_nStops{0};
std::atomic<LONG> g_nLocks{0};
// Gives each object the number that starts its log lines.
std::atomic<LONG> g_nSerial{0};

std::wstring ReadEnv(const wchar_t* pszName)
{
    wchar_t sz[1024] = {};
    DWORD n = ::GetEnvironmentVariableW(pszName, sz, 1024);
    // The buffer holds 1024 characters, so a longer value returns its required size (1024 or more)
    // and is treated as unset, just like a missing variable, which returns 0.
    return (n > 0 && n < 1024) ? std::wstring(sz, n) : std::wstring();
}

void AppendLog(const std::wstring& strLogPath, const std::wstring& strLine)
{
    if (strLogPath.empty()) {
        return;
    }
    // The file is opened again for each line. OPEN_ALWAYS creates it when it is missing, and
    // FILE_APPEND_DATA puts each write at its end, so several objects or processes can share one
    // log.
    HANDLE h = ::CreateFileW(strLogPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return;
    }
    std::wstring line = strLine + L"\r\n";
    // The first conversion only measures the UTF-8 size, and the second fills a buffer of exactly
    // that size.
    int cb = ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr,
                                   0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(cb), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), &bytes[0], cb,
                          nullptr, nullptr);
    DWORD cbDone = 0;
    ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &cbDone, nullptr);
    ::CloseHandle(h);
}

// A decoded frame: a top-down 32-bit DIB section with premultiplied alpha.
struct Frame {
    HBITMAP hbm = nullptr;
    // Points into the DIB section's own memory and stays valid only while hbm exists.
    const DWORD* pBits = nullptr;
    int cx = 0;
    int cy = 0;
    UINT nDelayMs = 100;
};

HBITMAP MakeDib(int cx, int cy, void** ppBits)
{
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = cx;
    // A negative height makes rows run top-down, so pixel (x, y) is at index y * cx + x.
    bmi.bmiHeader.biHeight = -cy;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    return ::CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, ppBits, nullptr, 0);
}

// A framed grey box, opaque, for a file that is missing or cannot be decoded.
Frame MakePlaceholder()
{
    Frame frame;
    const int cx = 32, cy = 32;
    void* pBits = nullptr;
    frame.hbm = MakeDib(cx, cy, &pBits);
    // When the DIB cannot be made, the frame keeps null handle and bits, and it reports a size of
    // zero.
    if (frame.hbm == nullptr) {
        return frame;
    }
    DWORD* p = static_cast<DWORD*>(pBits);
    for (int y = 0; y < cy; ++y) {
        for (int x = 0; x < cx; ++x) {
            // Marks a two-pixel border and both diagonals. For example, (5, 26) lies on the
            // anti-diagonal because 32 - 1 - 26 = 5.
            bool bEdge = x < 2 || y < 2 || x >= cx - 2 || y >= cy - 2 || x == y || x == cx - 1 - y;
            // The alpha byte is 0xFF, so these opaque pixels are already in premultiplied form.
            p[y * cx + x] = bEdge ? 0xFF606060 : 0xFFE0E0E0;
        }
    }
    frame.pBits = p;
    frame.cx = cx;
    frame.cy = cy;
    return frame;
}

// The frame laid on an opaque background: each premultiplied pixel plus the background's share
// of what the pixel leaves through.
HBITMAP ComposeOn(const Frame& frame, COLORREF crBack)
{
    void* pBits = nullptr;
    HBITMAP hbm = MakeDib(frame.cx, frame.cy, &pBits);
    if (hbm == nullptr || frame.pBits == nullptr) {
        return hbm;
    }
    // Blue, green and red, in the order the channels sit from the low byte of a 32-bit pixel.
    const DWORD back[3] = {GetBValue(crBack), GetGValue(crBack), GetRValue(crBack)};
    DWORD* pOut = static_cast<DWORD*>(pBits);
    const size_t nPixels = static_cast<size_t>(frame.cx) * static_cast<size_t>(frame.cy);
    for (size_t i = 0; i < nPixels; ++i) {
        const DWORD src = frame.pBits[i];
        const DWORD nLeft = 255 - (src >> 24);
        DWORD out = 0;
        for (int c = 0; c < 3; ++c) {
            // The background's share is rounded to the nearest value. For example, alpha 128, a
            // premultiplied channel of 100 and a background of 200 give nLeft 127 and 100 + (25400
            // + 127) / 255 = 200.
            const DWORD v = ((src >> (8 * c)) & 0xFF) + (back[c] * nLeft + 127) / 255;
            // The sum is clamped to 255. The alpha byte of the result stays 0, because CF_BITMAP
            // carries no alpha.
            out |= (v > 255 ? 255 : v) << (8 * c);
        }
        pOut[i] = out;
    }
    return hbm;
}

bool DecodeFile(const wchar_t* pszPath, std::vector<Frame>& frames, SIZE& size)
{
    IWICImagingFactory* pFactory = nullptr;
    // This needs COM to be initialised on the calling thread; when it is not, creation fails and
    // the file counts as undecodable.
    if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IWICImagingFactory, reinterpret_cast<void**>(&pFactory)))) {
        return false;
    }
    IWICBitmapDecoder* pDecoder = nullptr;
    HRESULT hr = pFactory->CreateDecoderFromFilename(pszPath, nullptr, GENERIC_READ,
                                                     WICDecodeMetadataCacheOnLoad, &pDecoder);
    UINT nFrames = 0;
    if (SUCCEEDED(hr)) {
        hr = pDecoder->GetFrameCount(&nFrames);
    }
    // The loop stops at the first failing step, and every frame of the file is converted to
    // premultiplied 32-bit BGRA.
    for (UINT i = 0; SUCCEEDED(hr) && i < nFrames; ++i) {
        IWICBitmapFrameDecode* pFrame = nullptr;
        IWICFormatConverter* pConv = nullptr;
        hr = pDecoder->GetFrame(i, &pFrame);
        if (SUCCEEDED(hr))
            hr = pFactory->CreateFormatConverter(&pConv);
        if (SUCCEEDED(hr))
            hr = pConv->Initialize(pFrame, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                   nullptr, 0.0, WICBitmapPaletteTypeCustom);
        UINT cx = 0, cy = 0;
        if (SUCCEEDED(hr))
            hr = pConv->GetSize(&cx, &cy);
        // Capping each side at 8192 keeps cx * cy * 4 at most 268,435,456, so the buffer size
        // below fits in a UINT.
        if (SUCCEEDED(hr) && (cx == 0 || cy == 0 || cx > 8192 || cy > 8192))
            hr = E_FAIL;
        if (SUCCEEDED(hr)) {
            void* pBits = nullptr;
            Frame frame;
            frame.hbm = MakeDib(static_cast<int>(cx), static_cast<int>(cy), &pBits);
            if (frame.hbm == nullptr) {
                hr = E_OUTOFMEMORY;
            } else {
                // A 32-bit DIB row has no padding, so the stride is cx * 4. The frame is kept even
                // when the copy fails, so that the cleanup below frees its bitmap.
                hr = pConv->CopyPixels(nullptr, cx * 4, cx * cy * 4, static_cast<BYTE*>(pBits));
                frame.pBits = static_cast<const DWORD*>(pBits);
                frame.cx = static_cast<int>(cx);
                frame.cy = static_cast<int>(cy);
                frames.push_back(frame);
                // The picture's size comes from the first frame only.
                if (i == 0) {
                    size.cx = static_cast<LONG>(cx);
                    size.cy = static_cast<LONG>(cy);
                }
            }
        }
        if (pConv != nullptr)
            pConv->Release();
        if (pFrame != nullptr)
            pFrame->Release();
    }
    if (pDecoder != nullptr)
        pDecoder->Release();
    pFactory->Release();
    // All or nothing: if any frame fails, every frame decoded so far is deleted and the caller
    // gets none.
    if (FAILED(hr) || frames.empty()) {
        for (Frame& f : frames)
            ::DeleteObject(f.hbm);
        frames.clear();
        return false;
    }
    return true;
}

class CPictureControl;
// Read and changed without locks. The timer callback and the objects run on the thread that
// created the timer.
std::vector<CPictureControl*> g_started;  // objects whose animation runs (one UI thread)
// A single thread timer serves every running animation; the value is 0 while none runs.
UINT_PTR g_nTimer = 0;
void CALLBACK StepFrames(HWND, UINT, UINT_PTR, DWORD) noexcept;

class CPictureControl final : public ISkPictureControl,
                              public IOleObject,
                              public IDataObject,
                              public IViewObject2 {
public:
    CPictureControl()
    {
        ++g_nLive;
        m_strLog = ReadEnv(L"SK_PICTCTRL_LOG");
        std::wstring strRefuse = ReadEnv(L"SK_PICTCTRL_REFUSE_ABOVE");
        // Unset means never refuse. A value that is not a number reads as 0, and this object
        // itself counts as live, so every load of this object is refused.
        m_nRefuseAbove = strRefuse.empty() ? -1 : _wtoi(strRefuse.c_str());
        m_nSerial = ++g_nSerial;
        Log(L"create", L"", 0);
    }

    ~CPictureControl()
    {
        // Taking the object out of g_started here keeps the timer from stepping a deleted object.
        StopAnimation();
        for (Frame& f : m_frames)
            ::DeleteObject(f.hbm);
        if (m_pSite != nullptr)
            m_pSite->Release();
        --g_nLive;
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (ppv == nullptr)
            return E_POINTER;
        *ppv = nullptr;
        // IUnknown, IDispatch and the custom interface share one pointer. IViewObject and
        // IViewObject2 both get the IViewObject2 pointer, because IViewObject2 derives from
        // IViewObject.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
            IsEqualIID(riid, IID_ISkPictureControl))
            *ppv = static_cast<ISkPictureControl*>(this);
        else if (IsEqualIID(riid, IID_IOleObject))
            *ppv = static_cast<IOleObject*>(this);
        else if (IsEqualIID(riid, IID_IDataObject))
            *ppv = static_cast<IDataObject*>(this);
        else if (IsEqualIID(riid, IID_IViewObject) || IsEqualIID(riid, IID_IViewObject2))
            *ppv = static_cast<IViewObject2*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    // The count starts at 1, so the creator holds the first reference.
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_nRefs); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG n = --m_nRefs;
        if (n == 0)
            delete this;
        return static_cast<ULONG>(n);
    }

    // IDispatch: the views call the interface directly, never through automation.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pct) override
    {
        // Reports that the object has no type information.
        if (pct != nullptr)
            *pct = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override
    {
        return E_NOTIMPL;
    }

    // ISkPictureControl
    HRESULT STDMETHODCALLTYPE Load(BSTR bstrPath, LONG* plStatus) override
    {
        ++g_nLoads;
        std::wstring strPath = bstrPath != nullptr ? bstrPath : L"";
        LONG lStatus = kPictureLoaded;
        // For example, with a limit of 2, a load answers refused while three objects live. A
        // refused load keeps the frames the object already had.
        if (m_nRefuseAbove >= 0 && g_nLive.load() > m_nRefuseAbove) {
            lStatus = kPictureRefused;
        } else {
            for (Frame& f : m_frames)
                ::DeleteObject(f.hbm);
            m_frames.clear();
            // The frame index is reset along with the frames, so it always stays inside the new
            // frame list.
            m_nFrame = 0;
            if (!DecodeFile(strPath.c_str(), m_frames, m_size)) {
                m_frames.push_back(MakePlaceholder());
                // The placeholder is 32 by 32 pixels, so the size matches it.
                m_size = SIZE{32, 32};
                lStatus = kPicturePlaceholder;
            }
        }
        if (plStatus != nullptr)
            *plStatus = lStatus;
        Log(L"load", strPath, lStatus);
        // The call succeeds even when the file cannot be loaded; the outcome goes back through
        // plStatus.
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Start() override
    {
        ++g_nStarts;
        Log(L"start", L"", 0);
        // Only a picture with more than one frame animates, and a second Start while running adds
        // nothing.
        if (m_frames.size() > 1 && !m_bStarted) {
            m_bStarted = true;
            g_started.push_back(this);
            if (g_nTimer == 0)
                g_nTimer = ::SetTimer(nullptr, 0, 100, StepFrames);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Stop() override
    {
        ++g_nStops;
        Log(L"stop", L"", 0);
        StopAnimation();
        return S_OK;
    }

    void Step()
    {
        if (m_frames.size() > 1) {
            // With three frames, the index runs 0, 1, 2, 0 and so on.
            m_nFrame = (m_nFrame + 1) % m_frames.size();
            // Invalidating the whole host window without erasing it makes the container redraw;
            // IsWindow skips a host that has been destroyed.
            if (m_hWndHost != nullptr && ::IsWindow(m_hWndHost))
                ::InvalidateRect(m_hWndHost, nullptr, FALSE);
        }
    }

    // IOleObject
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* pSite) override
    {
        // The new site is referenced before the old one is released, so setting the same site
        // twice never drops it to zero.
        if (pSite != nullptr)
            pSite->AddRef();
        if (m_pSite != nullptr)
            m_pSite->Release();
        m_pSite = pSite;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** ppSite) override
    {
        if (ppSite == nullptr)
            return E_POINTER;
        *ppSite = m_pSite;
        // The answer is S_OK even with no site, and *ppSite is then null.
        if (m_pSite != nullptr)
            m_pSite->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close(DWORD) override
    {
        Log(L"close", L"", 0);
        StopAnimation();
        // Forgetting the host stops any later Step from invalidating it.
        m_hWndHost = nullptr;
        // The site holds the container: let it go so the container is not kept alive by us.
        if (m_pSite != nullptr) {
            m_pSite->Release();
            m_pSite = nullptr;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DoVerb(LONG, LPMSG, IOleClientSite*, LONG, HWND hWndParent,
                                     LPCRECT) override
    {
        // The window is kept: a running animation invalidates it at each frame.
        m_hWndHost = hWndParent;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* pClsid) override
    {
        if (pClsid == nullptr)
            return E_POINTER;
        *pClsid = CLSID_SkPictureControl;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL* pSize) override
    {
        if (pSize == nullptr)
            return E_POINTER;
        // HIMETRIC at 96 pixels per inch.
        pSize->cx = MulDiv(m_size.cx, 2540, 96);
        pSize->cy = MulDiv(m_size.cy, 2540, 96);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* pStatus) override
    {
        if (pStatus != nullptr)
            *pStatus = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IDataObject: CF_BITMAP only, a fresh copy of the current frame per call.
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* pFmt, STGMEDIUM* pMed) override
    {
        if (pFmt == nullptr || pMed == nullptr)
            return E_POINTER;
        // Both CF_BITMAP and the TYMED_GDI bit are required.
        if (pFmt->cfFormat != CF_BITMAP || !(pFmt->tymed & TYMED_GDI))
            return DV_E_FORMATETC;
        HBITMAP hbm = CopyCurrentFrame();
        if (hbm == nullptr)
            return E_OUTOFMEMORY;
        pMed->tymed = TYMED_GDI;
        pMed->hBitmap = hbm;
        // With no release object, the receiver owns the new bitmap and frees it when it releases
        // the medium.
        pMed->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* pFmt) override
    {
        // Only the clipboard format is checked here; GetData also requires TYMED_GDI.
        return (pFmt != nullptr && pFmt->cfFormat == CF_BITMAP) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* pOut) override
    {
        if (pOut != nullptr)
            pOut->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }

    // IViewObject2
    HRESULT STDMETHODCALLTYPE Draw(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, HDC hdcDraw,
                                   LPCRECTL prcBounds, LPCRECTL, BOOL(STDMETHODCALLTYPE*)(ULONG_PTR),
                                   ULONG_PTR) override
    {
        // Before the first Load there are no frames, so nothing can be drawn.
        if (hdcDraw == nullptr || prcBounds == nullptr || m_frames.empty())
            return E_INVALIDARG;
        const Frame& frame = m_frames[m_nFrame];
        HDC hdcMem = ::CreateCompatibleDC(hdcDraw);
        HGDIOBJ hOld = ::SelectObject(hdcMem, frame.hbm);
        // Blended over what lies below, so transparent pixels show the container's background.
        const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        ::GdiAlphaBlend(hdcDraw, prcBounds->left, prcBounds->top,
                        prcBounds->right - prcBounds->left, prcBounds->bottom - prcBounds->top,
                        hdcMem, 0, 0, frame.cx, frame.cy, blend);
        ::SelectObject(hdcMem, hOld);
        ::DeleteDC(hdcMem);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC,
                                          LOGPALETTE**) override
    {
        // S_FALSE tells the caller that no palette is offered.
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unfreeze(DWORD) override { return E_NOTIMPL; }
    // The advise is accepted but nothing is kept, so no view change is ever reported.
    HRESULT STDMETHODCALLTYPE SetAdvise(DWORD, DWORD, IAdviseSink*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetAdvise(DWORD*, DWORD*, IAdviseSink**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD dwAspect, LONG, DVTARGETDEVICE*, LPSIZEL pSize) override
    {
        // Both extent calls give the same HIMETRIC size.
        return static_cast<IOleObject*>(this)->GetExtent(dwAspect, pSize);
    }

private:
    void StopAnimation()
    {
        if (!m_bStarted)
            return;
        m_bStarted = false;
        for (size_t i = 0; i < g_started.size(); ++i) {
            if (g_started[i] == this) {
                g_started.erase(g_started.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
        // The last animation to stop kills the shared timer, so a later Start creates a new one.
        if (g_started.empty() && g_nTimer != 0) {
            ::KillTimer(nullptr, g_nTimer);
            g_nTimer = 0;
        }
    }

    HBITMAP CopyCurrentFrame() const
    {
        if (m_frames.empty())
            return nullptr;
        // The system window colour is read at each call, so the copy follows a colour change.
        return ComposeOn(m_frames[m_nFrame], ::GetSysColor(COLOR_WINDOW));
    }

    void Log(const wchar_t* pszCall, const std::wstring& strPath, LONG lStatus) const
    {
        if (m_strLog.empty())
            return;
        // Writes a tab-separated line of serial, call, path and status.
        AppendLog(m_strLog, std::to_wstring(m_nSerial) + L"\t" + pszCall + L"\t" + strPath + L"\t" +
                                std::to_wstring(lStatus));
    }

    std::atomic<LONG> m_nRefs{1};
    std::wstring m_strLog;
    LONG m_nRefuseAbove = -1;
    LONG m_nSerial = 0;
    std::vector<Frame> m_frames;
    size_t m_nFrame = 0;
    SIZE m_size{32, 32};
    bool m_bStarted = false;
    HWND m_hWndHost = nullptr;
    IOleClientSite* m_pSite = nullptr;
};

void CALLBACK StepFrames(HWND, UINT, UINT_PTR, DWORD) noexcept
{
    // The pass runs over a copy of the list, so it stays valid even if the shared list changes
    // during it.
    std::vector<CPictureControl*> objects = g_started;
    for (CPictureControl* p : objects)
        p->Step();
}

class CFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (ppv == nullptr)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *ppv = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The factory is a static object and is never deleted, so its count is fixed.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pOuter, REFIID riid, void** ppv) override
    {
        if (ppv == nullptr)
            return E_POINTER;
        *ppv = nullptr;
        if (pOuter != nullptr)
            return CLASS_E_NOAGGREGATION;
        // The variable is read at each creation, so a test can switch failure on and off while the
        // library is loaded.
        if (ReadEnv(L"SK_PICTCTRL_FAIL_CREATE") == L"1")
            return E_FAIL;
        CPictureControl* p = new (std::nothrow) CPictureControl();
        if (p == nullptr)
            return E_OUTOFMEMORY;
        // The query adds the caller's reference and Release drops the creator's. If the query
        // fails, the object is deleted here and *ppv stays null.
        HRESULT hr = p->QueryInterface(riid, ppv);
        p->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL bLock) override
    {
        // Locks are counted separately from live objects; DllCanUnloadNow needs both at zero.
        if (bLock)
            ++g_nLocks;
        else
            --g_nLocks;
        return S_OK;
    }
};

CFactory g_factory;

const wchar_t kClsidKey[] = L"CLSID\\{812D3BC4-D832-419B-982A-5702A9A1CBF8}";

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID)
{
    if (dwReason == DLL_PROCESS_ATTACH) {
        g_hModule = hInstance;
        ::DisableThreadLibraryCalls(hInstance);
    }
    return TRUE;
}

HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid,
                                                               void** ppv)
{
    // Only the one class is served; any other class ID gets a null pointer.
    if (!IsEqualCLSID(rclsid, CLSID_SkPictureControl)) {
        if (ppv != nullptr)
            *ppv = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return g_factory.QueryInterface(riid, ppv);
}

HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    // The library may be unloaded only when no object lives and no lock is held.
    return (g_nLive.load() == 0 && g_nLocks.load() == 0) ? S_OK : S_FALSE;
}

HRESULT STDAPICALLTYPE DllRegisterServer()
{
    wchar_t szPath[MAX_PATH * 4] = {};
    DWORD n = ::GetModuleFileNameW(g_hModule, szPath, MAX_PATH * 4);
    if (n == 0)
        return SELFREG_E_CLASS;
    std::wstring strKey = std::wstring(kClsidKey) + L"\\InprocServer32";
    HKEY hKey = nullptr;
    if (::RegCreateKeyExW(HKEY_CLASSES_ROOT, strKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                          &hKey, nullptr) != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    // The Apartment model keeps each object on its creating thread, which the lock-free started
    // list depends on.
    const wchar_t kModel[] = L"Apartment";
    LONG rc = ::RegSetValueExW(hKey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(szPath),
                               (n + 1) * sizeof(wchar_t));
    if (rc == ERROR_SUCCESS)
        rc = ::RegSetValueExW(hKey, L"ThreadingModel", 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(kModel), sizeof(kModel));
    ::RegCloseKey(hKey);
    return rc == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

HRESULT STDAPICALLTYPE DllUnregisterServer()
{
    LONG rc = ::RegDeleteTreeW(HKEY_CLASSES_ROOT, kClsidKey);
    // A key that is already gone counts as unregistered.
    return (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) ? S_OK : SELFREG_E_CLASS;
}

// Live objects, loads, starts and stops since the library was loaded. C calling convention on
// both architectures, so the .def's plain name is the symbol itself (no @16 on i686).
void __cdecl SkPictCtrlGetCounts(LONG* pLive, LONG* pLoads, LONG* pStarts, LONG* pStops)
{
    // Any null out-pointer is skipped, so a caller can ask for just the counts it needs.
    if (pLive != nullptr)
        *pLive = g_nLive.load();
    if (pLoads != nullptr)
        *pLoads = g_nLoads.load();
    if (pStarts != nullptr)
        *pStarts = g_nStarts.load();
    if (pStops != nullptr)
        *pStops = g_nStops.load();
}

}  // extern "C"
