/*
 * Helpers shared by the resource tests find the staged program folder, list its languages from
 * language.ini, load each language library, and read strings, extended dialog templates and
 * bitmaps out of it. StageDir is worked out once per process, and every path helper builds on it.
 * Languages skips the first ini section and numbers the rest from 1, which matches the fixture's
 * parameter. Bitmaps are copied into 32-bit top-down pixels with the top byte cleared, and their
 * handle is deleted afterwards. Luminance and Contrast turn those pixels into relative luminance
 * and contrast ratios for the readability checks.
 */
#include "res_support.h"

#include <cmath>
#include <cstring>
#include <cwctype>

namespace restest {

namespace {

// Returns the running executable's folder without its final separator, or empty when the path has
// no separator. GetModuleFileNameW's count sets the string length, so an over-long path comes back
// truncated at MAX_PATH.
std::wstring ModuleFolder()
{
    wchar_t path[MAX_PATH] = {};
    DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring s(path, n);
    size_t slash = s.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : s.substr(0, slash);
}

bool FileExists(const std::wstring& path)
{
    DWORD a = ::GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Splits a NUL-separated list that ends with an empty string. It stops at that empty entry or at
// `size`, whichever comes first.
std::vector<std::wstring> SplitNulList(const wchar_t* p, size_t size)
{
    std::vector<std::wstring> out;
    size_t i = 0;
    while (i < size && p[i]) {
        std::wstring s(p + i);
        i += s.size() + 1;
        out.push_back(s);
    }
    return out;
}

// A template field is 0 (absent), 0xFFFF followed by an ordinal, or a NUL-terminated UTF-16
// string. The function stores the ordinal in `atom` or the string in `text` when those are given,
// and returns the word after the field. For example, 0xFFFF 0x0080 yields atom 0x80 and p + 2.
const WORD* SkipSzOrOrd(const WORD* p, WORD* atom, std::wstring* text)
{
    if (*p == 0)
        return p + 1;
    if (*p == 0xFFFF) {
        if (atom)
            *atom = p[1];
        return p + 2;
    }
    const wchar_t* s = reinterpret_cast<const wchar_t*>(p);
    size_t len = wcslen(s);
    if (text)
        text->assign(s, len);
    return p + len + 1;
}

// Rounds the offset from the template start up to a multiple of 4. For example, offset 26 becomes
// 28, and 28 stays 28.
const WORD* AlignDword(const WORD* p, const void* base)
{
    size_t off = reinterpret_cast<const BYTE*>(p) - static_cast<const BYTE*>(base);
    return reinterpret_cast<const WORD*>(static_cast<const BYTE*>(base) + ((off + 3) & ~size_t(3)));
}

// Takes ownership of `hbm` and deletes it whether or not the copy succeeds. The negative height
// asks for top-down rows, so row 0 of `data` is the image's top row.
bool ReadBitmapHandle(HBITMAP hbm, Pixels& out)
{
    if (!hbm)
        return false;
    BITMAP bm = {};
    ::GetObjectW(hbm, sizeof(bm), &bm);
    out.width = bm.bmWidth;
    out.height = bm.bmHeight;
    out.data.assign(static_cast<size_t>(bm.bmWidth) * bm.bmHeight, 0);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = bm.bmWidth;
    bi.bmiHeader.biHeight = -bm.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    HDC dc = ::GetDC(nullptr);
    int rows = ::GetDIBits(dc, hbm, 0, bm.bmHeight, out.data.data(), &bi, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, dc);
    ::DeleteObject(hbm);
    // The fourth byte is cleared so that pixels compare equal to plain 0xRRGGBB values such as the
    // magenta mask, whatever GetDIBits left there.
    for (DWORD& px : out.data) px &= 0x00FFFFFF;
    // Success means every row was copied.
    return rows == bm.bmHeight;
}

// Turns an 8-bit sRGB channel into linear light, using the straight segment for dark values. For
// example, 0 gives 0 and 255 gives 1.0.
double Channel(DWORD c)
{
    double v = c / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

}  // namespace

// The result is cached in a function static. The relative stage path under the executable is taken
// only if it resolves and holds language.ini; otherwise the absolute macro is used. Slashes become
// backslashes because callers append backslash paths.
std::wstring StageDir()
{
    static std::wstring dir;
    if (!dir.empty())
        return dir;
    std::wstring rel = ModuleFolder() + L"\\" + SK_SCROLLKEEP_STAGE_REL;
    for (wchar_t& c : rel)
        if (c == L'/')
            c = L'\\';
    wchar_t full[MAX_PATH] = {};
    if (::GetFullPathNameW(rel.c_str(), MAX_PATH, full, nullptr) &&
        FileExists(std::wstring(full) + L"\\language.ini")) {
        dir = full;
    } else {
        dir = SK_SCROLLKEEP_STAGE_DIR;
        for (wchar_t& c : dir)
            if (c == L'/')
                c = L'\\';
    }
    return dir;
}

// Converts to UTF-8 for gtest messages. Empty input gives n == 0, so the second call is skipped.
std::string Narrow(const std::wstring& s)
{
    int n = ::WideCharToMultiByte(CP_UTF8, 0, s.c_str(), static_cast<int>(s.size()), nullptr, 0,
                                  nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    if (n) {
        ::WideCharToMultiByte(CP_UTF8, 0, s.c_str(), static_cast<int>(s.size()), &out[0], n,
                              nullptr, nullptr);
    }
    return out;
}

std::wstring IniPath()
{
    return StageDir() + L"\\language.ini";
}

// Section names are read into 260 characters. The first section is skipped, so with sections [X,
// A, B, C], A gets index 1, which matches the fixture's langs[GetParam() - 1].
std::vector<Language> Languages()
{
    std::vector<Language> out;
    wchar_t names[260] = {};
    DWORD n = ::GetPrivateProfileSectionNamesW(names, 260, IniPath().c_str());
    std::vector<std::wstring> sections = SplitNulList(names, n);
    for (size_t i = 1; i < sections.size(); ++i) {
        Language lang;
        lang.index = static_cast<int>(i);
        lang.section = sections[i];
        wchar_t value[260] = {};
        ::GetPrivateProfileStringW(lang.section.c_str(), L"resdllpath", L"", value, 260,
                                   IniPath().c_str());
        lang.resDllPath = value;
        std::wstring folder = StageDir() + lang.resDllPath;
        while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
        lang.folder = folder;
        out.push_back(lang);
    }
    return out;
}

// Loads the library as a full module. It returns null when the file cannot be loaded, and the
// caller owns the handle.
HMODULE LoadLanguageLibrary(const Language& lang)
{
    std::wstring path = StageDir() + lang.resDllPath + L"ScrollkeepRes.dll";
    return ::LoadLibraryW(path.c_str());
}

std::wstring LoadResString(HMODULE module, UINT id)
{
    const wchar_t* p = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself in `p` and
    // returns its length. Resource strings are not NUL-terminated, so `n` bounds the copy, and a
    // missing string gives empty.
    int n = ::LoadStringW(module, id, reinterpret_cast<LPWSTR>(&p), 0);
    return n > 0 && p ? std::wstring(p, static_cast<size_t>(n)) : std::wstring();
}

// Produces one letter per printf conversion: 'd' for d or i, 'u', 's', otherwise the letter's low
// 7 bits. A '*' width or precision, any length prefix (so %ls), or a '%' cut off at the end gives
// '!', and "%%" is skipped. For example, "%04d-%02d-%2i" gives "ddd".
std::string Conversions(const std::wstring& f)
{
    std::string out;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != L'%')
            continue;
        ++i;
        if (i < f.size() && f[i] == L'%')
            continue;
        bool odd = false;
        while (i < f.size() && wcschr(L"-+ #0", f[i])) ++i;
        while (i < f.size() && (iswdigit(f[i]) || f[i] == L'*')) odd |= f[i++] == L'*';
        if (i < f.size() && f[i] == L'.') {
            ++i;
            while (i < f.size() && (iswdigit(f[i]) || f[i] == L'*')) odd |= f[i++] == L'*';
        }
        while (i < f.size() && wcschr(L"hlLqjztI", f[i])) {
            odd = true;
            ++i;
        }
        // A specification cut off at the end of the text adds '!' and ends the scan.
        if (i >= f.size()) {
            out += '!';
            break;
        }
        wchar_t c = f[i];
        char kind = (c == L'd' || c == L'i') ? 'd'
                    : c == L'u'              ? 'u'
                    : c == L's'              ? 's'
                                             : char(c & 0x7F);
        out += odd ? '!' : kind;
    }
    return out;
}

// Linear search that returns the first item with `id`, or null.
const DialogItem* DialogTemplate::Find(DWORD id) const
{
    for (const DialogItem& item : items)
        if (item.id == id)
            return &item;
    return nullptr;
}

// Reads only an extended dialog template, identified by version 1 and signature 0xFFFF. The header
// holds exStyle at byte 8, style at 12, the item count at 16 and x, y, cx, cy from 18, followed by
// the variable fields from 26. memcpy is used because these offsets are not aligned for direct
// DWORD reads.
bool ReadDialog(HMODULE module, UINT id, DialogTemplate& out)
{
    HRSRC rs = ::FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(5));
    if (!rs)
        return false;
    HGLOBAL g = ::LoadResource(module, rs);
    const void* base = g ? ::LockResource(g) : nullptr;
    if (!base)
        return false;
    const WORD* w = static_cast<const WORD*>(base);
    if (w[0] != 1 || w[1] != 0xFFFF)
        return false;  // only the extended form is written here
    out = DialogTemplate();
    out.extended = true;
    const BYTE* b = static_cast<const BYTE*>(base);
    DWORD exStyle, style;
    memcpy(&exStyle, b + 8, 4);
    memcpy(&style, b + 12, 4);
    out.exStyle = exStyle;
    out.style = style;
    WORD count;
    memcpy(&count, b + 16, 2);
    short dims[4];
    memcpy(dims, b + 18, 8);
    out.cx = dims[2];
    out.cy = dims[3];
    const WORD* p = reinterpret_cast<const WORD*>(b + 26);
    p = SkipSzOrOrd(p, nullptr, nullptr);     // menu
    p = SkipSzOrOrd(p, nullptr, nullptr);     // class
    p = SkipSzOrOrd(p, nullptr, &out.title);  // title
    // The font block exists only with DS_SETFONT or DS_SHELLFONT. It holds three words (point
    // size, weight, italic and charset) and then the face name.
    if (style & (DS_SETFONT | DS_SHELLFONT)) {
        out.pointSize = p[0];
        p += 3;  // point size, weight, italic + charset
        p = SkipSzOrOrd(p, nullptr, &out.fontFace);
    }
    for (WORD i = 0; i < count; ++i) {
        // Each item starts DWORD-aligned relative to the template base. Its layout is exStyle at
        // 4, style at 8, the rectangle at 12, a DWORD id at 20, then the class and text fields.
        p = AlignDword(p, base);
        const BYTE* ib = reinterpret_cast<const BYTE*>(p);
        DialogItem item;
        memcpy(&item.exStyle, ib + 4, 4);
        memcpy(&item.style, ib + 8, 4);
        short r[4];
        memcpy(r, ib + 12, 8);
        item.x = r[0];
        item.y = r[1];
        item.cx = r[2];
        item.cy = r[3];
        memcpy(&item.id, ib + 20, 4);
        p = reinterpret_cast<const WORD*>(ib + 24);
        p = SkipSzOrOrd(p, &item.classAtom, &item.className);
        p = SkipSzOrOrd(p, nullptr, &item.text);
        // The extra count is bytes of creation data, which are skipped. The next item is realigned
        // at the top of the loop.
        WORD extra = *p++;
        p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(p) + extra);
        out.items.push_back(item);
    }
    return true;
}

