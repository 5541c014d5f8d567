// The real text of the login's password edit and the rule by which each keystroke changes it.
//
// The edit itself only ever holds one "*" per character; this object holds what was typed. Every
// change is one of three keys applied to the edit's selection at that moment (start and end in
// either order, clamped to the text): a typed character replaces the selection, Backspace removes
// the selection or the character before the caret, Delete removes the selection or the character
// after the caret. Because each change is computed from the character messages themselves, the
// text is what was typed whatever order key-down and key-up messages arrive in.
//
// The text lives in a fixed buffer that is never reallocated, so no copy of it is left behind in
// freed memory; SecureClear wipes it, and the destructor does too. At most kMaxLength characters.
// Plain logic, no windows; one thread at a time.
#pragma once

#include <windows.h>

class CPasswordText {
public:
    enum : int { kMaxLength = 63 };
    enum Key { KeyCharacter, KeyBackspace, KeyDelete };

    struct Result {
        bool bChanged;  // the text changed
        bool bRefused;  // the key could not be applied (too long, or not a typed character)
        int nCaret;     // where the caret goes (the selection collapses there)
    };

    CPasswordText() noexcept;
    ~CPasswordText();
    CPasswordText(const CPasswordText&) = delete;
    CPasswordText& operator=(const CPasswordText&) = delete;

    // Applies one key at the selection (nSelStart, nSelEnd); ch is the typed character for
    // KeyCharacter.
    Result Apply(int nSelStart, int nSelEnd, Key key, wchar_t ch = 0);
    // Replaces the selection with a text (pasting is refused by the edit; this serves a program
    // that sets the text); characters that cannot be typed are left out. Refused, unchanged, when
    // the result would be too long.
    Result Replace(int nSelStart, int nSelEnd, const wchar_t* pch, int nCount);

    const wchar_t* GetText() const noexcept { return m_szText; }
    int GetLength() const noexcept { return m_nLength; }
    // Overwrites the buffer and empties the text.
    void SecureClear() noexcept;

    // A character that is part of a password: not a control character.
    static bool IsTypedCharacter(wchar_t ch) noexcept;

private:
    void Normalise(int& nStart, int& nEnd) const noexcept;
    void Splice(int nStart, int nEnd, const wchar_t* pch, int nCount) noexcept;

    wchar_t m_szText[kMaxLength + 1];
    int m_nLength;
};
