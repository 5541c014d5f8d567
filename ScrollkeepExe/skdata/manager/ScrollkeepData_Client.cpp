// CScrollkeepData: the message records of the client link. Each one updates the caches and the
// day indexes; the database is written only while the write-suppress switch is clear (in the
// viewer it is always set: the client writes its own history file).
#include <ctime>

#include "ScrollkeepData.h"

namespace {

const wchar_t* TextOrEmpty(const wchar_t* psz)
{
    return psz != nullptr ? psz : L"";
}

// The moment of a record: its time text, else now. A text that does not read counts as none, so
// that the caches and the file the message in the same place.
BX_DateTimeEx RecordTime(const wchar_t* pszTime)
{
    BX_DateTimeEx time;
    if (pszTime == nullptr || !time.ParseW(pszTime)) {
        time.SetTimeT(::time(nullptr));
    }
    return time;
}

// The time text as a packed value; false without a text or for one that does not read. The
// packed parse wants a date and a time; a text with the date alone is read as that day at
// midnight.
bool ParsePackedTime(const wchar_t* pszTime, CPackedDateTime& out)
{
    if (pszTime == nullptr) {
        return false;
    }
    CPackedDateTime packed;
    if (packed.ParseW(pszTime)) {
        out = packed;
        return true;
    }
    BX_DateTimeEx time;
    if (!time.ParseW(pszTime)) {
        return false;
    }
    int nYear = 0, nMonth = 0, nDay = 0;
    time.GetDate(nYear, nMonth, nDay);
    CPackedDateTime fromParts;
    if (!fromParts.Set(nYear, nMonth, nDay, time.m_Time.GetHour(), time.m_Time.GetMinute(),
                       time.m_Time.GetSecond(), 0, 0)) {
        return false;
    }
    out = fromParts;
    return true;
}

}  // namespace

void CScrollkeepData::UpdateAlias(const CUserID& id, const wchar_t* pszAlias,
                                  const wchar_t* pszTime, BYTE bHaveP2P)
{
    if (!id.IsValid()) {
        return;  // would become a tree entry and a table name nobody can use
    }
    CPackedDateTime time;
    const bool bTime = ParsePackedTime(pszTime, time);
    if (CAliasInfo* pInfo = m_mapPeers.PLookup(id)) {
        pInfo->m_strAlias = TextOrEmpty(pszAlias);
        if (bTime) {
            pInfo->m_lastTime = time;
        }
        pInfo->m_bHaveP2P = bHaveP2P;
        return;
    }
    CAliasInfo info;
    info.m_strAlias = TextOrEmpty(pszAlias);
    if (bTime) {
        info.m_lastTime = time;
    }
    info.m_nReserved = -1;
    info.m_bHaveP2P = bHaveP2P;
    m_mapPeers.SetAt(id, info);
    if (!m_bNoDbWrite) {
        m_db.InsertAlias(id, info.m_strAlias, bHaveP2P ? TRUE : FALSE);
    }
}

bool CScrollkeepData::AddP2PMessage(const CUserID& sender, const wchar_t* pszSenderAlias,
                                    const CUserID& receiver, const wchar_t* pszReceiverAlias,
                                    const wchar_t* pszText, const wchar_t* pszTime, bool& bNewPeer,
                                    bool& bNewDay)
{
    bNewPeer = false;
    bNewDay = false;
    const bool bFromOwner = sender == m_ownerId;
    const CUserID peer = bFromOwner ? receiver : sender;
    if (!peer.IsValid()) {
        return false;
    }
    const CStringW strSenderAlias = TextOrEmpty(pszSenderAlias);
    const CStringW strReceiverAlias = TextOrEmpty(pszReceiverAlias);
    const CStringW& strPeerAlias = bFromOwner ? strReceiverAlias : strSenderAlias;

    if (bFromOwner) {
        UpdateAlias(m_ownerId, strSenderAlias, pszTime, 0);
    }
    CAliasInfo before;
    if (m_mapPeers.Lookup(peer, before)) {
        UpdateAlias(peer, strPeerAlias, pszTime, 1);
        if (before.m_bHaveP2P == 0) {
            if (!m_bNoDbWrite) {
                m_db.SetHaveP2P(peer, TRUE);
                m_db.CreateP2PTable(peer);
            }
            bNewPeer = true;
        }
        if (!m_bNoDbWrite) {
            // The stored aliases follow the record: the receiver's and the sender's as sent.
            const CStringW& strOwnerAlias = bFromOwner ? strSenderAlias : strReceiverAlias;
            if (before.m_strAlias != strPeerAlias) {
                m_db.SetAlias(peer, strPeerAlias);
            }
            CAliasInfo owner;
            m_mapPeers.Lookup(m_ownerId, owner);
            if (owner.m_strAlias != strOwnerAlias) {
                m_db.SetAlias(m_ownerId, strOwnerAlias);
            }
        }
    } else {
        UpdateAlias(peer, strPeerAlias, pszTime, 1);
        if (!m_bNoDbWrite) {
            m_db.CreateP2PTable(peer);
        }
        bNewPeer = true;
    }

    const BX_DateTimeEx time = RecordTime(pszTime);
    if (!m_bNoDbWrite) {
        m_db.InsertP2PMsg(sender, peer, time, TextOrEmpty(pszText), 0);
    }
    AddPeerToDay(time, peer, bNewDay);
    return true;
}

