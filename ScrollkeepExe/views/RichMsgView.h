// CMsgRichEdit and CRichMsgView: the read-only rich-text message view every history pane shows
// ("RichEdit20W"), appending one run after another and turning emotion codes and picture markers
// into embedded picture-control objects (PictureControlApi.h).
//
// Limits, because every object costs the process resources: 29 emotion pictures per view until
// ClearAll, 60 objects in the document (older ones above the visible area become "(^_^)"), 8000
// lines (the oldest goes, one per idle second), and five pictures given up whenever the control
// answers that it cannot take more. Insertions never throw; a control that is missing or fails
// leaves the code out and the text goes on.
//
// Threads: UI thread only; the view must exist as a window for every operation.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <richedit.h>
#include <richole.h>

#include "BX_Plex.h"
#include "WinKit/Strings.h"
#include "WinKit/WindowImpl.h"

class CEmotionManager;
class CScrollkeepData;

// The style of one run.
struct CMsgFontRecord {
    BYTE m_bVersion = 1;
    LOGFONTW m_lf{};
    COLORREF m_crText = 0;
    int m_nSize = 100;  // tenths of a point
};

class CMsgRichEdit : public WinKit::CWindowImpl<CMsgRichEdit> {
public:
    enum : int {
        kMaxEmotionPictures = 29,
        kMaxObjects = 60,
        kMaxLines = 8000,
        kGiveUpOnRefusal = 5,
    };

    CMsgRichEdit();
    ~CMsgRichEdit() override;

    // Where markers find their files and emotions their pictures; both may be null (markers then
    // show the token's picture, emotions stay text). Panes hand down the store they were given.
    void SetStore(CScrollkeepData* pData) { m_pData = pData; }
    void SetEmotions(CEmotionManager* pEmotions) { m_pEmotions = pEmotions; }

    // Appends one run; with a style the run is drawn in it, else in the format at the end.
    void InsertMessage(const CMsgFontRecord* pStyle, const wchar_t* pszText, int nIndent,
                       bool bParse, bool bPictures);
    void InsertText(CHARFORMAT2W* pFormat, const wchar_t* pszText, int nIndent);
    void InsertParsed(CHARFORMAT2W* pFormat, const CStringW& strText, int nIndent, bool bPictures);
    BOOL InsertImageObject(const wchar_t* pszPath, UINT nId);

    // Stops and drops every object, empties the text and restarts the emotion count.
    void ClearAll();
    void CheckScrollBar();

    // A page goes in between BeginAppend and EndAppend (panes call them with redraw off): each run
    // then costs a selection at the end, its format and its text, and the view scrolls to the
    // bottom and checks its scroll bar once, at EndAppend, instead of after every run. The calls
    // nest; an EndAppend without a BeginAppend does nothing.
    void BeginAppend() { ++m_nAppend; }
    void EndAppend();
    bool IsAppending() const { return m_nAppend > 0; }

    void DowngradeObjects(int nCount);
    void LimitLiveObjects();
    void OnTrimTimer();
    void OnAnimateTimer();
    void RestartVisibleObjects();
    void ReleaseAllObjects();

    // Facts for tests and the picture commands.
    int GetEmotionCount() const { return m_nEmotionCount; }
    int GetLiveCount() const { return m_arrLive.GetSize(); }
    bool IsIdle() const { return m_bIdle; }
    // Objects in the document (IRichEditOle's count), 0 without the interface.
    int GetObjectCount();
    // The user value of object i (document order), 0 when there is none.
    DWORD GetObjectId(int nIndex);
    // The character position of object i, -1 when there is none.
    LONG GetObjectPos(int nIndex);

    BEGIN_MSG_MAP(CMsgRichEdit)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    END_MSG_MAP()

protected:
    virtual void PrepareMenu(HMENU* phMenu) = 0;

    LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

    IRichEditOle* GetRichEditOle();  // a reference the caller releases, or null
    // Stops the object, forgets it and puts "(^_^)" in its place.
    void ReplaceObjectByText(const REOBJECT& ro);
    int ReplaceAboveVisible(IRichEditOle* pOle, int nCount, bool bPicturesOnly);
    void ForgetLive(IOleObject* pObject);
    // Puts the text in place of the selection through the control's stream, which has the
    // control look for links over the whole text (its plain text insertion looks only at the
    // paragraph before the caret, so a link followed by line breaks went unmarked).
    void InsertAtSelection(const wchar_t* pszText);

    bool m_bScrollBar = false;
    bool m_bEmotionsOn = true;
    bool m_bIdle = true;
    IStorage* m_pStorage = nullptr;
    BX_Array<IOleObject*> m_arrLive;
    CStringW m_strPictureToken{L"/-ur"};
    int m_nEmotionCount = 0;
    int m_nAppend = 0;  // depth of BeginAppend
    CScrollkeepData* m_pData = nullptr;
    CEmotionManager* m_pEmotions = nullptr;
};

class CRichMsgView : public CMsgRichEdit {
public:
    enum : UINT_PTR { kAnimateTimer = 1, kTrimTimer = 2 };

    BEGIN_MSG_MAP(CRichMsgView)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    CHAIN_MSG_MAP(CMsgRichEdit)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

    UINT GetPictureHit() const { return m_nPictureHit; }

protected:
    virtual void OnCommand(WORD wId) = 0;
    virtual BOOL OnOpenLink(const wchar_t* pszLink) = 0;

    LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

    UINT_PTR m_nTimer1 = 0;
    UINT_PTR m_nTimer2 = 0;
    CStringW m_strFaceName;
    UINT m_nPictureHit = 0;
};
