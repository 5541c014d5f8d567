/*
 * Draws an owner-drawn push button as one image from an image list, picked by the button's state,
 * with optional 3D edges, a focus rectangle and a tooltip. GetButtonState takes a snapshot from
 * the cached pressed and mouse-over flags and the window's live focus and enabled state.
 * ChooseBitmapButtonSlot and ChooseBitmapButtonImage turn that snapshot into an image index. The
 * mouse and state handlers update the cached flags through RefreshState, which repaints via
 * DoPaint. Init must run once the window exists, and it does so after both creation and
 * subclassing.
 */
#include "WinKit/BitmapButton.h"

#include "WinKit/Gdi.h"
#include "WinKit/Module.h"

namespace WinKit {

// The checks run in priority order: pressed, then hot, then disabled, and -1 means no special
// slot. With BMPBTN_HOVER, "hot" means the mouse is over the button; otherwise it means keyboard
// focus. A pressed and disabled button therefore gets the pushed slot.
int ChooseBitmapButtonSlot(DWORD dwExtendedStyle, const BitmapButtonState& state)
{
    if (state.bPressed)
        return kBmpBtnPushed;
    bool bHot = (dwExtendedStyle & BMPBTN_HOVER) ? state.bMouseOver : state.bFocus;
    if (bHot)
        return kBmpBtnFocusOrHover;
    if (state.bDisabled)
        return kBmpBtnDisabled;
    return -1;
}

// A slot whose image is -1 falls back to the normal image. So with no pushed image, a pressed
// button draws its normal image. The result is still -1 when the normal entry is -1 too.
int ChooseBitmapButtonImage(DWORD dwExtendedStyle, const BitmapButtonState& state,
                            const int nImages[4])
{
    int nSlot = ChooseBitmapButtonSlot(dwExtendedStyle, state);
    int nImage = nSlot >= 0 ? nImages[nSlot] : -1;
    return nImage != -1 ? nImage : nImages[kBmpBtnNormal];
}

CBitmapButton::CBitmapButton(DWORD dwExtendedStyle, HIMAGELIST hImageList)
    : m_dwExtendedStyle(dwExtendedStyle), m_hImageList(hImageList)
{
}

CBitmapButton::~CBitmapButton()
{
    // A list marked BMPBTN_SHAREIMAGELISTS belongs to someone else and is left alone.
    if (m_hImageList != nullptr && !(m_dwExtendedStyle & BMPBTN_SHAREIMAGELISTS)) {
        ::ImageList_Destroy(m_hImageList);
    }
    if (m_hWndToolTip != nullptr && ::IsWindow(m_hWndToolTip))
        ::DestroyWindow(m_hWndToolTip);
}

BOOL CBitmapButton::SubclassWindow(HWND hWnd)
{
    // Init runs only after a successful subclass, because it sends messages to the window.
    if (!CWindowImplRoot::SubclassWindow(hWnd))
        return FALSE;
    Init();
    return TRUE;
}

void CBitmapButton::Init()
{
    // Setting the button type to BS_OWNERDRAW makes the system ask for drawing, and OnDrawItem
    // receives that request. The forced refresh paints the first frame.
    ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
    if (!m_strToolTip.IsEmpty())
        CreateToolTip();
    SizeToImage();
    RefreshState(true);
}

DWORD CBitmapButton::SetBitmapButtonExtendedStyle(DWORD dwExtendedStyle, DWORD dwMask)
{
    DWORD dwOld = m_dwExtendedStyle;
    // A zero mask replaces the whole style; otherwise only the masked bits change. Example: old
    // 0x5, new 0x2, mask 0x3 gives (0x5 & ~0x3) | (0x2 & 0x3) = 0x6.
    m_dwExtendedStyle = dwMask == 0 ? dwExtendedStyle
                                    : ((m_dwExtendedStyle & ~dwMask) | (dwExtendedStyle & dwMask));
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
    return dwOld;
}

HIMAGELIST CBitmapButton::SetImageList(HIMAGELIST hImageList)
{
    // The old list is returned, not destroyed, and the destructor frees only the current one.
    HIMAGELIST hOld = m_hImageList;
    m_hImageList = hImageList;
    if (m_hWnd != nullptr) {
        SizeToImage();
        Invalidate(FALSE);
    }
    return hOld;
}

// Any entry may be -1, which falls back to the normal image when drawn.
void CBitmapButton::SetImages(int nNormal, int nPushed, int nFocusOrHover, int nDisabled)
{
    m_nImage[kBmpBtnNormal] = nNormal;
    m_nImage[kBmpBtnPushed] = nPushed;
    m_nImage[kBmpBtnFocusOrHover] = nFocusOrHover;
    m_nImage[kBmpBtnDisabled] = nDisabled;
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
}

BOOL CBitmapButton::SetToolTipText(LPCWSTR pszText)
{
    // A null text is stored as empty. Before the window exists the text is only kept, and Init
    // creates the tooltip later.
    m_strToolTip = pszText != nullptr ? pszText : L"";
    if (m_hWnd == nullptr)
        return TRUE;
    if (m_hWndToolTip == nullptr) {
        CreateToolTip();
        // With empty text no tooltip is created, so this reports FALSE.
        return m_hWndToolTip != nullptr;
    }
    TTTOOLINFOW ti = {};
    ti.cbSize = sizeof(ti);
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = m_hWnd;
    ti.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
    ti.lpszText = const_cast<LPWSTR>(m_strToolTip.GetString());
    CToolTipCtrl(m_hWndToolTip).UpdateTipText(&ti);
    return TRUE;
}

void CBitmapButton::CreateToolTip()
{
    // Does nothing when a tooltip already exists or there is no text.
    if (m_hWndToolTip != nullptr || m_strToolTip.IsEmpty())
        return;
    m_hWndToolTip =
        ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd,
                          nullptr, AppModule().GetModuleInstance(), nullptr);
    if (m_hWndToolTip == nullptr)
        return;
    // The tool's mouse messages are relayed by the button itself rather than through the
    // tooltip's own subclassing, so that the button stays at the top of its procedure chain.
    TTTOOLINFOW ti = {};
    ti.cbSize = sizeof(ti);
    // The tool is the whole button, identified by its own handle.
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = m_hWnd;
    ti.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
    ti.lpszText = const_cast<LPWSTR>(m_strToolTip.GetString());
    CToolTipCtrl(m_hWndToolTip).AddTool(&ti);
}

