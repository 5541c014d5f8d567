/*
 * Serves the files of one root folder over HTTP/1.0 on the loopback address, shaping each response
 * by a per-name rule. Start binds and listens, then AcceptThread polls the listening socket and
 * hands each accepted socket to a ConnectionThread, which runs Serve and then closes the socket.
 * Serve reads one request, records its name and looks up its rule under m_lock, then sends either
 * a bare status or the paced body. Wait is the shared stop check: it fails once m_hStop is set or
 * the lifetime deadline has passed, which ends the accept loop and any paced or stalled transfer.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "UpdServer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Allocated on the heap by AcceptThread and deleted by ConnectionThread, or by AcceptThread itself
// when the thread cannot be created.
struct ConnectionArgs {
    CUpdServer* pServer;
    UINT_PTR sock;
};

// send may write fewer bytes than asked, so this loops until all are sent; false on an error or a
// closed peer, and callers then abandon the response.
bool SendAll(SOCKET s, const char* p, int n)
{
    while (n > 0) {
        const int k = ::send(s, p, n, 0);
        if (k <= 0)
            return false;
        p += k;
        n -= k;
    }
    return true;
}

// Accepts only one plain path component: 1 to 200 characters, no separator, drive colon or control
// character, and not "." or "..". For example "a.bin" passes, while "sub/a.bin" and "..\\x" fail.
bool IsSafeName(const std::string& s)
{
    if (s.empty() || s.size() > 200)
        return false;
    for (char c : s) {
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return s != "." && s != "..";
}

}  // namespace

// m_listen starts invalid so that a Stop before Start closes nothing.
CUpdServer::CUpdServer() : m_listen(INVALID_SOCKET)
{
    WSADATA wsa;
    ::WSAStartup(MAKEWORD(2, 2), &wsa);
}

CUpdServer::~CUpdServer()
{
    // Stop runs before WSACleanup so no thread is still using a socket when Winsock is released.
    Stop();
    ::WSACleanup();
}

// Splits on commas into key=value parts; a value that is not a number reads as 0, while a part
// without '=' or an unknown key fails. "rate=1000,stall=500" sets nRate 1000 and nStallAfter 500
// and leaves the other fields as they were. On failure, the parts before the bad one are already
// applied.
bool CUpdServer::ParseRule(const std::string& strText, UpdFileRule& rule)
{
    size_t i = 0;
    while (i < strText.size()) {
        size_t nEnd = strText.find(',', i);
        if (nEnd == std::string::npos)
            nEnd = strText.size();
        const std::string strPart = strText.substr(i, nEnd - i);
        const size_t nEq = strPart.find('=');
        if (nEq == std::string::npos)
            return false;
        const std::string k = strPart.substr(0, nEq);
        const long long v = std::strtoll(strPart.c_str() + nEq + 1, nullptr, 10);
        if (k == "rate") {
            rule.nRate = static_cast<unsigned>(v);
        } else if (k == "stall") {
            rule.nStallAfter = v;
        } else if (k == "status") {
            rule.nStatus = static_cast<int>(v);
        } else if (k == "cut") {
            rule.nCutAfter = v;
        } else if (k == "corrupt") {
            rule.nCorruptAt = v;
        } else {
            return false;
        }
        i = nEnd + 1;
    }
    return true;
}

void CUpdServer::SetRule(const std::string& strName, const UpdFileRule& rule)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Replaces any earlier rule for the same name; only requests read after this see it.
    m_rules[strName] = rule;
}

std::vector<std::string> CUpdServer::GetRequests()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Returns a copy; rejected names and non-GET requests are included, the latter as empty
    // strings.
    return m_requests;
}

bool CUpdServer::Start(const std::wstring& strRoot, unsigned short nPort, unsigned nLifetime)
{
    if (m_bRunning)
        return false;
    m_strRoot = strRoot;
    // The trailing backslash lets Serve append a file name directly.
    if (!m_strRoot.empty() && m_strRoot.back() != L'\\')
        m_strRoot += L'\\';
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return false;
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(nPort);
    int nLen = sizeof(addr);
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(s, 16) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &nLen) != 0) {
        ::closesocket(s);
        return false;
    }
    // With port 0 the system picks a free port, and getsockname reads back the one chosen.
    m_nPort = ntohs(addr.sin_port);
    m_listen = s;
    m_nDeadline = ::GetTickCount64() + static_cast<ULONGLONG>(nLifetime) * 1000u;
    m_hStop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_bRunning = true;
    m_hAccept = ::CreateThread(nullptr, 0, AcceptThread, this, 0, nullptr);
    return m_hAccept != nullptr;
}

void CUpdServer::Stop()
{
    // Does nothing when not started, so the destructor can call it unconditionally.
    if (m_hStop == nullptr)
        return;
    ::SetEvent(m_hStop);
    if (m_hAccept != nullptr) {
        ::WaitForSingleObject(m_hAccept, 30000);
        ::CloseHandle(m_hAccept);
        m_hAccept = nullptr;
    }
    std::vector<HANDLE> conns;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Swapped out so the joins happen outside m_lock, which Serve takes; waiting while holding
        // it could deadlock.
        conns.swap(m_connections);
    }
    for (HANDLE h : conns) {
        ::WaitForSingleObject(h, 30000);
        ::CloseHandle(h);
    }
    // Closed only after the accept thread is joined, since that thread selects on it.
    if (m_listen != INVALID_SOCKET) {
        ::closesocket(static_cast<SOCKET>(m_listen));
        m_listen = INVALID_SOCKET;
    }
    ::CloseHandle(m_hStop);
    m_hStop = nullptr;
    m_bRunning = false;
}

bool CUpdServer::Wait(DWORD dwMs)
{
    // The deadline is checked first, so an expired lifetime stops work even though the event was
    // never set; with dwMs 0 this is a poll.
    if (::GetTickCount64() >= m_nDeadline)
        return false;
    return ::WaitForSingleObject(m_hStop, dwMs) == WAIT_TIMEOUT;
}

DWORD WINAPI CUpdServer::AcceptThread(LPVOID p)
{
    auto* self = static_cast<CUpdServer*>(p);
    const SOCKET ls = static_cast<SOCKET>(self->m_listen);
    while (self->Wait(0)) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(ls, &set);
        // The 200 ms select timeout bounds how long a stop or an expired lifetime goes unnoticed.
        timeval tv = {0, 200000};
        if (::select(0, &set, nullptr, nullptr, &tv) <= 0)
            continue;
        SOCKET c = ::accept(ls, nullptr, nullptr);
        if (c == INVALID_SOCKET)
            continue;
        auto* pArgs = new ConnectionArgs{self, c};
        HANDLE h = ::CreateThread(nullptr, 0, ConnectionThread, pArgs, 0, nullptr);
        if (h == nullptr) {
            ::closesocket(c);
            delete pArgs;
            continue;
        }
        std::lock_guard<std::mutex> lock(self->m_lock);
        self->m_connections.push_back(h);
    }
    // Lets IsRunning report false when the lifetime ends by itself.
    self->m_bRunning = false;
    return 0;
}

DWORD WINAPI CUpdServer::ConnectionThread(LPVOID p)
{
    auto* pArgs = static_cast<ConnectionArgs*>(p);
    pArgs->pServer->Serve(pArgs->sock);
    ::closesocket(static_cast<SOCKET>(pArgs->sock));
    delete pArgs;
    return 0;
}

void CUpdServer::Serve(UINT_PTR sockValue)
{
    const SOCKET s = static_cast<SOCKET>(sockValue);
    // A 10 s receive timeout keeps a silent client from holding its thread; headers are read until
    // the blank line or 16 KiB.
    DWORD dwTimeout = 10000;
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&dwTimeout),
                 sizeof(dwTimeout));
    std::string strRequest;
    char buf[1024];
    while (strRequest.find("\r\n\r\n") == std::string::npos && strRequest.size() < 16384) {
        const int n = ::recv(s, buf, sizeof(buf), 0);
        if (n <= 0)
            return;
        strRequest.append(buf, static_cast<size_t>(n));
    }
    // "GET /name HTTP/1.x"
    std::string strName;
    // Only GET is understood; the name runs from after "/" to the next space, taken literally.
    if (strRequest.compare(0, 5, "GET /") == 0) {
        const size_t nEnd = strRequest.find(' ', 5);
        if (nEnd != std::string::npos)
            strName = strRequest.substr(5, nEnd - 5);
    }
    UpdFileRule rule;
    rule.nRate = m_nDefaultRate;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_requests.push_back(strName);
        auto it = m_rules.find(strName);
        if (it != m_rules.end()) {
            rule = it->second;
            // A rule with rate 0 falls back to the default rate, so a rule cannot force full speed
            // while a default is set.
            if (rule.nRate == 0)
                rule.nRate = m_nDefaultRate;
        }
    }
    std::string strBody;
    bool bFound = false;
    if (IsSafeName(strName)) {
        // Each byte of the name is widened on its own into a wide character.
        const std::wstring strPath = m_strRoot + std::wstring(strName.begin(), strName.end());
        HANDLE h = ::CreateFileW(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            LARGE_INTEGER size = {};
            // Files of 256 MiB or more count as not found; an empty file counts as found without a
            // read.
            if (::GetFileSizeEx(h, &size) && size.QuadPart < (256LL << 20)) {
                strBody.resize(static_cast<size_t>(size.QuadPart));
                DWORD dw = 0;
                bFound =
                    strBody.empty() ||
                    (::ReadFile(h, &strBody[0], static_cast<DWORD>(strBody.size()), &dw, nullptr) &&
                     dw == strBody.size());
            }
            ::CloseHandle(h);
        }
    }
    // Missing, unsafe or unreadable names get 404; for a found file, any non-200 status in its
    // rule sends only a zero-length header.
    int nStatus = bFound ? rule.nStatus : 404;
    char szHead[256];
    if (nStatus != 200) {
        std::snprintf(szHead, sizeof(szHead),
                      "HTTP/1.0 %d Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                      nStatus);
        SendAll(s, szHead, static_cast<int>(std::strlen(szHead)));
        return;
    }
    // Content-Length stays the true size, so a flipped byte shows only in a checksum; an offset
    // past the end is ignored.
    if (rule.nCorruptAt >= 0 && static_cast<size_t>(rule.nCorruptAt) < strBody.size())
        strBody[static_cast<size_t>(rule.nCorruptAt)] ^= 0x5A;
    std::snprintf(szHead, sizeof(szHead),
                  "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n"
                  "Content-Length: %zu\r\nConnection: close\r\n\r\n",
                  strBody.size());
    if (!SendAll(s, szHead, static_cast<int>(std::strlen(szHead))))
        return;
    size_t nSent = 0;
    // A tenth of the rate per chunk with a 100 ms pause after each gives about the rate: rate 1000
    // sends 100-byte chunks ten times a second. A rate below 10 still sends 1-byte chunks, about
    // 10 B/s.
    const size_t nChunk = rule.nRate != 0 ? (rule.nRate / 10 > 0 ? rule.nRate / 10 : 1) : 65536;
    while (nSent < strBody.size()) {
        // Returning lets ConnectionThread close the socket, so the client receives fewer bytes
        // than Content-Length announced.
        if (rule.nCutAfter >= 0 && nSent >= static_cast<size_t>(rule.nCutAfter))
            return;
        if (rule.nStallAfter >= 0 && nSent >= static_cast<size_t>(rule.nStallAfter)) {
            // The connection idles open until stop or end of lifetime; the client's own receive
            // timeout is what fails the download.
            while (Wait(200)) {
            }
            return;
        }
        size_t n = strBody.size() - nSent;
        if (n > nChunk)
            n = nChunk;
        // Trims the chunk so exactly the cut or stall count goes out; cut=100 with a 64 KiB chunk
        // sends 100 bytes, then the next pass closes.
        if (rule.nCutAfter >= 0 && nSent + n > static_cast<size_t>(rule.nCutAfter))
            n = static_cast<size_t>(rule.nCutAfter) - nSent;
        if (rule.nStallAfter >= 0 && nSent + n > static_cast<size_t>(rule.nStallAfter))
            n = static_cast<size_t>(rule.nStallAfter) - nSent;
        if (n > 0 && !SendAll(s, strBody.data() + nSent, static_cast<int>(n)))
            return;
        nSent += n;
        // The pause doubles as a stop check, ending a paced transfer on Stop.
        if (rule.nRate != 0 && !Wait(100))
            return;
    }
    ::shutdown(s, SD_SEND);
}
