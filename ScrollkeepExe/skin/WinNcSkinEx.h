// The drawn window frame of the login window and of the main window: a caption strip with a
// picture background, caption buttons with normal, hover and pressed images, the title in a light
// colour and thin bitmap borders, in place of the system's caption and borders.
//
// CWinNcSkinEx<T> is mixed into the window class T (a WinKit window or dialog) and answers the
// non-client messages from its message map; T chains to it after its own handlers:
//
//   class CMyFrame : public WinKit::CWindowImpl<CMyFrame>, public CWinNcSkinEx<CMyFrame> {
//       BEGIN_MSG_MAP(CMyFrame)
//           MESSAGE_HANDLER(WM_SIZE, OnSize)          // calls UpdateSkinRegion()
//           CHAIN_MSG_MAP(CWinNcSkinEx<CMyFrame>)
//       END_MSG_MAP()
//   };
//
// The skin stays off until LoadSkinBitmaps succeeds; while it is off the map passes every message
// on. When a bitmap of the skin cannot be loaded, LoadSkinBitmaps answers false and the window
// keeps the system's frame. The login kind takes its caption background from the face picture its
// owner hands over with SetCaptionFace (not owned).
//
// Choices worth knowing:
// - a press on the caption of the main window gets the default processing (which moves the
//   window) and nothing more: a second, posted move command would start a second move loop;
// - WM_SETICON and WM_ACTIVATE reach the default processing (the icon is kept, the dialog
//   manager restores the focus), and the frame is painted over whatever that drew;
// - the client area of a non-maximised window is the drawn frame's from its creation on (also
//   for WM_NCCALCSIZE without valid rectangles), not only after the first resize;
// - while a window is maximised the caption strip is kept off the client area.
//
// UI thread only; the state belongs to the window.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "NcSkinGeometry.h"

// The frame rectangles of a window, window-relative, from the system's metrics.
class CNcFrameRects {
public:
    explicit CNcFrameRects(HWND hWnd) noexcept : m_hWnd(hWnd) {}
    virtual ~CNcFrameRects() = default;

    bool HasFrame() const { return true; }
    bool HasCaption() const;
    void GetTopRect(RECT* pRect) const;
    void GetBottomRect(RECT* pRect) const;
    void GetLeftRect(RECT* pRect) const;
    void GetRightRect(RECT* pRect) const;
    // Empty without WS_CAPTION.
    void GetCaptionRect(RECT* pRect) const;

    static Skin::NcMetrics GetSystemMetrics();

private:
    void GetSize(int* pcx, int* pcy) const;

    HWND m_hWnd;
};

class CWinNcSkinBase {
public:
    virtual ~CWinNcSkinBase();
    CWinNcSkinBase(const CWinNcSkinBase&) = delete;
    CWinNcSkinBase& operator=(const CWinNcSkinBase&) = delete;

    // Destroys the lists held before and keeps these (owned from now on).
    void SetButtonImages(HIMAGELIST hMin, HIMAGELIST hMax, HIMAGELIST hClose);
    // The login window's face picture, the caption background of the login kind (not owned).
    void SetCaptionFace(HBITMAP hFace) noexcept { m_hFace = hFace; }

    bool IsSkinOn() const noexcept { return m_bSkinOn != 0; }
    Skin::NcSkinKind GetKind() const noexcept { return m_kind; }
    // Screen rectangles of the last painted frame.
    Skin::NcButtonRects GetButtonRects() const;
    bool IsMinPressed() const noexcept { return m_nMinPressed != 0; }
    bool IsMaxPressed() const noexcept { return m_nMaxPressed != 0; }
    bool IsClosePressed() const noexcept { return m_nClosePressed != 0; }
    int GetLastHitCode() const noexcept { return m_nLastHit; }
    // How often the frame was painted (for the tests of repaint counts).
    unsigned GetPaintCount() const noexcept { return m_nPaintCount; }

    // Kinds 0 top, 1 left, 2 right, 3 bottom: the whole bitmap stretched into a 2-pixel band.
    static void StretchBorder(HDC hDC, HBITMAP hBitmap, const RECT& rc, int nKind);
    static void DrawTitleBar(HDC hDC, HBITMAP hBitmap, int l, int t, int r, int b);

protected:
    CWinNcSkinBase() = default;

