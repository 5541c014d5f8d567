/*
 * Builds and runs the viewer's main window: a command bar in a rebar at the top, the search bar
 * below it, a status bar at the bottom, and a splitter holding the 200-pixel tree beside the
 * content pane. OnCreate creates these once, and UpdateLayout stacks them on every resize or bar
 * toggle. Tree notices and the Open...History methods pick a tree node and content view. Each time
 * a popup opens, command states are recomputed from the tree's roots and selection, and the
 * language submenu is built from language.ini on its first opening.
 */
#include "HistoryMainFrame.h"

#include <commctrl.h>

#include <utility>

#include "AppIcons.h"
#include "HistoryAboutDlg.h"
#include "LanguageIni.h"
#include "ScrollkeepData.h"
#include "ViewerResources.h"
#include "StartKeyword.h"
#include "StoreHost.h"
#include "ViewerCommandLine.h"
#include "ViewerMessages.h"
#include "WinKit/Menu.h"
#include "NcSkinFlag.h"
#include "WinKit/UiSeam.h"

namespace {

// Each id is registered with UIAddMenuItem in the constructor, so UIEnable and UISetCheck below
// can set its state.
const UINT kUpdateUiIds[] = {40016, 40015, 40018, 40020, 40054, 40056,  40057,  40058, 40022,
                             40023, 40024, 40026, 40060, 40061, 0xE800, 0xE801, 40042, 40043};

// Fixed height that UpdateLayout gives the search bar when it is visible.
const int kSearchBarHeight = 30;
// Width of the tree pane, also used as the splitter's minimum pane size.
const int kTreeWidth = 200;

CStringW ResString(UINT nID)
{
    CStringW s;
    s.LoadString(nID);
    return s;
}

// Removes two commands from a submenu and then the item that is last after that.
void RemoveWithTrailingItem(HMENU hMenu, UINT nFirst, UINT nSecond)
{
    if (hMenu == nullptr)
        return;
    ::RemoveMenu(hMenu, nFirst, MF_BYCOMMAND);
    ::RemoveMenu(hMenu, nSecond, MF_BYCOMMAND);
    const int nCount = ::GetMenuItemCount(hMenu);
    // Skipped when the submenu is empty, or when the count fails and returns -1.
    if (nCount > 0)
        ::RemoveMenu(hMenu, static_cast<UINT>(nCount - 1), MF_BYPOSITION);
}

// Null-tolerant GetSubMenu, so a chain such as SubMenuOf(SubMenuOf(h, 0), 1) stops cleanly when a
// level is missing.
HMENU SubMenuOf(HMENU hMenu, int nPos)
{
    return hMenu != nullptr ? ::GetSubMenu(hMenu, nPos) : nullptr;
}

}  // namespace

// The quit text is read from the program folder before any window exists.
CHistoryMainFrame::CHistoryMainFrame() : m_strQuitText(ReadQuitText(StoreHost::GetProgramFolder()))
{
    for (UINT nID : kUpdateUiIds) UIAddMenuItem(nID);
    // Skin bitmaps load only when the nonclient skin is on; otherwise m_bmpBand stays unset and
    // AddReBarBand gives the band no background bitmap.
    if (g_bNcSkin) {
        LoadSkinBitmaps(Skin::NcSkinKind::Main);
        m_bmpBand.Attach(static_cast<HBITMAP>(::LoadImageW(
            WinKit::GetResourceInstance(), MAKEINTRESOURCEW(IDB_SK_BAND), IMAGE_BITMAP, 0, 0, 0)));
    }
}

CHistoryMainFrame::~CHistoryMainFrame()
{
    if (IsWindow())
        DestroyWindow();
    // The shared data instance is released only after the window is gone.
    CScrollkeepData::ReleaseInstance();
}

