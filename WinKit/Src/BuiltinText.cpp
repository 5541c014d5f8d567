#include "WinKit/BuiltinText.h"

namespace WinKit {

TextLanguage TextLanguageOf(LANGID langId)
{
    if (PRIMARYLANGID(langId) != LANG_CHINESE)
        return kTextEnUS;
    switch (SUBLANGID(langId)) {
        case SUBLANG_CHINESE_TRADITIONAL:
        case SUBLANG_CHINESE_HONGKONG:
        case SUBLANG_CHINESE_MACAU:
            return kTextZhTW;
        default:
            return kTextZhCN;
    }
}

namespace {

BOOL CALLBACK TakeFirstLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD wLanguage, LONG_PTR lParam) noexcept
{
    *reinterpret_cast<LANGID*>(lParam) = wLanguage;
    return FALSE;  // the first one is enough
}

}  // namespace

TextLanguage ResourceTextLanguage(HMODULE hModule, UINT nStringId)
{
    if (hModule == nullptr)
        return kTextEnUS;
    // Strings lie in blocks of 16, block n + 1 holding the strings 16n to 16n + 15.
    LANGID langId = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    ::EnumResourceLanguagesW(hModule, RT_STRING, MAKEINTRESOURCEW(nStringId / 16 + 1),
                             TakeFirstLanguage, reinterpret_cast<LONG_PTR>(&langId));
    return TextLanguageOf(langId);
}

}  // namespace WinKit
