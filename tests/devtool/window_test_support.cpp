/*
 * Lets window tests drive and inspect a dialog without a user. Messages are pumped on the calling
 * thread until a condition holds. A log file is split into CRLF lines for matching, control text
 * is read back, and message boxes are recorded instead of shown.
 */
#include "window_test_support.h"

namespace devtool_wtest {

bool PumpUntil(const std::function<bool()>& pred, DWORD dwTimeoutMs)
{
    const ULONGLONG start = ::GetTickCount64();
    for (;;) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        // pred is checked after the queue is drained, so a state reached by the messages just
        // dispatched counts even when the time is already up.
        if (pred()) {
            return true;
        }
        // The wait below is at most 20 ms and ends early when input arrives, so the overrun past
        // dwTimeoutMs stays small.
        if (::GetTickCount64() - start > dwTimeoutMs) {
            return false;
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

std::vector<std::string> ReadLines(const std::wstring& path)
{
    std::vector<std::string> lines;
    // Sharing write access lets the log be read while its writer still holds it open; a missing
    // file gives an empty vector.
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return lines;
    }
    std::string text;
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(h, buffer, sizeof(buffer), &n, nullptr) && n > 0) {
        text.append(buffer, n);
    }
    ::CloseHandle(h);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        // Skips the two-byte CRLF, so a final CRLF adds no empty line: "a\r\nb\r\n" gives
        // {"a","b"}, "a\r\n\r\nb" keeps an empty middle line, and a last line without CRLF is
        // still kept.
        start = end + 2;
    }
    return lines;
}

std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines,
                                           const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        // A line shorter than prefix compares unequal, and an empty prefix matches every line.
        if (line.compare(0, prefix.size(), prefix) == 0) {
            out.push_back(line);
        }
    }
    return out;
}

std::vector<std::wstring> ListBoxItems(HWND hList)
{
    std::vector<std::wstring> items;
    const int n = static_cast<int>(::SendMessageW(hList, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        const int nLength = static_cast<int>(::SendMessageW(hList, LB_GETTEXTLEN, i, 0));
        // One extra wchar_t holds the terminating null that LB_GETTEXT writes; the resize below
        // trims it.
        std::wstring text(static_cast<size_t>(nLength) + 1, L'\0');
        ::SendMessageW(hList, LB_GETTEXT, i, reinterpret_cast<LPARAM>(&text[0]));
        text.resize(static_cast<size_t>(nLength));
        items.push_back(text);
    }
    return items;
}

std::wstring ItemText(HWND hDlg, int nID)
{
    // Text beyond 511 characters is cut off.
    wchar_t sz[512] = {};
    ::GetDlgItemTextW(hDlg, nID, sz, 512);
    return sz;
}

int RecordingSeam::ShowMessageBox(HWND hWndOwner, LPCWSTR pszText, LPCWSTR pszCaption, UINT uType)
{
    // A null text or caption is stored as empty, and IDOK is returned whatever buttons uType asks
    // for.
    boxes.push_back({hWndOwner, pszText ? pszText : L"", pszCaption ? pszCaption : L"", uType});
    return IDOK;
}

}  // namespace devtool_wtest
