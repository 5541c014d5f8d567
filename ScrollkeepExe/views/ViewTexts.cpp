/*
 * Computes the texts and decisions of the group, meeting and SMS panes without a window. It builds
 * the header and body runs of a message, splits a member list into IDs, and makes meeting keys and
 * export names. It also filters links and picture paths before they reach the shell, picks the
 * picture save type and applies the picture hit rule.
 */
#include "ViewTexts.h"

#include <cwchar>
#include <cwctype>


// The time is held in ten-thousandths of a second since midnight. For 123456789: hours
// 123456789/36000000 = 3, minutes 205 % 60 = 25, seconds 12345 % 60 = 45, giving "(03:25:45)". The
// %0.2d precision pads each field to two digits.
static CStringW FormatTimeOfDay(int nTime)
{
    CStringW str;
    str.Format(L"(%0.2d:%0.2d:%0.2d)", nTime / 36000000, nTime / 600000 % 60, nTime / 10000 % 60);
    return str;
}

void BuildMessageRuns(const CConvMsgRecord& rec, const CHeaderStrings& texts,
                      const AliasLookup& alias, CMessageRuns& runs)
{
    // A message whose sender is also its receiver gets the fixed self header, with header and body
    // both in the self colour; no alias is looked up.
    if (rec.m_idSender == rec.m_idReceiver) {
        runs.strHeader = texts.strSelf;
        runs.crHeader = kSelfColour;
        runs.crBody = kSelfColour;
    } else {
        runs.strHeader = alias(rec.m_idSender);
        // A receiver of the invalid kind leaves out the "to" part, so the header is just the
        // sender's alias followed by the says text.
        if (rec.m_idReceiver.GetKind() != CUserID::KIND_INVALID) {
            runs.strHeader += texts.strTo;
            runs.strHeader += L" ";
            runs.strHeader += alias(rec.m_idReceiver);
        }
        runs.strHeader += texts.strSays;
        runs.crHeader = kHeaderColour;
        runs.crBody = kBodyColour;
    }
    // The time of sending ends the header in every case, followed by a line break so the body
    // starts on its own line.
    runs.strHeader += FormatTimeOfDay(rec.m_dtSend.m_Time.m_nTime);
    runs.strHeader += L"\r\n";
    runs.strBody = rec.m_strMsgContent;
    // The body ends with a space and a blank line, which separates it from the next message's
    // header.
    runs.strBody += L" \r\n\r\n";
}

void ParseMemberText(const CStringW& strMemo, CUserIDArray& ids)
{
    CStringW strText = strMemo;
    for (;;) {
        // Trailing commas are stripped before each cut, so empty pieces are skipped. For "12,,34,"
        // the first cut yields 34, the remainder "12," is trimmed to "12", and the loop ends with
        // 12; the array holds [34, 12].
        strText.TrimRight(L',');
        if (strText.IsEmpty()) {
            break;
        }
        int nComma = strText.ReverseFind(L',');
        CUserID id;
        id.ParseW(strText.Mid(nComma + 1));
        ids.Add(id);
        // With no comma left, the whole remaining text was the last piece, so the loop stops.
        if (nComma < 0) {
            break;
        }
        strText = strText.Left(nComma);
    }
}

CStringW FormatMemberRow(const CStringW& strAlias, const CUserID& id)
{
    CStringW str;
    str.Format(L"%s(%d)", static_cast<const wchar_t*>(strAlias), static_cast<int>(id.GetPart2()));
    return str;
}

CStringW MakeMeetingKey(const CMeetRecord& meeting)
{
    CStringW str;
    str.Format(L"%s%d", static_cast<const wchar_t*>(meeting.m_idInitiator.FormatW()),
               meeting.m_nMeetID);
    return str;
}

CStringW MakeMeetingExportName(const CMeetRecord& meeting)
{
    int t = meeting.m_dtStart.m_Time.m_nTime;
    CStringW str;
    // This uses the same time split as FormatTimeOfDay, with hours not reduced modulo 24. A start
    // of 123456789 with meeting 7 gives "03-25-45(" + initiator text + "7).txt".
    str.Format(L"%.2d-%.2d-%.2d(%s%d).txt", t / 36000000, (t / 10000) / 60 % 60, (t / 10000) % 60,
               static_cast<const wchar_t*>(meeting.m_idInitiator.FormatW()), meeting.m_nMeetID);
    return str;
}

bool FilterLinkForShell(const CStringW& strLink, CStringW& strOut)
{
    CStringW str = strLink;
    // Only spaces are trimmed, so a link starting with a tab or line break matches no prefix and
    // is refused.
    str.Trim(L' ');
    if (str.IsEmpty() || str.GetLength() > 1023) {
        return false;
    }
    static const wchar_t* const kPrefixes[] = {L"http://", L"https://", L"ftp://",
                                               L"mailto:", L"news:",    L"www."};
    for (const wchar_t* pszPrefix : kPrefixes) {
        if (_wcsnicmp(str, pszPrefix, wcslen(pszPrefix)) == 0) {
            strOut = str;
            return true;
        }
    }
    return false;
}

bool IsOpenablePicture(const CStringW& strPath)
{
    int nDot = strPath.ReverseFind(L'.');
    // The extension must come after the last backslash. "C:\a.jpg\b" is refused, because a
    // backslash follows its last dot, and "C:\pics\photo" has no dot at all.
    if (nDot < 0 || strPath.Find(L'\\', nDot) >= 0) {
        return false;
    }
    CStringW strExt = strPath.Mid(nDot);
    static const wchar_t* const kExts[] = {L".bmp", L".jpg", L".jpeg", L".gif", L".png"};
    for (const wchar_t* pszExt : kExts) {
        if (_wcsicmp(strExt, pszExt) == 0) {
            return true;
        }
    }
    return false;
}

void GetPictureSaveType(const CStringW& strPath, CStringW& strTypeText, CStringW& strPattern,
                        CStringW& strDefExt)
{
    if (strPath.Find(L".bmp") >= 0 || strPath.Find(L".BMP") >= 0) {
        strTypeText = L"BMP FILE(*.bmp)";
        strPattern = L"*.bmp";
    } else {
        strTypeText = L"JPG FILE(*.jpg)";
        strPattern = L"*.jpg";
    }
    int nDot = strPath.ReverseFind(L'.');
    int nSlash = strPath.ReverseFind(L'\\');
    // A dot after the last backslash supplies the picture's own extension: "C:\p\a.png" gives the
    // JPG type with default extension "png". "C:\x.bmp\pic" gives the BMP type, and since its dot
    // lies before the slash the extension comes from the pattern: "bmp".
    strDefExt = (nDot > nSlash && nDot >= 0) ? strPath.Mid(nDot + 1) : strPattern.Mid(2);
}

int HimetricHeightToPixels(LONG nHimetric)
{
    // The result is truncated toward zero: an extent of 1000 gives 37.79, so 37 pixels.
    return static_cast<int>(nHimetric * 0.03779289493575208);
}

bool IsPictureHit(POINT p1, POINT p2, int nBottom, int x, int y)
{
    // The point must lie strictly right of p1 and below p1, and above nBottom. It must also lie
    // left of p2, unless p2 shares p1's x, in which case there is no right bound.
    return p1.x < x && p1.y < y && (x < p2.x || p2.x == p1.x) && y < nBottom;
}
