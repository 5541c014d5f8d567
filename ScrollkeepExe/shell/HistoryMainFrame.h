// CHistoryMainFrame: the viewer's top-level window: a command bar with the main menu in a rebar,
// the search bar under it, a status bar, and a splitter with the left tree (200 pixels, fixed) and
// the content view. It is the target of every notice of the views (its handle is g_hMainWnd once
// the login has filled it). Where g_bNcSkin allows it the window draws its own frame (caption
// picture, caption buttons, thin borders, rounded upper corners); when a picture of that frame is
// missing it keeps the system's frame.
//
// Life: created by the login controller after the history is open, which also owns the object
// and deletes it after the message loop; WM_DESTROY posts the quit message with code 0 and lets
// go of the owner's single-instance mutex. The destructor releases the data manager.
//
// UI thread only.
#pragma once

#include <windows.h>

#include "FindDialog.h"
#include "HistoryContentView.h"
#include "HistorySplitter.h"
#include "LeftTreeView.h"
#include "ThemeCommandBar.h"
#include "UserID.h"
#include "WinKit/Frame.h"
#include "NcSkinFlag.h"
#include "WinKit/UpdateUI.h"
#include "WinNcSkinEx.h"

class CHistoryMainFrame : public WinKit::CFrameWindowImpl<CHistoryMainFrame>,
                          public CWinNcSkinEx<CHistoryMainFrame>,
                          public WinKit::CUpdateUI {
public:
    CHistoryMainFrame();
    ~CHistoryMainFrame() override;

    DECLARE_FRAME_WND_CLASS(L"scrollkeep_QZ_HistoryMainFrame", 106)

    // Creates the window: no parent, default position and size, title string 106 and menu 106
    // (both replaced during creation).
    HWND CreateMainWindow();
    // The single-instance mutex of the owner; closed when the window is destroyed.
    void TakeOwnerMutex(HANDLE hMutex);

    void OpenPersonHistory(const CUserID& id);
    void OpenGroupHistory(const CStringW& strGroup);
    void OpenMeetingHistory(const CStringW& strKey);

    BOOL AddReBarBand(HWND hWndReBar, HWND hWndBand, UINT nID, LPCWSTR pszTitle, BOOL bNewRow,
                      int cxWidth, BOOL bFullWidthAlways);

    CLeftTreeView& GetTree() noexcept { return m_wndTree; }
    CHistoryContentView& GetContentView() noexcept { return m_wndContent; }
    CFindDialog& GetFindBar() noexcept { return m_wndFind; }
    CThemeCommandBar& GetCommandBar() noexcept { return m_CmdBar; }
    CHistorySplitter<true>& GetSplitter() noexcept { return m_wndSplitter; }
    HWND GetReBar() const noexcept { return m_hWndToolBar; }
    HWND GetStatusBar() const noexcept { return m_hWndStatusBar; }
    HWND GetAboutWindow() const noexcept { return m_hWndAbout; }
    int GetAboutGuard() const noexcept { return m_nAboutGuard; }
    bool IsLanguageMenuBuilt() const noexcept { return m_bLanguageMenuBuilt; }

    BEGIN_MSG_MAP(CHistoryMainFrame)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_GETMINMAXINFO, OnGetMinMaxInfo)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_INITMENUPOPUP, OnInitMenuPopup)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
    COMMAND_ID_HANDLER(40062, OnExit)
    COMMAND_ID_HANDLER(0xE140, OnAppAbout)
    COMMAND_ID_HANDLER(0xE800, OnViewToolBar)
    COMMAND_ID_HANDLER(0xE801, OnViewStatusBar)
    COMMAND_RANGE_HANDLER(50001, 50003, OnLanguage)
    MESSAGE_HANDLER(4025, OnTreeSelect)
    MESSAGE_HANDLER(5037, OnAboutClosed)
    MESSAGE_HANDLER(5038, OnAboutOpened)
    MESSAGE_HANDLER(5055, OnSelectionPreset)
    MESSAGE_HANDLER(5057, OnSearchFinished)
    // The remaining commands and notices of the menu, the tree, the panes and the search
    // worker, and the client's WM_COPYDATA requests, are handled here by the units that
    // bring them.
    REFLECT_NOTIFICATIONS()
    CHAIN_MSG_MAP(WinKit::CUpdateUI)
    CHAIN_MSG_MAP(WinKit::CFrameWindowImpl<CHistoryMainFrame>)
    CHAIN_MSG_MAP_IF(g_bNcSkin, CWinNcSkinEx<CHistoryMainFrame>)
    END_MSG_MAP()

    // The layout of the bars and the splitter for a client rectangle (what OnSize applies).
    void UpdateLayout(BOOL bResizeBars = TRUE) override;

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnSize(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL& bHandled);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnInitMenuPopup(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnExit(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnAppAbout(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnViewToolBar(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnViewStatusBar(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnLanguage(WORD, WORD wID, HWND, BOOL& bHandled);
    LRESULT OnTreeSelect(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnAboutClosed(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnAboutOpened(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnSelectionPreset(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnSearchFinished(UINT, WPARAM, LPARAM, BOOL& bHandled);

    // The drawn frame is used only where g_bNcSkin allows it and only when all its pictures
    // loaded; otherwise the frame keeps the system's frame.
    bool IsNcSkinActive() const noexcept { return g_bNcSkin && IsSkinOn(); }
    void RemoveSmsCommands();
    void BuildLanguageMenu(HMENU hPopup);
    void UpdateMenuStates();
    bool SelectedPersonHasHistory() const;
    // Shows or hides a bar and sets its check mark; then lays the frame out again.
    void ToggleBar(HWND hWndBar, UINT nID);

    HANDLE m_hOwnerMutex = nullptr;
    CThemeCommandBar m_CmdBar;
    CFindDialog m_wndFind;
    CHistorySplitter<true> m_wndSplitter;
    CLeftTreeView m_wndTree;
    CHistoryContentView m_wndContent;
    HICON m_hIconBig = nullptr;
    HICON m_hIconSmall = nullptr;
    HBITMAP m_hBandBitmap = nullptr;
    HWND m_hWndAbout = nullptr;
    int m_nAboutGuard = 0;
    bool m_bLanguageMenuBuilt = false;
};
