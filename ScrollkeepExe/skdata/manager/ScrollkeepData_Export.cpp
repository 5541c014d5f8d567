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

// Appends the text with its CR LF and lone CR turned into LF (NormalizeLineEnds, in place).
void AppendNormalized(CStringW& strOut, const CStringW& strText)
{
    const int nLength = strText.GetLength();
    const wchar_t* p = strText.GetString();
    int nRun = 0;  // start of the run not yet appended
    for (int i = 0; i < nLength; ++i) {
        if (p[i] == L'\r') {
            strOut.Append(p + nRun, i - nRun);
            strOut.AppendChar(L'\n');
            if (i + 1 < nLength && p[i + 1] == L'\n') {
                ++i;
            }
            nRun = i + 1;
        }
    }
    strOut.Append(p + nRun, nLength - nRun);
}

// The messages of one conversation file, each its time, the sender's alias in brackets, then its
// text. They go out in batches of about kBatchChars characters - one conversion and one write
// per batch instead of per message, the same bytes - and the aliases of the last two senders are
// kept, since a conversation has few.
class CMessageWriter {
public:
    CMessageWriter(const CScrollkeepData& data, FILE* pFile, const MessageSpacing& spacing)
        : m_data(data), m_pFile(pFile), m_spacing(spacing)
    {
        m_strBatch.Preallocate(kBatchChars + 1024);
    }
    CMessageWriter(const CMessageWriter&) = delete;
    CMessageWriter& operator=(const CMessageWriter&) = delete;

    void Add(const CStringW& strTime, const CUserID& sender, const CStringW& strText)
    {
        m_strBatch += L'\n';
        m_strBatch += strTime;
        m_strBatch += m_spacing.pszOpen;
        m_strBatch += AliasOf(sender);
        m_strBatch += m_spacing.pszClose;
        AppendNormalized(m_strBatch, strText);
        m_strBatch += m_spacing.pszEnd;
        if (m_strBatch.GetLength() >= kBatchChars) {
            Flush();
        }
    }
    // Writes what is left; false when any write failed.
    bool Finish()
    {
        if (!m_strBatch.IsEmpty()) {
            Flush();
        }
        return m_bOk;
    }

private:
    enum : int { kBatchChars = 16384 };

    void Flush()
    {
        m_bOk = Write(m_pFile, m_strBatch) && m_bOk;
        m_strBatch.Empty();
        m_strBatch.Preallocate(kBatchChars + 1024);
    }
    const CStringW& AliasOf(const CUserID& sender)
    {
        for (int i = 0; i < m_nCached; ++i) {
            if (m_ids[i] == sender) {
                return m_aliases[i];
            }
        }
        const int n = m_nCached < 2 ? m_nCached++ : (m_nNext++ & 1);
        m_ids[n] = sender;
        m_aliases[n] = m_data.GetAlias(sender);
        return m_aliases[n];
    }

    const CScrollkeepData& m_data;
    FILE* m_pFile;
    const MessageSpacing& m_spacing;
    CStringW m_strBatch;
    bool m_bOk = true;
    CUserID m_ids[2];
    CStringW m_aliases[2];
    int m_nCached = 0;
    int m_nNext = 0;
};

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
    CMessageWriter writer(*this, pFile, kPersonSpacing);
    POSITION pos = list.GetHeadPosition();
    while (pos != nullptr) {
        const CP2PMsgRecord& rec = list.GetNext(pos);
        writer.Add(TimeText(rec.m_date, rec.m_time), rec.m_idSender, rec.m_strMsgContent);
    }
    return writer.Finish() && bOk;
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
    CMessageWriter writer(*this, pFile, kMeetingSpacing);
    POSITION pos = list.GetHeadPosition();
    while (pos != nullptr) {
        const CConvMsgRecord& rec = list.GetNext(pos);
        writer.Add(TimeText(rec.m_dtSend), rec.m_idSender, rec.m_strMsgContent);
    }
    return writer.Finish() && bOk;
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
    CMessageWriter writer(*this, pFile, kGroupSpacing);
    POSITION pos = list.GetHeadPosition();
    while (pos != nullptr) {
        const CConvMsgRecord& rec = list.GetNext(pos);
        writer.Add(TimeText(rec.m_dtSend), rec.m_idSender, rec.m_strMsgContent);
    }
    return writer.Finish() && bOk;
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
