// Dialog templates: the controls the viewer addresses, of the kinds it sub-classes, and layouts
// that hold the fixed pixel sizes of the viewer's pictures and the texts of each language.
#include "res_fixture.h"

#include <algorithm>

using namespace restest;

namespace {

const WORD kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kCombo = 0x85;

void ExpectItem(const DialogTemplate& t, DWORD id, WORD kind, bool needsText = false)
{
    const DialogItem* item = t.Find(id);
    ASSERT_NE(nullptr, item) << "control " << id;
    EXPECT_EQ(kind, item->classAtom) << "control " << id;
    EXPECT_TRUE(item->style & WS_VISIBLE) << "control " << id;
    if (needsText) {
        EXPECT_FALSE(item->text.empty()) << "control " << id;
    }
}

void ExpectUniqueIds(const DialogTemplate& t)
{
    for (size_t i = 0; i < t.items.size(); ++i)
        for (size_t j = i + 1; j < t.items.size(); ++j)
            if (t.items[i].id != 0xFFFF && t.items[i].id != 0xFFFFFFFF) {
                EXPECT_NE(t.items[i].id, t.items[j].id);
            }
}

class ResDialogs : public LanguageTest {};

TEST_P(ResDialogs, TemplatesHoldTheControlsTheViewerUses)
{
    DialogTemplate search;
    ASSERT_TRUE(ReadDialog(res(), 103, search));
    EXPECT_TRUE(search.style & WS_CHILD);
    EXPECT_FALSE(search.style & (WS_POPUP | WS_CAPTION));
    for (DWORD id : {1000u, 1001u}) {
        ExpectItem(search, id, kCombo);
        // The tip combo box paints its own face over a drop-down list.
        EXPECT_EQ(DWORD(CBS_DROPDOWNLIST), search.Find(id)->style & 3u);
    }
    ExpectItem(search, 1002, kEdit);
    for (DWORD id : {1003u, 1010u, 1011u}) ExpectItem(search, id, kButton);
    ExpectItem(search, 1004, kButton, true);
    for (DWORD id : {1006u, 1007u, 1008u}) ExpectItem(search, id, kStatic, true);
    ExpectUniqueIds(search);

    DialogTemplate about;
    ASSERT_TRUE(ReadDialog(res(), 118, about));
    EXPECT_TRUE(about.style & WS_POPUP);
    EXPECT_EQ(DWORD(WS_CAPTION), about.style & WS_CAPTION);
    EXPECT_FALSE(about.title.empty());
    ExpectItem(about, 1005, kStatic);
    ExpectItem(about, IDOK, kButton, true);
    ExpectUniqueIds(about);

    DialogTemplate login;
    ASSERT_TRUE(ReadDialog(res(), 129, login));
    EXPECT_TRUE(login.style & WS_POPUP);
    // The skin paints only a window with a caption; there is no maximise button to draw.
    EXPECT_EQ(DWORD(WS_CAPTION), login.style & WS_CAPTION);
    EXPECT_FALSE(login.style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(login.title.empty());
    for (DWORD id : {2001u, 2002u, 2003u}) ExpectItem(login, id, kEdit);
    // The password edit shows its own "*" per character; a password style would hide them.
    EXPECT_FALSE(login.Find(2003)->style & ES_PASSWORD);
    for (DWORD id : {1002u, 1003u, 1004u}) ExpectItem(login, id, kStatic, true);
    for (DWORD id : {DWORD(IDOK), DWORD(IDCANCEL)}) ExpectItem(login, id, kButton);
    ExpectUniqueIds(login);

    DialogTemplate loading;
    ASSERT_TRUE(ReadDialog(res(), 167, loading));
    EXPECT_TRUE(loading.style & WS_POPUP);
    EXPECT_TRUE(loading.items.empty()) << "the progress bar is created by the viewer";

    DialogTemplate page;
    ASSERT_TRUE(ReadDialog(res(), 237, page));
    EXPECT_TRUE(page.style & WS_CHILD);
    ExpectItem(page, 1006, kEdit);
    ExpectItem(page, 1007, kStatic, true);
    ExpectItem(page, 1008, kStatic);
    for (DWORD id = 204; id <= 207; ++id)
        EXPECT_EQ(nullptr, page.Find(id)) << "the page buttons are created by the viewer";
}

// Live measurements need windows: the dialogs are created from the library as the viewer does.

INT_PTR CALLBACK QuietProc(HWND, UINT msg, WPARAM, LPARAM) noexcept
{
    return msg == WM_INITDIALOG;
}

class Window {
public:
    explicit Window(HWND h) : m_h(h) {}
    ~Window()
    {
        if (m_h)
            ::DestroyWindow(m_h);
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    HWND get() const { return m_h; }

private:
    HWND m_h;
};

RECT ChildRect(HWND dlg, int id)
{
    RECT r = {};
    HWND c = ::GetDlgItem(dlg, id);
    ::GetWindowRect(c, &r);
    ::MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Width of a text in the viewer's label font: the face of string 40, 12 pixels high.
int LabelTextWidth(const std::wstring& face, const std::wstring& text, int height = 12)
{
    HDC dc = ::GetDC(nullptr);
    HFONT font =
        ::CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_CHARACTER_PRECIS,
                      CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face.c_str());
    HGDIOBJ old = ::SelectObject(dc, font);
    // Under a locale without Chinese fonts the font lacks those characters and draws narrow
    // boxes: count such a character as a full square, as a Chinese font draws it.
    int width = 0;
    for (wchar_t ch : text) {
        WORD glyph = 0;
        ::GetGlyphIndicesW(dc, &ch, 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS);
        SIZE size = {};
        ::GetTextExtentPoint32W(dc, &ch, 1, &size);
        width += glyph == 0xFFFF ? std::max<int>(height, size.cx) : size.cx;
    }
    ::SelectObject(dc, old);
    ::DeleteObject(font);
    ::ReleaseDC(nullptr, dc);
    return width;
}

std::wstring WindowText(HWND h)
{
    wchar_t buf[256] = {};
    ::GetWindowTextW(h, buf, 256);
    return buf;
}

void ExpectNoOverlap(const std::vector<std::pair<int, RECT>>& rects)
{
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = i + 1; j < rects.size(); ++j) {
            RECT x;
            EXPECT_FALSE(::IntersectRect(&x, &rects[i].second, &rects[j].second))
                << "controls " << rects[i].first << " and " << rects[j].first << " overlap";
        }
}

TEST_P(ResDialogs, LoginLayoutFitsTheSkinPicture)
{
    Window dlg(::CreateDialogParamW(res(), MAKEINTRESOURCEW(129), nullptr, QuietProc, 0));
    ASSERT_NE(nullptr, dlg.get());
    RECT win;
    ::GetWindowRect(dlg.get(), &win);
    const int w = win.right - win.left, h = win.bottom - win.top;

    Pixels face;
    ASSERT_TRUE(ReadBitmapFile(StageDir() + L"\\vdkskin\\LoadFace.bmp", face));
    // Client area copied from the picture's (5, 25), caption strip from its (2, 2).
    EXPECT_GE(face.width, w + 5);
    EXPECT_GE(face.height, h + 25);

    // With the skin the client area is the window less 2 pixels at the sides and bottom and a
    // caption of at most 28; the buttons take their 74 x 25 images.
    const int clientW = w - 4, clientH = h - 30;
    std::vector<std::pair<int, RECT>> rects;
    for (int id : {1002, 1003, 1004, 2001, 2002, 2003, IDOK, IDCANCEL}) {
        RECT r = ChildRect(dlg.get(), id);
        if (id == IDOK || id == IDCANCEL) {
            r.right = r.left + 74;
            r.bottom = r.top + 25;
        }
        EXPECT_GE(r.left, 4) << id;
        EXPECT_LE(r.right, clientW - 4) << id;
        EXPECT_LE(r.bottom, clientH - 4) << id;
        rects.push_back({id, r});
    }
    // The logo drawn into the picture's top left stays clear of the controls.
    rects.push_back({0, RECT{17, 13, 57, 53}});
    ExpectNoOverlap(rects);

    // The labels are white: what lies under them must be dark enough to read them.
    const std::wstring fontFace = Str(40);
    for (int id : {1002, 1003, 1004}) {
        RECT r = ChildRect(dlg.get(), id);
        double brightest = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                brightest = std::max(brightest, Luminance(face.at(x + 5, y + 25)));
        EXPECT_GE(Contrast(1.0, brightest), 4.5) << "label " << id;
        std::wstring text = WindowText(::GetDlgItem(dlg.get(), id));
        EXPECT_LE(LabelTextWidth(fontFace, text), r.right - r.left) << Narrow(text);
    }
    // Button captions in the label font on the 74-pixel images.
    for (UINT id : {130u, 131u}) EXPECT_LE(LabelTextWidth(fontFace, Str(id)), 74 - 8) << id;
}

TEST_P(ResDialogs, SearchBarFitsItsBandAndTheNarrowestFrame)
{
    HWND host = CreateHostWindow();
    ASSERT_NE(nullptr, host);
    Window hostWindow(host);
    Window dlg(::CreateDialogParamW(res(), MAKEINTRESOURCEW(103), host, QuietProc, 0));
    ASSERT_NE(nullptr, dlg.get());

    // Restore and backup keep their template size: their images are 25 x 24.
    for (int id : {1010, 1011}) {
        RECT r = ChildRect(dlg.get(), id);
        EXPECT_NEAR(25, r.right - r.left, 1) << id;
        EXPECT_NEAR(24, r.bottom - r.top, 1) << id;
    }
    // Everything lies in the 30-pixel band and within a frame at its 800-pixel minimum.
    std::vector<std::pair<int, RECT>> rects;
    for (int id : {1010, 1011, 1006, 1000, 1007, 1001, 1008, 1002, 1003, 1004}) {
        RECT r = ChildRect(dlg.get(), id);
        if (id == 1003) {
            r.right = r.left + 42;
            r.bottom = r.top + 21;
        }
        EXPECT_GE(r.top, 0) << id;
        EXPECT_LE(r.bottom, 30) << id;
        EXPECT_LE(r.right, 790) << id;
        rects.push_back({id, r});
    }
    ExpectNoOverlap(rects);

    const std::wstring fontFace = Str(40);
    for (int id : {1006, 1007, 1008}) {
        RECT r = ChildRect(dlg.get(), id);
        std::wstring text = WindowText(::GetDlgItem(dlg.get(), id));
        EXPECT_LE(LabelTextWidth(fontFace, text), r.right - r.left) << Narrow(text);
    }
    EXPECT_LE(LabelTextWidth(fontFace, Str(41)), 42 - 4) << "search button caption";
    // The show-results button draws its template text in the dialog font.
    {
        HWND button = ::GetDlgItem(dlg.get(), 1004);
        HDC dc = ::GetDC(button);
        HGDIOBJ old =
            ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(button, WM_GETFONT, 0, 0)));
        std::wstring text = WindowText(button);
        SIZE size = {};
        ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        ::SelectObject(dc, old);
        ::ReleaseDC(button, dc);
        RECT r = ChildRect(dlg.get(), 1004);
        EXPECT_LE(size.cx, r.right - r.left - 8) << Narrow(text);
    }
}

