// The pieces of the history text files that the data manager's writers put together: banners,
// titles from the resource library, time texts, line-end handling, the conversion to the ANSI code
// page, and the default file names.
//
// The writers get a stream that the view opened in text mode ("wt"), where every LF becomes CR LF.
// A line end is therefore written as a single LF, and every CR LF or lone CR inside a message text
// is turned into one LF first, so that each line of the file ends with exactly one CR LF.
#pragma once

#include <windows.h>

#include <cstdio>

#include "BX_DateTimeEx.h"
#include "WinKit/Strings.h"

namespace TextExport {

// Resource strings of the titles and labels (printf formats; each title ends with its own line
// end).
enum : UINT {
    IDS_GROUP_FILE_TITLE = 51,       // group name (text), group number (int)
    IDS_PERSON_FILE_TITLE = 10001,   // peer's ID text, peer's alias
    IDS_MEETING_FILE_TITLE = 10004,  // initiator part 1, part 2 (unsigned), MeetID, start time text
    IDS_SMS_DAY_FILE_TITLE = 10005,  // year, month, day
    IDS_SMS_ALL_FILE_TITLE = 10006,  // the other party's number
    IDS_SMS_SENT_LABEL = 10007,
    IDS_SMS_RECEIVED_LABEL = 10008,
};

// Banner lengths: person and SMS files, meeting files, group files.
const int kPersonBannerLength = 53;
const int kMeetingBannerLength = 46;
const int kGroupBannerLength = 56;

// A title or label of the resource library (GetResourceInstance), at most 255 characters; empty
// when the library lacks it.
CStringW LoadResourceText(UINT nID);

// nCount times ch.
CStringW Banner(wchar_t ch, int nCount);

// "YYYY-MM-DD hh:mm:ss", with the fraction of the second only when it is not 0.
CStringW TimeText(const BX_DateTimeEx& dt);
CStringW TimeText(const BX_DateEx& date, int nTime);

// Every CR LF and every CR not followed by LF becomes one LF; everything else stays.
CStringW NormalizeLineEnds(const CStringW& strText);

// Converts to the ANSI code page (characters without an ANSI form become its default character)
// and writes the bytes. False when there is no stream or the stream reports an error.
bool Write(FILE* pFile, const CStringW& strText);

// A piece of a proposed file name made from a user's text (an alias, a group name): each of
// \ / : * ? " < > | and every control character becomes "_". When nothing but blanks is left,
// strFallback (an ID text or a number) is used instead.
CStringW SafeFileNamePart(const CStringW& strName, const CStringW& strFallback);

}  // namespace TextExport
