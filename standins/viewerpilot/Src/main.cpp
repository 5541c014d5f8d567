// viewerpilot: does to a running viewer what a user's hands would, by window messages.
//
//   viewerpilot [--timeout MS] COMMAND [ARGUMENT] [COMMAND [ARGUMENT] ...]
//     page first|previous|next|last   clicks that button of the shown pane's page bar and waits
//                                     until the page number changes
//     search TEXT                     types TEXT into the search bar, presses Enter, waits for
//                                     the count box, prints its text and closes it
//     result N                        chooses row N (from 0) of the search results and waits until
//                                     the result's message shows below them
//     scroll top|bottom               scrolls the shown message view to its start or end
//     show                            prints the shown message view's text and the page number
//     about open|close                chooses the About command and waits for the box and for it
//                                     to be the active window; presses the box's OK button
//
// Exit codes: 0 every command done; 2 no viewer; 3 a command not done in time; 5 an argument
// error. Output is UTF-8.
#include <windows.h>

#include <cstdio>
#include <string>

#include "ViewerPilot.h"

using namespace viewerpilot;

namespace {

void Out(const CStringW& str)
{
    const CStringW line = str + L"\n";
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, line, line.GetLength(), nullptr, 0, nullptr,
                                        nullptr);
    std::string bytes(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, line, line.GetLength(), &bytes[0], n, nullptr, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

int Page(HWND hFrame, const std::wstring& which, DWORD dwTimeout)
{
    const wchar_t* names[] = {L"first", L"previous", L"next", L"last"};
    int nButton = -1;
    for (int i = 0; i < 4; ++i)
        if (which == names[i])
            nButton = kFirstPageButton + i;
    if (nButton < 0)
        return 5;
    HWND hBar = FindShownPageBar(hFrame);
    if (hBar == nullptr)
        return 3;
    HWND hEdit = ::GetDlgItem(hBar, kPageEditId);
    HWND hButton = ::GetDlgItem(hBar, nButton);
    if (hButton == nullptr || !::IsWindowEnabled(hButton)) {
        Out(L"page: the button is off");
        return 3;
    }
    const CStringW strBefore = WindowText(hEdit);
    ::PostMessageW(hBar, WM_COMMAND, MAKEWPARAM(nButton, BN_CLICKED),
                   reinterpret_cast<LPARAM>(hButton));
    if (!WaitUntil([&] { return WindowText(hEdit) != strBefore; }, dwTimeout))
        return 3;
    Out(L"page: " + WindowText(hEdit));
    return 0;
}

int Search(HWND hFrame, const std::wstring& text, DWORD dwTimeout)
{
    HWND hEdit = FindSearchEdit(hFrame);
    if (hEdit == nullptr)
        return 3;
    DWORD dwProcessId = 0;
    ::GetWindowThreadProcessId(hFrame, &dwProcessId);
    ::SendMessageW(hEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    ::PostMessageW(hEdit, WM_CHAR, 13, 1);
    HWND hBox = nullptr;
    if (!WaitUntil([&] { return (hBox = FindBox(dwProcessId)) != nullptr; }, dwTimeout))
        return 3;
    ::Sleep(300);  // painted, for a screenshot of the box
    CStringW strText;
    for (HWND h = ::GetWindow(hBox, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
        wchar_t sz[16] = {};
        ::GetClassNameW(h, sz, 16);
        if (lstrcmpiW(sz, L"Static") == 0 && !WindowText(h).IsEmpty())
            strText = WindowText(h);
    }
    Out(L"search: " + strText);
    ::PostMessageW(hBox, WM_COMMAND, IDOK, 0);
    WaitUntil([&] { return !::IsWindow(hBox); }, dwTimeout);
    return 0;
}

int Result(HWND hFrame, int nRow, DWORD dwTimeout)
{
    HWND hList = FindDescendant(hFrame, L"scrollkeep_SearchResultList", 0, true);
    if (hList == nullptr) {
        Out(L"result: no search results shown");
        return 3;
    }
    if (nRow < 0 || nRow >= ::SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0)) {
        Out(L"result: no such row");
        return 3;
    }
    if (!SelectListRow(hList, nRow)) {
        Out(L"result: the row could not be chosen");
        return 3;
    }
    HWND hView = nullptr;
    if (!WaitUntil(
            [&] {
                hView = FindShownMessageView(hFrame);
                // WM_GETTEXT crosses processes; GetWindowTextLength would not ask the window.
                return hView != nullptr && !WindowText(hView).IsEmpty();
            },
            dwTimeout)) {
        Out(L"result: no message shown");
        return 3;
    }
    Out(L"result: " + WindowText(hView));
    return 0;
}

int Scroll(HWND hFrame, const std::wstring& where)
{
    HWND hView = FindShownMessageView(hFrame);
    if (hView == nullptr || (where != L"top" && where != L"bottom"))
        return hView == nullptr ? 3 : 5;
    ::SendMessageW(hView, WM_VSCROLL, where == L"top" ? SB_TOP : SB_BOTTOM, 0);
    return 0;
}

// The About command (the main window's menu command 0xE140): the box is a dialog of the viewer's
// process; the user sees it once it is the active window.
int About(HWND hFrame, const std::wstring& what, DWORD dwTimeout)
{
    DWORD dwProcess = 0;
    ::GetWindowThreadProcessId(hFrame, &dwProcess);
    if (what == L"close") {
        HWND hBox = FindBox(dwProcess);
        if (hBox == nullptr)
            return 3;
        ::PostMessageW(hBox, WM_COMMAND, IDOK, 0);
        return WaitUntil([&] { return !::IsWindow(hBox); }, dwTimeout) ? 0 : 3;
    }
    if (what != L"open")
        return 5;
    ::PostMessageW(hFrame, WM_COMMAND, 0xE140, 0);
    HWND hBox = nullptr;
    if (!WaitUntil([&] { return (hBox = FindBox(dwProcess)) != nullptr; }, dwTimeout)) {
        Out(L"about: no box");
        return 3;
    }
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    const DWORD dwThread = ::GetWindowThreadProcessId(hBox, nullptr);
    const bool bActive = WaitUntil(
        [&] { return ::GetGUIThreadInfo(dwThread, &info) && info.hwndActive == hBox; }, dwTimeout);
    Out(L"about: " + WindowText(hBox) + (bActive ? L" (active)" : L" (not active)"));
    return 0;
}

int Show(HWND hFrame)
{
    HWND hView = FindShownMessageView(hFrame);
    HWND hBar = FindShownPageBar(hFrame);
    Out(L"page: " + (hBar != nullptr ? WindowText(::GetDlgItem(hBar, kPageEditId)) : CStringW()));
    Out(hView != nullptr ? WindowText(hView) : CStringW(L"(no message view shown)"));
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    DWORD dwTimeout = 30000;
    int i = 1;
    if (i + 1 < argc && std::wstring(argv[i]) == L"--timeout") {
        dwTimeout = static_cast<DWORD>(_wtoi(argv[i + 1]));
        i += 2;
    }
    if (i >= argc) {
        Out(L"usage: viewerpilot [--timeout MS] page WHICH | search TEXT | show ...");
        return 5;
    }
    HWND hFrame = nullptr;
    if (!WaitUntil([&] { return (hFrame = FindViewer()) != nullptr; }, dwTimeout)) {
        Out(L"viewerpilot: no viewer");
        return 2;
    }
    while (i < argc) {
        const std::wstring verb = argv[i++];
        int rc = 5;
        if (verb == L"show") {
            rc = Show(hFrame);
        } else if (i < argc && verb == L"page") {
            rc = Page(hFrame, argv[i++], dwTimeout);
        } else if (i < argc && verb == L"scroll") {
            rc = Scroll(hFrame, argv[i++]);
        } else if (i < argc && verb == L"result") {
            rc = Result(hFrame, _wtoi(argv[i++]), dwTimeout);
        } else if (i < argc && verb == L"about") {
            rc = About(hFrame, argv[i++], dwTimeout);
        } else if (i < argc && verb == L"search") {
            rc = Search(hFrame, argv[i++], dwTimeout);
        }
        if (rc != 0) {
            Out(L"viewerpilot: " + CStringW(verb.c_str()) + L" failed");
            return rc;
        }
    }
    return 0;
}
