// The stand-in resource library in each language: every number the updater loads, with the
// format arguments its texts take, and the dialogs with the controls the code addresses.
#include <gtest/gtest.h>

#include <windows.h>

#include <initializer_list>
#include <string>

#include "RenewellResIds.h"
#include "WinKit/Strings.h"

namespace {

// nArgs is the number of printf conversions the string must contain.
struct StringCase {
    UINT nId;
    int nArgs;  // conversions other than "%%"
};

const StringCase kStrings[] = {
    {IDS_QZ_CAPTION, 0},
    {IDS_QZ_START_CLIENT, 1},
    {IDS_QZ_HOURS, 0},
    {IDS_QZ_MINUTES, 0},
    {IDS_QZ_SECONDS, 0},
    {IDS_QZ_CONFIG_MISSING, 0},
    {IDS_QZ_CONFIG_BAD, 0},
    {IDS_QZ_CHECK_NOT_STARTED, 0},
    {IDS_QZ_CHECK_STAGE_ERROR, 0},
    {IDS_QZ_FATAL_ERROR, 0},
    {IDS_QZ_ASK_QUIT, 0},
    {IDS_QZ_CHECK_STAGE_OK, 0},
    {IDS_QZ_COL_NAME, 0},
    {IDS_QZ_VERSION, 1},
    {IDS_QZ_RELEASE_DATE, 1},
    {IDS_QZ_TIME_LEFT, 1},
    {IDS_QZ_SIZES, 2},
    {IDS_QZ_SPEED, 1},
    {IDS_QZ_PERCENT, 1},
    {IDS_QZ_COL_SIZE, 0},
    {IDS_QZ_COL_STATUS, 0},
    {IDS_QZ_INSTALL_DONE, 0},
    {IDS_QZ_INSTALLING, 1},
    {IDS_QZ_INSTALL_FILE_ERROR, 1},
    {IDS_QZ_DOWNLOAD_FAILED, 0},
    {IDS_QZ_CONFIG_OTHER, 0},
    {IDS_QZ_CHECK_RESULT_UNKNOWN, 0},
    {IDS_QZ_FILES_FOUND, 0},
    {IDS_QZ_CHECKING, 0},
    {IDS_QZ_PRODUCT, 1},
    {IDS_QZ_CLIENT_RUNNING, 1},
    {IDS_QZ_DEFAULT_PRODUCT, 0},
    {IDS_QZ_BUSY_INSTALLING, 0},
    {IDS_QZ_INSTALL_FAILED, 0},
    {IDS_QZ_REBOOT, 1},
};

// Counts printf conversions. Each "%%" pair is skipped, and digits and dots after a '%' are
// skipped to reach the conversion letter, which is appended to strKinds. A '%' at the very end
// counts but adds no letter. Example: for "%.1f%%", the first '%' skips ".1", adds "f" and counts
// 1; the "%%" is skipped; the result is 1.
int CountConversions(const std::wstring& s, std::wstring& strKinds)
{
    int n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != L'%')
            continue;
        if (i + 1 < s.size() && s[i + 1] == L'%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < s.size() && (s[j] == L'.' || (s[j] >= L'0' && s[j] <= L'9'))) ++j;
        if (j < s.size())
            strKinds += s[j];
        ++n;
    }
    return n;
}

const wchar_t* const kLanguages[] = {L"en-US", L"zh-CN", L"zh-TW"};

}  // namespace

// Each language DLL is loaded as a data file only, so none of its code runs, and every listed
// string and resource is checked in it.
TEST(RenewellResources, EveryNumberInEveryLanguage)
{
    for (const wchar_t* pszLang : kLanguages) {
        const std::wstring strPath =
            std::wstring(SK_RENEWELL_STAGE_DIR L"\\lang\\") + pszLang + L"\\renewellres.dll";
        HMODULE h = ::LoadLibraryExW(strPath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, h) << CStringA(pszLang).GetString();
        for (const StringCase& c : kStrings) {
            SCOPED_TRACE(testing::Message() << CStringA(pszLang).GetString() << " " << c.nId);
            wchar_t sz[1024] = {};
            // LoadStringW returns 0 when the id is missing, so each string must exist and be
            // non-empty.
            ASSERT_GT(::LoadStringW(h, c.nId, sz, 1024), 0);
            std::wstring strKinds;
            EXPECT_EQ(c.nArgs, CountConversions(sz, strKinds));
            // Only texts and the percent's double are formatted.
            const std::wstring strExpected = c.nId == IDS_QZ_PERCENT ? L"f" : L"ss";
            EXPECT_EQ(strExpected.substr(0, strKinds.size()), strKinds);
        }
        for (UINT nDialog : {IDD_QZ_CANCEL, IDD_QZ_PROMPT, IDD_QZ_DOWNLOAD, IDD_QZ_UPDATE,
                             IDD_QZ_NONEEDUPDATE, IDD_QZ_WELCOME}) {
            EXPECT_NE(nullptr, ::FindResourceW(h, MAKEINTRESOURCEW(nDialog), RT_DIALOG)) << nDialog;
        }
        EXPECT_NE(nullptr, ::FindResourceW(h, MAKEINTRESOURCEW(IDR_QZ_MAINFRAME), RT_GROUP_ICON));
        EXPECT_NE(nullptr, ::FindResourceW(h, MAKEINTRESOURCEW(IDR_QZ_MAINFRAME), RT_ACCELERATOR));
        // No menu: an empty one would crash the menu loader under Wine.
        EXPECT_EQ(nullptr, ::FindResourceW(h, MAKEINTRESOURCEW(IDR_QZ_MAINFRAME), RT_MENU));
        ::FreeLibrary(h);
    }
}

