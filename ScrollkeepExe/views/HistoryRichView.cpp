// CHistoryRichView: runs in a pane's colours, the picture commands and the link opening.
#include "HistoryRichView.h"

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
    RECT rc{0, 0, 0, 0};
    HWND hWnd = Create(hWndParent, pRect != nullptr ? pRect : &rc, L"",
                       WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_READONLY | ES_AUTOVSCROLL |
                           ES_MULTILINE,
                       0, nId);
    if (hWnd != nullptr) {
        LRESULT mask = SendMessage(EM_GETEVENTMASK, 0, 0);
        SendMessage(EM_SETEVENTMASK, 0,
                    mask | ENM_CHANGE | ENM_SCROLLEVENTS | ENM_KEYEVENTS | ENM_MOUSEEVENTS |
                        ENM_LINK);
        SendMessage(EM_AUTOURLDETECT, TRUE, 0);
    }
    return hWnd;
}

void CHistoryRichView::AppendText(const wchar_t* pszText, int nHeight, COLORREF crText, int nWeight)
{
    CMsgFontRecord style;
    style.m_lf.lfHeight = nHeight;
    style.m_lf.lfWeight = nWeight;
    style.m_lf.lfQuality = 1;
    LOGFONTW lfGui{};
    if (::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lfGui), &lfGui) != 0) {
        wcsncpy(style.m_lf.lfFaceName, lfGui.lfFaceName, LF_FACESIZE - 1);
    }
    style.m_crText = crText;
    style.m_nSize = 100;
    InsertMessage(&style, pszText, 0, true, true);
    SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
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

void CHistoryRichView::OnSavePicture() {}

UINT CHistoryRichView::HitTestPicture(POINT)
{
    return 0;
}

LRESULT CHistoryRichView::OnRButtonUp(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}

LRESULT CHistoryRichView::OnLButtonDblClk(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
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

LRESULT CHistoryRichView::OnLink(int, LPNMHDR, BOOL&)
{
    return 0;
}
