// CCamtunerApp: runs the settings dialog as the program's main window; the program ends with it.
#pragma once

#include <windows.h>

class CCamtunerApp {
public:
    // Initialises the common controls, runs the dialog modally and answers FALSE: there is no
    // message loop after it.
    BOOL InitInstance();
};

extern CCamtunerApp theApp;
