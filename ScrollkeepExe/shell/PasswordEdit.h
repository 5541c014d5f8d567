// CPasswordEdit: the login's password edit (control 2003), subclassed.
//
// The edit only ever holds one "*" per character and has the password style, so no typed
// character is shown in clear even for a moment. The real text is kept in a CPasswordText and
// changed from the character messages themselves (typed characters, Backspace) and from Delete,
// applied to the edit's selection at that moment; key-up messages play no part, so the text is
// what was typed whatever the order of key messages, selections and focus changes. The clipboard
// is closed in both directions and there is no context menu. At most 63 characters.
//
// UI thread only. The real text is wiped when the window is destroyed and by ClearPassword.
#pragma once

#include <windows.h>

#include "PasswordText.h"
#include "WinKit/Controls.h"
#include "WinKit/Strings.h"
#include "WinKit/WindowImpl.h"

class CPasswordEdit : public WinKit::CWindowImpl<CPasswordEdit, WinKit::CEdit> {
public:
    CPasswordEdit() = default;
    ~CPasswordEdit() override;

    // Takes over an edit control: password style with "*", limit 63, real text empty.
    BOOL SubclassWindow(HWND hWnd);

    // A fresh copy of the real text (its own buffer, which the caller wipes when done).
    void CopyPassword(CStringW& strOut) const;
    int GetPasswordLength() const noexcept { return m_text.GetLength(); }
    void ClearPassword();

    BEGIN_MSG_MAP(CPasswordEdit)
    MESSAGE_HANDLER(WM_CHAR, OnChar)
    MESSAGE_HANDLER(WM_IME_CHAR, OnChar)
    MESSAGE_HANDLER(WM_UNICHAR, OnUniChar)
    MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
    MESSAGE_HANDLER(WM_IME_STARTCOMPOSITION, OnImeComposition)
    MESSAGE_HANDLER(WM_IME_COMPOSITION, OnImeComposition)
    MESSAGE_HANDLER(WM_IME_ENDCOMPOSITION, OnImeComposition)
    MESSAGE_HANDLER(WM_SETTEXT, OnSetText)
    MESSAGE_HANDLER(EM_REPLACESEL, OnReplaceSel)
    MESSAGE_HANDLER(WM_PASTE, OnSwallow)
    MESSAGE_HANDLER(WM_CUT, OnSwallow)
    MESSAGE_HANDLER(WM_COPY, OnSwallow)
    MESSAGE_HANDLER(WM_CLEAR, OnSwallow)
    MESSAGE_HANDLER(WM_UNDO, OnSwallow)
    MESSAGE_HANDLER(EM_UNDO, OnSwallow)
    MESSAGE_HANDLER(EM_SETPASSWORDCHAR, OnSwallow)
    MESSAGE_HANDLER(WM_RBUTTONDOWN, OnSwallow)
    MESSAGE_HANDLER(WM_RBUTTONUP, OnSwallow)
    MESSAGE_HANDLER(WM_CONTEXTMENU, OnSwallow)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    END_MSG_MAP()

private:
    LRESULT OnChar(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnUniChar(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnImeComposition(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnSetText(UINT, WPARAM, LPARAM lParam, BOOL& bHandled);
    LRESULT OnReplaceSel(UINT, WPARAM, LPARAM lParam, BOOL& bHandled);
    LRESULT OnSwallow(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);

    void ApplyResult(const CPasswordText::Result& r);
    // Shows one "*" per character of the real text with the caret at nCaret.
    void ShowMask(int nCaret);

    CPasswordText m_text;
    bool m_bSettingMask = false;
};
