// CHistoryRichView: the concrete rich message view of every pane. Panes clear it with ClearAll and
// append each header and body with AppendText (text, 180, colour, 400); it offers Copy, Select all
// and Save picture on a right click, opens a picture with the shell on a double click and opens a
// clicked link (web and mail schemes and "www." only) with the shell.
//
// Hosts create it with CreateView; the search pane and the content view's SMS view hold one
// directly the same way. UI thread only.
#pragma once

#include <windows.h>

#include "RichMsgView.h"

class CHistoryRichView : public CRichMsgView {
public:
    // The class is a superclass of "RichEdit20W"; the rich edit library is loaded on first use.
    WinKit::CWndClassInfo& GetWndClassInfo() override;

    CHistoryRichView();
    ~CHistoryRichView() override;

    // Creates the read-only, multi-line, vertically scrolling view as a child of hWndParent with
    // links detected and mouse, key, scroll and change events on.
    HWND CreateView(HWND hWndParent, const RECT* pRect = nullptr, UINT nId = 0);

    // One run at 10 points in the default GUI font's face, bold from weight 700; markup parsed
    // unless bMarkup is false (a header's own punctuation is no emotion code). nHeight is carried
    // in the style only.
    void AppendText(const wchar_t* pszText, int nHeight, COLORREF crText, int nWeight,
                    bool bMarkup = true);

    // Picture commands, public for the frame's tests.
    void OnCopy();
    void OnSelectAll();
    void OnSavePicture();
    // The hit test of a right click or double click at a point in window coordinates: the
    // picture's identifier (above 56) or 0; the hit object becomes selected when it is not.
    UINT HitTestPicture(POINT ptWindow);

    BEGIN_MSG_MAP(CHistoryRichView)
    MESSAGE_HANDLER(WM_RBUTTONUP, OnRButtonUp)
    MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnLButtonDblClk)
    COMMAND_ID_HANDLER(40035, OnCopyCmd)
    COMMAND_ID_HANDLER(40036, OnSelectAllCmd)
    COMMAND_ID_HANDLER(40063, OnSavePictureCmd)
    REFLECTED_NOTIFY_CODE_HANDLER(EN_LINK, OnLink)
    CHAIN_MSG_MAP(CRichMsgView)
    END_MSG_MAP()

protected:
    void PrepareMenu(HMENU*) override {}
    void OnCommand(WORD) override {}
    BOOL OnOpenLink(const wchar_t*) override { return TRUE; }

    LRESULT OnRButtonUp(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnLButtonDblClk(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnCopyCmd(WORD, WORD, HWND, BOOL&);
    LRESULT OnSelectAllCmd(WORD, WORD, HWND, BOOL&);
    LRESULT OnSavePictureCmd(WORD, WORD, HWND, BOOL&);
    LRESULT OnLink(int idCtrl, LPNMHDR pnmh, BOOL& bHandled);
};
