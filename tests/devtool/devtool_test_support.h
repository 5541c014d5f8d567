// Equipment shared by the settings tool's tests: temp folders, whole-file reads and writes, and
// the text form of the store's records.
#pragma once

#include <windows.h>

#include <string>

#include "HdSettingIni.h"
#include "TestFiles.h"
#include "WinKit/Strings.h"

namespace devtool_test {

// Temporary folders and whole-file reads and writes: the shared test equipment.
using sktest::MakeTempFolder;
using sktest::ReadBytes;
using sktest::RemoveTree;
using sktest::WriteBytes;

// UTF-16LE with its byte-order mark, from ASCII or wide text.
inline std::string Utf16File(const std::wstring& text)
{
    std::string bytes("\xFF\xFE", 2);
    for (wchar_t ch : text) {
        bytes.push_back(static_cast<char>(ch & 0xFF));
        bytes.push_back(static_cast<char>((ch >> 8) & 0xFF));
    }
    return bytes;
}

// The path in the 8-bit form the store's constructor takes (the temp folder is ASCII).
inline CStringA Narrow(const std::wstring& path)
{
    return CStringA(sktest::Narrow(path).c_str());
}

inline DevSettingRecord Record(const char* pszMac, const char* pszIP, unsigned short nPort,
                               const char* pszUser, const char* pszPwd, unsigned short nLocal,
                               int nBitRate)
{
    DevSettingRecord r = MakeDefaultSettingRecord();
    lstrcpynA(r.DevName, pszMac, sizeof(r.DevName));
    lstrcpynA(r.ServerIP, pszIP, sizeof(r.ServerIP));
    r.ServerPort = nPort;
    lstrcpynA(r.UserName, pszUser, sizeof(r.UserName));
    lstrcpynA(r.UserPwd, pszPwd, sizeof(r.UserPwd));
    r.LocalPort = nLocal;
    r.BitRate = nBitRate;
    return r;
}

// How a new camera section looks after a save: each key goes directly after the section line,
// so the keys appear in the reverse of the order they are written.
inline std::string CameraSection(int n, const std::string& mac, const std::string& ip, int port,
                                 const std::string& user, const std::string& pwd, int local,
                                 int bitRate)
{
    return "[full hd 1080p-" + std::to_string(n) + "]\r\nBitRate=" + std::to_string(bitRate) +
           "\r\nLocalPort=" + std::to_string(local) + "\r\nServerPort=" + std::to_string(port) +
           "\r\nUserPwd=" + pwd + "\r\nUserName=" + user + "\r\nServerIP=" + ip +
           "\r\nDevName=" + mac + "\r\n";
}

}  // namespace devtool_test
