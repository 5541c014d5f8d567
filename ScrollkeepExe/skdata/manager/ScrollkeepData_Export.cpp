// CScrollkeepData: the text writers of the history exports and the default file names.
//
// Every text goes through TextExport: one LF per line end (the caller's stream is in text mode and
// makes it CR LF), message texts with their own CR LF and lone CR turned into that same line end,
// and the ANSI code page for the bytes.
#include <cwchar>

#include "ScrollkeepData.h"
#include "TextExport.h"

using namespace TextExport;

namespace {

// The banner line, the title, the banner again and one empty line.
CStringW FileHead(wchar_t chBanner, int nBannerLength, const CStringW& strTitle)
{
    const CStringW strBanner = Banner(chBanner, nBannerLength);
    CStringW strHead = strBanner;
    strHead += L'\n';
    strHead += NormalizeLineEnds(strTitle);
    strHead += strBanner;
    strHead += L"\n\n";
    return strHead;
}

// The spacing around a message's sender and after its text, which differs by kind of file.
struct MessageSpacing {
    const wchar_t* pszOpen;
    const wchar_t* pszClose;
    const wchar_t* pszEnd;
};
const MessageSpacing kPersonSpacing = {L"  (", L") \n", L"\n\n"};
const MessageSpacing kMeetingSpacing = {L"  (", L") \n", L" \n\n"};
const MessageSpacing kGroupSpacing = {L" (", L")\n", L"\n\n"};

// One message of a conversation file: its time, the sender's alias in brackets, then its text.
CStringW MessageText(const CStringW& strTime, const CStringW& strAlias, const CStringW& strText,
                     const MessageSpacing& spacing)
{
    CStringW strOut = L"\n";
    strOut += strTime;
    strOut += spacing.pszOpen;
    strOut += strAlias;
    strOut += spacing.pszClose;
    strOut += NormalizeLineEnds(strText);
    strOut += spacing.pszEnd;
    return strOut;
}

void DayParts(int nDay, int& nYear, int& nMonth, int& nDayOfMonth)
{
    BX_DateEx(nDay).GetDate(nYear, nMonth, nDayOfMonth);
}

// A file name "<part>(Y-MM-DD).txt".
CStringW DatedName(const CStringW& strPart, int nDay)
{
    int y = 0, m = 0, d = 0;
    DayParts(nDay, y, m, d);
    CStringW strName;
    strName.Format(L"%s(%d-%.2d-%.2d).txt", strPart.GetString(), y, m, d);
    return strName;
}

}  // namespace

bool CScrollkeepData::ExportP2PText(const CUserID& peer, FILE* pFile,
                                    const BX_List<CP2PMsgRecord>& list)
{
    if (pFile == nullptr) {
        return false;
    }
    CAliasInfo info;
    if (!m_mapPeers.Lookup(peer, info)) {
        return false;
    }
    CStringW strTitle;
    strTitle.Format(LoadResourceText(IDS_PERSON_FILE_TITLE), peer.FormatW().GetString(),
                    info.m_strAlias.GetString());
    bool bOk = Write(pFile, FileHead(L'/', kPersonBannerLength, strTitle));
    if (list.IsEmpty()) {
        return false;
    }
    POSITION pos = list.GetHeadPosition();
    while (pos != nullptr) {
        const CP2PMsgRecord& rec = list.GetNext(pos);
        bOk = Write(pFile, MessageText(TimeText(rec.m_date, rec.m_time), GetAlias(rec.m_idSender),
                                       rec.m_strMsgContent, kPersonSpacing)) &&
              bOk;
    }
    return bOk;
}

bool CScrollkeepData::ExportP2PDayText(const CUserID& peer, FILE* pFile, int nDay)
{
    BX_List<CP2PMsgRecord> list;
    m_db.LoadP2PByDay(list, peer, nDay);
    return ExportP2PText(peer, pFile, list);
}

bool CScrollkeepData::ExportMeetingText(FILE* pFile, const CMeetRecord& meeting)
{
    if (pFile == nullptr) {
        return false;
    }
    CStringW strTitle;
    strTitle.Format(LoadResourceText(IDS_MEETING_FILE_TITLE),
                    static_cast<unsigned int>(meeting.m_idInitiator.GetPart1()),
                    static_cast<unsigned int>(meeting.m_idInitiator.GetPart2()), meeting.m_nMeetID,
                    TimeText(meeting.m_dtStart).GetString());
    bool bOk = Write(pFile, FileHead(L'=', kMeetingBannerLength, strTitle));

    BX_List<CConvMsgRecord> list;
    LoadMeetingMessages(meeting.m_idInitiator, meeting.m_nMeetID, list);
    POSITION pos = list.GetHeadPosition();
    while (pos != nullptr) {
        const CConvMsgRecord& rec = list.GetNext(pos);
        bOk = Write(pFile, MessageText(TimeText(rec.m_dtSend), GetAlias(rec.m_idSender),
                                       rec.m_strMsgContent, kMeetingSpacing)) &&
              bOk;
    }
    return bOk;
}

