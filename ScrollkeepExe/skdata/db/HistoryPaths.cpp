/*
 * Builds the history paths by appending fixed folder names to the program folder, each folder
 * function extending the one before it; the per-owner paths answer empty for an invalid owner.
 * MakeFolders creates the folders outermost first, then checks the history folder on disk.
 */
#include "HistoryPaths.h"

#include <windows.h>

#include "BX_Directory.h"
#include "StoreHost.h"

namespace HistoryPaths {

CStringW DeskFolder()
{
    return StoreHost::GetProgramFolder() + L"vantordesk\\";
}

CStringW HistoryFolder()
{
    return DeskFolder() + L"history\\";
}

CStringW IniFolder()
{
    return HistoryFolder() + L"ini\\";
}

CStringW DatabasePath(const CUserID& owner)
{
    if (!owner.IsValid())
        return CStringW();
    return HistoryFolder() + owner.FormatW() + L".db";
}

CStringW LegacyFolder(const CUserID& owner)
{
    if (!owner.IsValid())
        return CStringW();
    return HistoryFolder() + owner.FormatW();
}

CStringW PictureFolder(const CUserID& owner)
{
    if (!owner.IsValid())
        return CStringW();
    return HistoryFolder() + L"image\\" + owner.FormatW() + L"\\";
}

bool MakeFolders()
{
    // The creation results are not checked; the answer rests only on the attribute test below, so
    // a missing settings folder still gives true.
    CreateDirectoryRecursive(DeskFolder(), nullptr);
    const CStringW strHistory = HistoryFolder();
    CreateDirectoryRecursive(strHistory, nullptr);
    CreateDirectoryRecursive(IniFolder(), nullptr);
    const DWORD dwAttributes = ::GetFileAttributesW(strHistory);
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace HistoryPaths
