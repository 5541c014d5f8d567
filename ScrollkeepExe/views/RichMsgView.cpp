// CMsgRichEdit and CRichMsgView: text runs, markup, embedded objects and the limits' timer work.
#include "RichMsgView.h"

#include "EmotionManager.h"

CMsgRichEdit::CMsgRichEdit() = default;

CMsgRichEdit::~CMsgRichEdit() = default;

void CMsgRichEdit::InsertMessage(const CMsgFontRecord* pStyle, const wchar_t* pszText, int nIndent,
                                 bool bParse, bool bPictures)
{
    CHARFORMAT2W cf{};
    CHARFORMAT2W* pFormat = nullptr;
    if (pStyle != nullptr) {
        cf.cbSize = sizeof(cf);
        cf.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_SIZE | CFM_COLOR |
                    CFM_FACE | CFM_CHARSET;
        if (pStyle->m_lf.lfItalic)
            cf.dwEffects |= CFE_ITALIC;
        if (pStyle->m_lf.lfWeight >= FW_BOLD)
            cf.dwEffects |= CFE_BOLD;
        if (pStyle->m_lf.lfStrikeOut)
            cf.dwEffects |= CFE_STRIKEOUT;
        if (pStyle->m_lf.lfUnderline)
            cf.dwEffects |= CFE_UNDERLINE;
        cf.yHeight = pStyle->m_nSize * 2;
        cf.crTextColor = pStyle->m_crText;
        cf.bCharSet = pStyle->m_lf.lfCharSet;
        cf.bPitchAndFamily = pStyle->m_lf.lfPitchAndFamily;
        wcsncpy(cf.szFaceName, pStyle->m_lf.lfFaceName, LF_FACESIZE - 1);
        pFormat = &cf;
    }
    if (bParse && m_bEmotionsOn) {
        InsertParsed(pFormat, CStringW(pszText != nullptr ? pszText : L""), nIndent, bPictures);
    } else {
        InsertText(pFormat, pszText, nIndent);
    }
}

void CMsgRichEdit::InsertText(CHARFORMAT2W* pFormat, const wchar_t* pszText, int nIndent)
{
    if (!IsWindow()) {
        return;
    }
    CHARRANGE cr{-1, -1};
    SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    LONG nStart = cr.cpMin;

    PARAFORMAT2 pf{};
    pf.cbSize = sizeof(pf);
    pf.dwMask = PFM_OFFSETINDENT | PFM_RIGHTINDENT;
    pf.dxStartIndent = nIndent;
    SendMessage(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));

    cr.cpMin = cr.cpMax = nStart;
    SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    if (pFormat != nullptr) {
        SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(pFormat));
    }
    SETTEXTEX st{ST_SELECTION, 1200};
    SendMessage(EM_SETTEXTEX, reinterpret_cast<WPARAM>(&st),
                reinterpret_cast<LPARAM>(pszText != nullptr ? pszText : L""));

    cr.cpMin = cr.cpMax = -1;
    SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    LONG nEnd = cr.cpMax;
    if (pFormat != nullptr) {
        cr.cpMin = nStart;
        cr.cpMax = nEnd;
        SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
        SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(pFormat));
        cr.cpMin = cr.cpMax = nEnd;
        SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    }
    pf.dxStartIndent = -nIndent;
    pf.dxRightIndent = -nIndent;
    SendMessage(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));

    SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
    CheckScrollBar();
}

void CMsgRichEdit::InsertParsed(CHARFORMAT2W* pFormat, const CStringW& strText, int nIndent, bool)
{
    InsertText(pFormat, strText, nIndent);
    m_bIdle = false;
}

BOOL CMsgRichEdit::InsertImageObject(const wchar_t*, UINT)
{
    return FALSE;
}

void CMsgRichEdit::ClearAll()
{
    if (IsWindow()) {
        CHARRANGE cr{0, -1};
        SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
        SendMessage(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
    }
    m_nEmotionCount = 0;
}

void CMsgRichEdit::CheckScrollBar() {}
void CMsgRichEdit::DowngradeObjects(int) {}
void CMsgRichEdit::LimitLiveObjects() {}
void CMsgRichEdit::OnTrimTimer() {}
void CMsgRichEdit::OnAnimateTimer() {}
void CMsgRichEdit::RestartVisibleObjects() {}
void CMsgRichEdit::ReleaseAllObjects() {}
int CMsgRichEdit::GetObjectCount() { return 0; }
DWORD CMsgRichEdit::GetObjectId(int) { return 0; }
IRichEditOle* CMsgRichEdit::GetRichEditOle() { return nullptr; }
void CMsgRichEdit::ReplaceObjectByText(IRichEditOle*, int, const REOBJECT&) {}
void CMsgRichEdit::ForgetLive(IOleObject*) {}

LRESULT CMsgRichEdit::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    ReleaseAllObjects();
    bHandled = FALSE;
    return 0;
}

LRESULT CMsgRichEdit::OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    LRESULT lr = DefWindowProc(uMsg, wParam, lParam);
    CheckScrollBar();
    return lr;
}

LRESULT CRichMsgView::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    LRESULT lr = DefWindowProc(uMsg, wParam, lParam);
    if (lr == -1) {
        return lr;
    }
    if (m_strFaceName.IsEmpty()) {
        m_strFaceName = L"MS Sans Serif";
    }
    CHARFORMATW cf{};
    cf.cbSize = sizeof(cf);
    cf.dwMask = CFM_SIZE | CFM_FACE | CFM_BOLD;
    cf.yHeight = 180;
    wcsncpy(cf.szFaceName, m_strFaceName, LF_FACESIZE - 1);
    SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
    LRESULT mask = SendMessage(EM_GETEVENTMASK, 0, 0);
    SendMessage(EM_SETEVENTMASK, 0,
                mask | ENM_CHANGE | ENM_SCROLLEVENTS | ENM_KEYEVENTS | ENM_MOUSEEVENTS | ENM_LINK);
    SendMessage(EM_AUTOURLDETECT, TRUE, 0);
    m_nTimer1 = SetTimer(kAnimateTimer, 300);
    m_nTimer2 = SetTimer(kTrimTimer, 1000);
    return 0;
}

LRESULT CRichMsgView::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    if (wParam == kAnimateTimer) {
        OnAnimateTimer();
    } else if (wParam == kTrimTimer) {
        if (m_bIdle) {
            OnTrimTimer();
        } else {
            m_bIdle = true;
        }
    } else {
        bHandled = FALSE;
    }
    return 0;
}
