// Built-in texts: the few user texts a program carries itself because its resource library has
// none for them. Each program keeps them in one table of three columns, the languages of the
// resource libraries, and shows the column of the language in use: the language of the string
// table its resources come from.
#pragma once

#include <windows.h>

namespace WinKit {

// The columns of a built-in text table, in this order.
enum TextLanguage { kTextZhCN = 0, kTextEnUS = 1, kTextZhTW = 2, kTextLanguageCount = 3 };

// One built-in text in the three languages.
struct BuiltinText {
    const wchar_t* pszText[kTextLanguageCount];
};

// Chinese with the traditional script (Taiwan, Hong Kong, Macao) is zh-TW, any other Chinese
// zh-CN, every other language en-US.
TextLanguage TextLanguageOf(LANGID langId);

// The language of the string table of hModule that holds string nStringId; en-US when the module
// is null or has no such string table.
TextLanguage ResourceTextLanguage(HMODULE hModule, UINT nStringId);

// The text's column for that language.
inline const wchar_t* TextIn(const BuiltinText& text, TextLanguage language)
{
    const int n = language >= 0 && language < kTextLanguageCount ? language : kTextEnUS;
    return text.pszText[n];
}

}  // namespace WinKit
