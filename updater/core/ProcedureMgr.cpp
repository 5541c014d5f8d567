/*
 * Steps through a fixed sequence of panes. The manager keeps the panes in the order they were
 * added, tracks the current one, and on each move calls Leave on the old pane before Enter on the
 * new one. Start enters the first pane; Next and GoTo act only once a pane is current. Add gives
 * each pane a back pointer to the manager, through which the pane posts its close actions as
 * codes.
 */
#include "ProcedureMgr.h"

// Action codes the shared pane bodies post.
namespace {
constexpr int kActionFinish = 0;
constexpr int kActionAskQuit = 4;
}  // namespace

BOOL QZ_Procedure::IsCurrent() const
{
    return m_pMgr != nullptr && m_pMgr->GetCurrent() == this;
}

void QZ_Procedure::HideOnLeave()
{
    HWND hWnd = GetPaneWindow();
    if (hWnd != nullptr && ::IsWindow(hWnd))
        ::ShowWindow(hWnd, SW_HIDE);
}

void QZ_Procedure::OnCloseAsk()
{
    PostProcedureMessage(kActionAskQuit);
}

void QZ_Procedure::OnCloseExit()
{
    PostProcedureMessage(kActionFinish);
}

BOOL QZ_Procedure::PostProcedureMessage(int nCode)
{
    return m_pMgr != nullptr ? m_pMgr->PostProcedureMessage(nCode) : FALSE;
}

int QZ_ProcedureMgr::Add(const wchar_t* pszName, QZ_Procedure* pPane)
{
    // Null arguments and a name already in use are refused with -1.
    if (pszName == nullptr || pPane == nullptr || Find(pszName) != nullptr)
        return -1;
    pPane->SetManager(this);
    m_arrNames.emplace_back(pszName);
    m_arrNamedPanes.push_back(pPane);
    m_arrPanes.push_back(pPane);
    // The answer is the pane's position in the sequence.
    return static_cast<int>(m_arrPanes.size()) - 1;
}

CStringW QZ_ProcedureMgr::GetName(const QZ_Procedure* pPane) const
{
    for (size_t i = 0; i < m_arrNamedPanes.size(); ++i) {
        if (m_arrNamedPanes[i] == pPane)
            return m_arrNames[i];
    }
    return CStringW();
}

CStringW QZ_ProcedureMgr::GetCurrentName() const
{
    return m_pCurrent != nullptr ? GetName(m_pCurrent) : CStringW();
}

QZ_Procedure* QZ_ProcedureMgr::Find(const wchar_t* pszName) const
{
    for (size_t i = 0; i < m_arrNames.size(); ++i) {
        if (m_arrNames[i] == pszName)
            return m_arrNamedPanes[i];
    }
    return nullptr;
}

void QZ_ProcedureMgr::MoveTo(QZ_Procedure* pPane)
{
    QZ_Procedure* pOld = m_pCurrent;
    if (pOld != nullptr)
        pOld->Leave();
    m_pCurrent = pPane;
    // pPane must not be null; callers pass only panes taken from the lists.
    pPane->Enter();
}

QZ_Procedure* QZ_ProcedureMgr::Start()
{
    if (m_pCurrent == nullptr && !m_arrPanes.empty()) {
        m_pCurrent = m_arrPanes.front();
        m_pCurrent->Enter();
    }
    return m_pCurrent;
}

QZ_Procedure* QZ_ProcedureMgr::Next()
{
    if (m_pCurrent == nullptr)
        return nullptr;
    // At the last pane no successor matches, so the current pane stays and is answered again.
    for (size_t i = 0; i + 1 < m_arrPanes.size(); ++i) {
        if (m_arrPanes[i] == m_pCurrent) {
            MoveTo(m_arrPanes[i + 1]);
            break;
        }
    }
    return m_pCurrent;
}

QZ_Procedure* QZ_ProcedureMgr::GoTo(const wchar_t* pszName)
{
    if (m_pCurrent == nullptr || pszName == nullptr)
        return m_pCurrent;
    QZ_Procedure* pPane = Find(pszName);
    // A jump to the current pane is skipped, so that pane is not left and entered again.
    if (pPane != nullptr && pPane != m_pCurrent)
        MoveTo(pPane);
    return m_pCurrent;
}

BOOL QZ_ProcedureMgr::PostProcedureMessage(int)
{
    // The manager itself posts nothing and answers FALSE.
    return FALSE;
}
