#include "HistoryContentView.h"

#include "ViewerMessages.h"
#include "WinKit/Gdi.h"

bool CHistoryContentView::RefreshAll()
{
    return true;
}

void CHistoryContentView::SwitchView(int nCode, LPARAM lParam)
{
    if ((nCode >> 16) == 1)
        return;
    const int nKind = nCode & 0xFFFF;
    switch (nKind) {
        case kViewPersonsRoot:
            if (m_bFirstSwitch)
                m_bFirstSwitch = false;
            break;
        case kViewPerson:
        case kViewMeetingsRoot:
        case kViewMeetingDay:
        case kViewGroupsRoot:
        case kViewGroup:
        case kViewSms:
        case kViewSearch:
            break;
        default:
            return;
    }
    m_nShownKind = nKind;
    m_lShownParam = lParam;
    if (IsWindow())
        Invalidate();
}

bool CHistoryContentView::SelectMeetingByKey(const wchar_t* pszKey)
{
    m_strMeetingKey = pszKey != nullptr ? pszKey : L"";
    return false;
}

LRESULT CHistoryContentView::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT ps;
    HDC hDC = ::BeginPaint(m_hWnd, &ps);
    RECT rc;
    GetClientRect(&rc);
    ::FillRect(hDC, &rc, ::GetSysColorBrush(COLOR_WINDOW));
    static const wchar_t* const kNames[] = {
        L"",       L"persons", L"person", L"meetings", L"meeting day",
        L"groups", L"group",   L"SMS",    L"",         L"search results"};
    const wchar_t* pszName = (m_nShownKind >= 0 && m_nShownKind <= 9) ? kNames[m_nShownKind] : L"";
    CStringW strText;
    strText.Format(L"(%s)", pszName);
    HGDIOBJ hOld = ::SelectObject(hDC, ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(hDC, TRANSPARENT);
    ::SetTextColor(hDC, ::GetSysColor(COLOR_GRAYTEXT));
    ::DrawTextW(hDC, strText, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SelectObject(hDC, hOld);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}