HWND CHistoryMainFrame::CreateMainWindow()
{
    const DWORD dwStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                          WS_MAXIMIZEBOX | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    return CreateEx(nullptr, nullptr, dwStyle, WS_EX_APPWINDOW | WS_EX_WINDOWEDGE);
}

// ---- creation ---------------------------------------------------------------------------------

LRESULT CHistoryMainFrame::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    CenterWindow();

    ModifyStyleEx(WS_EX_CLIENTEDGE, 0);
    SetAppIcons(m_hWnd, m_iconBig, m_iconSmall);
    // The window menu is replaced by the command bar.
    HMENU hOldMenu = GetMenu();
    SetMenu(nullptr);
    if (hOldMenu != nullptr)
        ::DestroyMenu(hOldMenu);

    m_CmdBar.Create(m_hWnd, nullptr, nullptr,
                    WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | CCS_NODIVIDER |
                        CCS_NORESIZE | CCS_NOPARENTALIGN | TBSTYLE_FLAT | TBSTYLE_LIST);
    m_CmdBar.SetFont(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)));
    m_CmdBar.LoadMenu(IDR_SK_MAIN_MENU);

    if (m_wndFind.Create(m_hWnd) != nullptr)
        m_wndFind.ShowWindow(SW_SHOWNOACTIVATE);

    // From here on m_hWndToolBar holds the rebar, as the next line and UpdateLayout use it; the
    // command bar becomes its band.
    CreateSimpleReBar(WinKit::ID_WK_TOOLBAR);
    AddReBarBand(m_hWndToolBar, m_CmdBar, 0, nullptr, FALSE, 0, TRUE);

    CreateSimpleStatusBar(ResString(IDS_SK_STATUS_READY), WinKit::ID_WK_STATUSBAR);

    m_wndSplitter.Create(m_hWnd, nullptr, nullptr,
                         WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    // The splitter is the client window that UpdateLayout sizes into the space left between the
    // bars.
    m_hWndClient = m_wndSplitter;
    m_wndSplitter.SetMinPaneSize(kTreeWidth);
    m_wndSplitter.SetBarEdge(1);
    m_wndSplitter.SetFullDrag(false);
    // The tree keeps its 200 pixels: the bar cannot be dragged.
    m_wndSplitter.SetSplitterExtendedStyle(WinKit::SPLIT_NONINTERACTIVE |
                                           WinKit::SPLIT_PROPORTIONAL);
    m_wndTree.Create(m_wndSplitter, nullptr, nullptr,
                     WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                         TVS_DISABLEDRAGDROP | TVS_SHOWSELALWAYS);
    m_wndContent.Create(m_wndSplitter, nullptr, nullptr, WS_CHILD | WS_VISIBLE);
    m_wndSplitter.SetSplitterPanes(m_wndTree, m_wndContent);
    m_wndSplitter.SetSplitterPos(kTreeWidth);

    // Both bars start visible, so their menu items start checked.
    UISetCheck(ID_SK_VIEW_SEARCH_BAR, 1);
    UISetCheck(ID_SK_VIEW_STATUS_BAR, 1);

    // Runs after LoadMenu, since it edits the command bar's menu.
    RemoveSmsCommands();

    CScrollkeepData* pData = CScrollkeepData::GetInstance();
    if (pData != nullptr) {
        // GetCurrentIndex gives -1 when language.ini did not load, so m_nLanguage is -1 then.
        pData->m_bNoDbWrite = 1;
        CLanguageIni lang(L"ScrollkeepRes.dll", StoreHost::GetProgramFolder());
        pData->m_nLanguage = lang.GetCurrentIndex();
    }
    return 0;
}

void CHistoryMainFrame::RemoveSmsCommands()
{
    // SMS history has no view: its export and delete commands leave the menu.
    HMENU hMenu = m_CmdBar.GetMenu();
    RemoveWithTrailingItem(SubMenuOf(SubMenuOf(hMenu, 0), 1), ID_SK_EXPORT_ALL_SMS,
                           ID_SK_EXPORT_SMS_OF_DATE);
    RemoveWithTrailingItem(SubMenuOf(SubMenuOf(hMenu, 1), 1), ID_SK_DELETE_SMS_OF_DATE,
                           ID_SK_DELETE_ALL_SMS);
}