namespace {

// Returning FALSE leaves every message to default dialog handling, so templates can be built
// without pane code.
INT_PTR CALLBACK NoDialogProc(HWND, UINT, WPARAM, LPARAM) noexcept
{
    return FALSE;
}

}  // namespace

// This DLL is loaded normally rather than as a data file, for building its dialogs. Pane templates
// are child windows, so they are created under a hidden 600x600 STATIC host.
TEST(RenewellResources, PanesAreChildrenOfOneSizeWithTheirControls)
{
    HMODULE h = ::LoadLibraryW(SK_RENEWELL_STAGE_DIR L"\\lang\\en-US\\renewellres.dll");
    ASSERT_NE(nullptr, h);
    HWND hHost = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 600, 600, nullptr, nullptr,
                                   nullptr, nullptr);
    const struct {
        UINT nDialog;
        std::initializer_list<int> controls;
    } panes[] = {
        {IDD_QZ_WELCOME, {IDC_QZ_STATUS, IDC_QZ_PRODUCT, IDOK, IDCANCEL}},
        {IDD_QZ_DOWNLOAD,
         {IDC_QZ_FILE_LIST, IDC_QZ_DOWNLOAD_PROGRESS, IDC_QZ_PRODUCT_NAME, IDC_QZ_VERSION,
          IDC_QZ_RELEASE_DATE, IDC_QZ_TIME_LEFT, IDC_QZ_SIZES, IDC_QZ_SPEED, IDC_QZ_PERCENT,
          IDCANCEL}},
        {IDD_QZ_UPDATE,
         {IDC_QZ_INSTALL_PROGRESS, IDC_QZ_INSTALL_STATUS, IDC_QZ_START_CLIENT, IDOK}},
        {IDD_QZ_NONEEDUPDATE, {IDC_QZ_START_CLIENT, IDOK, IDCANCEL}},
        {IDD_QZ_CANCEL, {IDOK}},
    };
    // The welcome pane is first in the table, so rcFirst is set before any other pane is compared
    // with it.
    RECT rcFirst = {};
    for (const auto& p : panes) {
        SCOPED_TRACE(p.nDialog);
        HWND hPane = ::CreateDialogParamW(h, MAKEINTRESOURCEW(p.nDialog), hHost, &NoDialogProc, 0);
        ASSERT_NE(nullptr, hPane);
        const LONG_PTR style = ::GetWindowLongPtrW(hPane, GWL_STYLE);
        EXPECT_TRUE(style & WS_CHILD);
        EXPECT_FALSE(style & (WS_CAPTION | WS_BORDER | WS_THICKFRAME));
        RECT rc;
        ::GetClientRect(hPane, &rc);
        if (p.nDialog == IDD_QZ_WELCOME)
            rcFirst = rc;
        EXPECT_EQ(rcFirst.right, rc.right);
        EXPECT_EQ(rcFirst.bottom, rc.bottom);
        for (int nId : p.controls) EXPECT_NE(nullptr, ::GetDlgItem(hPane, nId)) << nId;
        if (p.nDialog == IDD_QZ_WELCOME) {
            // The welcome pane starts with OK disabled and the product text hidden until a check
            // result arrives.
            EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(hPane, IDOK)));
            EXPECT_FALSE(::GetWindowLongPtrW(::GetDlgItem(hPane, IDC_QZ_PRODUCT), GWL_STYLE) &
                         WS_VISIBLE);
        }
        if (p.nDialog == IDD_QZ_UPDATE) {
            EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(hPane, IDOK)));
        }
        ::DestroyWindow(hPane);
    }
    // The prompt is a popup, so it is created without a parent.
    HWND hPrompt =
        ::CreateDialogParamW(h, MAKEINTRESOURCEW(IDD_QZ_PROMPT), nullptr, &NoDialogProc, 0);
    ASSERT_NE(nullptr, hPrompt);
    EXPECT_TRUE(::GetWindowLongPtrW(hPrompt, GWL_STYLE) & WS_POPUP);
    for (int nId : {IDC_QZ_PROMPT_TEXT, IDOK, IDC_QZ_PROMPT_RETRY, IDCANCEL})
        EXPECT_NE(nullptr, ::GetDlgItem(hPrompt, nId)) << nId;
    ::DestroyWindow(hPrompt);
    ::DestroyWindow(hHost);
    ::FreeLibrary(h);
}
