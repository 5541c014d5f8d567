// CHistoryRichView: runs in a pane's colours, the picture commands and the link opening.
#include "HistoryRichView.h"

#include <commdlg.h>

#include <vector>

#include "EmotionManager.h"
#include "ViewTexts.h"
#include "WinKit/UiSeam.h"

namespace {

enum : UINT {
    kMenuRichView = 151,
    // These identifiers match the class's message map, so the popup menu's Copy, Select all and
    // Save picture items reach OnCopyCmd, OnSelectAllCmd and OnSavePictureCmd.
    kCmdCopy = 40035,
    kCmdSelectAll = 40036,
    kCmdSavePicture = 40063,
    kStrDefaultExt = 80,
    kStrPictureName = 81,
};

CStringW LoadResString(UINT nId)
{
    CStringW str;
    str.LoadString(nId);
    return str;
}

// Returns the executable's folder without the trailing backslash, e.g. "D:\dir\prog.exe" gives
// "D:\dir"; a path with no backslash comes back whole.
CStringW ProgramFolder()
{
    wchar_t szPath[MAX_PATH * 4] = {};
    DWORD n = ::GetModuleFileNameW(nullptr, szPath, static_cast<DWORD>(std::size(szPath)));
    CStringW str(szPath, static_cast<int>(n));
    int nSlash = str.ReverseFind(L'\\');
    return nSlash >= 0 ? str.Left(nSlash) : str;
}

}  // namespace

WinKit::CWndClassInfo& CHistoryRichView::GetWndClassInfo()
{
    // The rich edit class exists only once its library is loaded; it stays loaded for the run.
    static HMODULE hRichEdit = ::LoadLibraryW(L"riched20.dll");
    (void)hRichEdit;
    static WinKit::CWndClassInfo wc(L"scrollkeep_HistoryRichView", L"RichEdit20W");
    return wc;
}

CHistoryRichView::CHistoryRichView() = default;

CHistoryRichView::~CHistoryRichView() = default;

HWND CHistoryRichView::CreateView(HWND hWndParent, const RECT* pRect, UINT nId)
{
    // With no rectangle the view is created empty at 0 x 0 and its host sizes it later.
    RECT rc{0, 0, 0, 0};
    HWND hWnd = Create(hWndParent, pRect != nullptr ? pRect : &rc, L"",
                       WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_READONLY | ES_AUTOVSCROLL |
                           ES_MULTILINE,
                       0, nId);
    if (hWnd != nullptr) {
        // The new flags are ORed into the current mask so events the base class already asked for
        // stay on; ENM_LINK is what makes the control send the EN_LINK notices that reach OnLink.
        LRESULT mask = SendMessage(EM_GETEVENTMASK, 0, 0);
        SendMessage(EM_SETEVENTMASK, 0,
                    mask | ENM_CHANGE | ENM_SCROLLEVENTS | ENM_KEYEVENTS | ENM_MOUSEEVENTS |
                        ENM_LINK);
        SendMessage(EM_AUTOURLDETECT, TRUE, 0);
    }
    return hWnd;
}

void CHistoryRichView::AppendText(const wchar_t* pszText, int nHeight, COLORREF crText, int nWeight,
                                  bool bMarkup)
{
    // The stock font's face does not change while the program runs: read once.
    static const LOGFONTW s_lfGui = [] {
        LOGFONTW lf{};
        ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
        return lf;
    }();
    CMsgFontRecord style;
    style.m_lf.lfHeight = nHeight;
    style.m_lf.lfWeight = nWeight;
    style.m_lf.lfQuality = 1;
    wcsncpy(style.m_lf.lfFaceName, s_lfGui.lfFaceName, LF_FACESIZE - 1);
    style.m_crText = crText;
    style.m_nSize = 100;
    InsertMessage(&style, pszText, 0, bMarkup, bMarkup);
    // The scroll to the last line is done only when IsAppending reports false.
    if (!IsAppending()) {
        SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
    }
}

void CHistoryRichView::OnCopy()
{
    SendMessage(WM_COPY, 0, 0);
}

void CHistoryRichView::OnSelectAll()
{
    CHARRANGE cr{0, -1};
    SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
}

