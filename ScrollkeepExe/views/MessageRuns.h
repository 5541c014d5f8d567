// How the person-to-person and search panes turn a stored message into the two runs they append
// to a message view (header line, then body). Window-free.
#pragma once

#include <windows.h>

#include "HistoryRecords.h"
#include "UserID.h"
#include "WinKit/Strings.h"

struct MessageRun {
    CStringW strHeader;
    COLORREF clrHeader;
    CStringW strBody;
    COLORREF clrBody;
};

enum : COLORREF {
    kRunTypedColour = RGB(53, 104, 187),
    kRunOwnerColour = RGB(0, 128, 64),
    kRunPeerColour = RGB(0, 0, 255),
    kRunBodyColour = RGB(0, 0, 0),
};

// "(hh:mm:ss)" of a time of day in units of 1/10000 s.
CStringW FormatRunTime(int nTime);

// A person-to-person message: a typed message (MsgType not 0) is headed by strTyped and its body
// takes the header's colour; otherwise the sender's name (the owner's or the peer's), " ", then
// strSaid; then the time and "\r\n". The body is the content followed by " \r\n\r\n".
MessageRun MakeP2PRun(const CP2PMsgRecord& msg, const CUserID& owner, const CStringW& strOwnerName,
                      const CStringW& strPeerName, const CStringW& strSaid,
                      const CStringW& strTyped);
