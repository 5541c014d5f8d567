// The client link's wire: the requests the client sends in WM_COPYDATA, the records inside them,
// the picture-path reply and the group-removal notice the viewer sends back, and the title test
// that picks the client's windows for that notice.
//
// Requests (dwData): 7, 8, 9 open a person, a group, a meeting (8-bit text up to its first NUL,
// never beyond cbData); 130, 131, 132 a person, group or meeting message with a picture list;
// 136, 137, 138 the same without pictures and with a trailing byte; 139 quit (the shared quit
// text); 140 the path of a picture object (4-byte little-endian number). Fields travel in the
// byte stream's wire form: int 4 bytes little-endian, ID its two parts, text a compact length and
// UTF-8, byte one byte, time a text that BX_DateTimeEx reads.
//
// The payload is outside input: a record that ends early, has an invalid length prefix, a picture
// count below 0 or larger than the bytes left can hold, or comes with null data, is refused as a
// whole (nothing of it reaches the store). Bytes after the last field are not read.
//
// Plain logic, no windows; any thread.
#pragma once

#include <windows.h>

#include <ctime>
#include <vector>

#include "UserID.h"
#include "WinKit/Strings.h"

enum : ULONG_PTR {
    kClientOpenPerson = 7,
    kClientOpenGroup = 8,
    kClientOpenMeeting = 9,
    kClientP2PRecord = 130,
    kClientGroupRecord = 131,
    kClientMeetingRecord = 132,
    kClientTypedP2PRecord = 136,
    kClientTypedGroupRecord = 137,
    kClientTypedMeetingRecord = 138,
    kClientQuit = 139,
    kClientPicturePath = 140,
};

// The notice's dwData: outside the request table, so that a client window that forwards what it
// gets to a viewer cannot make it act (the client reads the notice by its text).
const ULONG_PTR kClientRemoveGroupNotice = 0x524D4750;

// Sizes of the two blocks the viewer sends, in bytes.
const DWORD kPicturePathReplyBytes = 2048;
const DWORD kRemoveGroupNoticeBytes = 260;

// The product text the client's windows carry in their titles.
extern const wchar_t kClientProductTitle[];

// One message record of 130-132 or 136-138; the fields a kind lacks keep their defaults.
struct ClientRecord {
    ULONG_PTR dwKind = 0;
    int nGroup = 0;  // 131, 137
    CStringW strGroupName;
    CUserID initiator;  // 132, 138
    int nMeetID = 0;
    CUserID sender;
    CStringW strSenderAlias;
    CUserID receiver;
    CStringW strReceiverAlias;
    CStringW strText;  // as received; see ApplyPictureMarkup for 130-132
    CStringW strTime;
    std::vector<int> pictures;  // 130-132, sorted ascending
    BYTE byFlag = 0;            // 136-138
};

bool IsClientRecordKind(ULONG_PTR dwKind);

// Reads a record of the given kind; false (msg unspecified) when it is refused.
bool ParseClientRecord(ULONG_PTR dwKind, const void* pData, DWORD cbData, ClientRecord& msg);

// The ascending order of picture numbers, without overflow.
int __cdecl CompareInt(const void* a, const void* b);

// The text with a picture reference "-/[" n "-/]" after every "/-ur", left to right, taking the
// numbers in the order given; markers beyond the numbers stay without reference, numbers beyond the
// markers are not used. No numbers: the text unchanged.
CStringW ApplyPictureMarkup(const CStringW& strText, const std::vector<int>& pictures);

// The 8-bit text of 7, 8, 9 and 139: up to the first NUL, never beyond cbData; null data gives
// false.
bool ReadClientText(const void* pData, DWORD cbData, CStringA& strOut);

// Request 140's number; false when the payload is shorter than 4 bytes or null.
bool ReadPictureNumber(const void* pData, DWORD cbData, int& nNumber);

// The 2048-byte reply to 140: "HISTORY_EXE:GETBMPSTRPATHBYINDEX:" n "FindPath:" path in UTF-16LE,
// cut to at most 1023 units (a pair is never split) so that a terminating zero always follows,
// the rest zero.
std::vector<BYTE> BuildPicturePathReply(int nNumber, const wchar_t* pszPath);

// The 260-byte group-removal notice: "HISTORY_EXE:REMOVE_GROUP:[%d-%d]%d" of the owner's parts
// and the group number (-1: all groups), the rest zero.
std::vector<BYTE> BuildRemoveGroupNotice(const CUserID& owner, int nGroup);

// Whether a window with this title is one of the client's: the product text or the owner's ID
// text somewhere in a non-empty title.
bool IsClientWindowTitle(const wchar_t* pszTitle, const CUserID& owner);

// The day a record is filed under: the day of its time text, or of tNow when the text does not
// read (as the store files it).
int ClientRecordDay(const wchar_t* pszTime, time_t tNow);

// The quit request: its text equals the configured quit text byte for byte.
bool IsQuitText(const CStringA& strText, const CStringA& strQuitText);
