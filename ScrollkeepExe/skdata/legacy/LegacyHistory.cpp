/*
 * Reads an older history format made of an index file and data files. LoadHeaders and LoadAll read
 * a peer's day headers and the meeting headers through CFileArchive, each header holding an offset
 * into a data file. ReadBlock and ReadMessages later seek to those offsets through
 * CLegacyBlockReader and rebuild CLegacyMessage objects. Counts read from a file are checked
 * against the remaining bytes before the loops that read the entries. The P2P history keeps its
 * days ordered by DateKey. The history, its days and the meet list own the objects in their arrays
 * and delete them in Clear, which their destructors call.
 */
#include "LegacyHistory.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace LegacyFormat {

const char kIndexMagic[] = "VANTOR MESSAGE HISTORY INDEX FILE, VANTOR SOFTWARE";
const char kMessageMagic[] = "VANTOR MESSAGE HISTORY FILE, VANTOR SOFTWARE";
const char kMeetingMagic[] = "VANTOR MESSAGE HISTORY MEETING FILE, VANTOR SOFTWARE";
const char kVersion210[] = "2.1.0";
const char kVersion220[] = "2.2.0";

long long DateKey(const CPackedDateTime& date)
{
    // Month and day take 4 and 5 bits: the key orders like (year, month, day).
    return static_cast<long long>(date.GetYear()) * 512 + date.GetMonth() * 32 + date.GetDay();
}

}  // namespace LegacyFormat

using namespace LegacyFormat;

namespace {

CStringW CutName(const CStringW& strName)
{
    // Longer names keep their first kMaxNameLength characters.
    return strName.GetLength() > kMaxNameLength ? strName.Left(kMaxNameLength) : strName;
}

template <class T>
void DeleteAll(BX_Array<T*>& arr)
{
    // The array is emptied after the deletes, so no deleted pointer stays in it.
    for (int i = 0; i < arr.GetSize(); ++i) delete arr[i];
    arr.RemoveAll();
}

// Throws the archive's read error unless nCount entries of at least nMinBytes each can follow.
void CheckCount(CFileArchive& ar, DWORD nCount, DWORD nMinBytes)
{
    // The product is taken in 64 bits so a huge count cannot wrap. For example, 0x40000000 entries
    // of 16 bytes is 16 GiB, which is more than remains, so the call throws before any allocation
    // or loop.
    if (static_cast<unsigned long long>(nCount) * nMinBytes > ar.GetRemaining())
        throw CFileArchive::kArchiveReadError;
}

template <class Stream>
void ReadID(Stream& ar, CUserID& id)
{
    DWORD dwPart1 = 0;
    DWORD dwPart2 = 0;
    ar.ReadInt32(dwPart1);
    ar.ReadInt32(dwPart2);
    // First part, then second part; the template lets both stream types share the order.
    id.Set(dwPart1, dwPart2);
}

}  // namespace

void ReadLegacyID(CFileArchive& ar, CUserID& id)
{
    ReadID(ar, id);
}

void ReadLegacyID(CFileByteStream& ar, CUserID& id)
{
    ReadID(ar, id);
}

void ReadLegacyDate(CFileArchive& ar, CHistoryDate& date)
{
    DWORD dwWord1 = 0;
    DWORD dwWord2 = 0;
    ar.ReadInt32(dwWord1);
    ar.ReadInt32(dwWord2);
    date.SetWords(dwWord1, dwWord2);
}

namespace {

// A message with its texts, IDs and names; null when memory runs out.
CLegacyMessage* NewMessage(const CUserID& third, const CUserID& sender,
                           const CStringW& strSenderName, const CUserID& receiver,
                           const CStringW& strRecvName, const CStringW& strTextA,
                           const CStringW& strTextB, WORD wType, const CHistoryDate& date)
{
    CLegacyMessage* pMsg = new (std::nothrow) CLegacyMessage;
    if (pMsg == nullptr)
        return nullptr;
    pMsg->m_idThird = third;
    pMsg->m_date = date;
    pMsg->m_strTextA = strTextA;
    pMsg->m_strTextB = strTextB;
    pMsg->m_idSender = sender;
    pMsg->m_idRecv = receiver;
    pMsg->m_wType = wType;
    // Names are stored only when given. Otherwise the getters later fall back to the ID's text.
    if (!strSenderName.IsEmpty())
        pMsg->SetSenderName(strSenderName);
    if (!strRecvName.IsEmpty())
        pMsg->SetRecvName(strRecvName);
    return pMsg;
}

}  // namespace