// Appends a band holding hWndBand to the rebar. The band is sized from the last button when
// hWndBand reports buttons, and from its window rectangle otherwise. Returns FALSE when a handle
// is null or the insert fails.
BOOL CHistoryMainFrame::AddReBarBand(HWND hWndReBar, HWND hWndBand, UINT nID, LPCWSTR pszTitle,
                                     BOOL bNewRow, int cxWidth, BOOL bFullWidthAlways)
{
    if (hWndReBar == nullptr || hWndBand == nullptr)
        return FALSE;
    REBARBANDINFOW rbbi = {};
    rbbi.cbSize = sizeof(rbbi);
    rbbi.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_STYLE | RBBIM_ID | RBBIM_SIZE |
                 RBBIM_IDEALSIZE | RBBIM_BACKGROUND;
    if (pszTitle != nullptr)
        rbbi.fMask |= RBBIM_TEXT;
    rbbi.fStyle = RBBS_CHILDEDGE;
    const int nButtons = static_cast<int>(::SendMessageW(hWndBand, TB_BUTTONCOUNT, 0, 0));
    // The chevron is added only for bands that have buttons to hide.
    if (nButtons > 0)
        rbbi.fStyle |= RBBS_USECHEVRON;
    if (bNewRow)
        rbbi.fStyle |= RBBS_BREAK;
    rbbi.lpText = const_cast<LPWSTR>(pszTitle);
    rbbi.hwndChild = hWndBand;
    const UINT nBands = static_cast<UINT>(::SendMessageW(hWndReBar, RB_GETBANDCOUNT, 0, 0));
    // Without an id, the band gets ID_WK_FIRST_BAND plus the current band count, so the first band
    // added gets the base id itself.
    rbbi.wID = nID != 0 ? nID : WinKit::ID_WK_FIRST_BAND + nBands;

    RECT rc = {};
    if (nButtons > 0) {
        ::SendMessageW(hWndBand, TB_GETITEMRECT, nButtons - 1, reinterpret_cast<LPARAM>(&rc));
        // The last button's rectangle gives the band height. With bFullWidthAlways or no width
        // given, its right edge is the minimum width: buttons ending at x = 300 give a 300-pixel
        // minimum.
        rbbi.cyMinChild = rc.bottom - rc.top;
        if (bFullWidthAlways) {
            rbbi.cxMinChild = rc.right;
        } else if (cxWidth == 0) {
            rbbi.cxMinChild = rc.right;
        } else {
            rbbi.cxMinChild = cxWidth;
        }
    } else {
        ::GetWindowRect(hWndBand, &rc);
        rbbi.cxMinChild = bFullWidthAlways ? rc.right - rc.left : 0;
        rbbi.cyMinChild = rc.bottom - rc.top;
    }
    // A given width wins; otherwise the right edge of the rectangle measured above is used.
    rbbi.cx = cxWidth != 0 ? cxWidth : rc.right;
    rbbi.cxIdeal = rc.right;
    rbbi.hbmBack = m_bmpBand;
    if (::SendMessageW(hWndReBar, RB_INSERTBANDW, static_cast<WPARAM>(-1),
                       reinterpret_cast<LPARAM>(&rbbi)) == 0) {
        return FALSE;
    }
    ::SendMessageW(
        hWndBand, TB_SETEXTENDEDSTYLE, 0,
        ::SendMessageW(hWndBand, TB_GETEXTENDEDSTYLE, 0, 0) | TBSTYLE_EX_HIDECLIPPEDBUTTONS);
    return TRUE;
}

// ---- layout and painting ----------------------------------------------------------------------