bool CScrollkeepData::AddTypedP2PMessage(const CUserID& sender, const wchar_t* pszSenderAlias,
                                         const CUserID& receiver, const wchar_t* pszReceiverAlias,
                                         const wchar_t* pszText, const wchar_t* pszTime,
                                         BYTE byFlag, bool& bNewPeer, bool& bNewDay)
{
    bNewPeer = false;
    bNewDay = false;
    const bool bFromOwner = sender == m_ownerId;
    const CUserID peer = bFromOwner ? receiver : sender;
    if (!peer.IsValid()) {
        return false;
    }
    const wchar_t* pszPeerAlias = bFromOwner ? pszReceiverAlias : pszSenderAlias;

    CAliasInfo before;
    if (m_mapPeers.Lookup(peer, before)) {
        // A peer that has history already is left as it is.
        if (before.m_bHaveP2P == 0) {
            UpdateAlias(peer, pszPeerAlias, pszTime, 1);
            if (!m_bNoDbWrite) {
                m_db.SetHaveP2P(peer, TRUE);
                m_db.CreateP2PTable(peer);
            }
            bNewPeer = true;
        }
    } else {
        UpdateAlias(peer, pszPeerAlias, pszTime, 1);
        if (!m_bNoDbWrite) {
            m_db.CreateP2PTable(peer);
        }
        bNewPeer = true;
    }

    const BX_DateTimeEx time = RecordTime(pszTime);
    if (!m_bNoDbWrite) {
        m_db.InsertP2PMsg(sender, peer, time, TextOrEmpty(pszText), byFlag != 0 ? 16 : 1);
    }
    AddPeerToDay(time, peer, bNewDay);
    return true;
}

void CScrollkeepData::AddPeerToDay(const BX_DateEx& day, const CUserID& peer, bool& bNewDay)
{
    const UINT nDay = static_cast<UINT>(day.m_nDays);
    CUserIDArray* pIds = nullptr;
    if (m_mapP2PDays.Lookup(nDay, pIds) && pIds != nullptr) {
        if (!pIds->Contains(peer)) {
            pIds->Add(peer);
            if (!m_bNoDbWrite) {
                m_db.UpdateP2PDate(day, *pIds);
            }
        }
        return;
    }
    pIds = new CUserIDArray;
    pIds->Add(peer);
    m_mapP2PDays.SetAt(nDay, pIds);
    if (!m_bNoDbWrite) {
        m_db.InsertP2PDate(day, *pIds);
    }
    // New to the index, not to the peer.
    bNewDay = true;
}

// The sender of a meeting or group message: a known one gets its stored alias set to the
// record's (the cache keeps its own), an unknown one a new entry without history.
void CScrollkeepData::NoteConversationSender(const CUserID& sender, const wchar_t* pszAlias)
{
    CAliasInfo info;
    if (m_mapPeers.Lookup(sender, info)) {
        const CStringW strAlias = TextOrEmpty(pszAlias);
        if (!m_bNoDbWrite && info.m_strAlias != strAlias) {
            m_db.SetAlias(sender, strAlias);
        }
        return;
    }
    UpdateAlias(sender, pszAlias, nullptr, 0);
}