UINT CHistoryRichView::HitTestPicture(POINT pt)
{
    IRichEditOle* pOle = GetRichEditOle();
    if (pOle == nullptr) {
        return 0;
    }
    UINT nHit = 0;
    // Objects are scanned from the last to the first and the loop stops at the first hit, so with
    // overlapping objects the later one wins.
    for (LONG i = pOle->GetObjectCount() - 1; i >= 0 && nHit == 0; --i) {
        REOBJECT ro{};
        ro.cbStruct = sizeof(REOBJECT);
        // A failed GetObject skips the release below; a successful one with REO_GETOBJ_POLEOBJ
        // hands back an object reference that must be released.
        if (FAILED(pOle->GetObject(i, &ro, REO_GETOBJ_POLEOBJ))) {
            continue;
        }
        // Only identifiers above the last emotion identifier count as pictures; emotions never
        // enable Save picture or the double-click open.
        if (ro.dwUser > CEmotionManager::kLastEmotionId) {
            POINTL p1{}, p2{};
            SendMessage(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p1), ro.cp);
            // The object's box is built from character positions: p1 is its top-left, p2 (the
            // position of the next character) gives its right edge, and the height comes from its
            // extent.
            SendMessage(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p2), ro.cp + 1);
            // The platform's control may leave the inserted size of 0 x 0: the object knows its own.
            LONG nHimetric = ro.sizel.cy;
            if (nHimetric == 0 && ro.poleobj != nullptr) {
                SIZEL size{};
                if (SUCCEEDED(ro.poleobj->GetExtent(DVASPECT_CONTENT, &size))) {
                    nHimetric = size.cy;
                }
            }
            int nBottom = p1.y + HimetricHeightToPixels(nHimetric);
            if (IsPictureHit(POINT{p1.x, p1.y}, POINT{p2.x, p2.y}, nBottom, pt.x, pt.y)) {
                CHARRANGE cr{};
                SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
                // The selection covers the object when cp lies in cpMin..cpMax-1; e.g. a selection
                // of 5..6 already covers an object at 5, otherwise the selection becomes just the
                // object.
                if (!(ro.cp >= cr.cpMin && ro.cp <= cr.cpMax - 1)) {
                    CHARRANGE crObj{ro.cp, ro.cp + 1};
                    SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&crObj));
                }
                nHit = ro.dwUser;
            }
        }
        if (ro.poleobj != nullptr) {
            ro.poleobj->Release();
        }
    }
    pOle->Release();
    return nHit;
}

static POINT CursorInWindow(HWND hWnd)
{
    POINT pt{};
    ::GetCursorPos(&pt);
    RECT rc{};
    ::GetWindowRect(hWnd, &rc);
    return POINT{pt.x - rc.left, pt.y - rc.top};
}

LRESULT CHistoryRichView::OnRButtonUp(UINT, WPARAM, LPARAM, BOOL&)
{
    // The hit is kept in m_nPictureHit because the Save picture command, which arrives later from
    // the menu, saves that picture.
    m_nPictureHit = HitTestPicture(CursorInWindow(m_hWnd));
    HMENU hMenu = ::LoadMenuW(WinKit::GetResourceInstance(), MAKEINTRESOURCEW(kMenuRichView));
    if (hMenu == nullptr) {
        return 0;
    }
    HMENU hSub = ::GetSubMenu(hMenu, 0);
    if (hSub != nullptr) {
        CHARRANGE cr{};
        SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
        // Copy needs text and a non-empty selection, Select all only text, Save picture a picture
        // under the cursor.
        bool bHasText = GetWindowTextLength() > 0;
        ::EnableMenuItem(hSub, kCmdCopy,
                         MF_BYCOMMAND | (bHasText && cr.cpMin != cr.cpMax ? MF_ENABLED : MF_GRAYED));
        ::EnableMenuItem(hSub, kCmdSelectAll, MF_BYCOMMAND | (bHasText ? MF_ENABLED : MF_GRAYED));
        ::EnableMenuItem(hSub, kCmdSavePicture,
                         MF_BYCOMMAND | (m_nPictureHit != 0 ? MF_ENABLED : MF_GRAYED));
        SetFocus();
        POINT pt{};
        ::GetCursorPos(&pt);
        WinKit::UiSeam().ShowPopupMenu(hSub, TPM_LEFTBUTTON, pt.x, pt.y, m_hWnd);
    }
    ::DestroyMenu(hMenu);
    return 0;
}