void CHistoryMainFrame::UpdateLayout(BOOL)
{
    RECT rc;
    GetClientRect(&rc);
    const int cx = rc.right - rc.left;
    int y = rc.top;
    // Sending WM_SIZE first lets the rebar settle its own height, which is then read back from its
    // window rectangle.
    if (m_hWndToolBar != nullptr && ::IsWindowVisible(m_hWndToolBar)) {
        ::SendMessageW(m_hWndToolBar, WM_SIZE, 0, 0);
        RECT rcBar;
        ::GetWindowRect(m_hWndToolBar, &rcBar);
        const int cy = rcBar.bottom - rcBar.top;
        ::SetWindowPos(m_hWndToolBar, nullptr, rc.left, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
        y += cy;
    }
    if (m_wndFind.IsWindow() && m_wndFind.IsWindowVisible()) {
        m_wndFind.SetWindowPos(nullptr, rc.left, y, cx, kSearchBarHeight,
                               SWP_NOZORDER | SWP_NOACTIVATE);
        y += kSearchBarHeight;
    }
    int yBottom = rc.bottom;
    if (m_hWndStatusBar != nullptr && ::IsWindowVisible(m_hWndStatusBar)) {
        ::SendMessageW(m_hWndStatusBar, WM_SIZE, 0, 0);
        RECT rcStatus;
        ::GetWindowRect(m_hWndStatusBar, &rcStatus);
        yBottom -= rcStatus.bottom - rcStatus.top;
    }
    // Example: a client area 600 high, a 26-pixel rebar, the search bar and a 20-pixel status bar
    // put the splitter at y = 56 with height 600 - 20 - 56 = 524. A window too short for its bars
    // gives height 0, not a negative one.
    if (m_hWndClient != nullptr) {
        ::SetWindowPos(m_hWndClient, nullptr, rc.left, y, cx, yBottom > y ? yBottom - y : 0,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

LRESULT CHistoryMainFrame::OnSize(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // Minimizing leaves the layout and the skin region as they were.
    if (wParam == SIZE_MINIMIZED)
        return 0;
    UpdateLayout();
    // Only the upper corners rounded, and the drawn frame painted again for the new size.
    if (IsNcSkinActive())
        UpdateSkinRegion();
    return 0;
}

LRESULT CHistoryMainFrame::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    auto* pInfo = reinterpret_cast<MINMAXINFO*>(lParam);
    // The window cannot be tracked smaller than 800 by 600 pixels.
    pInfo->ptMinTrackSize.x = 800;
    pInfo->ptMinTrackSize.y = 600;
    return 0;
}

LRESULT CHistoryMainFrame::OnPaint(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // Painting is left to default handling.
    bHandled = FALSE;
    return 0;
}

LRESULT CHistoryMainFrame::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&)
{
    // Returns 0 without erasing; the children that UpdateLayout places paint the client area.
    return 0;
}

LRESULT CHistoryMainFrame::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // The window was the owner's marker; its owner lets the owner's mutex go.
    if (m_pOwner != nullptr)
        m_pOwner->OnMainFrameDestroyed();
    // The global handle is cleared only while it still names this window.
    if (g_hMainWnd == m_hWnd)
        g_hMainWnd = nullptr;
    ::PostQuitMessage(0);
    bHandled = FALSE;
    return 0;
}

// ---- menus ------------------------------------------------------------------------------------

void CHistoryMainFrame::BuildLanguageMenu(HMENU hPopup)
{
    // The language list is item 0 of the popup.
    HMENU hLanguages = SubMenuOf(hPopup, 0);
    if (hLanguages == nullptr)
        return;
    CLanguageIni lang(L"ScrollkeepRes.dll", StoreHost::GetProgramFolder());
    BX_StringArray arrNames;
    // The menu texts are the values of the current section's keys, with resdllpath left out.
    lang.GetCurrentKeys(arrNames);
    const int nCurrent = lang.GetCurrentIndex();
    for (int i = 0; i < arrNames.GetSize(); ++i) {
        UINT uFlags = MF_STRING;
        // Menu item i stands for section i + 1, matching SetCurrent(wID - 50001 + 1) in
        // OnLanguage. With current index 2, the second item, 50002, gets the check.
        if (i + 1 == nCurrent)
            uFlags |= MF_CHECKED;
        ::AppendMenuW(hLanguages, uFlags, ID_SK_LANGUAGE_FIRST + i, arrNames[i]);
    }
    ::RemoveMenu(hLanguages, ID_SK_LANGUAGE_PLACEHOLDER, MF_BYCOMMAND);
    // Set once, so later openings neither append again nor look for the placeholder.
    m_bLanguageMenuBuilt = true;
}

bool CHistoryMainFrame::SelectedPersonHasHistory() const
{
    CUserID id;
    if (!m_wndTree.GetSelectedPersonId(id))
        return false;
    CScrollkeepData* pData = CScrollkeepData::GetInstance();
    // True only when a person is selected and the shared data holds peer-to-peer history for that
    // ID.
    return pData != nullptr && pData->HasP2PHistory(id);
}

void CHistoryMainFrame::UpdateMenuStates()
{
    auto hasChild = [this](HTREEITEM hRoot) {
        return hRoot != nullptr && m_wndTree.GetChildItem(hRoot) != nullptr;
    };
    const bool bPersons = hasChild(m_wndTree.GetPersonsRoot());
    const bool bMeetings = hasChild(m_wndTree.GetMeetingsRoot());
    const bool bGroups = hasChild(m_wndTree.GetGroupsRoot());
    // Delete-all and export-all commands follow whether their root has at least one child node.
    UIEnable(40023, bPersons);
    UIEnable(40015, bPersons);
    UIEnable(40026, bMeetings);
    UIEnable(40020, bMeetings);
    UIEnable(40043, bGroups);
    UIEnable(40056, bGroups);

    bool bPerson = false, bMeeting = false, bGroup = false;
    // Single-item commands follow the selection: a person needs history, a meeting day needs a
    // selected meeting row, and any selected group qualifies.
    switch (m_wndTree.GetSelectedKind()) {
        case kViewPerson:
            bPerson = SelectedPersonHasHistory();
            break;
        case kViewMeetingDay:
            bMeeting = IsMeetingRowSelected();
            break;
        case kViewGroup:
            bGroup = true;
            break;
        default:
            break;
    }
    UIEnable(40016, bPerson);
    UIEnable(40022, bPerson);
    UIEnable(40018, bMeeting);
    UIEnable(40024, bMeeting);
    UIEnable(40054, bGroup);
    UIEnable(40042, bGroup);
}

LRESULT CHistoryMainFrame::OnInitMenuPopup(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
{
    bHandled = FALSE;  // the update-UI map applies the states after this
    // A nonzero high word of lParam marks the window menu, which holds none of these commands.
    if (HIWORD(lParam) != 0)
        return 0;  // the system menu
    auto hPopup = reinterpret_cast<HMENU>(wParam);
    // The language submenu is built lazily, the first time popup 3 of the command bar's menu
    // opens.
    if (!m_bLanguageMenuBuilt && hPopup == SubMenuOf(m_CmdBar.GetMenu(), 3)) {
        BuildLanguageMenu(hPopup);
    }
    UpdateMenuStates();
    return 0;
}

// ---- commands ---------------------------------------------------------------------------------

LRESULT CHistoryMainFrame::OnExit(WORD, WORD, HWND, BOOL&)
{
    DestroyWindow();
    ::PostQuitMessage(0);
    return 0;
}

LRESULT CHistoryMainFrame::OnAppAbout(WORD, WORD, HWND, BOOL&)
{
    // Set here and cleared only by OnAboutClosed when the box is destroyed. ShowAndWait dispatches
    // messages while it waits, so a second About command arriving then returns at once instead of
    // opening a nested box.
    if (m_nAboutGuard > 0)
        return 0;
    m_nAboutGuard = 1;
    CHistoryAboutDlg dlg;
    dlg.ShowAndWait(m_hWnd);
    // The box is gone once ShowAndWait returns, so the handle stored by OnAboutOpened is dropped.
    m_hWndAbout = nullptr;
    return 0;
}

LRESULT CHistoryMainFrame::OnAboutClosed(UINT, WPARAM, LPARAM, BOOL&)
{
    m_nAboutGuard = 0;
    return 0;
}

LRESULT CHistoryMainFrame::OnAboutOpened(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    m_hWndAbout = reinterpret_cast<HWND>(wParam);
    return 1;
}

LRESULT CHistoryMainFrame::OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    // While the box is open, Enter in the main window goes to the box and is not passed on.
    if (wParam == VK_RETURN && m_hWndAbout != nullptr && ::IsWindow(m_hWndAbout)) {
        ::SendMessageW(m_hWndAbout, WM_SK_ABOUT_OPENED, 0, 0);
        return 0;
    }
    bHandled = FALSE;
    return 0;
}

void CHistoryMainFrame::ToggleBar(HWND hWndBar, UINT nID)
{
    if (hWndBar == nullptr)
        return;
    if (::IsWindowVisible(hWndBar)) {
        ::ShowWindow(hWndBar, SW_HIDE);
        UISetCheck(nID, 0);
    } else {
        ::ShowWindow(hWndBar, SW_SHOWNOACTIVATE);
        UISetCheck(nID, 1);
    }
    RECT rc;
    GetClientRect(&rc);
    // A WM_SIZE carrying the current client size reruns UpdateLayout for the new set of visible
    // bars.
    SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right - rc.left, rc.bottom - rc.top));
}