namespace {
LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM w, LPARAM l) noexcept
{
    return ::DefWindowProcW(h, m, w, l);
}
}  // namespace

// The class is registered once per process; a failed registration leaves atom 0 and is retried on
// the next call. The window is created without WS_VISIBLE at 1000 by 700, and the caller destroys
// it.
HWND CreateHostWindow()
{
    static ATOM atom = 0;
    if (!atom) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ResTestHost";
        atom = ::RegisterClassW(&wc);
    }
    return ::CreateWindowExW(0, L"ResTestHost", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 1000, 700,
                             nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
}

// Sizes of 0 load the bitmap at its own size.
bool ReadBitmap(HMODULE module, UINT id, Pixels& out)
{
    HBITMAP hbm = static_cast<HBITMAP>(
        ::LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    return ReadBitmapHandle(hbm, out);
}

bool ReadBitmapFile(const std::wstring& path, Pixels& out)
{
    HBITMAP hbm = static_cast<HBITMAP>(::LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                                                    LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    return ReadBitmapHandle(hbm, out);
}

// Red sits in bits 16 to 23, which matches the pixels ReadBitmapHandle produces. The weights sum
// to 1, so white, 0xFFFFFF, gives 1.0.
double Luminance(DWORD rgb)
{
    return 0.2126 * Channel((rgb >> 16) & 0xFF) + 0.7152 * Channel((rgb >> 8) & 0xFF) +
           0.0722 * Channel(rgb & 0xFF);
}

double Contrast(double l1, double l2)
{
    double hi = l1 > l2 ? l1 : l2, lo = l1 > l2 ? l2 : l1;
    return (hi + 0.05) / (lo + 0.05);
}

}  // namespace restest
