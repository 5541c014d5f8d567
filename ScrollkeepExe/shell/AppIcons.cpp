/*
 * Loads the program icon from the resource library at the system's large and small icon sizes, and
 * sets each one that loads on the given window.
 */
#include "AppIcons.h"

#include "ViewerResources.h"
#include "WinKit/Strings.h"

namespace {

HICON LoadAppIcon(int cx, int cy)
{
    return static_cast<HICON>(::LoadImageW(WinKit::GetResourceInstance(),
                                           MAKEINTRESOURCEW(IDI_SK_APP), IMAGE_ICON, cx, cy, 0));
}

}  // namespace

void SetAppIcons(HWND hWnd, WinKit::CIcon& iconBig, WinKit::CIcon& iconSmall)
{
    iconBig.Attach(LoadAppIcon(::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON)));
    iconSmall.Attach(LoadAppIcon(::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON)));
    // A size that fails to load is not sent, so the window keeps its previous icon of that size.
    if (iconBig.Get() != nullptr)
        ::SendMessageW(hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(iconBig.Get()));
    if (iconSmall.Get() != nullptr)
        ::SendMessageW(hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(iconSmall.Get()));
}