LRESULT CHistoryMainFrame::OnViewToolBar(WORD, WORD, HWND, BOOL&)
{
    ToggleBar(m_wndFind, ID_SK_VIEW_SEARCH_BAR);
    return 0;
}

LRESULT CHistoryMainFrame::OnViewStatusBar(WORD, WORD, HWND, BOOL&)
{
    ToggleBar(m_hWndStatusBar, ID_SK_VIEW_STATUS_BAR);
    return 0;
}

LRESULT CHistoryMainFrame::OnLanguage(WORD, WORD wID, HWND, BOOL&)
{
    HMENU hLanguages = SubMenuOf(SubMenuOf(m_CmdBar.GetMenu(), 3), 0);
    if (hLanguages == nullptr)
        return 0;
    const UINT uState = ::GetMenuState(hLanguages, wID, MF_BYCOMMAND);
    // GetMenuState returns -1 for an unknown id. That case, an item already checked, or a grayed
    // or disabled item changes nothing.
    if (uState == static_cast<UINT>(-1) || (uState & (MF_CHECKED | MF_GRAYED | MF_DISABLED))) {
        return 0;
    }
    // Only the ids 50001 to 50003 are touched, and the chosen one ends up as the single checked
    // item.
    for (UINT n = ID_SK_LANGUAGE_FIRST; n < ID_SK_LANGUAGE_FIRST + 3; ++n) {
        ::CheckMenuItem(hLanguages, n, MF_BYCOMMAND | (n == wID ? MF_CHECKED : MF_UNCHECKED));
    }
    CLanguageIni lang(L"ScrollkeepRes.dll", StoreHost::GetProgramFolder());
    // Example: 50002 writes section index 2 as the [language] type. Nothing here reloads
    // resources; the box only reports the change.
    lang.SetCurrent(static_cast<int>(wID - ID_SK_LANGUAGE_FIRST + 1));
    WinKit::UiSeam().ShowMessageBox(m_hWnd, ResString(IDS_SK_LANGUAGE_CHANGED),
                                    ResString(IDS_SK_BOX_CAPTION), MB_OK);
    return 0;
}

