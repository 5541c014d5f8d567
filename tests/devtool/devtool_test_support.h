// Equipment shared by the settings tool's tests: temp folders, whole-file reads and writes, and
// the text form of the store's records.
#pragma once

#include <windows.h>

#include <string>

#include "HdSettingIni.h"
#include "WinKit/Strings.h"

namespace devtool_test {

inline void RemoveTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW data;
    HANDLE hFind = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring path = folder + L"\\" + name;
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                ::DeleteFileW(path.c_str());
            }
        } while (::FindNextFileW(hFind, &data));
        ::FindClose(hFind);
    }
    ::RemoveDirectoryW(folder.c_str());
}

// A fresh folder under the temp path, unique to the process and the call.
inline std::wstring MakeTempFolder(const std::wstring& stem)
{
    wchar_t szTemp[MAX_PATH];
    if (::GetTempPathW(MAX_PATH, szTemp) == 0) {
        return std::wstring();
    }
    static LONG s_nSerial = 0;
    const std::wstring folder = szTemp + stem + std::to_wstring(::GetCurrentProcessId()) + L"_" +
                                std::to_wstring(::InterlockedIncrement(&s_nSerial));
    RemoveTree(folder);
    return ::CreateDirectoryW(folder.c_str(), nullptr) ? folder : std::wstring();
}

inline std::string ReadBytes(const std::wstring& path)
{
    std::string bytes;
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return "<missing>";
    }
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(h, buffer, sizeof(buffer), &n, nullptr) && n > 0) {
        bytes.append(buffer, n);
    }
    ::CloseHandle(h);
    return bytes;
}

inline bool WriteBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD n = 0;
    const bool bOk = bytes.empty() ||
                     ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    ::CloseHandle(h);
    return bOk;
}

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
    return CStringA(path.c_str());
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
