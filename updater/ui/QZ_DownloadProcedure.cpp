/*
 * Drives the wizard's download pane. Enter lists every entry of pMapNeedUpdateFiles that is not
 * yet complete, then starts the engine's download. From then on, two sources update the pane. The
 * engine's progress callbacks (UpdateStats with bFull FALSE) refresh the totals and the file's
 * row. A one-second stats timer (bFull TRUE) also recomputes the speed and time left. When all
 * bytes are done, or OnDownloadDone arrives, a one-shot kTimerNext calls the manager's Next a
 * second later. Each list row keeps its engine entry pointer as item data, which is how rows are
 * found by id and moved.
 */
#include "Panes.h"

#include <shlobj.h>

#include <vector>

#include "DownloadStats.h"
#include "UpdaterLog.h"
#include "UpdaterText.h"

namespace {

// Ticks of the speed average; kept for the whole process, as the pane is entered once.
unsigned s_nSpeedTicks = 0;

// Returns an empty string for a null entry or a null name, so callers never build a CStringW from
// a null pointer.
CStringW EntryName(const QZ_UpdateEntry* pEntry)
{
    return (pEntry != nullptr && pEntry->pszName != nullptr) ? CStringW(pEntry->pszName)
                                                             : CStringW();
}

}  // namespace

LRESULT QZ_DownloadProcedure::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_list = GetDlgItem(IDC_QZ_FILE_LIST);
    m_progress = GetDlgItem(IDC_QZ_DOWNLOAD_PROGRESS);
    m_list.SetExtendedListViewStyle(LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, FormatRes(IDS_QZ_COL_NAME), LVCFMT_LEFT, 140);
    m_list.InsertColumn(1, FormatRes(IDS_QZ_COL_SIZE), LVCFMT_CENTER, 65);
    m_list.InsertColumn(2, FormatRes(IDS_QZ_COL_STATUS), LVCFMT_CENTER, 50);
    return TRUE;
}

void QZ_DownloadProcedure::Enter()
{
    if (m_hWnd == nullptr)
        return;
    CMainDlg* pMain = g_pMainDlg;
    IUpdateMgr* pMgr = pMain->GetUpdateMgr();
    m_list.DeleteAllItems();
    m_nSpeed = 0;
    m_nBytes = 0;
    m_list.SetRedraw(FALSE);
    POSITION pos = pMain->pMapNeedUpdateFiles.GetStartPosition();
    while (pos != nullptr) {
        int nId = 0;
        QZ_UpdateEntry* pEntry = nullptr;
        pMain->pMapNeedUpdateFiles.GetNextAssoc(pos, nId, pEntry);
        if (pEntry == nullptr)
            continue;
        // Entries whose progress truncates to 100 or more are already complete and get no row. A
        // value such as 99.9 truncates to 99, so that entry is still listed.
        const float fProgress = pMgr->GetFileProgress(pEntry->nId);
        if (static_cast<int>(fProgress) >= 100)
            continue;
        CStringW strName = EntryName(pEntry);
        if (pEntry->nKind == kEntryKindDelete)
            strName += L" /del";
        // The entry pointer is stored as the row's item data. FindRowById and MoveRowToEnd depend
        // on it, and the entry stays owned by the engine.
        const int nRow =
            m_list.InsertItem(m_list.GetItemCount(), strName, reinterpret_cast<LPARAM>(pEntry));
        m_list.SetItemText(nRow, 1, FormatSize(pEntry->nSize));
        m_list.SetItemText(nRow, 2, FormatRes(IDS_QZ_PERCENT, ShownPercent(fProgress)));
    }
    m_list.SetRedraw(TRUE);
    m_list.Invalidate();
    m_progress.SetRange32(0, 100);

    SetDlgItemText(IDC_QZ_PRODUCT_NAME, pMain->PRODUCTNAME);
    if (const QZ_UpdateInfo* pInfo = pMgr->GetUpdateInfo()) {
        const CStringW strVersion(pInfo->pszVersion != nullptr ? pInfo->pszVersion : "");
        SetDlgItemText(IDC_QZ_VERSION, FormatRes(IDS_QZ_VERSION, strVersion.GetString()));
        SetDlgItemText(
            IDC_QZ_RELEASE_DATE,
            FormatRes(IDS_QZ_RELEASE_DATE, FormatReleaseDate(pInfo->nReleaseDay).GetString()));
    }
    // The first refresh and the stats timer come before StartDownload, so the pane shows zeros
    // rather than stale text. The parameter timer fires once, two seconds after the start.
    UpdateStats(TRUE, 0, -1, 0, 0, 0);
    SetTimer(kTimerStats, 1000);
    pMgr->StartDownload(pMgr->GetNeedUpdateList());
    SetTimer(kTimerParams, 2000);
    ShowWindow(SW_SHOW);
}

