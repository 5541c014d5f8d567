/*
 * Runs the install pane of the updater. Enter stops the update manager and sizes the progress bar
 * to the files in pMapNeedUpdateFiles. It then keeps asking the user to close the running client
 * until the client is gone, and only then starts the update. While the update runs, the manager
 * calls OnQueryEntry and OnUpdateProgress: these step the bar, show the current file and, on an
 * error, let the user retry, skip or abort. OK is enabled once the whole install reports progress,
 * and it can start the client before posting finish. CPromptDlg is the modal prompt for the
 * running-client question.
 */
#include "Panes.h"

#include "UpdaterLog.h"
#include "UpdaterText.h"
#include "WinKit/UiSeam.h"

namespace {

CStringW Caption()
{
    CStringW s;
    s.LoadString(IDS_QZ_CAPTION);
    return s;
}

// A null name gives an empty string, so the status and error texts still format; pEntry itself
// must not be null, and every caller checks it first.
CStringW EntryName(const QZ_UpdateEntry* pEntry)
{
    return pEntry->pszName != nullptr ? CStringW(pEntry->pszName) : CStringW();
}

}  // namespace

LRESULT QZ_UpdateProcedure::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_progress = GetDlgItem(IDC_QZ_INSTALL_PROGRESS);
    m_status = GetDlgItem(IDC_QZ_INSTALL_STATUS);
    return TRUE;
}

void QZ_UpdateProcedure::Enter()
{
    // Stop comes before the window check, so the manager is halted even when the pane has no
    // window.
    CMainDlg* pMain = g_pMainDlg;
    IUpdateMgr* pMgr = pMain->GetUpdateMgr();
    pMgr->Stop();
    if (m_hWnd == nullptr)
        return;
    const QZ_UpdateInfo* pInfo = pMgr->GetUpdateInfo();
    HWND hStart = GetDlgItem(IDC_QZ_START_CLIENT);
    // A hidden start box is also unticked, so OK can only finish.
    const bool bHideStart = pInfo != nullptr && pInfo->bHideStart != 0;
    // One step per file: with 5 files in the map the range is 0..5, and each PBM_STEPIT below
    // moves the bar by 1.
    m_progress.SetRange32(0, pMain->pMapNeedUpdateFiles.GetCount());
    m_progress.SendMessage(PBM_SETSTEP, 1);
    ::SetWindowTextW(hStart, FormatRes(IDS_QZ_START_CLIENT, pMain->PRODUCTNAME.GetString()));
    ::SendMessageW(hStart, BM_SETCHECK, bHideStart ? BST_UNCHECKED : BST_CHECKED, 0);
    if (bHideStart)
        ::ShowWindow(hStart, SW_HIDE);
    ShowWindow(SW_SHOW);

    BOOL bRunning = pMgr->IsAppRunning(pMain->APPFULLPATH);
    // Answer 1 kills the process found by path, 4 only checks again, and 2 goes to the cancel pane
    // without starting the update. No other answer can come back, because Show turns it into 2.
    while (bRunning) {
        CStringW strName = pMain->PRODUCTNAME;
        if (strName.IsEmpty())
            strName.LoadString(IDS_QZ_DEFAULT_PRODUCT);
        CPromptDlg dlg(IDD_QZ_PROMPT, FormatRes(IDS_QZ_CLIENT_RUNNING, strName.GetString()));
        const INT_PTR nAnswer = dlg.Show(::GetActiveWindow());
        if (nAnswer == 1) {
            const DWORD dwClient = pMain->FindProcessIdByPath(pMain->APPFULLPATH);
            // A zero id means no process was found under that path; this is only logged and the
            // running check repeats.
            if (dwClient != 0) {
                pMgr->KillApp(dwClient);
            } else {
                WriteLog(nullptr, L"[ERR] No process runs %s.", pMain->APPFULLPATH.GetString());
            }
            bRunning = pMgr->IsAppRunning(pMain->APPFULLPATH);
        } else if (nAnswer == 4) {
            bRunning = pMgr->IsAppRunning(pMain->APPFULLPATH);
        } else if (nAnswer == 2) {
            pMain->GoTo(QZ_PROCEDURE_CANCEL);
            return;
        }
    }
    // Reached only once the client is no longer found running.
    pMgr->StartUpdate();
}

BOOL QZ_UpdateProcedure::OnQueryEntry(QZ_UpdateEntry* pEntry, int)
{
    // A null entry is accepted; only entries of kind kEntryKindRefused get FALSE.
    return pEntry == nullptr || pEntry->nKind != kEntryKindRefused;
}