// ---- CLegacyBlockReader -----------------------------------------------------------------------

bool CLegacyBlockReader::Open(CFileByteStream& ar, DWORD dwOffset, bool bTyped)
{
    m_pStream = &ar;
    m_bTyped = bTyped;
    m_dwCount = 0;
    // Offset 0 means there is no block, and an offset at or past the end cannot start one.
    // m_dwCount is already 0 when the call answers false.
    if (dwOffset == 0 || static_cast<LONGLONG>(dwOffset) >= ar.GetLength())
        return false;
    ar.Seek(dwOffset, FILE_BEGIN);
    DWORD dwCount = 0;
    ar.ReadInt32(dwCount);
    const DWORD dwMinRecord = bTyped ? kMinRecord220Bytes : kMinRecord210Bytes;
    if (static_cast<unsigned long long>(dwCount) * dwMinRecord >
        static_cast<unsigned long long>(ar.GetRemaining()))
        throw CFileByteStream::kFileStreamError;
    m_dwCount = dwCount;
    return true;
}

void CLegacyBlockReader::Read(CLegacyRecord& rec)
{
    CFileByteStream& ar = *m_pStream;
    // Fields are read in this order: text A, date, sender, sender name, receiver, receiver name,
    // text B, and then the type, only for a typed block.
    ReadRepeated(m_textA, rec.strTextA);
    ar.LoadObject(rec.date);
    ReadLegacyID(ar, rec.sender);
    ReadRepeated(m_senderName, rec.strSenderName);
    ReadLegacyID(ar, rec.receiver);
    ReadRepeated(m_recvName, rec.strRecvName);
    ar.ReadString(rec.strTextB);
    // The record is reused across the loop, so an untyped block must not keep the type left by the
    // previous record.
    rec.wType = 0;
    if (m_bTyped)
        ar.ReadInt16(rec.wType);
}

void CLegacyBlockReader::ReadRepeated(Field& field, CStringW& value)
{
    const char* pBytes = nullptr;
    DWORD dwCount = 0;
    m_pStream->ReadStringView(pBytes, dwCount);
    // Each field remembers its last two raw texts and their decoded forms. Matching bytes reuse
    // the decoded text without decoding again. The slot used last is tried first, and bRead keeps
    // a never-filled slot from matching.
    for (int k = 0; k < 2; ++k) {
        Text& text = field.texts[(field.iLast + k) % 2];
        if (text.bRead && dwCount == text.bytes.size() &&
            (dwCount == 0 || std::memcmp(pBytes, text.bytes.data(), dwCount) == 0)) {
            field.iLast = (field.iLast + k) % 2;
            value = text.text;
            return;
        }
    }
    // A new text takes the place of the one used longer ago.
    field.iLast = 1 - field.iLast;
    Text& text = field.texts[field.iLast];
    text.bytes.assign(pBytes, dwCount);
    CFileByteStream::DecodeString(text.bytes, text.text);
    text.bRead = true;
    value = text.text;
}

// ---- CLegacyMessage ----------------------------------------------------------------------------

void CLegacyMessage::SetSenderName(const CStringW& strName)
{
    m_strSenderName = CutName(strName);
}

void CLegacyMessage::SetRecvName(const CStringW& strName)
{
    m_strRecvName = CutName(strName);
}

const CStringW& CLegacyMessage::GetSenderName()
{
    // Falls back to the ID's text and keeps it in the member, which is why the getter is not
    // const. An invalid ID gives "Invalid ID".
    if (m_strSenderName.IsEmpty())
        m_idSender.FormatToW(m_strSenderName);
    return m_strSenderName;
}

const CStringW& CLegacyMessage::GetRecvName()
{
    if (m_strRecvName.IsEmpty())
        m_idRecv.FormatToW(m_strRecvName);
    return m_strRecvName;
}

// ---- CLegacyP2PDay -----------------------------------------------------------------------------

CLegacyP2PDay::~CLegacyP2PDay()
{
    // The qualified call makes this class's own Clear run.
    CLegacyP2PDay::Clear();
}

int CLegacyP2PDay::Clear()
{
    DeleteAll(m_arrMessages);
    return 0;
}

