// updserver: the update server stand-in as a program, for the demo.
//   updserver --root DIR [--port N] [--port-file F] [--rate BYTES_PER_S] [--lifetime S]
//             [--file NAME=rate=..,stall=..,status=..,cut=..,corrupt=..]...
// Listens on 127.0.0.1 only and ends by itself after its lifetime (default 600 s).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "UpdServer.h"

int wmain(int argc, wchar_t** argv)
{
    std::wstring strRoot, strPortFile;
    unsigned short nPort = 0;
    unsigned nRate = 0, nLifetime = 600;
    CUpdServer server;
    // Arguments are taken in key-value pairs; a trailing key with no value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::wstring k = argv[i];
        const std::wstring v = argv[i + 1];
        if (k == L"--root") {
            strRoot = v;
        } else if (k == L"--port") {
            // Values are read with wcstoul, so text that is not a number gives 0; port 0 lets the
            // system pick.
            nPort = static_cast<unsigned short>(std::wcstoul(v.c_str(), nullptr, 10));
        } else if (k == L"--port-file") {
            strPortFile = v;
        } else if (k == L"--rate") {
            nRate = static_cast<unsigned>(std::wcstoul(v.c_str(), nullptr, 10));
        } else if (k == L"--lifetime") {
            nLifetime = static_cast<unsigned>(std::wcstoul(v.c_str(), nullptr, 10));
        } else if (k == L"--file") {
            // NAME runs to the first '=', and the rule text follows it; a repeated NAME keeps the
            // last rule.
            const size_t nEq = v.find(L'=');
            UpdFileRule rule;
            if (nEq == std::wstring::npos ||
                !CUpdServer::ParseRule(std::string(v.begin() + nEq + 1, v.end()), rule)) {
                std::fprintf(stderr, "updserver: bad --file rule\n");
                return 2;
            }
            // Each wide character is narrowed to one byte, matching the byte-wise widening Serve
            // uses for ASCII names.
            server.SetRule(std::string(v.begin(), v.begin() + nEq), rule);
        } else {
            std::fprintf(stderr, "updserver: unknown argument\n");
            return 2;
        }
    }
    if (strRoot.empty()) {
        std::fprintf(stderr,
                     "usage: updserver --root DIR [--port N] [--port-file F] [--rate B] "
                     "[--lifetime S] [--file NAME=RULES]\n");
        return 2;
    }
    server.SetDefaultRate(nRate);
    if (!server.Start(strRoot, nPort, nLifetime)) {
        std::fprintf(stderr, "updserver: cannot listen\n");
        return 1;
    }
    // Flushed at once so a parent reading stdout learns the port, which matters when port 0 was
    // asked for.
    std::printf("updserver: 127.0.0.1:%u\n", server.GetPort());
    std::fflush(stdout);
    if (!strPortFile.empty()) {
        // The port file is written only after Start has succeeded.
        FILE* f = _wfopen(strPortFile.c_str(), L"w");
        if (f != nullptr) {
            std::fprintf(f, "%u\n", server.GetPort());
            std::fclose(f);
        }
    }
    while (server.IsRunning()) ::Sleep(500);
    // Reached once the lifetime is over and the accept thread has cleared the running flag; Stop
    // still joins the connection threads and closes the socket.
    server.Stop();
    return 0;
}