BOOL CBitmapButton::SizeToImage()
{
    // Resizes only with BMPBTN_AUTOSIZE, a window and an image list, and then to the size of one
    // image.
    if (m_hWnd == nullptr || m_hImageList == nullptr || !(m_dwExtendedStyle & BMPBTN_AUTOSIZE)) {
        return FALSE;
    }
    int cx = 0, cy = 0;
    if (!::ImageList_GetIconSize(m_hImageList, &cx, &cy))
        return FALSE;
    return SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BitmapButtonState CBitmapButton::GetButtonState() const
{
    BitmapButtonState s;
    s.bPressed = m_bPressed;
    s.bMouseOver = m_bMouseOver;
    // Focus and enabled state are read live, while pressed and hover come from the cached fields.
    s.bFocus = m_hWnd != nullptr && ::GetFocus() == m_hWnd;
    s.bDisabled = m_hWnd != nullptr && !::IsWindowEnabled(m_hWnd);
    return s;
}

int CBitmapButton::GetStateImage() const
{
    return ChooseBitmapButtonImage(m_dwExtendedStyle, GetButtonState(), m_nImage);
}

void CBitmapButton::DoPaint(HDC hDC)
{
    CDCHandle dc(hDC);
    BitmapButtonState s = GetButtonState();
    int nImage = ChooseBitmapButtonImage(m_dwExtendedStyle, s, m_nImage);
    bool bAuto3D = (m_dwExtendedStyle & (BMPBTN_AUTO3D_SINGLE | BMPBTN_AUTO3D_DOUBLE)) != 0;
    if (m_hImageList != nullptr && nImage != -1) {
        // With no pushed image, a pressed auto-3D button draws its normal image one pixel down and
        // right so it looks pushed in.
        int xy = (s.bPressed && bAuto3D && m_nImage[kBmpBtnPushed] == -1) ? 1 : 0;
        ::ImageList_Draw(m_hImageList, nImage, hDC, xy, xy, ILD_NORMAL);
    }
    RECT rc;
    GetClientRect(&rc);
    if (bAuto3D) {
        bool bSingle = (m_dwExtendedStyle & BMPBTN_AUTO3D_SINGLE) != 0;
        // A pressed button is drawn sunken. Without the hover style it is always raised; with it,
        // it is raised only while the mouse is over it and otherwise left flat.
        if (s.bPressed) {
            dc.DrawEdge(&rc, bSingle ? BDR_SUNKENOUTER : EDGE_SUNKEN, BF_RECT);
        } else if (!(m_dwExtendedStyle & BMPBTN_HOVER) || s.bMouseOver) {
            dc.DrawEdge(&rc, bSingle ? BDR_RAISEDINNER : EDGE_RAISED, BF_RECT);
        }
    }
    // The focus rectangle is drawn only without the hover style, inset by twice the edge width so
    // it clears the 3D edge.
    if (!(m_dwExtendedStyle & BMPBTN_HOVER) && s.bFocus) {
        RECT rcFocus = rc;
        ::InflateRect(&rcFocus, -2 * ::GetSystemMetrics(SM_CXEDGE),
                      -2 * ::GetSystemMetrics(SM_CYEDGE));
        dc.DrawFocusRect(&rcFocus);
    }
}

void CBitmapButton::RefreshState(bool bForceRepaint)
{
    if (m_hWnd == nullptr)
        return;
    // BM_GETSTATE reports the system button's pushed highlight. A repaint happens only on a change
    // unless forced, and UpdateWindow makes it paint at once.
    bool bPressed = (SendMessage(BM_GETSTATE) & BST_PUSHED) != 0;
    if (bPressed != m_bPressed || bForceRepaint) {
        m_bPressed = bPressed;
        Invalidate(FALSE);
        UpdateWindow();
    }
}

LRESULT CBitmapButton::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    // The system button is created first, and Init runs only if creation succeeded (result 0).
    LRESULT lRes = DefWindowProc();
    if (lRes == 0)
        Init();
    return lRes;
}

