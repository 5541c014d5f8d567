// Helpers of the resource library tests: where the staged program folder is, its languages,
// and small readers for what a resource library holds.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace restest {

// The staged program folder (no trailing backslash). Found beside the test program first, so the
// tests also run from a copied build tree; else at the absolute path the build gave.
std::wstring StageDir();

// UTF-8 form of a text, for failure messages.
std::string Narrow(const std::wstring& s);

// One language section of the staged language.ini, in file order (index 1, 2, 3).
struct Language {
    int index;                // section index as the viewer counts (language is 0)
    std::wstring section;     // section name
    std::wstring resDllPath;  // "resdllpath" value
    std::wstring folder;      // StageDir() + resDllPath without its trailing backslash
};
std::vector<Language> Languages();
std::wstring IniPath();

// Owns a loaded library.
class Module {
public:
    explicit Module(HMODULE h) : m_h(h) {}
    ~Module()
    {
        if (m_h)
            ::FreeLibrary(m_h);
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    HMODULE get() const { return m_h; }

private:
    HMODULE m_h;
};

// Loads a language's library the way the viewer does (LoadLibraryW of the full path).
HMODULE LoadLanguageLibrary(const Language& lang);

// The string of a number ("" when missing), read in place from the module.
std::wstring LoadResString(HMODULE module, UINT id);

// Printf conversions of a format text in order: 'd' (%d, %i), 'u' (%u), 's' (%s), other letters
// for anything else; a conversion with a length modifier or a '*' comes out as '!'. "%%" is a
// literal percent sign and yields nothing.
std::string Conversions(const std::wstring& format);

// Dialog template (DLGTEMPLATEEX) read back from the resource.
struct DialogItem {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    WORD classAtom = 0;      // 0x80 button, 0x81 edit, 0x82 static, 0x85 combo box; 0 = named
    std::wstring className;  // when named
    std::wstring text;
};
struct DialogTemplate {
    bool extended = false;
    DWORD style = 0;
    DWORD exStyle = 0;
    short cx = 0, cy = 0;
    std::wstring title;
    std::wstring fontFace;
    WORD pointSize = 0;
    std::vector<DialogItem> items;
    const DialogItem* Find(DWORD id) const;
};
bool ReadDialog(HMODULE module, UINT id, DialogTemplate& out);

// A top-level window to own child dialogs while they are measured.
HWND CreateHostWindow();

// A bitmap resource as 32-bit top-down pixels (0x00RRGGBB).
struct Pixels {
    int width = 0, height = 0;
    std::vector<DWORD> data;
    DWORD at(int x, int y) const { return data[static_cast<size_t>(y) * width + x]; }
};
bool ReadBitmap(HMODULE module, UINT id, Pixels& out);
bool ReadBitmapFile(const std::wstring& path, Pixels& out);

// Relative luminance of a 0x00RRGGBB colour (0 black .. 1 white) and the contrast ratio of two.
double Luminance(DWORD rgb);
double Contrast(double l1, double l2);

}  // namespace restest
