/*
 * Plays a client that talks to a viewer window through WM_COPYDATA. FindViewer and MarkerTitleOf
 * locate the viewer, and RecordPayload, TextPayload and NumberPayload build message bodies through
 * Writer's little-endian, length-prefixed fields. ClientWindow::Create makes a hidden window whose
 * WndProc appends every WM_COPYDATA it receives to m_log. Send alters a payload with ApplyFault
 * before sending it, and WaitFor pumps messages until m_log holds an entry of the awaited kind
 * from a given index on. ParseId and IdText convert IDs to and from text.
 */
#include "ClientSim.h"

#include <cstring>

#include "BX_ByteStream.h"
#include "BX_Utf8.h"
#include "LanguageIni.h"

namespace clientsim {

const wchar_t kProductTitle[] = L"澜栖可视协同办公";

namespace {

// Field writers over a growing buffer in the byte stream's wire form.
class Writer {
public:
    // Writes 4 bytes, least significant first, so 258 becomes 02 01 00 00.
    void Int(int n)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<BYTE>(static_cast<unsigned>(n) >> (8 * i)));
    }
    void IdParts(const Id& id)
    {
        Int(static_cast<int>(id.dwFirst));
        Int(static_cast<int>(id.dwSecond));
    }
    void Utf8(const std::string& s)
    {
        // The byte stream writes the length prefix into 8 bytes of scratch space, and only the
        // bytes it used, counted by GetPosition, are copied. The string bytes follow with no
        // terminator.
        std::vector<BYTE> prefix(8);
        BX_ByteStream ar(prefix.data(), 8, false);
        ar.WriteCompactLength(static_cast<long>(s.size()));
        m_bytes.insert(m_bytes.end(), prefix.begin(), prefix.begin() + ar.GetPosition());
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
    }
    void Text(const std::wstring& s)
    {
        CStringA str;
        // The text is converted to UTF-8 before writing, so the prefix counts UTF-8 bytes rather
        // than wide characters.
        CStringWToUtf8(str, s.c_str());
        Utf8(std::string(str.GetString(), static_cast<size_t>(str.GetLength())));
    }
    void Byte(BYTE b) { m_bytes.push_back(b); }
    std::vector<BYTE> m_bytes;
};

}  // namespace

// Accepts "first-second", or "first" alone with second set to 0. "12-3" gives 12 and 3, while
// "12-" and "1-2-3" fail because their second part is empty or contains a dash.
bool ParseId(const std::wstring& strText, Id& id)
{
    const size_t nDash = strText.find(L'-');
    const std::wstring a = strText.substr(0, nDash);
    const std::wstring b = nDash == std::wstring::npos ? L"0" : strText.substr(nDash + 1);
    auto number = [](const std::wstring& s, DWORD& out) {
        if (s.empty() || s.size() > 10)
            return false;
        unsigned long long v = 0;
        for (wchar_t ch : s) {
            if (ch < L'0' || ch > L'9')
                return false;
            v = v * 10 + static_cast<unsigned>(ch - L'0');
        }
        // Ten digits can go beyond 32 bits, as 9999999999 does, so the range is checked after
        // parsing.
        if (v > 0xFFFFFFFFull)
            return false;
        out = static_cast<DWORD>(v);
        return true;
    };
    return number(a, id.dwFirst) && number(b, id.dwSecond);
}

std::wstring IdText(const Id& id)
{
    std::wstring s = std::to_wstring(id.dwFirst);
    // The second number is appended straight after the first, with no separator, and only when it
    // is nonzero: {12,3} gives "123" and {12,0} gives "12".
    if (id.dwSecond != 0)
        s += std::to_wstring(id.dwSecond);
    return s;
}

