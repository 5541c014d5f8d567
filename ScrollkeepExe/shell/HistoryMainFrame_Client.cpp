// CHistoryMainFrame: the client link (WM_COPYDATA requests, the picture-path reply, the held open
// requests, the group-removal broadcast) and what the frame asks of the panes.
#include "HistoryMainFrame.h"
#include "ScrollkeepData.h"
#include "StoreHost.h"

namespace {

// What RemoveGroupEnumProc needs for one broadcast.
struct RemoveGroupContext {
    HWND hWndSkip;
    CUserID owner;
    const std::vector<BYTE>* pNotice;
};

// A WM_COPYDATA to a window of the client that gives up on a hung or slow window.
void SendBlock(HWND hWndTo, ULONG_PTR dwData, const std::vector<BYTE>& block)
{
    COPYDATASTRUCT cds = {};
    cds.dwData = dwData;
    cds.cbData = static_cast<DWORD>(block.size());
    cds.lpData = const_cast<BYTE*>(block.data());
    DWORD_PTR dwResult = 0;
    ::SendMessageTimeoutW(hWndTo, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds),
                          SMTO_ABORTIFHUNG | SMTO_BLOCK, CHistoryMainFrame::kClientSendTimeoutMs,
                          &dwResult);
}

}  // namespace

BOOL CALLBACK RemoveGroupEnumProc(HWND hWnd, LPARAM lParam) noexcept
{
    if (hWnd == nullptr)
        return FALSE;
    const auto* pContext = reinterpret_cast<const RemoveGroupContext*>(lParam);
    if (pContext == nullptr || hWnd == pContext->hWndSkip)
        return TRUE;
    // The title as the system keeps it: asking the window (WM_GETTEXT) would wait for a hung one.
    wchar_t szTitle[260] = {};
    ::InternalGetWindowText(hWnd, szTitle, 260);
    if (IsClientWindowTitle(szTitle, pContext->owner))
        SendBlock(hWnd, kClientRemoveGroupNotice, *pContext->pNotice);
    return TRUE;
}

void CHistoryMainFrame::BroadcastGroupRemoval(int nGroup)
{
    CScrollkeepData* pData = CScrollkeepData::GetInstance();
    if (pData == nullptr)
        return;
    const std::vector<BYTE> notice = BuildRemoveGroupNotice(pData->m_ownerId, nGroup);
    RemoveGroupContext context = {m_hWnd, pData->m_ownerId, &notice};
    ::EnumWindows(RemoveGroupEnumProc, reinterpret_cast<LPARAM>(&context));
}

// ---- requests ---------------------------------------------------------------------------------

LRESULT CHistoryMainFrame::OnCopyData(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    const auto* pcds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (pcds == nullptr)
        return 0;
    // Null data with a length, or a length beyond what a stream can address, is no request.
    if ((pcds->lpData == nullptr && pcds->cbData != 0) || pcds->cbData > 0x7FFFFFFFUL)
        return 0;
    const ULONG_PTR dwKind = pcds->dwData;
    switch (dwKind) {
        case kClientOpenPerson:
        case kClientOpenGroup:
        case kClientOpenMeeting: {
            CStringA strText;
            if (ReadClientText(pcds->lpData, pcds->cbData, strText))
                OnClientOpen(dwKind, strText);
            break;
        }
        case kClientQuit: {
            CStringA strText;
            // Only the loop ends here; the window's owner destroys it after the loop.
            if (ReadClientText(pcds->lpData, pcds->cbData, strText) &&
                IsQuitText(strText, m_strQuitText)) {
                ::PostQuitMessage(0);
            }
            break;
        }
        case kClientPicturePath: {
            int nNumber = 0;
            if (ReadPictureNumber(pcds->lpData, pcds->cbData, nNumber))
                SendPicturePathReply(reinterpret_cast<HWND>(wParam), nNumber);
            break;
        }
        default:
            if (IsClientRecordKind(dwKind))
                m_receiver.OnRecord(dwKind, pcds->lpData, pcds->cbData);
            break;
    }
    return 0;
}

void CHistoryMainFrame::SendPicturePathReply(HWND hWndTo, int nNumber)
{
    // The reply goes to the client's window; never back into this one.
    if (hWndTo == nullptr || hWndTo == m_hWnd || !::IsWindow(hWndTo))
        return;
    CStringW strPath;
    m_receiver.GetBmpPathByIndex(nNumber, strPath);
    SendBlock(hWndTo, kClientPicturePath, BuildPicturePathReply(nNumber, strPath));
}

bool CHistoryMainFrame::CanRunClientOpens() const
{
    // A box or file dialog owned by the frame disables it; before the login filled the window
    // it is not g_hMainWnd yet.
    return g_hMainWnd == m_hWnd && ::IsWindowEnabled(m_hWnd);
}

void CHistoryMainFrame::OnClientOpen(ULONG_PTR dwKind, const CStringA& strText)
{
    if (m_heldOpens.empty() && CanRunClientOpens()) {
        RunClientOpen(dwKind, strText);
        return;
    }
    m_heldOpens.push_back({dwKind, strText});
    if (CanRunClientOpens() && !m_bFlushPosted)
        m_bFlushPosted = PostMessage(WM_SK_FLUSH_CLIENT_OPENS) != FALSE;
}

LRESULT CHistoryMainFrame::OnEnable(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    bHandled = FALSE;
    if (wParam != FALSE && !m_heldOpens.empty() && !m_bFlushPosted)
        m_bFlushPosted = PostMessage(WM_SK_FLUSH_CLIENT_OPENS) != FALSE;
    return 0;
}

LRESULT CHistoryMainFrame::OnFlushClientOpens(UINT, WPARAM, LPARAM, BOOL&)
{
    m_bFlushPosted = false;
    // Each open may show a box of its own; the rest waits for the frame to be enabled again.
    while (!m_heldOpens.empty() && CanRunClientOpens()) {
        const HeldOpen open = m_heldOpens.front();
        m_heldOpens.pop_front();
        RunClientOpen(open.dwKind, open.strText);
    }
    return 0;
}

void CHistoryMainFrame::RunClientOpen(ULONG_PTR dwKind, const CStringA& strText)
{
    switch (dwKind) {
        case kClientOpenPerson: {
            CUserID id;
            id.Parse(strText);
            OpenPersonHistory(id);
            break;
        }
        case kClientOpenGroup:
            OpenGroupHistory(CStringW(strText));
            break;
        case kClientOpenMeeting:
            OpenMeetingHistory(CStringW(strText));
            break;
        default:
            break;
    }
}
