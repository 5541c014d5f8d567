// The five panes of the updater's wizard: modeless child dialogs of the main window, each a
// QZ_Procedure of the main window's manager. Buttons act only while their pane is current.
// Everything here runs on the UI thread (the main window hands the engine's callbacks over).
#pragma once

#include <windows.h>

#include "MainDlg.h"
#include "ProcedureMgr.h"
#include "WinKit/Controls.h"
#include "WinKit/Dialog.h"

// Base of a pane dialog: the template number and the shared window access.
template <class T>
class QZ_PaneDialog : public WinKit::CDialogImpl<T>, public QZ_Procedure {
public:
    HWND GetPaneWindow() const override { return this->m_hWnd; }

protected:
    // The pane's own name as the manager knows it.
    BOOL IsCurrentPane() const { return IsCurrent(); }
};

class QZ_WelcomeProcedure : public QZ_PaneDialog<QZ_WelcomeProcedure> {
public:
    enum { IDD = IDD_QZ_WELCOME };

    void Enter() override;
    void Leave() override { HideOnLeave(); }
    void OnClose() override { OnCloseAsk(); }
    void OnCheckStage(int nError) override;
    void OnFatalError() override;
    void OnCheckResult(int nType) override;

    // clang-format off
    BEGIN_MSG_MAP(QZ_WelcomeProcedure)
        COMMAND_ID_HANDLER(IDOK, OnOK)
        COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()
    // clang-format on

private:
    LRESULT OnOK(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
};

class QZ_DownloadProcedure : public QZ_PaneDialog<QZ_DownloadProcedure> {
public:
    enum { IDD = IDD_QZ_DOWNLOAD };
    enum { kTimerStats = 0, kTimerParams = 1, kTimerNext = 2 };

    void Enter() override;
    void Leave() override;
    void OnClose() override { OnCloseAsk(); }
    void OnFatalError() override;
    BOOL OnDownloadProgress(int bFailed, QZ_UpdateEntry* pEntry, int nBytes, int nCurrent,
                            int nTotal) override;
    void OnDownloadDone() override;

    void UpdateStats(BOOL bFull, int bFailed, int nId, int nBytes, int nCurrent, int nTotal);
    int FindRowById(int nId);
    BOOL MoveRowToEnd(int nRow);

    unsigned GetSpeed() const { return m_nSpeed; }

    // clang-format off
    BEGIN_MSG_MAP(QZ_DownloadProcedure)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_TIMER, OnTimer)
        COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()
    // clang-format on

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);

    WinKit::CListViewCtrl m_list;
    WinKit::CProgressBarCtrl m_progress;
    unsigned m_nSpeed = 0;  // KB per second
    unsigned m_nBytes = 0;  // bytes since the speed window began
};

class QZ_UpdateProcedure : public QZ_PaneDialog<QZ_UpdateProcedure> {
public:
    enum { IDD = IDD_QZ_UPDATE };

    void Enter() override;
    void Leave() override { HideOnLeave(); }
    void OnClose() override;
    BOOL OnQueryEntry(QZ_UpdateEntry* pEntry, int nParam) override;
    BOOL OnUpdateProgress(int nStage, QZ_UpdateEntry* pEntry, int nParam1, int nParam2) override;
    BOOL CanExit() override;

    // clang-format off
    BEGIN_MSG_MAP(QZ_UpdateProcedure)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        COMMAND_ID_HANDLER(IDOK, OnOK)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()
    // clang-format on

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnOK(WORD, WORD, HWND, BOOL&);

    WinKit::CProgressBarCtrl m_progress;
    WinKit::CStatic m_status;
};

class QZ_NoNeedUpdateProcedure : public QZ_PaneDialog<QZ_NoNeedUpdateProcedure> {
public:
    enum { IDD = IDD_QZ_NONEEDUPDATE };

    void Enter() override;
    void Leave() override { HideOnLeave(); }
    void OnClose() override { OnCloseExit(); }

    // clang-format off
    BEGIN_MSG_MAP(QZ_NoNeedUpdateProcedure)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        COMMAND_ID_HANDLER(IDOK, OnOK)
        COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()
    // clang-format on

private:
    void SetStartBox();
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnOK(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
};

class QZ_CancelProcedure : public QZ_PaneDialog<QZ_CancelProcedure> {
public:
    enum { IDD = IDD_QZ_CANCEL };

    void Enter() override;
    void Leave() override { HideOnLeave(); }
    void OnClose() override { OnCloseExit(); }

    // clang-format off
    BEGIN_MSG_MAP(QZ_CancelProcedure)
        COMMAND_ID_HANDLER(IDOK, OnOK)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()
    // clang-format on

private:
    LRESULT OnOK(WORD, WORD, HWND, BOOL&);
};

// The question shown while the client still runs: 1 end it, 4 check again, 2 cancel.
class CPromptDlg : public WinKit::CDialogImpl<CPromptDlg> {
public:
    enum { IDD = IDD_QZ_PROMPT };

    CPromptDlg(int nTemplateId, const wchar_t* pszText);
    // Shows the prompt modally; a prompt that cannot be shown answers 2 (cancel).
    INT_PTR Show(HWND hWndOwner);

    // clang-format off
    BEGIN_MSG_MAP(CPromptDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        COMMAND_ID_HANDLER(IDOK, OnButton)
        COMMAND_ID_HANDLER(IDC_QZ_PROMPT_RETRY, OnButton)
        COMMAND_ID_HANDLER(IDCANCEL, OnButton)
    END_MSG_MAP()
    // clang-format on

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnButton(WORD, WORD wID, HWND, BOOL&);

    static int s_nTemplateId;
    CStringW m_strText;
};
