/*
 * Runs the first pane of the updater, which shows a checking status and starts the manager's
 * check. The manager then reports back through OnCheckStage, OnFatalError and OnCheckResult;
 * problems are posted as procedure actions rather than handled here. A result with a list copies
 * each entry into pMapNeedUpdateFiles by id, which the install pane later uses to size its bar,
 * and makes OK the default button for moving on. An empty list, or a result of nothing, goes to
 * the no-update pane.
 */
#include "Panes.h"

#include "UpdaterText.h"

void QZ_WelcomeProcedure::Enter()
{
    if (m_hWnd == nullptr)
        return;
    ShowWindow(SW_SHOW);
    SetFocus();
    SetDlgItemText(IDC_QZ_STATUS, FormatRes(IDS_QZ_CHECKING));
    IUpdateMgr* pMgr = g_pMainDlg->GetUpdateMgr();
    // A missing manager and a non-zero StartCheck result both post kActionCheckNotStarted.
    if (pMgr == nullptr || pMgr->StartCheck() != 0)
        PostProcedureMessage(kActionCheckNotStarted);
}

void QZ_WelcomeProcedure::OnCheckStage(int nError)
{
    // A non-zero error is posted as a stage error; otherwise the check goes on to its next stage.
    if (nError != 0) {
        PostProcedureMessage(kActionCheckStageError);
        return;
    }
    g_pMainDlg->GetUpdateMgr()->ContinueCheck();
    if (m_hWnd != nullptr)
        SetDlgItemText(IDC_QZ_STATUS, FormatRes(IDS_QZ_CHECK_STAGE_OK));
}

void QZ_WelcomeProcedure::OnFatalError()
{
    PostProcedureMessage(kActionFatalError);
}

void QZ_WelcomeProcedure::OnCheckResult(int nType)
{
    CMainDlg* pMain = g_pMainDlg;
    IUpdateMgr* pMgr = pMain->GetUpdateMgr();
    // The product label is shown only when update info exists and the pane has a window.
    if (pMgr->GetUpdateInfo() != nullptr && m_hWnd != nullptr) {
        HWND hProduct = GetDlgItem(IDC_QZ_PRODUCT);
        ::SetWindowTextW(hProduct, FormatRes(IDS_QZ_PRODUCT, pMain->PRODUCTNAME.GetString()));
        ::ShowWindow(hProduct, SW_SHOW);
    }
    switch (nType) {
        case kCheckResultList: {
            QZ_UpdateList* pList = pMgr->GetNeedUpdateList();
            if (pList == nullptr || pList->nCount <= 0) {
                pMain->GoTo(QZ_PROCEDURE_NONEEDUPDATE);
                break;
            }
            // The count bounds the walk too, so a list that loops back on itself ends.
            int nLeft = pList->nCount;
            for (QZ_UpdateNode* pNode = pList->pFirst; pNode != nullptr && nLeft > 0;
                 pNode = pNode->pNext, --nLeft) {
                // Null entries are skipped, and an id seen twice keeps the later entry.
                if (pNode->pEntry != nullptr)
                    pMain->pMapNeedUpdateFiles[pNode->pEntry->nId] = pNode->pEntry;
            }
            if (m_hWnd != nullptr) {
                SetDlgItemText(IDC_QZ_STATUS, FormatRes(IDS_QZ_FILES_FOUND));
                HWND hOK = GetDlgItem(IDOK);
                ::EnableWindow(hOK, TRUE);
                SendMessage(DM_SETDEFID, IDOK);
                ::SendMessageW(hOK, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
                ::SendMessageW(GetDlgItem(IDCANCEL), BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
                // The pane takes the focus and hands it to OK: left to itself it would give it
                // back to the control it had first (Cancel), where Space asks to quit.
                ::SetFocus(hOK);
                SetFocus();
                SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hOK), TRUE);
            }
            // With SKIPWELCOMEPANE set, the pane moves on by itself, as if OK had been pressed.
            if (pMain->SKIPWELCOMEPANE)
                pMain->Next();
            break;
        }
        case kCheckResultNothing:
            pMain->GoTo(QZ_PROCEDURE_NONEEDUPDATE);
            break;
        // An ignored result leaves the pane as it is.
        case kCheckResultIgnored:
            break;
        default:
            PostProcedureMessage(kActionCheckResultUnknown);
            break;
    }
}

LRESULT QZ_WelcomeProcedure::OnOK(WORD, WORD, HWND, BOOL&)
{
    if (IsCurrentPane())
        g_pMainDlg->Next();
    return 0;
}

LRESULT QZ_WelcomeProcedure::OnCancel(WORD, WORD, HWND, BOOL&)
{
    // Cancel posts the ask-quit action rather than closing, and only from the current pane.
    if (IsCurrentPane())
        PostProcedureMessage(kActionAskQuit);
    return 0;
}
