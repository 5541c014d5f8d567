/*
 * Runs the page bar, a dialog with four navigation buttons, a page-number edit and two labels.
 * SetPageState takes the state the pane computed: it enables the buttons by their flags, shows the
 * page and the page count, and repaints. A button or Enter in the edit goes to GotoPage, which
 * checks the request, disables every button, writes the page into m_state and sends a pointer to
 * m_state to an ancestor window. The buttons come back on only when the next SetPageState arrives.
 * LayOut places the controls right to left, starting from the bar's right edge.
 */
#include "PageBar.h"

#include <algorithm>

#include "DialogBackground.h"
#include "ViewerMessages.h"
#include "WinKit/ImageList.h"
#include "WinKit/Strings.h"

namespace {

// Ordered first, previous, next, last, the same order as the state flags in SetPageState and the
// cases in OnPageButton.
const int kButtonIDs[4] = {204, 205, 206, 207};
const UINT kButtonBitmaps[4] = {238, 239, 240, 241};
const UINT kButtonTips[4] = {133, 134, 135, 136};
const UINT kFontFaceString = 40;
const UINT kPageCountString = 138;
const int kPageEditID = 1006;
const int kLabelBeforeID = 1007;
const int kLabelCountID = 1008;
const UINT kLabelRightAligned = 0x80;

CStringW ResString(UINT nID)
{
    CStringW s;
    s.LoadString(nID);
    return s;
}

}  // namespace

CPageBar::CPageBar() : m_edtPage(this, 1), m_state(MakeEmptyPageState(0)) {}

CPageBar::~CPageBar() = default;

LRESULT CPageBar::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    // The labels draw no background and the buttons' pictures have transparent parts: the bar
    // paints its picture under them too, or they would be drawn over what the screen held before.
    ModifyStyle(WS_CLIPCHILDREN, 0);
    for (int i = 0; i < 4; ++i) {
        CSkinBitmapButton& btn = m_btnPages[i];
        RECT rc = {0, 0, 16, 16};
        if (btn.Create(m_hWnd, &rc, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0,
                       static_cast<UINT_PTR>(kButtonIDs[i])) == nullptr)
            continue;
        WinKit::CImageList images;
        // Each button's 16x16 pictures come from one bitmap strip with magenta as the mask colour;
        // Detach hands the list to the button so the local wrapper does not destroy it.
        if (images.CreateFromBitmap(kButtonBitmaps[i], 16, 16, ILC_COLOR24 | ILC_MASK, 4,
                                    RGB(255, 0, 255))) {
            btn.SetImageList(images.Detach());
            btn.SetImages(0, 2, 1, 3);
            btn.SizeToImage();
        }
        // Buttons start disabled until the first SetPageState.
        btn.EnableWindow(FALSE);
        btn.SetToolTipText(ResString(kButtonTips[i]));
    }
    HWND hEdit = GetDlgItem(kPageEditID);
    if (hEdit != nullptr && m_edtPage.SubclassWindow(hEdit)) {
        // ES_NUMBER lets only digits be typed; the edit starts at 0, as the count label does.
        m_edtPage.ModifyStyle(0, ES_NUMBER);
        m_edtPage.SetFont(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)));
        m_edtPage.SetWindowText(L"0");
    }
    const CStringW strFace = ResString(kFontFaceString);
    if (HWND hCount = GetDlgItem(kLabelCountID);
        hCount != nullptr && m_lblCount.SubclassWindow(hCount)) {
        m_lblCount.SetFont(strFace, 12, RGB(0, 0, 0), kLabelRightAligned);
        CStringW strCount;
        strCount.Format(ResString(kPageCountString), 0);
        m_lblCount.SetLabelText(strCount);
    }
    if (HWND hBefore = GetDlgItem(kLabelBeforeID);
        hBefore != nullptr && m_lblBefore.SubclassWindow(hBefore)) {
        m_lblBefore.SetFont(strFace, 12, RGB(0, 0, 0), kLabelRightAligned);
    }
    return TRUE;
}

LRESULT CPageBar::OnEraseBkgnd(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    if (!PaintDialogBackground(m_hWnd, reinterpret_cast<HDC>(wParam))) {
        bHandled = FALSE;
        return 0;
    }
    return 1;
}

void CPageBar::SetPageState(const PageState& state)
{
    m_state = state;
    // Flags are in button order: first, previous, next, last. The buttons are set before the
    // window check; the texts are set only while the bar exists.
    const BYTE flags[4] = {state.bFirst, state.bPrevious, state.bNext, state.bLast};
    for (int i = 0; i < 4; ++i) {
        if (m_btnPages[i].IsWindow())
            m_btnPages[i].EnableWindow(flags[i] != 0 ? TRUE : FALSE);
    }
    if (!IsWindow())
        return;
    CStringW strPage;
    strPage.Format(L"%d", state.nCurPage);
    if (m_edtPage.IsWindow())
        m_edtPage.SetWindowText(strPage);
    CStringW strCount;
    strCount.Format(ResString(kPageCountString), state.nTotalPages);
    if (m_lblCount.IsWindow()) {
        m_lblCount.m_strText = strCount;
        RECT rc;
        m_lblCount.GetClientRect(&rc);
        // A count text wider than its label triggers LayOut, which widens the label to fit the
        // text.
        if (m_lblCount.GetTextWidth() > rc.right)
            LayOut();
    }
    RepaintAll();
}