// ---- notices ----------------------------------------------------------------------------------

LRESULT CHistoryMainFrame::OnTreeSelect(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // wParam is the view kind and lParam its argument; the tree and the content pane both get the
    // same pair.
    m_wndTree.SelectByKind(static_cast<int>(wParam), lParam);
    m_wndContent.SwitchView(static_cast<int>(wParam), lParam);
    return 0;
}

LRESULT CHistoryMainFrame::OnSelectionPreset(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // Forwarded only when the search bar window exists.
    if (m_wndFind.IsWindow())
        m_wndFind.SendMessage(WM_SK_SEARCH_PRESET, wParam, lParam);
    return 0;
}

LRESULT CHistoryMainFrame::OnSearchFinished(UINT, WPARAM, LPARAM, BOOL&)
{
    // The search bar's button becomes usable again once a search reports its end.
    m_wndFind.EnableSearchButton();
    return 1;
}

// ---- opening a conversation -------------------------------------------------------------------

void CHistoryMainFrame::OpenPersonHistory(const CUserID& id)
{
    if (m_wndTree.SelectPerson(id)) {
        m_wndContent.SwitchView(kViewPerson, reinterpret_cast<LPARAM>(&id));
        return;
    }
    // No node: select the persons root anew so that the tree announces it and its pane shows.
    HTREEITEM hPersons = m_wndTree.GetPersonsRoot();
    // Selecting the root that is already selected would raise no change notice, so the top root is
    // selected first.
    if (hPersons != nullptr && m_wndTree.GetSelectedItem() == hPersons) {
        m_wndTree.SelectItem(m_wndTree.GetTopRoot());
    }
    m_wndTree.SelectItem(hPersons);
}