LRESULT CBitmapButton::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    if (m_hWndToolTip != nullptr) {
        ::DestroyWindow(m_hWndToolTip);
        m_hWndToolTip = nullptr;
    }
    // Clearing bHandled lets the default destroy handling go on.
    bHandled = FALSE;
    return 0;
}

LRESULT CBitmapButton::OnMouseMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    if (m_hWndToolTip != nullptr) {
        MSG msg = {};
        msg.hwnd = m_hWnd;
        msg.message = uMsg;
        msg.wParam = wParam;
        msg.lParam = lParam;
        msg.time = static_cast<DWORD>(::GetMessageTime());
        DWORD dwPos = ::GetMessagePos();
        // The casts to short keep negative screen coordinates, which occur on monitors left of or
        // above the primary one.
        msg.pt.x = static_cast<short>(LOWORD(dwPos));
        msg.pt.y = static_cast<short>(HIWORD(dwPos));
        ::SendMessageW(m_hWndToolTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    }
    // A double click presses the button again instead of the system button's double-click
    // notification, so that quick clicks all count.
    LRESULT lRes = DefWindowProc(uMsg == WM_LBUTTONDBLCLK ? WM_LBUTTONDOWN : uMsg, wParam, lParam);
    if (m_hWnd == nullptr) return lRes;  // the click destroyed the button
    bool bRepaint = false;
    // The first move inside the client area sets hover and asks for a WM_MOUSELEAVE. A repaint is
    // needed only with the hover style. RefreshState also catches a pressed state that
    // DefWindowProc just changed.
    if (uMsg == WM_MOUSEMOVE && !m_bMouseOver) {
        POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        RECT rc;
        GetClientRect(&rc);
        if (::PtInRect(&rc, pt)) {
            m_bMouseOver = true;
            TRACKMOUSEEVENT tme = {};
            tme.cbSize = sizeof(tme);
            tme.dwFlags = TME_LEAVE;
            tme.hwndTrack = m_hWnd;
            ::TrackMouseEvent(&tme);
            bRepaint = (m_dwExtendedStyle & BMPBTN_HOVER) != 0;
        }
    }
    if (m_hWnd != nullptr)
        RefreshState(bRepaint);
    return lRes;
}

LRESULT CBitmapButton::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // A repaint is forced only when hover affects the image.
    if (m_bMouseOver) {
        m_bMouseOver = false;
        RefreshState((m_dwExtendedStyle & BMPBTN_HOVER) != 0);
    }
    bHandled = FALSE;
    return 0;
}

LRESULT CBitmapButton::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&)
{
    // Nonzero tells the system the background is done, so nothing is erased before DoPaint draws.
    return 1;
}

LRESULT CBitmapButton::OnPaint(UINT uMsg, WPARAM wParam, LPARAM, BOOL&)
{
    // WM_PRINTCLIENT, or WM_PAINT with a DC in wParam, paints into the given DC; otherwise
    // BeginPaint/EndPaint run through CPaintDC.
    if (uMsg == WM_PRINTCLIENT || wParam != 0) {
        DoPaint(reinterpret_cast<HDC>(wParam));
    } else {
        CPaintDC dc(m_hWnd);
        DoPaint(dc);
    }
    return 0;
}

LRESULT CBitmapButton::OnStateChange(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // A disabled button gets no mouse messages, not even the leave notice: it stops hovering now.
    if (uMsg == WM_ENABLE && wParam == FALSE)
        m_bMouseOver = false;
    LRESULT lRes = DefWindowProc(uMsg, wParam, lParam);
    // The handler refreshes after the default handling, because that handling may change the
    // pushed state or the enabled state.
    if (m_hWnd != nullptr)
        RefreshState(true);
    return lRes;
}

LRESULT CBitmapButton::OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // The parent reflected the system button's owner-draw request back to us.
    auto* pDis = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
    // ODS_SELECTED from the system wins over the cached pressed flag for this paint.
    m_bPressed = (pDis->itemState & ODS_SELECTED) != 0;
    DoPaint(pDis->hDC);
    return TRUE;
}

}  // namespace WinKit
