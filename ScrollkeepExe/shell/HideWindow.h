// CHideWindow: the hidden single-instance marker. Its title is the owner's marker title until the
// main window takes that title over; it handles no message of its own.
#pragma once

#include <windows.h>

#include "WinKit/WindowImpl.h"

class CHideWindow : public WinKit::CWindowImpl<CHideWindow> {
public:
    DECLARE_WND_CLASS_EX(L"CHideWindow", 0, COLOR_WINDOW)
};
