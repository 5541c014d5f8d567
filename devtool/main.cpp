// Camtuner.exe: the settings tool for high-definition cameras and decoders.
#include <windows.h>

#include "CamtunerApp.h"
#include "WinKit/Module.h"

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR, int)
{
    WinKit::AppModule().Init(hInstance);
    theApp.InitInstance();
    WinKit::AppModule().Term();
    return 0;
}
