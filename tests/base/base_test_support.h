// Equipment shared by the base library tests: an assertion log, fresh temp folders and whole-file
// reads.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "BX_Assert.h"

namespace base_test {

// Collects the conditions reported while it is alive; starts empty.
class AssertLog {
public:
    AssertLog() : m_pPrevious(BX::SetAssertHandler(&Record)) { Conditions().clear(); }
    ~AssertLog() { BX::SetAssertHandler(m_pPrevious); }
    AssertLog(const AssertLog&) = delete;
    AssertLog& operator=(const AssertLog&) = delete;

    static std::vector<std::string>& Conditions()
    {
        static std::vector<std::string> s_conditions;
        return s_conditions;
    }

private:
    static void Record(const char* sCondition, const char*, int)
    {
        Conditions().push_back(sCondition);
    }
    BX::AssertHandler m_pPrevious;
};

// Removes a folder with everything in it, read-only entries included.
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

// A fresh, empty folder under the temp path named by the stem, the process and a serial number,
// so that no two tests share one; empty when it cannot be made.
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

// A whole file's bytes; "<missing>" when it cannot be opened.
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

}  // namespace base_test
