/*
 * Holds the history store's process-wide settings: a program folder that can be overridden and is
 * guarded by a mutex, and a notice sink swapped atomically. GetProgramFolder answers the override
 * when one is set, otherwise it works the folder out from the running executable's path.
 * SetProgramFolder makes sure a non-empty folder ends with a separator. The sink is read without
 * the mutex, so NotifyHistoryDamaged reaches whichever sink was last exchanged in.
 */
#include "StoreHost.h"

#include <windows.h>

#include <atomic>
#include <mutex>

namespace StoreHost {

const wchar_t* const kDamagedHistoryText =
    L"\x4F60\x7684\x5386\x53F2\x8BB0\x5F55\x5DF2\x7ECF\x635F\x574F\xFF0C\x8BF7\x5C3D\x5FEB"
    L"\x627E\x7BA1\x7406\x5458\x4FEE\x590D\x8BE5\x5386\x53F2\x8BB0\x5F55\xFF01";
const wchar_t* const kDamagedHistoryCaption = L"\x63D0\x793A";

namespace {

std::mutex g_lock;
CStringW g_strProgramFolder;  // empty: the running program's folder
std::atomic<IStoreNotice*> g_pNotice{nullptr};

// Answers the executable's folder with its trailing backslash. It answers empty when the path
// cannot be read, or when the path fills the buffer and so may be cut off (n >= MAX_PATH counts as
// failure).
CStringW ModuleFolder()
{
    wchar_t szPath[MAX_PATH + 1] = {};
    DWORD n = ::GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return CStringW();
    CStringW strPath(szPath, static_cast<int>(n));
    int nSlash = strPath.ReverseFind(L'\\');
    return nSlash >= 0 ? strPath.Left(nSlash + 1) : CStringW();
}

}  // namespace

CStringW GetProgramFolder()
{
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (!g_strProgramFolder.IsEmpty())
            return g_strProgramFolder;
    }
    // Runs outside the lock, and the module path is read again on every call rather than kept.
    return ModuleFolder();
}

void SetProgramFolder(const CStringW& folder)
{
    CStringW strFolder(folder);
    // A folder already ending in '/' keeps it, and only a missing separator gets a backslash. An
    // empty folder stays empty, so GetProgramFolder falls back to the module folder.
    if (!strFolder.IsEmpty() && strFolder[strFolder.GetLength() - 1] != L'\\' &&
        strFolder[strFolder.GetLength() - 1] != L'/')
        strFolder += L'\\';
    std::lock_guard<std::mutex> guard(g_lock);
    g_strProgramFolder = strFolder;
}

IStoreNotice* SetNotice(IStoreNotice* pNotice)
{
    // Answering the old sink lets a test put it back when it is done.
    return g_pNotice.exchange(pNotice);
}

IStoreNotice* GetNotice()
{
    return g_pNotice.load();
}

void NotifyHistoryDamaged()
{
    if (IStoreNotice* pNotice = g_pNotice.load())
        pNotice->OnHistoryDamaged();
}

}  // namespace StoreHost
