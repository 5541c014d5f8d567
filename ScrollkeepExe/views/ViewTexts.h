// What the group, meeting and SMS panes and the rich view decide without a window: the two runs of
// a message (header and body with their colours), member lists from a group's member text, meeting
// keys and export names, which links and files may reach the shell, the picture save dialog's
// type, and the picture hit geometry.
#pragma once

#include <windows.h>

#include <functional>

#include "HistoryRecords.h"
#include "UserID.h"
#include "WinKit/Strings.h"

// Colours of the group and meeting panes.
enum : COLORREF {
    kHeaderColour = 0xBB6835,
    kSelfColour = 0x408000,  // header and body of a message to oneself
    kBodyColour = 0x000000,
    kDividerColour = 0xE5A98C,
};

// The texts a header is made of: string 13 (after the names), 76 (before the receiver) and 46
// (the header of a message to oneself).
struct CHeaderStrings {
    CStringW strSays;
    CStringW strTo;
    CStringW strSelf;
};

struct CMessageRuns {
    CStringW strHeader;
    COLORREF crHeader = kHeaderColour;
    CStringW strBody;
    COLORREF crBody = kBodyColour;
};

using AliasLookup = std::function<CStringW(const CUserID&)>;

// The header and body of one group or meeting message.
void BuildMessageRuns(const CConvMsgRecord& rec, const CHeaderStrings& texts,
                      const AliasLookup& alias, CMessageRuns& runs);

// The IDs of a comma list, taken apart from its end; every non-empty piece counts, one character
// long included. The list keeps the order they were found in (last piece first).
void ParseMemberText(const CStringW& strMemo, CUserIDArray& ids);
// "%s(%d)" of a member's alias and the ID's second part.
CStringW FormatMemberRow(const CStringW& strAlias, const CUserID& id);

// "%s%d" of the initiator's ID text and the meeting number: the key the client names a meeting by.
CStringW MakeMeetingKey(const CMeetRecord& meeting);
// "%.2d-%.2d-%.2d(%s%d).txt" of the start's time of day, the initiator's ID text and MeetID.
CStringW MakeMeetingExportName(const CMeetRecord& meeting);

// Only web, file-transfer, mail and news links (and "www.") may go to the shell, read whole: the
// trimmed text of a link is returned in strOut; false for any other link or one over 1023
// characters.
bool FilterLinkForShell(const CStringW& strLink, CStringW& strOut);
// Only picture files (.bmp .jpg .jpeg .gif .png, any case) are opened with the shell.
bool IsOpenablePicture(const CStringW& strPath);

// The save dialog of a picture: the type text and pattern ("BMP FILE(*.bmp)" for a path holding
// ".bmp" or ".BMP", else "JPG FILE(*.jpg)") and the default extension: the picture's own.
void GetPictureSaveType(const CStringW& strPath, CStringW& strTypeText, CStringW& strPattern,
                        CStringW& strDefExt);

// Object height in pixels from its extent in HIMETRIC (truncated).
int HimetricHeightToPixels(LONG nHimetric);
// The hit rule of a picture at character position cp: p1 is the position of cp, p2 of cp + 1.
bool IsPictureHit(POINT p1, POINT p2, int nBottom, int x, int y);
