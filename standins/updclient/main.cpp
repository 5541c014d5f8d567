// updclient: the client program stand-in that the updater ends and starts again. It is copied into
// the client folder under the program name the update description gives.
//
// On start it appends one line to updclient.log beside itself:
//   start path=<its own path> pid=<id> args=<command-line tail> version=<first line of version.txt>
// and shows a small window until it is closed or ended. Arguments:
//   -hold NAME      keeps the file NAME (beside it) open without sharing, as a running program
//                   keeps its files
//   -lifetime S     ends by itself after S seconds (default 600), so no test leaves it behind
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

std::wstring Folder()
{
    wchar_t sz[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, sz, MAX_PATH);
    std::wstring s(sz);
    return s.substr(0, s.rfind(L'\\') + 1);
}

std::string Utf8(const std::wstring& w)
{
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
    if (n > 1)
        ::WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, &s[0], n, nullptr, nullptr);
    return s;
}

std::string FirstLine(const std::wstring& strPath)
{
    HANDLE h = ::CreateFileW(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "(none)";
    char buf[256] = {};
    DWORD dw = 0;
    ::ReadFile(h, buf, sizeof(buf) - 1, &dw, nullptr);
    ::CloseHandle(h);
    std::string s(buf, dw);
    const size_t n = s.find_first_of("\r\n");
    return n == std::string::npos ? s : s.substr(0, n);
}

void AppendLog(const std::string& strLine)
{
    const std::wstring strPath = Folder() + L"updclient.log";
    HANDLE h = ::CreateFileW(strPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD dw = 0;
    ::WriteFile(h, strLine.data(), static_cast<DWORD>(strLine.size()), &dw, nullptr);
    ::CloseHandle(h);
}

LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept
{
    switch (uMsg) {
        case WM_TIMER:
            ::DestroyWindow(hWnd);
            return 0;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR pszCmdLine, int nCmdShow)
{
    wchar_t szSelf[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, szSelf, MAX_PATH);
    int nArgs = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &nArgs);
    std::wstring strHold;
    unsigned nLifetime = 600;
    for (int i = 1; argv != nullptr && i + 1 < nArgs; ++i) {
        if (std::wcscmp(argv[i], L"-hold") == 0) {
            strHold = argv[++i];
        } else if (std::wcscmp(argv[i], L"-lifetime") == 0) {
            nLifetime = static_cast<unsigned>(std::wcstoul(argv[++i], nullptr, 10));
        }
    }
    if (argv != nullptr)
        ::LocalFree(argv);

    std::string strLine = "start path=" + Utf8(szSelf) +
                          " pid=" + std::to_string(::GetCurrentProcessId()) +
                          " args=" + Utf8(pszCmdLine != nullptr ? pszCmdLine : L"") +
                          " version=" + FirstLine(Folder() + L"version.txt") + "\r\n";
    AppendLog(strLine);

    HANDLE hHeld = INVALID_HANDLE_VALUE;
    if (!strHold.empty() && strHold.find(L"..") == std::wstring::npos) {
        hHeld = ::CreateFileW((Folder() + strHold).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    }

    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WndProc;
    wc.hInstance = hInstance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = L"UpdClientStandin";
    ::RegisterClassExW(&wc);
    const std::string strVersion = FirstLine(Folder() + L"version.txt");
    const std::wstring strTitle = L"Client " + std::wstring(strVersion.begin(), strVersion.end());
    HWND hWnd = ::CreateWindowExW(0, wc.lpszClassName, strTitle.c_str(), WS_OVERLAPPEDWINDOW, 600,
                                  80, 320, 160, nullptr, nullptr, hInstance, nullptr);
    if (hWnd != nullptr) {
        ::SetTimer(hWnd, 1, nLifetime * 1000u, nullptr);
        ::ShowWindow(hWnd, nCmdShow);
        MSG msg;
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    if (hHeld != INVALID_HANDLE_VALUE)
        ::CloseHandle(hHeld);
    return 0;
}