    // The owner's default processing of a message.
    using DefaultProc = LRESULT (*)(void* pContext, HWND hWnd, UINT uMsg, WPARAM wParam,
                                    LPARAM lParam);
    struct NcDefault {
        DefaultProc pfn;
        void* pContext;
        LRESULT operator()(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) const
        {
            return pfn(pContext, hWnd, uMsg, wParam, lParam);
        }
    };

    // hWnd may be null (before the window exists). On failure everything loaded is released,
    // the skin is off and the window keeps the system frame.
    bool LoadSkinBitmapsFor(Skin::NcSkinKind kind, HWND hWnd);
    void DrawNcFrameFor(HWND hWnd);
    void UpdateSkinRegionFor(HWND hWnd);
    BOOL HandleNcMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                         const NcDefault& def);

private:
    void ReleaseSkin();
    LRESULT OnNcHitTest(HWND hWnd, LPARAM lParam);
    BOOL OnNcCalcSize(HWND hWnd, WPARAM wParam, LPARAM lParam, LRESULT& lResult);
    void OnNcMouseMove(HWND hWnd, WPARAM wParam, LPARAM lParam, const NcDefault& def);
    void OnNcLButtonDown(HWND hWnd, WPARAM wParam, LPARAM lParam, const NcDefault& def);
    // The release of a press: WM_NCLBUTTONUP or, after a captured press, WM_LBUTTONUP.
    void OnButtonRelease(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, POINT ptScreen,
                         const NcDefault& def);
    void OnNcLButtonDblClk(HWND hWnd, WPARAM wParam, LPARAM lParam, const NcDefault& def);
    void ClearPressed() noexcept { m_nMinPressed = m_nMaxPressed = m_nClosePressed = 0; }
    bool DefaultOutsideButtons() const;

    RECT m_rcMin = {};
    RECT m_rcMax = {};
    RECT m_rcClose = {};
    RECT m_rcIcon = {};
    BYTE m_bSkinOn = 0;
    BYTE m_bDrawBorders = 0;
    int m_nLastHit = 0;
    HIMAGELIST m_hMinImages = nullptr;
    HIMAGELIST m_hCloseImages = nullptr;
    HIMAGELIST m_hMaxImages = nullptr;
    HBITMAP m_hBoderLeft = nullptr;
    HBITMAP m_hBoderRight = nullptr;
    HBITMAP m_hBoderTop = nullptr;
    HBITMAP m_hBoderBottom = nullptr;
    HBITMAP m_hTitleBar = nullptr;
    int m_nMinPressed = 0;
    int m_nMaxPressed = 0;
    int m_nClosePressed = 0;

    Skin::NcSkinKind m_kind = Skin::NcSkinKind::Main;
    HBITMAP m_hFace = nullptr;
    unsigned m_nPaintCount = 0;
};

template <class T>
class CWinNcSkinEx : public CWinNcSkinBase {
public:
    // Loads the kind's bitmaps and switches the skin on; false (skin off) when one is missing.
    // May be called before the window exists.
    bool LoadSkinBitmaps(Skin::NcSkinKind kind) { return LoadSkinBitmapsFor(kind, OwnerWnd()); }
    void DrawNcFrame() { DrawNcFrameFor(OwnerWnd()); }
    // For the owner's WM_SIZE: while skinned, only the upper corners rounded, frame repainted.
    void UpdateSkinRegion() { UpdateSkinRegionFor(OwnerWnd()); }

    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD dwMsgMapID = 0)
    {
        if (dwMsgMapID != 0)
            return FALSE;
        NcDefault def = {&CWinNcSkinEx::CallDefault, this};
        return HandleNcMessage(hWnd, uMsg, wParam, lParam, lResult, def);
    }

private:
    HWND OwnerWnd() { return static_cast<T*>(this)->m_hWnd; }

    // A window of ours passes the message down its chain; a dialog (which has no such chain)
    // gets the window default, which is what the dialog manager does with these messages.
    template <class U>
    static auto DefaultOf(U* p, HWND, UINT uMsg, WPARAM wParam, LPARAM lParam, int)
        -> decltype(p->DefWindowProc(uMsg, wParam, lParam))
    {
        return p->DefWindowProc(uMsg, wParam, lParam);
    }
    template <class U>
    static LRESULT DefaultOf(U*, HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, long)
    {
        return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
    }
    static LRESULT CallDefault(void* pContext, HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
    {
        T* pOwner = static_cast<T*>(static_cast<CWinNcSkinEx*>(pContext));
        return DefaultOf(pOwner, hWnd, uMsg, wParam, lParam, 0);
    }
};