LRESULT CHistoryRichView::OnLButtonDblClk(UINT, WPARAM, LPARAM, BOOL&)
{
    UINT nHit = HitTestPicture(CursorInWindow(m_hWnd));
    CStringW strPath;
    // The picture is opened only when a manager is set, resolves the identifier to a path and
    // IsOpenablePicture accepts that path.
    if (nHit != 0 && m_pEmotions != nullptr && m_pEmotions->GetPicturePath(nHit, strPath) &&
        IsOpenablePicture(strPath)) {
        WinKit::UiSeam().RunShellExecute(m_hWnd, L"open", strPath, nullptr, nullptr,
                                         SW_SHOWNORMAL);
    }
    return 0;
}

void CHistoryRichView::OnSavePicture()
{
    // The folder is read before the dialog and made current again afterwards, since the file
    // dialog may change the current directory.
    CStringW strProgram = ProgramFolder();
    CStringW strPath;
    if (m_pEmotions == nullptr || !m_pEmotions->GetPicturePath(m_nPictureHit, strPath)) {
        return;
    }
    CStringW strType, strPattern, strDefExt;
    GetPictureSaveType(strPath, strType, strPattern, strDefExt);
    // The filter: type text NUL pattern NUL NUL.
    std::vector<wchar_t> filter;
    // E.g. type "PNG" and pattern "*.png" give the buffer "PNG\0*.png\0\0", the double NUL ending
    // the filter list.
    for (const CStringW* p : {&strType, &strPattern}) {
        filter.insert(filter.end(), p->GetString(), p->GetString() + p->GetLength());
        filter.push_back(L'\0');
    }
    filter.push_back(L'\0');
    std::vector<wchar_t> file(MAX_PATH * 4, L'\0');
    CStringW strInitial = LoadResString(kStrPictureName);
    // The buffer is zero-filled, so copying at most size - 1 characters keeps the initial name
    // terminated.
    wcsncpy(file.data(), strInitial, file.size() - 1);

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = ::GetActiveWindow();
    ofn.lpstrFilter = filter.data();
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    // The picture keeps its own kind: the default extension is its own, not the text exports'.
    ofn.lpstrDefExt = strDefExt;
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLESIZING;
    // The copy may overwrite an existing file because the dialog has already asked about it.
    if (WinKit::UiSeam().ShowSaveFileDialog(&ofn)) {
        ::CopyFileW(strPath, file.data(), FALSE);
    }
    ::SetCurrentDirectoryW(strProgram);
}

LRESULT CHistoryRichView::OnCopyCmd(WORD, WORD, HWND, BOOL&)
{
    OnCopy();
    return 0;
}

LRESULT CHistoryRichView::OnSelectAllCmd(WORD, WORD, HWND, BOOL&)
{
    OnSelectAll();
    return 0;
}

LRESULT CHistoryRichView::OnSavePictureCmd(WORD, WORD, HWND, BOOL&)
{
    OnSavePicture();
    return 0;
}

LRESULT CHistoryRichView::OnLink(int, LPNMHDR pnmh, BOOL&)
{
    const ENLINK* pLink = reinterpret_cast<const ENLINK*>(pnmh);
    // Only the button release acts, so the press and moves over a link do nothing.
    if (pLink->msg != WM_LBUTTONUP) {
        return 0;
    }
    RECT rc{};
    ::GetClientRect(pnmh->hwndFrom, &rc);
    POINT pt{static_cast<short>(LOWORD(pLink->lParam)), static_cast<short>(HIWORD(pLink->lParam))};
    // The link's point is checked against the sending control's client area before anything is
    // opened.
    if (!::PtInRect(&rc, pt)) {
        return 0;
    }
    // Read by range into a buffer of the link's own size.
    LONG nLen = pLink->chrg.cpMax - pLink->chrg.cpMin;
    if (nLen <= 0) {
        // A nonzero answer marks the link notice as handled, including the empty-range case, where
        // nothing is read.
        return 1;
    }
    std::vector<wchar_t> text(static_cast<size_t>(nLen) + 1, L'\0');
    TEXTRANGEW tr{pLink->chrg, text.data()};
    LRESULT nGot = SendMessage(EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&tr));
    // The text's length is the count EM_GETTEXTRANGE reports, 0 when it reports none.
    CStringW strLink(text.data(), static_cast<int>(nGot > 0 ? nGot : 0));
    CStringW strOpen;
    // Only a link FilterLinkForShell accepts is opened, and what is opened is its output, not the
    // raw text.
    if (FilterLinkForShell(strLink, strOpen)) {
        WinKit::UiSeam().RunShellExecute(m_hWnd, L"open", strOpen, nullptr, nullptr,
                                         SW_SHOWNORMAL);
    }
    return 1;
}