BOOL QZ_UpdateProcedure::OnUpdateProgress(int nStage, QZ_UpdateEntry* pEntry, int, int)
{
    IUpdateMgr* pMgr = g_pMainDlg->GetUpdateMgr();
    if (nStage == kUpdateStageProgress) {
        if (pEntry == nullptr)
            return TRUE;
        // The entry with id kWholeInstallId stands for the whole install, so its progress means
        // done and OK is enabled; any other entry is one file and steps the bar once.
        if (pEntry->nId == kWholeInstallId) {
            m_status.SetWindowText(FormatRes(IDS_QZ_INSTALL_DONE));
            ::EnableWindow(GetDlgItem(IDOK), TRUE);
        } else {
            m_status.SetWindowText(FormatRes(IDS_QZ_INSTALLING, EntryName(pEntry).GetString()));
            m_progress.SendMessage(PBM_STEPIT);
        }
        return TRUE;
    }
    if (nStage == kUpdateStageError) {
        // A failure with no entry, or of the whole install, cannot be skipped: the user is told,
        // the update is aborted and finish is posted.
        if (pEntry == nullptr || pEntry->nId == kWholeInstallId) {
            WinKit::UiSeam().ShowMessageBox(m_hWnd, FormatRes(IDS_QZ_INSTALL_FAILED), Caption(),
                                            MB_OK);
            pMgr->AbortUpdate();
            PostProcedureMessage(kActionFinish);
            return FALSE;
        }
        const int nAnswer = WinKit::UiSeam().ShowMessageBox(
            g_pMainDlg->m_hWnd, FormatRes(IDS_QZ_INSTALL_FILE_ERROR, EntryName(pEntry).GetString()),
            Caption(), MB_CANCELTRYCONTINUE);
        // Continue steps the bar past the failed file and returns FALSE, Try Again returns TRUE,
        // and Cancel or any other answer aborts and finishes.
        if (nAnswer == IDCONTINUE) {
            m_progress.SendMessage(PBM_STEPIT);
            return FALSE;
        }
        if (nAnswer == IDTRYAGAIN)
            return TRUE;
        pMgr->AbortUpdate();
        PostProcedureMessage(kActionFinish);
        return FALSE;
    }
    // Stages other than progress and error are accepted without touching the pane.
    return TRUE;
}

void QZ_UpdateProcedure::OnClose()
{
    // Closing is refused while the manager reports an update in progress.
    if (g_pMainDlg->GetUpdateMgr()->IsUpdating()) {
        WinKit::UiSeam().ShowMessageBox(m_hWnd, FormatRes(IDS_QZ_BUSY_INSTALLING), Caption(),
                                        MB_OK);
        return;
    }
    PostProcedureMessage(kActionFinish);
}

BOOL QZ_UpdateProcedure::CanExit()
{
    return !g_pMainDlg->GetUpdateMgr()->IsUpdating();
}

LRESULT QZ_UpdateProcedure::OnOK(WORD, WORD, HWND, BOOL&)
{
    // Ignored unless this pane is the current one.
    if (!IsCurrentPane())
        return 0;
    CMainDlg* pMain = g_pMainDlg;
    // Nothing sets the reboot-needed flag, so its question is not built.
    if (::SendMessageW(GetDlgItem(IDC_QZ_START_CLIENT), BM_GETCHECK, 0, 0) == BST_CHECKED) {
        const QZ_UpdateInfo* pInfo = pMain->GetUpdateMgr()->GetUpdateInfo();
        if (pInfo != nullptr && pInfo->pszProgram != nullptr) {
            // An empty safe path skips the launch. WaitForInputIdle holds the pane until the
            // started client is ready for input, and then both handles are closed.
            const CStringW strPath = pMain->MakeSafeClientPath(CStringW(pInfo->pszProgram));
            if (!strPath.IsEmpty()) {
                STARTUPINFOW si = {};
                si.cb = sizeof(si);
                PROCESS_INFORMATION pi = {};
                if (::CreateProcessW(strPath, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                     &si, &pi)) {
                    ::WaitForInputIdle(pi.hProcess, INFINITE);
                    ::CloseHandle(pi.hThread);
                    ::CloseHandle(pi.hProcess);
                } else {
                    WriteLog(nullptr, L"[ERR] Start %s failed.", strPath.GetString());
                }
            }
        }
    }
    // Finish is posted whether or not the client started.
    PostProcedureMessage(kActionFinish);
    return 0;
}

// ---- prompt ---------------------------------------------------------------------------------

int CPromptDlg::s_nTemplateId = IDD_QZ_PROMPT;

CPromptDlg::CPromptDlg(int nTemplateId, const wchar_t* pszText)
    : m_strText(pszText != nullptr ? pszText : L"")
{
    // The id is static, so the last prompt constructed decides the template that Show uses for
    // every CPromptDlg.
    s_nTemplateId = nTemplateId;
}

INT_PTR CPromptDlg::Show(HWND hWndOwner)
{
    const INT_PTR nResult = DoModal(static_cast<UINT>(s_nTemplateId), hWndOwner);
    // A prompt that could not be shown is a refusal: asking again would never end.
    if (nResult != 1 && nResult != 4 && nResult != 2) {
        WriteLog(nullptr, L"[ERR] The prompt could not be shown (%d).", static_cast<int>(nResult));
        return 2;
    }
    return nResult;
}

LRESULT CPromptDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CenterWindow(::GetWindow(m_hWnd, GW_OWNER));
    SetDlgItemText(IDC_QZ_PROMPT_TEXT, m_strText);
    return TRUE;
}

LRESULT CPromptDlg::OnButton(WORD, WORD wID, HWND, BOOL&)
{
    // OK maps to 1, retry to 4 and any other button to 2, the three answers that Enter checks.
    EndDialog(wID == IDOK ? 1 : wID == IDC_QZ_PROMPT_RETRY ? 4 : 2);
    return 0;
}
