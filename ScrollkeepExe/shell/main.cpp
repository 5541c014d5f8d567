// Scrollkeep.exe: the message-history viewer.
#include <windows.h>

#include "ViewerApp.h"

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR pszCmdLine, int nCmdShow)
{
    // The previous-instance handle is dropped; the other arguments pass through unchanged.
    return ScrollkeepWinMain(hInstance, pszCmdLine, nCmdShow);
}