TEST_P(ResDialogs, PageBarLabelsFitTheWidthsTheViewerGivesThem)
{
    HWND host = CreateHostWindow();
    Window hostWindow(host);
    Window dlg(::CreateDialogParamW(res(), MAKEINTRESOURCEW(237), host, QuietProc, 0));
    ASSERT_NE(nullptr, dlg.get());
    const std::wstring fontFace = Str(40);
    std::wstring label = WindowText(::GetDlgItem(dlg.get(), 1007));
    EXPECT_LE(LabelTextWidth(fontFace, label), m_lang.index == 2 ? 25 : 18) << Narrow(label);
    wchar_t count[64];
    _snwprintf(count, 64, Str(138).c_str(), 9999);
    EXPECT_LE(LabelTextWidth(fontFace, count), 49) << Narrow(count);
}

TEST_P(ResDialogs, AboutAndLoadingTextsFit)
{
    HWND host = CreateHostWindow();
    Window hostWindow(host);
    Window about(::CreateDialogParamW(res(), MAKEINTRESOURCEW(118), host, QuietProc, 0));
    ASSERT_NE(nullptr, about.get());
    HWND text = ::GetDlgItem(about.get(), 1005);
    RECT r;
    ::GetClientRect(text, &r);
    RECT calc = r;
    HDC dc = ::GetDC(text);
    HGDIOBJ old =
        ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(text, WM_GETFONT, 0, 0)));
    std::wstring s = Str(38);
    ::DrawTextW(dc, s.c_str(), -1, &calc, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    ::SelectObject(dc, old);
    ::ReleaseDC(text, dc);
    EXPECT_LE(calc.bottom, r.bottom) << "string 38 in item 1005";
    EXPECT_LE(calc.right, r.right);

    Window loading(::CreateDialogParamW(res(), MAKEINTRESOURCEW(167), host, QuietProc, 0));
    ASSERT_NE(nullptr, loading.get());
    RECT client;
    ::GetClientRect(loading.get(), &client);
    HDC ldc = ::GetDC(loading.get());
    HGDIOBJ lold = ::SelectObject(ldc, ::GetStockObject(DEFAULT_GUI_FONT));
    std::wstring loadingText = Str(84);
    SIZE size = {};
    ::GetTextExtentPoint32W(ldc, loadingText.c_str(), static_cast<int>(loadingText.size()), &size);
    ::SelectObject(ldc, lold);
    ::ReleaseDC(loading.get(), ldc);
    // Drawn from 20 pixels in, on one line.
    EXPECT_LE(size.cx, client.right - 20 - 8) << Narrow(loadingText);
    EXPECT_GE(client.bottom, 40) << "room for the text above the bar";
}

RES_INSTANTIATE_LANGUAGES(ResDialogs);

}  // namespace
