/*
 * Turns the client's message records into stored history and tells the main window what changed.
 * OnRecord parses a record, rewrites the text of the three untyped kinds with the record's
 * pictures, and hands it to the store method of its kind; the six On…Record entry points only pass
 * their kind in. Each store method calls the data manager and sends notices only when the manager
 * accepted the message. GetBmpPathByIndex answers the client's questions about numbered pictures.
 */
#include "HistoryMsgReceiver.h"

#include <ctime>

#include "EmotionManager.h"
#include "ScrollkeepData.h"
#include "ViewerMessages.h"

namespace {

bool MainWindowExists()
{
    return g_hMainWnd != nullptr && ::IsWindow(g_hMainWnd);
}

void Notify(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // SendMessage is synchronous: the window's handler has finished before this returns, which
    // lets callers pass addresses of their own locals.
    if (MainWindowExists())
        ::SendMessageW(g_hMainWnd, uMsg, wParam, lParam);
}

}  // namespace

CScrollkeepData* CHistoryMsgReceiver::Data()
{
    return CScrollkeepData::GetInstance();
}

bool CHistoryMsgReceiver::OnRecord(ULONG_PTR dwKind, const void* pData, DWORD cbData)
{
    ClientRecord msg;
    // A record that does not parse stores nothing and sends no notice.
    if (!ParseClientRecord(dwKind, pData, cbData, msg))
        return false;
    switch (dwKind) {
        case kClientP2PRecord:
        case kClientGroupRecord:
        case kClientMeetingRecord:
            // Only the three untyped kinds have their text rewritten with the record's pictures;
            // typed text is stored as parsed.
            msg.strText = ApplyPictureMarkup(msg.strText, msg.pictures);
            break;
        default:
            break;
    }
    switch (dwKind) {
        case kClientP2PRecord:
        case kClientTypedP2PRecord:
            return StoreP2PMessage(msg);
        case kClientGroupRecord:
        case kClientTypedGroupRecord:
            return StoreGroupMessage(msg);
        // Every kind not named above, the untyped and typed meeting kinds among them, is stored as
        // a meeting message.
        default:
            return StoreMeetingMessage(msg);
    }
}

bool CHistoryMsgReceiver::OnP2PRecord(const void* pData, DWORD cbData)
{
    return OnRecord(kClientP2PRecord, pData, cbData);
}

bool CHistoryMsgReceiver::OnGroupRecord(const void* pData, DWORD cbData)
{
    return OnRecord(kClientGroupRecord, pData, cbData);
}

bool CHistoryMsgReceiver::OnMeetingRecord(const void* pData, DWORD cbData)
{
    return OnRecord(kClientMeetingRecord, pData, cbData);
}

bool CHistoryMsgReceiver::OnTypedP2PRecord(const void* pData, DWORD cbData)
{
    return OnRecord(kClientTypedP2PRecord, pData, cbData);
}

bool CHistoryMsgReceiver::OnTypedGroupRecord(const void* pData, DWORD cbData)
{
    return OnRecord(kClientTypedGroupRecord, pData, cbData);
}

bool CHistoryMsgReceiver::OnTypedMeetingRecord(const void* pData, DWORD cbData)
{
    return OnRecord(kClientTypedMeetingRecord, pData, cbData);
}

bool CHistoryMsgReceiver::StoreP2PMessage(const ClientRecord& msg)
{
    CScrollkeepData* pData = Data();
    if (pData == nullptr)
        return false;
    bool bNewPeer = false, bNewDay = false;
    bool bStored;
    if (msg.dwKind == kClientTypedP2PRecord) {
        bStored = pData->AddTypedP2PMessage(msg.sender, msg.strSenderAlias, msg.receiver,
                                            msg.strReceiverAlias, msg.strText, msg.strTime,
                                            msg.byFlag != 0 ? 1 : 0, bNewPeer, bNewDay);
    } else {
        bStored =
            pData->AddP2PMessage(msg.sender, msg.strSenderAlias, msg.receiver, msg.strReceiverAlias,
                                 msg.strText, msg.strTime, bNewPeer, bNewDay);
    }
    if (!bStored)
        return false;
    // Both notices name the peer, so the frame can tell whether its selected person got the
    // message.
    const CUserID peer = msg.sender == pData->m_ownerId ? msg.receiver : msg.sender;
    Notify(bNewPeer ? WM_SK_PERSON_ADDED : WM_SK_P2P_MESSAGE, reinterpret_cast<WPARAM>(&peer), 0);
    if (bNewDay)
        Notify(WM_SK_P2P_DATES_CHANGED, 0, 0);
    return true;
}

bool CHistoryMsgReceiver::StoreGroupMessage(const ClientRecord& msg)
{
    CScrollkeepData* pData = Data();
    // Group numbers are positive; -1 stands for the groups root and "all groups".
    if (pData == nullptr || msg.nGroup <= 0)
        return false;
    bool bNewGroup = false, bNewDay = false, bAddedToDay = false;
    if (!pData->AddGroupMessage(msg.nGroup, msg.strGroupName, msg.sender, msg.strSenderAlias,
                                msg.receiver, msg.strReceiverAlias, msg.strText, msg.strTime,
                                bNewGroup, bNewDay, bAddedToDay)) {
        return false;
    }
    const WPARAM wGroup = static_cast<WPARAM>(msg.nGroup);
    Notify(bNewGroup ? WM_SK_GROUP_ADDED : WM_SK_GROUP_MESSAGE, wGroup, 0);
    if (bNewDay)
        Notify(WM_SK_GROUP_DATES_CHANGED, wGroup, 0);
    return true;
}

bool CHistoryMsgReceiver::StoreMeetingMessage(const ClientRecord& msg)
{
    CScrollkeepData* pData = Data();
    if (pData == nullptr)
        return false;
    bool bNewMeeting = false, bNewDay = false;
    if (!pData->AddMeetingMessage(msg.initiator, msg.nMeetID, msg.sender, msg.strSenderAlias,
                                  msg.receiver, msg.strReceiverAlias, msg.strText, msg.strTime,
                                  bNewMeeting, bNewDay)) {
        return false;
    }
    Notify(bNewMeeting ? WM_SK_MEETING_ADDED : WM_SK_MEETING_MESSAGE,
           reinterpret_cast<WPARAM>(&msg.initiator), static_cast<LPARAM>(msg.nMeetID));
    if (bNewDay) {
        // The day is worked out from the record's time text, with the current time passed
        // alongside.
        const int nDay = ClientRecordDay(msg.strTime, ::time(nullptr));
        Notify(WM_SK_MEETING_DATE_ADDED, static_cast<WPARAM>(nDay), 0);
    }
    return true;
}

int CHistoryMsgReceiver::GetBmpPathByIndex(int nNumber, CStringW& strPath)
{
    // The views enter every picture object they show under its number; the client asks by the
    // same number, as an unsigned key. An unknown number leaves the path empty.
    strPath.Empty();
    if (CEmotionManager* pEmotions = CEmotionManager::GetInstance())
        pEmotions->GetPicturePath(static_cast<UINT>(nNumber), strPath);
    // Always 0; the answer is the path.
    return 0;
}
