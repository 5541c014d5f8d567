#include "PasswordEdit.h"

#include <cwchar>

#include "WinKit/UiSeam.h"

CPasswordEdit::~CPasswordEdit()
{
    m_text.SecureClear();
}

BOOL CPasswordEdit::SubclassWindow(HWND hWnd)
{
    if (!WinKit::CWindowImpl<CPasswordEdit, WinKit::CEdit>::SubclassWindow(hWnd))
        return FALSE;
    // The password style is set through the edit's own procedure: our map refuses the message.
    DefWindowProc(EM_SETPASSWORDCHAR, L'*', 0);
    SetLimitText(CPasswordText::kMaxLength);
    m_text.SecureClear();
    ShowMask(0);
    return TRUE;
}

void CPasswordEdit::CopyPassword(CStringW& strOut) const
{
    strOut = CStringW(m_text.GetText(), m_text.GetLength());
}

void CPasswordEdit::ClearPassword()
{
    m_text.SecureClear();
    if (IsWindow())
        ShowMask(0);
}

void CPasswordEdit::ShowMask(int nCaret)
{
    wchar_t szMask[CPasswordText::kMaxLength + 1];
    const int n = m_text.GetLength();
    for (int i = 0; i < n; ++i) szMask[i] = L'*';
    szMask[n] = L'\0';
    m_bSettingMask = true;
    DefWindowProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(szMask));
    m_bSettingMask = false;
    DefWindowProc(EM_SETSEL, static_cast<WPARAM>(nCaret), nCaret);
    DefWindowProc(EM_SCROLLCARET, 0, 0);
}

void CPasswordEdit::ApplyResult(const CPasswordText::Result& r)
{
    if (r.bRefused)
        WinKit::UiSeam().PlayMessageBeep(MB_OK);
    if (r.bChanged)
        ShowMask(r.nCaret);
}

LRESULT CPasswordEdit::OnChar(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    const auto ch = static_cast<wchar_t>(wParam);
    int s = 0, e = 0;
    GetSel(s, e);
    if (ch == L'\b') {
        ApplyResult(m_text.Apply(s, e, CPasswordText::KeyBackspace));
    } else if (CPasswordText::IsTypedCharacter(ch)) {
        ApplyResult(m_text.Apply(s, e, CPasswordText::KeyCharacter, ch));
    }
    // Every other control character (Tab, Enter, Ctrl+C/X/V/Z, Ctrl+Backspace) does nothing here.
    return 0;
}

LRESULT CPasswordEdit::OnUniChar(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    if (wParam == UNICODE_NOCHAR)
        return TRUE;
    wchar_t sz[2];
    int n = 0;
    if (wParam >= 0x10000 && wParam <= 0x10FFFF) {
        const auto v = static_cast<DWORD>(wParam - 0x10000);
        sz[n++] = static_cast<wchar_t>(0xD800 + (v >> 10));
        sz[n++] = static_cast<wchar_t>(0xDC00 + (v & 0x3FF));
    } else if (wParam < 0x10000) {
        sz[n++] = static_cast<wchar_t>(wParam);
    }
    for (int i = 0; i < n; ++i) {
        BOOL b = TRUE;
        OnChar(WM_CHAR, sz[i], 0, b);
    }
    return FALSE;
}

LRESULT CPasswordEdit::OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    const bool bShift = ::GetKeyState(VK_SHIFT) < 0;
    const bool bControl = ::GetKeyState(VK_CONTROL) < 0;
    if (wParam == VK_DELETE) {
        // Shift+Delete is the edit's cut: no clipboard here, so it does nothing.
        if (!bShift) {
            int s = 0, e = 0;
            GetSel(s, e);
            ApplyResult(m_text.Apply(s, e, CPasswordText::KeyDelete));
        }
        return 0;
    }
    if (wParam == VK_INSERT && (bShift || bControl))
        return 0;  // paste and copy
    bHandled = FALSE;
    return 0;
}

LRESULT CPasswordEdit::OnImeComposition(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // The edit's own procedure would put the composed text into the edit directly; the system's
    // default turns it into character messages, which come through OnChar.
    return ::DefWindowProcW(m_hWnd, uMsg, wParam, lParam);
}

LRESULT CPasswordEdit::OnSetText(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    if (m_bSettingMask) {
        bHandled = FALSE;
        return 0;
    }
    // A program that sets the text sets the password; the edit still shows only the mask.
    const auto* psz = reinterpret_cast<const wchar_t*>(lParam);
    const int n = psz != nullptr ? static_cast<int>(wcsnlen(psz, 4096)) : 0;
    CPasswordText::Result r = m_text.Replace(0, m_text.GetLength(), psz, n);
    if (r.bRefused)
        return FALSE;
    ShowMask(r.nCaret);
    return TRUE;
}

LRESULT CPasswordEdit::OnReplaceSel(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const auto* psz = reinterpret_cast<const wchar_t*>(lParam);
    const int n = psz != nullptr ? static_cast<int>(wcsnlen(psz, 4096)) : 0;
    int s = 0, e = 0;
    GetSel(s, e);
    ApplyResult(m_text.Replace(s, e, psz, n));
    return 0;
}

LRESULT CPasswordEdit::OnSwallow(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}

LRESULT CPasswordEdit::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    m_text.SecureClear();
    bHandled = FALSE;
    return 0;
}