void QZ_DownloadProcedure::Leave()
{
    if (m_hWnd == nullptr)
        return;
    ShowWindow(SW_HIDE);
    KillTimer(kTimerStats);
    KillTimer(kTimerNext);
}

LRESULT QZ_DownloadProcedure::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    IUpdateMgr* pMgr = g_pMainDlg->GetUpdateMgr();
    unsigned nDone = 0, nTotal = 0;
    // The totals are read on every tick, although only the stats case uses them.
    pMgr->GetProgress(&nDone, &nTotal);
    switch (wParam) {
        case kTimerStats:
            m_nSpeed = SpeedTick(s_nSpeedTicks, m_nBytes);
            UpdateStats(TRUE, 0, -1, 0, 0, 0);
            // The test also holds when both values are 0. In that case the first tick already
            // schedules the move to the next pane.
            if (nDone == nTotal) {
                // Switching from the stats timer to the one-shot kTimerNext leaves a one-second
                // pause on the finished figures before Next runs.
                SetTimer(kTimerNext, 1000);
                KillTimer(kTimerStats);
            }
            break;
        case kTimerParams:
            KillTimer(kTimerParams);
            pMgr->SetDownloadParams(5, 5);
            break;
        case kTimerNext:
            KillTimer(kTimerNext);
            g_pMainDlg->Next();
            break;
        default:
            break;
    }
    return 0;
}

BOOL QZ_DownloadProcedure::OnDownloadProgress(int bFailed, QZ_UpdateEntry* pEntry, int nBytes,
                                              int nCurrent, int nTotal)
{
    if (m_hWnd == nullptr)
        return TRUE;
    if (pEntry != nullptr && pEntry->nKind == kEntryKindFolder) {
        // Folder entries only create a directory. An empty result means the engine's path would
        // leave CLTPATH and was refused, so nothing is created.
        const CStringW strFolder = g_pMainDlg->MakeSafeClientPath(EntryName(pEntry));
        if (!strFolder.IsEmpty())
            ::SHCreateDirectory(nullptr, strFolder);
    }
    // The bytes accumulate until the next stats tick, where SpeedTick turns them into m_nSpeed.
    m_nBytes += static_cast<unsigned>(nBytes);
    UpdateStats(FALSE, bFailed, pEntry != nullptr ? pEntry->nId : -1, nBytes, nCurrent, nTotal);
    return TRUE;
}

void QZ_DownloadProcedure::OnDownloadDone()
{
    if (m_hWnd != nullptr)
        SetTimer(kTimerNext, 1000);
}

void QZ_DownloadProcedure::OnFatalError()
{
    // The byte count is cleared, and the main window is asked to handle the fatal error. That path
    // may end the process.
    m_nBytes = 0;
    PostProcedureMessage(kActionFatalError);
}

LRESULT QZ_DownloadProcedure::OnCancel(WORD, WORD, HWND, BOOL&)
{
    if (IsCurrentPane())
        PostProcedureMessage(kActionAskQuit);
    return 0;
}