CLegacyMessage* CLegacyP2PDay::GetAt(int i) const
{
    return i >= 0 && i < m_arrMessages.GetSize() ? m_arrMessages[i] : nullptr;
}

CLegacyMessage* CLegacyP2PDay::AddMessage(const CUserID& sender, const CStringW& strSenderName,
                                          const CUserID& receiver, const CStringW& strRecvName,
                                          const CStringW& strTextA, const CStringW& strTextB,
                                          WORD wType, const CHistoryDate& date)
{
    CLegacyMessage* pMsg = NewMessage(m_idPeer, sender, strSenderName, receiver, strRecvName,
                                      strTextA, strTextB, wType, date);
    if (pMsg == nullptr)
        return nullptr;
    // The day's names come from its first message only. When the peer sent that message, the
    // owner's name is the receiver's name.
    if (m_arrMessages.GetSize() == 0) {
        // Name 1 is the owner's, name 2 the peer's.
        if (sender == m_idPeer) {
            m_strName1 = CutName(strRecvName);
            m_strName2 = CutName(strSenderName);
        } else {
            m_strName1 = CutName(strSenderName);
            m_strName2 = CutName(strRecvName);
        }
    }
    m_arrMessages.Add(pMsg);
    return pMsg;
}

int CLegacyP2PDay::SerializeHeader(bool bLoad, CFileArchive& ar)
{
    // Load order: name 1, name 2, offset 1, offset 2.
    if (bLoad) {
        CStringW strName;
        ar.ReadString(strName);
        m_strName1 = CutName(strName);
        ar.ReadString(strName);
        m_strName2 = CutName(strName);
        ar.ReadInt32(m_dwOffset1);
        ar.ReadInt32(m_dwOffset2);
    }
    return 0;
}

bool CLegacyP2PDay::ReadBlock(CFileByteStream& ar, bool bTyped)
{
    CLegacyBlockReader reader;
    // Only offset 1 is read here. Messages are appended to those the day already holds.
    if (!reader.Open(ar, m_dwOffset1, bTyped))
        return false;
    CLegacyRecord rec;
    for (DWORD i = 0; i < reader.GetCount(); ++i) {
        reader.Read(rec);
        // Stops at the first allocation failure; the messages added before it stay.
        if (AddMessage(rec.sender, rec.strSenderName, rec.receiver, rec.strRecvName, rec.strTextA,
                       rec.strTextB, rec.wType, rec.date) == nullptr)
            return false;
    }
    return true;
}

// ---- CLegacyP2PHistory -------------------------------------------------------------------------

CLegacyP2PHistory::~CLegacyP2PHistory()
{
    CLegacyP2PHistory::Clear();
}

int CLegacyP2PHistory::Clear()
{
    DeleteAll(m_arrDays);
    m_bModified = 1;
    return 0;
}

CLegacyP2PDay* CLegacyP2PHistory::GetDay(int i) const
{
    return i >= 0 && i < m_arrDays.GetSize() ? m_arrDays[i] : nullptr;
}

const CStringW& CLegacyP2PHistory::GetPeerName()
{
    if (m_strPeerName.IsEmpty())
        m_idPeer.FormatToW(m_strPeerName);
    return m_strPeerName;
}

int CLegacyP2PHistory::LowerBound(long long llKey) const
{
    int lo = 0;
    int hi = m_arrDays.GetSize();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        // Finds the first day whose key is not less than llKey. With keys [10,20,20,30] and key
        // 20, the answer is 1.
        if (DateKey(m_arrDays[mid]->m_date) < llKey)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

CLegacyP2PDay* CLegacyP2PHistory::FindDay(const CHistoryDate& date) const
{
    const long long llKey = DateKey(date);
    const int i = LowerBound(llKey);
    // When several days share a date, the first of them is found.
    if (i < m_arrDays.GetSize() && DateKey(m_arrDays[i]->m_date) == llKey)
        return m_arrDays[i];
    return nullptr;
}

CLegacyP2PDay* CLegacyP2PHistory::InsertDay(const CHistoryDate& date)
{
    CLegacyP2PDay* pDay = new (std::nothrow) CLegacyP2PDay;
    if (pDay == nullptr)
        return nullptr;
    pDay->m_date = date;
    pDay->m_idPeer = m_idPeer;
    // Before the first later day: after every day with an equal or earlier date.
    const long long llKey = DateKey(date);
    int lo = 0;
    int hi = m_arrDays.GetSize();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        // The <= makes this an upper bound: inserting 20 into [10,20,20,30] puts the new day at
        // index 3. On allocation failure the array is left unchanged.
        if (DateKey(m_arrDays[mid]->m_date) <= llKey)
            lo = mid + 1;
        else
            hi = mid;
    }
    m_arrDays.InsertAt(lo, pDay);
    return pDay;
}