bool CScrollkeepData::AddMeetingMessage(const CUserID& initiator, int nMeetID,
                                        const CUserID& sender, const wchar_t* pszSenderAlias,
                                        const CUserID& receiver, const wchar_t* pszReceiverAlias,
                                        const wchar_t* pszText, const wchar_t* pszTime,
                                        bool& bNewMeeting, bool& bNewDay)
{
    (void)pszReceiverAlias;  // the record carries it; no store keeps it
    bNewMeeting = false;
    bNewDay = false;
    if (!initiator.IsValid()) {
        return false;
    }
    NoteConversationSender(sender, pszSenderAlias);

    const BX_DateTimeEx time = RecordTime(pszTime);
    // Only the meetings that start on the message's day are looked at, from the latest back.
    bool bFound = false;
    for (int i = m_arrMeetings.GetSize() - 1;
         i >= 0 && m_arrMeetings[i].m_dtStart.m_nDays == time.m_nDays; --i) {
        if (m_arrMeetings[i].m_idInitiator == initiator && m_arrMeetings[i].m_nMeetID == nMeetID) {
            bFound = true;
            break;
        }
    }
    const int nCount = m_arrMeetings.GetSize();
    bNewDay = nCount == 0 || m_arrMeetings[nCount - 1].m_dtStart.m_nDays != time.m_nDays;
    if (!bFound) {
        if (!m_bNoDbWrite) {
            m_db.AddMeeting(initiator, static_cast<unsigned int>(nMeetID));
        }
        CMeetRecord meeting;
        meeting.m_nIndexID = nCount + 1;
        meeting.m_idInitiator = initiator;
        meeting.m_nMeetID = nMeetID;
        meeting.m_dtStart = time;
        m_arrMeetings.Add(meeting);
        bNewMeeting = true;
    }
    if (!m_bNoDbWrite) {
        m_db.InsertMeetMsg(initiator, nMeetID, sender, receiver, TextOrEmpty(pszText), time);
    }
    return true;
}

bool CScrollkeepData::AddGroupMessage(int nGroup, const wchar_t* pszGroupName,
                                      const CUserID& sender, const wchar_t* pszSenderAlias,
                                      const CUserID& receiver, const wchar_t* pszReceiverAlias,
                                      const wchar_t* pszText, const wchar_t* pszTime,
                                      bool& bNewGroup, bool& bNewDay, bool& bGroupAddedToDay)
{
    (void)pszReceiverAlias;
    bNewGroup = false;
    bNewDay = false;
    bGroupAddedToDay = false;
    NoteConversationSender(sender, pszSenderAlias);

    const CStringW strName = TextOrEmpty(pszGroupName);
    if (CGroupInfo* pGroup = FindGroup(nGroup)) {
        if (pGroup->m_strName != strName) {
            pGroup->m_strName = strName;
            if (!m_bNoDbWrite) {
                m_db.RenameGroup(nGroup, strName);
            }
        }
    } else {
        if (!m_bNoDbWrite) {
            // The group's row and its message table come together or not at all.
            if (m_db.BeginTransaction() == 0 && m_db.AddGroup(nGroup, strName) == 0) {
                m_db.CommitTransaction();
            } else {
                m_db.RollbackTransaction();
            }
        }
        CGroupInfo* pNew = new CGroupInfo;
        pNew->m_nGrpID = nGroup;
        pNew->m_strName = strName;
        pNew->m_lastTime.SetTimeT(::time(nullptr));
        pNew->m_nReserved = -1;
        m_mapGroups.SetAt(static_cast<UINT>(nGroup), pNew);
        bNewGroup = true;
    }
    if (!m_bNoDbWrite) {
        m_db.InsertGroupMsg(nGroup, sender, receiver, TextOrEmpty(pszText), pszTime);
    }

    BX_DateEx day;
    day.SetTimeT(::time(nullptr));
    BX_DateTimeEx time;
    if (pszTime != nullptr && time.ParseW(pszTime) && BX_DateEx::IsValidDays(time.m_nDays)) {
        day = time.Date();
    }
    BX_Array<int>* pGroups = nullptr;
    if (m_mapGroupDays.Lookup(day, pGroups) && pGroups != nullptr) {
        if (pGroups->Find(nGroup) < 0) {
            pGroups->Add(nGroup);
            if (!m_bNoDbWrite) {
                m_db.UpdateGroupDate(day, *pGroups);
            }
            bGroupAddedToDay = true;
        }
        return true;
    }
    pGroups = new BX_Array<int>;
    pGroups->Add(nGroup);
    m_mapGroupDays.SetAt(day, pGroups);
    if (!m_bNoDbWrite) {
        m_db.InsertGroupDate(day, *pGroups);
    }
    bNewDay = true;
    bGroupAddedToDay = true;
    return true;
}