void CPageBar::RepaintAll()
{
    // The whole bar with every control on it, background first, as a full repaint draws it:
    // a control repainted alone would keep what it showed before under its transparent parts.
    if (IsWindow())
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CPageBar::EnableButtons(bool bEnable)
{
    for (CSkinBitmapButton& btn : m_btnPages) {
        if (btn.IsWindow())
            btn.EnableWindow(bEnable ? TRUE : FALSE);
    }
    RepaintAll();
}

HWND CPageBar::GetTargetWindow() const
{
    if (!IsWindow())
        return nullptr;
    // In person-to-person mode the walk starts at the bar, so three parents lead to host,
    // splitter, pane. In other modes it starts at the host and goes three further up. A missing
    // parent ends the walk with null.
    HWND hStart = m_state.nMode == kPageModeP2P ? m_hWnd : ::GetParent(m_hWnd);
    HWND h = hStart;
    for (int i = 0; i < 3 && h != nullptr; ++i) h = ::GetParent(h);
    return h;
}

void CPageBar::GotoPage(int n)
{
    if (!IsPageRequestValid(m_state, n))
        return;
    // The buttons stay off until the target answers with a new state; with no target, nothing here
    // turns them back on.
    EnableButtons(false);
    HWND hTarget = GetTargetWindow();
    // m_state is updated before sending because the target reads the new page through the pointer.
    m_state.nCurPage = n;
    if (hTarget != nullptr)
        ::SendMessageW(hTarget, WM_SK_GOTO_PAGE, reinterpret_cast<WPARAM>(&m_state), 0);
}

LRESULT CPageBar::OnPageButton(WORD, WORD wID, HWND, BOOL&)
{
    switch (wID) {
        case 204:
            GotoPage(1);
            break;
        case 205:
            GotoPage(m_state.nCurPage - 1);
            break;
        case 206:
            GotoPage(m_state.nCurPage + 1);
            break;
        case 207:
            GotoPage(m_state.nTotalPages);
            break;
        default:
            break;
    }
    return 0;
}

LRESULT CPageBar::OnEditChar(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    // Only Enter (character 13) jumps to a page; every other character goes on to the edit.
    if (wParam != 13) {
        bHandled = FALSE;
        return 0;
    }
    // At most 9 characters are read. ParsePageNumber turns them into a page, and
    // IsPageRequestValid in GotoPage drops any page it rejects.
    wchar_t szText[10] = {};
    ::GetWindowTextW(m_edtPage.m_hWnd, szText, 10);
    GotoPage(ParsePageNumber(szText));
    return 0;
}

LRESULT CPageBar::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    LayOut();
    return 0;
}

void CPageBar::LayOut()
{
    RECT rc;
    GetClientRect(&rc);
    const int W = rc.right - rc.left;
    const int y = 3;
    const int cy = 16;
    struct Place {
        int nID;
        int x;
        int cx;
    };
    // Each label is at least as wide as its text in its own font: the widths of the layout are
    // too narrow for some languages' words.
    const int cxCount = std::max(49, m_lblCount.IsWindow() ? m_lblCount.GetTextWidth() : 0);
    // Language 2 gets a wider minimum for the label before the edit.
    const int cxBefore = std::max(m_nLanguage == 2 ? 25 : 18,
                                  m_lblBefore.IsWindow() ? m_lblBefore.GetTextWidth() : 0);
    // Positions run right to left. With W = 400 and both labels at their minimum widths (49 and
    // 18): last 374, next 350, count 295, edit 264, before 243, previous 224, first 200.
    const int xLast = W - 10 - 16;
    const int xNext = xLast - 8 - 16;
    const int xCount = xNext - 6 - cxCount;
    const int xEdit = xCount - 2 - 29;
    const int xBefore = xEdit - 3 - cxBefore;
    const int xPrev = xBefore - 3 - 16;
    const int xFirst = xPrev - 8 - 16;
    const Place places[] = {
        {207, xLast, 16},
        {206, xNext, 16},
        {kLabelCountID, xCount, cxCount},
        {kPageEditID, xEdit, 29},
        {kLabelBeforeID, xBefore, cxBefore},
        {205, xPrev, 16},
        {204, xFirst, 16},
    };
    HDWP hDwp = ::BeginDeferWindowPos(7);
    for (const Place& p : places) {
        HWND hCtrl = GetDlgItem(p.nID);
        // If DeferWindowPos fails it returns null, and the remaining controls stay where they are.
        if (hCtrl != nullptr && hDwp != nullptr)
            hDwp = ::DeferWindowPos(hDwp, hCtrl, nullptr, rc.left + p.x, rc.top + y, p.cx, cy,
                                    SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (hDwp != nullptr)
        ::EndDeferWindowPos(hDwp);
}