std::vector<BYTE> RecordPayload(ULONG_PTR dwKind, const Message& msg)
{
    Writer w;
    const bool bTyped = dwKind >= 136 && dwKind <= 138;
    const ULONG_PTR dwBase = bTyped ? dwKind - 6 : dwKind;
    // A kind outside both ranges gives an empty payload.
    if (dwBase < 130 || dwBase > 132)
        return {};
    if (dwBase == 131) {
        w.Int(msg.nGroup);
        w.Text(msg.strGroupName);
    } else if (dwBase == 132) {
        w.IdParts(msg.initiator);
        w.Int(msg.nMeetID);
    }
    w.IdParts(msg.sender);
    w.Text(msg.strSenderAlias);
    w.IdParts(msg.receiver);
    w.Text(msg.strReceiverAlias);
    w.Text(msg.strText);
    // Untyped records end with the picture count, each picture number and the time. Typed records
    // end with the time and then the flag byte.
    if (!bTyped) {
        w.Int(static_cast<int>(msg.pictures.size()));
        for (int n : msg.pictures) w.Int(n);
        w.Utf8(msg.strTime);
    } else {
        w.Utf8(msg.strTime);
        w.Byte(msg.byFlag);
    }
    return w.m_bytes;
}

std::vector<BYTE> TextPayload(const std::string& strText)
{
    std::vector<BYTE> b(strText.begin(), strText.end());
    // The text bytes are followed by a zero byte.
    b.push_back(0);
    return b;
}

std::vector<BYTE> NumberPayload(int n)
{
    Writer w;
    w.Int(n);
    return w.m_bytes;
}

std::vector<BYTE> ApplyFault(const std::vector<BYTE>& payload, const Fault& fault)
{
    std::vector<BYTE> b = payload;
    // The prefix goes in first, so the cut length counts it: a 10-byte payload with a prefix and
    // lCut 5 leaves 5 bytes, and lPadTo 8 then pads them with zeros to 8. Negative settings, or an
    // lPadTo of 0 or less, turn each step off.
    if (fault.nPrefixByte >= 0)
        b.insert(b.begin(), static_cast<BYTE>(fault.nPrefixByte));
    if (fault.lCut >= 0 && static_cast<size_t>(fault.lCut) < b.size())
        b.resize(static_cast<size_t>(fault.lCut));
    if (fault.lPadTo > 0 && static_cast<size_t>(fault.lPadTo) > b.size())
        b.resize(static_cast<size_t>(fault.lPadTo), 0);
    return b;
}

HWND FindViewer(const std::wstring& strMarkerTitle, DWORD dwTimeoutMs)
{
    const DWORD dwStart = ::GetTickCount();
    // Polls every 50 ms. The viewer class is searched with the title, or with any title when it is
    // empty, and then any window with that title is tried. The unsigned tick difference still
    // works when the counter wraps, and a timeout of 0 gives one try.
    for (;;) {
        HWND hWnd = ::FindWindowW(L"scrollkeep_QZ_HistoryMainFrame",
                                  strMarkerTitle.empty() ? nullptr : strMarkerTitle.c_str());
        if (hWnd == nullptr && !strMarkerTitle.empty())
            hWnd = ::FindWindowW(nullptr, strMarkerTitle.c_str());
        if (hWnd != nullptr || ::GetTickCount() - dwStart >= dwTimeoutMs)
            return hWnd;
        ::Sleep(50);
    }
}

std::wstring MarkerTitleOf(const std::wstring& strProgramFolder, const Id& owner)
{
    std::wstring strFolder = strProgramFolder;
    while (!strFolder.empty() && (strFolder.back() == L'\\' || strFolder.back() == L'/'))
        strFolder.pop_back();
    if (strFolder.empty())
        return std::wstring();
    CLanguageIni lang(L"ScrollkeepRes.dll", CStringW(strFolder.c_str()));
    CStringW strLibrary;
    if (!lang.Load() || !lang.GetCurrentResDllPath(strLibrary))
        return std::wstring();
    // The module is loaded only as data and resources, so none of its code runs.
    HMODULE hLib = ::LoadLibraryExW(strLibrary, nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (hLib == nullptr)
        return std::wstring();
    const wchar_t* pszText = nullptr;
    // A buffer length of 0 makes LoadStringW return a read-only pointer into the module and the
    // text's length. The text is not zero-terminated, so it is copied by length before
    // FreeLibrary.
    const int cch = ::LoadStringW(hLib, 5, reinterpret_cast<LPWSTR>(&pszText), 0);
    std::wstring strTitle = cch > 0 && pszText != nullptr
                                ? std::wstring(pszText, static_cast<size_t>(cch))
                                : std::wstring();
    ::FreeLibrary(hLib);
    // The library's text is not trusted as a format: only its "%s" is filled.
    const size_t nAt = strTitle.find(L"%s");
    if (nAt != std::wstring::npos)
        strTitle.replace(nAt, 2, IdText(owner));
    return strTitle;
}

std::wstring Received::Text() const
{
    std::wstring s;
    // Reads UTF-16LE units in pairs of bytes and stops at a zero unit. An odd last byte is
    // ignored.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const wchar_t ch = static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
        if (ch == 0)
            break;
        s += ch;
    }
    return s;
}

