// The update server stand-in: a small HTTP/1.0 file server on 127.0.0.1 for the engine stand-in,
// with per-file behaviour for the tests and the demo (rate, stall, status, cut, corrupt bytes).
//
// Contract: listens on the loopback address only; serves files of one folder by name (no
// sub-folders, no "..", nothing outside it); stops by itself when its lifetime is over, and at
// Stop or destruction. Each connection has its own thread; Stop waits for them (bounded, since a
// stalled transfer ends at stop).
#pragma once

#include <windows.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct UpdFileRule {
    unsigned nRate = 0;          // bytes per second, 0 = as fast as possible
    long long nStallAfter = -1;  // stop sending after this many bytes (connection stays open)
    int nStatus = 200;           // any other status sends no body
    long long nCutAfter = -1;    // close the connection after this many bytes
    long long nCorruptAt = -1;   // flip the byte at this offset
};

class CUpdServer {
public:
    CUpdServer();
    ~CUpdServer();
    CUpdServer(const CUpdServer&) = delete;
    CUpdServer& operator=(const CUpdServer&) = delete;

    // nPort 0: any free port (GetPort tells which). nLifetimeSeconds: it stops by itself then.
    bool Start(const std::wstring& strRoot, unsigned short nPort, unsigned nLifetimeSeconds);
    void Stop();
    unsigned short GetPort() const { return m_nPort; }
    bool IsRunning() const { return m_bRunning; }

    void SetDefaultRate(unsigned nRate) { m_nDefaultRate = nRate; }
    void SetRule(const std::string& strName, const UpdFileRule& rule);
    // "rate=1000,stall=500,status=404,cut=100,corrupt=7"; false for an unknown key.
    static bool ParseRule(const std::string& strText, UpdFileRule& rule);
    // Requests served so far (file names), in order.
    std::vector<std::string> GetRequests();

private:
    static DWORD WINAPI AcceptThread(LPVOID p);
    static DWORD WINAPI ConnectionThread(LPVOID p);
    void Serve(UINT_PTR sock);
    bool Wait(DWORD dwMs);  // false once stopping

    std::wstring m_strRoot;
    unsigned short m_nPort = 0;
    UINT_PTR m_listen;
    HANDLE m_hStop = nullptr;
    HANDLE m_hAccept = nullptr;
    std::atomic<bool> m_bRunning{false};
    std::atomic<unsigned> m_nDefaultRate{0};
    ULONGLONG m_nDeadline = 0;
    std::mutex m_lock;
    std::map<std::string, UpdFileRule> m_rules;
    std::vector<HANDLE> m_connections;
    std::vector<std::string> m_requests;
};
