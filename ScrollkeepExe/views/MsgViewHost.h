// CMsgViewHost: the window that places a pane's rich message view above its page bar. The view
// takes the client area less 25 pixels at the bottom; the page bar, when it exists and is visible,
// takes those 25 pixels over the full width. Notifications of the view come back to it reflected,
// which is how it receives its links.
//
// Parent chain the page bar relies on: pane -> splitter -> detail view -> host -> page bar.
// Constructed as a member of its pane; the pane creates its window. UI thread only.
#pragma once

#include <windows.h>

#include "HistoryRichView.h"
#include "PageBar.h"
#include "PageState.h"
#include "WinKit/WindowImpl.h"

class CMsgViewHost : public WinKit::CWindowImpl<CMsgViewHost> {
public:
    DECLARE_WND_CLASS_EX(L"scrollkeep_MsgViewHost", CS_HREDRAW | CS_VREDRAW, COLOR_WINDOW)

    enum : int { kPageBarHeight = 25 };

    CHistoryRichView& GetView() { return m_view; }
    CPageBar& GetPageBar() { return m_pageBar; }
    void AppendText(const wchar_t* pszText, int nHeight, COLORREF crText, int nWeight)
    {
        m_view.AppendText(pszText, nHeight, crText, nWeight);
    }

    // The page bar's state; the mode says which pane its requests go to.
    PageState GetPageState() const;
    void SetPageState(const PageState& state);
    // No page, every button off, the given mode.
    void ResetPageBar(int nMode);
    void SetPageMode(int nMode) { ResetPageBar(nMode); }

    BEGIN_MSG_MAP(CMsgViewHost)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_SETREDRAW, OnSetRedraw)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

private:
    LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    // Panes turn the host's drawing off around a page: meanwhile its runs go into the view as one
    // batch (CMsgRichEdit::BeginAppend), which ends when the drawing is turned on again.
    LRESULT OnSetRedraw(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    void Layout();

    CHistoryRichView m_view;
    CPageBar m_pageBar;
    PageState m_stateNoBar = MakeEmptyPageState(0);
};
