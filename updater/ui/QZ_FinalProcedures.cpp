/*
 * Holds the two closing panes of the wizard. Each one stops the engine when it is entered, even if
 * its window does not exist. Their buttons act only while the pane is current and end by posting
 * kActionFinish to the main window. The nothing-to-update pane can also start the client program,
 * with the argument "NoUpdate", before finishing.
 */
#include "Panes.h"

#include "UpdaterText.h"
#include "WinKit/UiSeam.h"

// ---- nothing to update ----------------------------------------------------------------------

void QZ_NoNeedUpdateProcedure::SetStartBox()
{
    HWND hStart = GetDlgItem(IDC_QZ_START_CLIENT);
    ::SetWindowTextW(hStart, FormatRes(IDS_QZ_START_CLIENT, g_pMainDlg->PRODUCTNAME.GetString()));
    ::SendMessageW(hStart, BM_SETCHECK, BST_CHECKED, 0);
}

LRESULT QZ_NoNeedUpdateProcedure::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    // SetStartBox runs both here and in Enter, so the label and the checked state are reset every
    // time the pane is shown.
    SetStartBox();
    return TRUE;
}

void QZ_NoNeedUpdateProcedure::Enter()
{
    g_pMainDlg->GetUpdateMgr()->Stop();
    if (m_hWnd == nullptr)
        return;
    ShowWindow(SW_SHOW);
    SetStartBox();
}

LRESULT QZ_NoNeedUpdateProcedure::OnOK(WORD, WORD, HWND, BOOL&)
{
    if (!IsCurrentPane())
        return 0;
    CMainDlg* pMain = g_pMainDlg;
    const QZ_UpdateInfo* pInfo = pMain->GetUpdateMgr()->GetUpdateInfo();
    // The client starts only when the box is checked, the engine gave a program, and that path
    // stays inside CLTPATH. Finishing is posted in every case.
    if (::SendMessageW(GetDlgItem(IDC_QZ_START_CLIENT), BM_GETCHECK, 0, 0) == BST_CHECKED &&
        pInfo != nullptr && pInfo->pszProgram != nullptr) {
        const CStringW strPath = pMain->MakeSafeClientPath(CStringW(pInfo->pszProgram));
        if (!strPath.IsEmpty()) {
            WinKit::UiSeam().RunShellExecute(nullptr, L"open", strPath, L"NoUpdate", nullptr,
                                             SW_SHOWNORMAL);
        }
    }
    PostProcedureMessage(kActionFinish);
    return 0;
}

LRESULT QZ_NoNeedUpdateProcedure::OnCancel(WORD, WORD, HWND, BOOL&)
{
    if (IsCurrentPane())
        PostProcedureMessage(kActionFinish);
    return 0;
}

// ---- cancelled ------------------------------------------------------------------------------

void QZ_CancelProcedure::Enter()
{
    g_pMainDlg->GetUpdateMgr()->Stop();
    if (m_hWnd == nullptr)
        return;
    ShowWindow(SW_SHOW);
    // Focusing OK and making it the default button lets the Enter key confirm the cancellation.
    HWND hOK = GetDlgItem(IDOK);
    ::SetFocus(hOK);
    SendMessage(DM_SETDEFID, IDOK);
    ::SendMessageW(hOK, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

LRESULT QZ_CancelProcedure::OnOK(WORD, WORD, HWND, BOOL&)
{
    if (IsCurrentPane())
        PostProcedureMessage(kActionFinish);
    return 0;
}