bool Received::RestIsZero() const
{
    // Starts after the text and its two-byte zero terminator, and requires every byte after that
    // to be zero.
    for (size_t i = (Text().size() + 1) * 2; i < bytes.size(); ++i) {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

ClientWindow::~ClientWindow()
{
    if (m_hWnd != nullptr)
        ::DestroyWindow(m_hWnd);
}

bool ClientWindow::Create(const std::wstring& strTitle)
{
    static const wchar_t kClass[] = L"clientsim_Window";
    WNDCLASSW wc = {};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    ::RegisterClassW(&wc);
    m_hWnd = ::CreateWindowExW(0, kClass, strTitle.c_str(), WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                               nullptr, wc.hInstance, this);
    return m_hWnd != nullptr;
}

LRESULT CALLBACK ClientWindow::WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept
{
    // The object pointer passed to CreateWindowExW is stored here, so later messages can find it.
    // Messages that arrive before this one see a null pointer.
    if (uMsg == WM_NCCREATE) {
        const auto* pcs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pcs->lpCreateParams));
    } else if (uMsg == WM_COPYDATA) {
        auto* pSelf = reinterpret_cast<ClientWindow*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
        const auto* pcds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (pSelf != nullptr && pcds != nullptr) {
            // The data is copied because lpData is valid only while the message is handled.
            // Exceptions are caught so that none leaves the window procedure.
            try {
                Received r;
                r.dwData = pcds->dwData;
                r.cbData = pcds->cbData;
                if (pcds->lpData != nullptr) {
                    const BYTE* p = static_cast<const BYTE*>(pcds->lpData);
                    r.bytes.assign(p, p + pcds->cbData);
                }
                pSelf->m_log.push_back(std::move(r));
            } catch (...) {
            }
        }
        // Every WM_COPYDATA message is answered TRUE, including those that could not be logged.
        return TRUE;
    }
    return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

bool ClientWindow::Send(HWND hViewer, ULONG_PTR dwData, const std::vector<BYTE>& payload,
                        const Fault& fault, DWORD dwTimeoutMs)
{
    std::vector<BYTE> bytes = ApplyFault(payload, fault);
    COPYDATASTRUCT cds = {};
    cds.dwData = dwData;
    // With a 4-byte payload and lDeclared 16, cbData is 16 and the buffer is padded with 12 zero
    // bytes. bNullData sends a null pointer with the declared count.
    cds.cbData = fault.lDeclared >= 0 ? static_cast<DWORD>(fault.lDeclared)
                                      : static_cast<DWORD>(bytes.size());
    // The system copies cbData bytes: a declared length beyond the data needs room behind it.
    if (!fault.bNullData && bytes.size() < cds.cbData)
        bytes.resize(cds.cbData, 0);
    cds.lpData = fault.bNullData || bytes.empty() ? nullptr : bytes.data();
    DWORD_PTR dwResult = 0;
    // The result is true when the message was delivered within the timeout. The viewer's answer in
    // dwResult is not checked.
    return ::SendMessageTimeoutW(hViewer, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hWnd),
                                 reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, dwTimeoutMs,
                                 &dwResult) != 0;
}

bool ClientWindow::WaitFor(ULONG_PTR dwData, size_t nFrom, DWORD dwTimeoutMs)
{
    const DWORD dwStart = ::GetTickCount();
    for (;;) {
        // Only entries from index nFrom on count, so replies logged before a send are not matched.
        for (size_t i = nFrom; i < m_log.size(); ++i) {
            if (m_log[i].dwData == dwData)
                return true;
        }
        if (::GetTickCount() - dwStart >= dwTimeoutMs)
            return false;
        MSG msg;
        // Pumping here is what delivers the viewer's WM_COPYDATA replies to WndProc and so into
        // m_log. Each round then waits at most 20 ms for new input.
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

}  // namespace clientsim