int CLegacyP2PHistory::LoadHeaders(bool bLoad, CFileArchive& ar)
{
    if (!bLoad)
        return 0;
    CStringW strName;
    // Index order: peer name, a value, the day count, and then each day's date followed by its
    // header.
    ar.ReadString(strName);
    m_strPeerName = CutName(strName);
    ar.ReadInt32(m_dwValue);
    DWORD dwDays = 0;
    ar.ReadInt32(dwDays);
    CheckCount(ar, dwDays, kMinDayEntryBytes);

    // The entry's days are read first and then merged into the date-ordered array in one pass, so
    // that an index listing its days in any order costs n log n, not n squared.
    struct DayHeader {
        long long llKey;
        CLegacyP2PDay* pDay;
    };
    std::vector<DayHeader> newDays;
    newDays.reserve(dwDays);
    // Deletes every day object still held by newDays, on a normal return or a throw. That covers
    // headers merged into another day, and the entries left when a read throws part way through.
    struct Guard {
        std::vector<DayHeader>& days;
        ~Guard()
        {
            for (DayHeader& h : days) delete h.pDay;
        }
    } guard{newDays};

    for (DWORD i = 0; i < dwDays; ++i) {
        // Plain new may throw. The day is pushed before the reads that may throw, so the guard
        // already owns it.
        CLegacyP2PDay* pDay = new CLegacyP2PDay;
        newDays.push_back(DayHeader{0, pDay});
        ReadLegacyDate(ar, pDay->m_date);
        pDay->m_idPeer = m_idPeer;
        pDay->SerializeHeader(true, ar);
        newDays.back().llKey = DateKey(pDay->m_date);
    }
    // Stable sorting keeps the file order among equal dates, so the header read last is also met
    // last and overwrites the earlier ones.
    std::stable_sort(newDays.begin(), newDays.end(),
                     [](const DayHeader& a, const DayHeader& b) { return a.llKey < b.llKey; });

    // A day already known takes the header read last; among the new ones an equal date keeps the
    // first day object with the last header.
    std::vector<CLegacyP2PDay*> added;
    for (DayHeader& h : newDays) {
        // FindDay only searches the known days, and added is in date order. Example: new dates 5,
        // 3, 5 sort to 3, 5a, 5b. 5a is added, then 5b's names and offsets are copied onto 5a, and
        // the guard deletes 5b.
        CLegacyP2PDay* pTarget = FindDay(h.pDay->m_date);
        if (pTarget == nullptr && !added.empty() && DateKey(added.back()->m_date) == h.llKey)
            pTarget = added.back();
        if (pTarget != nullptr) {
            pTarget->m_strName1 = h.pDay->m_strName1;
            pTarget->m_strName2 = h.pDay->m_strName2;
            pTarget->m_dwOffset1 = h.pDay->m_dwOffset1;
            pTarget->m_dwOffset2 = h.pDay->m_dwOffset2;
            continue;
        }
        added.push_back(h.pDay);
        h.pDay = nullptr;  // moved to `added`
    }
    if (added.empty())
        return 0;

    // Merge: no added day has the date of a known one.
    BX_Array<CLegacyP2PDay*> merged;
    merged.SetSize(0, 1024);
    int iOld = 0;
    size_t iNew = 0;
    // A linear merge of two date-ordered sequences.
    while (iOld < m_arrDays.GetSize() || iNew < added.size()) {
        if (iNew == added.size() ||
            (iOld < m_arrDays.GetSize() &&
             DateKey(m_arrDays[iOld]->m_date) <= DateKey(added[iNew]->m_date)))
            merged.Add(m_arrDays[iOld++]);
        else
            merged.Add(added[iNew++]);
    }
    m_arrDays.RemoveAll();
    // From here on the pointers live only in m_arrDays, and its Clear deletes them.
    m_arrDays.Copy(merged);
    return 0;
}

// ---- CLegacyMeeting ----------------------------------------------------------------------------

