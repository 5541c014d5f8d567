// The updater's wizard: panes (QZ_Procedure) kept by a manager (QZ_ProcedureMgr) in the order of
// adding, found by name (case-sensitive), with one current pane. Moving always makes the old pane
// leave before the new one enters. The manager does not own its panes.
//
// Threads: the UI thread only. The engine's callbacks reach a pane through the main window, which
// hands them to the UI thread first.
#pragma once

#include <windows.h>

#include <vector>

#include "UpdateMgr.h"
#include "WinKit/Strings.h"

class QZ_ProcedureMgr;

// Names of the five panes.
#define QZ_PROCEDURE_WELCOME L"QZ_PROCEDURE_WELCOME"
#define QZ_PROCEDURE_DOWNLOAD L"QZ_PROCEDURE_DOWNLOAD"
#define QZ_PROCEDURE_UPDATE L"QZ_PROCEDURE_UPDATE"
#define QZ_PROCEDURE_NONEEDUPDATE L"QZ_PROCEDURE_NONEEDUPDATE"
#define QZ_PROCEDURE_CANCEL L"QZ_PROCEDURE_CANCEL"

class QZ_Procedure {
public:
    QZ_Procedure() = default;
    QZ_Procedure(const QZ_Procedure&) = delete;
    QZ_Procedure& operator=(const QZ_Procedure&) = delete;

    virtual void Enter() = 0;
    virtual void Leave() = 0;
    // The main window's close command while this pane is current.
    virtual void OnClose() {}
    // The engine's callbacks while this pane is current (base answers: ignore, TRUE).
    virtual void OnCheckStage(int) {}
    virtual void OnFatalError() {}
    virtual void OnCheckResult(int) {}
    virtual BOOL OnIgnoredNotify(int) { return TRUE; }
    virtual BOOL OnDownloadProgress(int, QZ_UpdateEntry*, int, int, int) { return TRUE; }
    virtual BOOL OnQueryEntry(QZ_UpdateEntry*, int) { return TRUE; }
    virtual BOOL OnUpdateProgress(int, QZ_UpdateEntry*, int, int) { return TRUE; }
    virtual void OnDownloadDone() {}
    // May the process end now?
    virtual BOOL CanExit() { return TRUE; }
    virtual ~QZ_Procedure() = default;

    QZ_ProcedureMgr* GetManager() const { return m_pMgr; }
    void SetManager(QZ_ProcedureMgr* pMgr) { m_pMgr = pMgr; }
    // The pane's dialog window; null before it exists.
    virtual HWND GetPaneWindow() const { return nullptr; }
    // TRUE while this pane is the manager's current one.
    BOOL IsCurrent() const;

protected:
    void HideOnLeave();
    void OnCloseAsk();
    void OnCloseExit();
    BOOL PostProcedureMessage(int nCode);

private:
    QZ_ProcedureMgr* m_pMgr = nullptr;
};

class QZ_ProcedureMgr {
public:
    QZ_ProcedureMgr() = default;
    QZ_ProcedureMgr(const QZ_ProcedureMgr&) = delete;
    QZ_ProcedureMgr& operator=(const QZ_ProcedureMgr&) = delete;
    virtual ~QZ_ProcedureMgr() = default;

    // -1 when the name is taken; else the pane's index in the order of adding.
    int Add(const wchar_t* pszName, QZ_Procedure* pPane);
    CStringW GetName(const QZ_Procedure* pPane) const;
    QZ_Procedure* GetCurrent() const { return m_pCurrent; }
    BOOL HasCurrent() const { return m_pCurrent != nullptr; }
    CStringW GetCurrentName() const;
    int GetCount() const { return static_cast<int>(m_arrPanes.size()); }

    QZ_Procedure* Start();
    QZ_Procedure* Next();
    QZ_Procedure* GoTo(const wchar_t* pszName);

    // Hands an action to the program (the main window posts it); FALSE without a receiver.
    virtual BOOL PostProcedureMessage(int nCode);

private:
    QZ_Procedure* Find(const wchar_t* pszName) const;
    void MoveTo(QZ_Procedure* pPane);

    std::vector<QZ_Procedure*> m_arrPanes;
    std::vector<CStringW> m_arrNames;
    std::vector<QZ_Procedure*> m_arrNamedPanes;
    QZ_Procedure* m_pCurrent = nullptr;
};
