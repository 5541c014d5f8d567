// CPageBar: the 25-pixel strip under a message view with first, previous, next and last page
// buttons, a page edit and the page-count label (dialog template 237). The pane that shows the
// conversation sets the bar's state after each page; the bar asks that pane for another page with
// WM_SK_GOTO_PAGE (pointer to the bar's PageState, 0), sent to the pane that owns the message view:
// the bar's third ancestor in person-to-person mode, the third ancestor of its parent otherwise.
// UI thread only.
#pragma once

#include <windows.h>

#include "PageState.h"
#include "SkinBitmapButton.h"
#include "SkinLabel.h"
#include "WinKit/Dialog.h"
#include "WinKit/WindowImpl.h"

class CPageBar : public WinKit::CDialogImpl<CPageBar> {
public:
    enum { IDD = 237 };

    CPageBar();
    ~CPageBar() override;

    // Copies the state, enables the buttons by its flags, shows the current page and the count.
    void SetPageState(const PageState& state);
    const PageState& GetPageState() const noexcept { return m_state; }
    // Asks the owning pane for page n (ignored when out of range or already shown).
    void GotoPage(int n);
    void EnableButtons(bool bEnable);
    // The language index that decides the width of the label before the page edit (2: wider).
    void SetLanguage(int nLanguage) { m_nLanguage = nLanguage; }

    // Label 1008 (the page count) or 1007 (before the page edit).
    const CSkinLabel& GetLabel(int nID) const { return nID == 1008 ? m_lblCount : m_lblBefore; }

    // The window that receives the page requests.
    HWND GetTargetWindow() const;

    BEGIN_MSG_MAP(CPageBar)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    COMMAND_RANGE_HANDLER(204, 207, OnPageButton)
    REFLECT_NOTIFICATIONS()
    ALT_MSG_MAP(1)
    MESSAGE_HANDLER(WM_CHAR, OnEditChar)
    END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPageButton(WORD, WORD wID, HWND, BOOL&);
    LRESULT OnEditChar(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    // Places the controls, right-aligned, each label at least as wide as its text.
    void LayOut();
    // Has the bar and every control on it painted again, background first.
    void RepaintAll();

    CSkinBitmapButton m_btnPages[4];     // first, previous, next, last (204..207)
    CSkinLabel m_lblCount;               // 1008
    CSkinLabel m_lblBefore;              // 1007
    WinKit::CContainedWindow m_edtPage;  // 1006
    PageState m_state;
    int m_nLanguage = 0;
};
