// Files and folders for the tests of every layer: fresh temporary folders, removal of a whole
// tree, whole-file reads and writes, existence tests and the 8-bit form of a path. Header only,
// on the include path of every test program (sk_testmain).
#pragma once

#include <windows.h>

#include <string>

namespace sktest {

// Removes a folder with everything in it, read-only entries included. A trailing backslash is
// allowed.
inline void RemoveTree(std::wstring folder)
{
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) {
        folder.pop_back();
    }
    if (folder.empty()) {
        return;
    }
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

// A fresh, empty folder under the temp path named by the stem, the process and a serial number,
// so that no two tests share one (no trailing backslash); empty when it cannot be made.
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
    if (!::CreateDirectoryW(folder.c_str(), nullptr)) {
        return std::wstring();
    }
    return folder;
}

// A fresh temporary folder (MakeTempFolder) removed with its content at the end.
class TempFolder {
public:
    explicit TempFolder(const std::wstring& stem) : m_path(MakeTempFolder(stem)) {}
    ~TempFolder() { RemoveTree(m_path); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& Path() const { return m_path; }
    std::wstring File(const wchar_t* pszName) const { return m_path + L"\\" + pszName; }

private:
    std::wstring m_path;
};

inline bool FileExists(const std::wstring& path)
{
    const DWORD dw = ::GetFileAttributesW(path.c_str());
    return dw != INVALID_FILE_ATTRIBUTES && (dw & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

inline bool FolderExists(const std::wstring& path)
{
    const DWORD dw = ::GetFileAttributesW(path.c_str());
    return dw != INVALID_FILE_ATTRIBUTES && (dw & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A whole file's bytes into out; false when it cannot be opened.
inline bool ReadWholeFile(const std::wstring& path, std::string& out)
{
    out.clear();
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    char buffer[65536];
    DWORD n = 0;
    while (::ReadFile(h, buffer, sizeof(buffer), &n, nullptr) && n > 0) {
        out.append(buffer, n);
    }
    ::CloseHandle(h);
    return true;
}

// A whole file's bytes; "<missing>" when it cannot be opened.
inline std::string ReadBytes(const std::wstring& path)
{
    std::string bytes;
    return ReadWholeFile(path, bytes) ? bytes : std::string("<missing>");
}

// Writes the bytes as the whole file (made or replaced); false when it cannot be written.
inline bool WriteBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD n = 0;
    const bool bOk = bytes.empty() ||
                     (::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) &&
                      n == bytes.size());
    ::CloseHandle(h);
    return bOk;
}

// The text in the system's 8-bit code page (for the APIs and constructors that take such paths).
inline std::string Narrow(const std::wstring& text)
{
    const int n = ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) {
        ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), &out[0], n,
                              nullptr, nullptr);
    }
    return out;
}

}  // namespace sktest