void CHistoryMainFrame::OpenGroupHistory(const CStringW& strGroup)
{
    // The group number is parsed from the text and used as the int that the tree and the view
    // take.
    const int nGroup = static_cast<int>(ViewerTextToUInt32(strGroup));
    if (m_wndTree.SelectGroup(nGroup)) {
        m_wndContent.SwitchView(kViewGroup, nGroup);
        return;
    }
    m_wndTree.SelectItem(m_wndTree.GetGroupsRoot());
}

void CHistoryMainFrame::OpenMeetingHistory(const CStringW& strKey)
{
    CScrollkeepData* pData = CScrollkeepData::GetInstance();
    if (pData == nullptr)
        return;
    const CMeetRecord* pMeeting = nullptr;
    // Scans from the last record to the first, so when two records share a key, the later one
    // opens.
    for (int i = pData->m_arrMeetings.GetSize() - 1; i >= 0; --i) {
        const CMeetRecord& meeting = pData->m_arrMeetings[i];
        CStringW strMeetingKey;
        // The key is the initiator's ID text followed directly by the meeting number: ID text
        // "1234" and meeting 7 give "12347", the same form SelectMeetingByKey receives.
        strMeetingKey.Format(L"%s%d", meeting.m_idInitiator.FormatW().GetString(),
                             meeting.m_nMeetID);
        if (strMeetingKey == strKey) {
            pMeeting = &meeting;
            break;
        }
    }
    // An unknown key leaves the tree and the view unchanged.
    if (pMeeting == nullptr)
        return;
    // The start day picks the tree's date node; without one, the meetings root is selected, yet
    // the view still switches to that day.
    const BX_DateEx day(pMeeting->m_dtStart.m_nDays);
    if (!m_wndTree.SelectMeetingDate(day))
        m_wndTree.SelectItem(m_wndTree.GetMeetingsRoot());
    m_wndContent.SwitchView(kViewMeetingDay, day.m_nDays);
    m_wndContent.SelectMeetingByKey(strKey);
}