bool CScrollkeepData::ExportGroupText(int nGroup, FILE* pFile, const BX_List<CConvMsgRecord>& list)
{
    if (pFile == nullptr) {
        return false;
    }
    CGroupInfo* pGroup = nullptr;
    if (!m_mapGroups.Lookup(static_cast<UINT>(nGroup), pGroup) || pGroup == nullptr) {
        return false;
    }
    CStringW strTitle;
    strTitle.Format(LoadResourceText(IDS_GROUP_FILE_TITLE), pGroup->m_strName.GetString(), nGroup);
    bool bOk = Write(pFile, FileHead(L'*', kGroupBannerLength, strTitle));
    if (list.IsEmpty()) {
        return false;
    }
    POSITION pos = list.GetHeadPosition();
    while (pos != nullptr) {
        const CConvMsgRecord& rec = list.GetNext(pos);
        bOk = Write(pFile, MessageText(TimeText(rec.m_dtSend), GetAlias(rec.m_idSender),
                                       rec.m_strMsgContent, kGroupSpacing)) &&
              bOk;
    }
    return bOk;
}

namespace {

// The SMS records after the head: label and number, time, then the text read from the database.
bool WriteSmsRecords(CScrollkeepData& data, FILE* pFile, const BX_List<CSmsRecord>& list)
{
    const CStringW strSent = LoadResourceText(IDS_SMS_SENT_LABEL);
    const CStringW strReceived = LoadResourceText(IDS_SMS_RECEIVED_LABEL);
    bool bOk = true;
    POSITION pos = list.GetHeadPosition();
    while (pos != nullptr) {
        CSmsRecord rec = list.GetNext(pos);
        CStringW strLine =
            (rec.m_nSent & 0xFF) != 0 ? strSent + rec.m_strReceiver : strReceived + rec.m_strSender;
        strLine += L' ';
        strLine += TimeText(rec.m_dtSend);
        data.LoadSmsContent(rec);
        CStringW strOut = L"\n ";
        strOut += NormalizeLineEnds(strLine);
        strOut += L" \n ";
        strOut += NormalizeLineEnds(rec.m_strContent);
        strOut += L" \n\n";
        bOk = Write(pFile, strOut) && bOk;
    }
    return bOk;
}

}  // namespace

bool CScrollkeepData::ExportSmsText(FILE* pFile, const BX_List<CSmsRecord>& list)
{
    if (pFile == nullptr || list.IsEmpty()) {
        return false;
    }
    const CSmsRecord& first = list.GetHead();
    int y = 0, m = 0, d = 0;
    first.m_dtSend.GetDate(y, m, d);
    CStringW strTitle;
    strTitle.Format(LoadResourceText(IDS_SMS_DAY_FILE_TITLE), y, m, d);
    const bool bHead = Write(pFile, FileHead(L'/', kPersonBannerLength, strTitle));
    return WriteSmsRecords(*this, pFile, list) && bHead;
}

bool CScrollkeepData::ExportAllSmsText(FILE* pFile)
{
    if (pFile == nullptr || m_lstSms.IsEmpty()) {
        return false;
    }
    const CSmsRecord& first = m_lstSms.GetHead();
    const CStringW& strOther =
        (first.m_nSent & 0xFF) != 0 ? first.m_strReceiver : first.m_strSender;
    CStringW strTitle;
    strTitle.Format(LoadResourceText(IDS_SMS_ALL_FILE_TITLE), strOther.GetString());
    const bool bHead = Write(pFile, FileHead(L'/', kPersonBannerLength, strTitle));
    return WriteSmsRecords(*this, pFile, m_lstSms) && bHead;
}

bool CScrollkeepData::MakeP2PExportName(CStringW& strName, const CUserID& peer, int nDay)
{
    strName = DatedName(SafeFileNamePart(GetAlias(peer), peer.FormatW()), nDay);
    return true;
}

bool CScrollkeepData::MakeGroupExportName(CStringW& strName, int nGroup, int nDay)
{
    CStringW strNumber;
    strNumber.Format(L"%d", nGroup);
    strName = DatedName(SafeFileNamePart(GetGroupName(nGroup), strNumber), nDay);
    return true;
}

bool CScrollkeepData::MakeMeetingExportName(CStringW& strName, int nDay)
{
    int y = 0, m = 0, d = 0;
    DayParts(nDay, y, m, d);
    strName.Format(L"Meeting Record %d-%.2d-%.2d.txt", y, m, d);
    return true;
}
