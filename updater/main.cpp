// Renewell.exe: the updater.
#include <windows.h>

#include "RenewellApp.h"

// Hands instance, command line and show flag to RenewellWinMain.
int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR pszCmdLine, int nCmdShow)
{
    return RenewellWinMain(hInstance, pszCmdLine, nCmdShow);
}