CLegacyMeeting::~CLegacyMeeting()
{
    CLegacyMeeting::Clear();
}

int CLegacyMeeting::Clear()
{
    DeleteAll(m_arrMessages);
    return 0;
}

CLegacyMessage* CLegacyMeeting::GetAt(int i) const
{
    return i >= 0 && i < m_arrMessages.GetSize() ? m_arrMessages[i] : nullptr;
}

CLegacyMessage* CLegacyMeeting::AddMessage(const CUserID& sender, const CStringW& strSenderName,
                                           const CUserID& receiver, const CStringW& strRecvName,
                                           const CStringW& strTextA, const CStringW& strTextB,
                                           const CHistoryDate& date)
{
    // Meeting records carry no message type.
    CLegacyMessage* pMsg = NewMessage(sender, sender, strSenderName, receiver, strRecvName,
                                      strTextA, strTextB, 0, date);
    if (pMsg == nullptr)
        return nullptr;
    m_arrMessages.Add(pMsg);
    return pMsg;
}

int CLegacyMeeting::SerializeHeader(bool bLoad, CFileArchive& ar)
{
    // Load order: offset, date, then two values.
    if (bLoad) {
        ar.ReadInt32(m_dwOffset);
        ReadLegacyDate(ar, m_date);
        ar.ReadInt32(m_dwValueA);
        ar.ReadInt32(m_dwValueB);
    }
    return 0;
}

bool CLegacyMeeting::ReadMessages(CFileByteStream& ar)
{
    CLegacyBlockReader reader;
    // Meeting blocks are always read in the untyped layout.
    if (!reader.Open(ar, m_dwOffset, false))
        return false;
    CLegacyRecord rec;
    for (DWORD i = 0; i < reader.GetCount(); ++i) {
        reader.Read(rec);
        if (AddMessage(rec.sender, rec.strSenderName, rec.receiver, rec.strRecvName, rec.strTextA,
                       rec.strTextB, rec.date) == nullptr)
            return false;
    }
    return true;
}

// ---- CLegacyMeetList ---------------------------------------------------------------------------

CLegacyMeetList::~CLegacyMeetList()
{
    CLegacyMeetList::Clear();
}

int CLegacyMeetList::Clear()
{
    DeleteAll(m_arrMeetings);
    // Emptied together with the array, so the map holds no pointer to a deleted meeting.
    m_mapByName.clear();
    return 0;
}

CLegacyMeeting* CLegacyMeetList::GetAt(int i) const
{
    return i >= 0 && i < m_arrMeetings.GetSize() ? m_arrMeetings[i] : nullptr;
}

CLegacyMeeting* CLegacyMeetList::AddMeeting(const CStringW& strName)
{
    // Answers null on allocation failure, before anything is added.
    CLegacyMeeting* pMeeting = new (std::nothrow) CLegacyMeeting;
    if (pMeeting == nullptr)
        return nullptr;
    pMeeting->SetName(strName);
    m_arrMeetings.Add(pMeeting);
    // The first meeting of a name is the one found by name.
    m_mapByName.emplace(std::wstring(strName.GetString(), static_cast<size_t>(strName.GetLength())),
                        pMeeting);
    return pMeeting;
}

CLegacyMeeting* CLegacyMeetList::FindByName(const CStringW& strName) const
{
    const auto it = m_mapByName.find(
        std::wstring(strName.GetString(), static_cast<size_t>(strName.GetLength())));
    return it != m_mapByName.end() ? it->second : nullptr;
}

int CLegacyMeetList::LoadAll(bool bLoad, CFileArchive& ar)
{
    if (!bLoad)
        return 0;
    DWORD dwCount = 0;
    ar.ReadInt32(dwCount);
    // A repeated name reuses its meeting, and the later entry's header overwrites the earlier one.
    // -1 reports only an allocation failure; read errors come from the archive.
    CheckCount(ar, dwCount, kMinMeetingEntryBytes);
    for (DWORD i = 0; i < dwCount; ++i) {
        CStringW strName;
        ar.ReadString(strName);
        CLegacyMeeting* pMeeting = FindByName(strName);
        if (pMeeting == nullptr)
            pMeeting = AddMeeting(strName);
        if (pMeeting == nullptr)
            return -1;
        pMeeting->SerializeHeader(true, ar);
    }
    return 0;
}