void QZ_DownloadProcedure::UpdateStats(BOOL bFull, int bFailed, int nId, int, int nCurrent,
                                       int nTotal)
{
    IUpdateMgr* pMgr = g_pMainDlg->GetUpdateMgr();
    unsigned nDone = 0, nAll = 0;
    pMgr->GetProgress(&nDone, &nAll);
    // With a speed of 0 the time left is shown blank, so no estimate is computed from that zero
    // speed.
    const CStringW strLeft =
        m_nSpeed != 0 ? FormatRes(IDS_QZ_TIME_LEFT,
                                  FormatDuration(TimeLeftMs(nDone, nAll, m_nSpeed)).GetString())
                      : FormatRes(IDS_QZ_TIME_LEFT, L"");
    const CStringW strPercent = FormatRes(IDS_QZ_PERCENT, PercentDone(nDone, nAll));
    const CStringW strSizes =
        FormatRes(IDS_QZ_SIZES, FormatSize(nDone).GetString(), FormatSize(nAll).GetString());
    // m_nSpeed is kept in KB per second, so it is scaled by 1000 before being formatted like a
    // byte size.
    const CStringW strSpeed = FormatRes(IDS_QZ_SPEED, FormatSize(m_nSpeed * 1000u).GetString());
    SetDlgItemText(IDC_QZ_SIZES, strSizes);
    SetDlgItemText(IDC_QZ_PERCENT, strPercent);
    // Only timer refreshes (bFull TRUE) touch the time-left and speed labels. The engine's
    // progress callbacks change only the sizes, percent and bar.
    if (bFull) {
        SetDlgItemText(IDC_QZ_TIME_LEFT, strLeft);
        SetDlgItemText(IDC_QZ_SPEED, strSpeed);
    }
    m_progress.SetPos(ProgressBarPos(nDone, nAll));
    if (nId == -1)
        return;
    const CStringW strStatus =
        bFailed ? FormatRes(IDS_QZ_DOWNLOAD_FAILED)
                : FormatRes(IDS_QZ_PERCENT, ShownPercent(pMgr->GetFileProgress(nId)));
    const int nRow = FindRowById(nId);
    if (nRow < 0)
        return;
    m_list.SetItemText(nRow, 2, strStatus);
    // Rows that finished or failed move to the bottom, so files still downloading stay at the top.
    // For example, with rows A, B, C, finishing A gives B, C, A.
    if (nCurrent == nTotal || bFailed)
        MoveRowToEnd(nRow);
}

int QZ_DownloadProcedure::FindRowById(int nId)
{
    const int nCount = m_list.GetItemCount();
    for (int i = 0; i < nCount; ++i) {
        const auto* pEntry = reinterpret_cast<const QZ_UpdateEntry*>(m_list.GetItemData(i));
        if (pEntry != nullptr && pEntry->nId == nId)
            return i;
    }
    return -1;
}

BOOL QZ_DownloadProcedure::MoveRowToEnd(int nRow)
{
    const int nCount = m_list.GetItemCount();
    // The unsigned cast rejects both a negative index and one past the end in a single compare; -1
    // becomes the largest unsigned value. A row that is already last is left alone.
    if (static_cast<unsigned>(nRow) >= static_cast<unsigned>(nCount) || nRow == nCount - 1)
        return FALSE;
    const LPARAM lData = m_list.GetItemData(nRow);
    if (lData == 0)
        return FALSE;
    m_list.SetRedraw(FALSE);
    // All three column texts are copied before DeleteItem, because deleting the row discards them.
    CStringW strTexts[3];
    for (int c = 0; c < 3; ++c) strTexts[c] = m_list.GetItemText(nRow, c);
    m_list.DeleteItem(nRow);
    const int nNew = m_list.InsertItem(m_list.GetItemCount(), strTexts[0], lData);
    m_list.SetItemText(nNew, 1, strTexts[1]);
    m_list.SetItemText(nNew, 2, strTexts[2]);
    m_list.SetRedraw(TRUE);
    m_list.Invalidate();
    return TRUE;
}
