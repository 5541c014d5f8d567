// CMsgRichEdit and CRichMsgView: text runs, markup, embedded objects and the limits' timer work.
#include "RichMsgView.h"

#include <cstring>
#include <cwchar>
#include <vector>

#include "EmotionManager.h"
#include "MsgMarkup.h"
#include "PictureControlApi.h"
#include "ScrollkeepData.h"

namespace {

// The text that takes the place of a picture object once it is given up.
const wchar_t kGivenUpText[] = L"(^_^)";
// Five characters replace one object character, so every position after a replaced object moves by
// 4.
const int kGivenUpGrowth = 4;  // "(^_^)" takes the place of one object character

// The emotion table and the store as the markup sees them.
class CViewLookup final : public IMarkupLookup {
public:
    CViewLookup(CEmotionManager* pEmotions, CScrollkeepData* pData)
        : m_pEmotions(pEmotions), m_pData(pData)
    {
    }

    // Answers true only when both the short lookup and the extended lookup find the code. The
    // extended call is the one handed strPath and nIndex.
    bool FindEmotion(const wchar_t* pszCode, CStringW& strPath, int& nIndex) override
    {
        if (m_pEmotions == nullptr || m_pEmotions->FindPicture(pszCode) == nullptr) {
            return false;
        }
        return m_pEmotions->FindPictureEx(pszCode, strPath, nIndex) != nullptr;
    }

    // Maps a picture index to a full path in the store's image folder. It answers false when the
    // index gives a nonzero status, when the name is empty or when no file exists at that path.
    bool FindPictureFile(int nIndex, CStringW& strPath) override
    {
        if (m_pData == nullptr) {
            return false;
        }
        CStringW strName;
        if (m_pData->GetBmpPathByIndex(nIndex, strName) != 0 || strName.IsEmpty()) {
            return false;
        }
        // Tested by its wide path, so pictures outside the ANSI code page are found.
        CStringW strFull = m_pData->GetImageFolder() + strName;
        if (::GetFileAttributesW(strFull) == INVALID_FILE_ATTRIBUTES) {
            return false;
        }
        strPath = strFull;
        return true;
    }

private:
    CEmotionManager* m_pEmotions;
    CScrollkeepData* m_pData;
};

// One object of the document with the interfaces GetObject handed out; released on destruction.
struct CDocObject {
    REOBJECT ro;
    CDocObject() : ro{} { ro.cbStruct = sizeof(REOBJECT); }
    ~CDocObject() { Reset(); }
    CDocObject(const CDocObject&) = delete;
    CDocObject& operator=(const CDocObject&) = delete;
    // Releases whatever interfaces the last Get filled in and clears the record. This lets one
    // CDocObject be reused without holding references to two objects.
    void Reset()
    {
        if (ro.poleobj != nullptr)
            ro.poleobj->Release();
        if (ro.pstg != nullptr)
            ro.pstg->Release();
        if (ro.polesite != nullptr)
            ro.polesite->Release();
        ro = REOBJECT{};
        ro.cbStruct = sizeof(REOBJECT);
    }
    bool Get(IRichEditOle* pOle, LONG i)
    {
        Reset();
        // With REO_GETOBJ_ALL_INTERFACES, GetObject returns referenced interfaces, and Reset gives
        // those references back.
        return SUCCEEDED(pOle->GetObject(i, &ro, REO_GETOBJ_ALL_INTERFACES));
    }
    bool IsPictureControl() const
    {
        return ro.poleobj != nullptr && IsEqualCLSID(ro.clsid, CLSID_SkPictureControl);
    }
};

// The text of one run as the control's stream reads it. A chunk never ends between the two
// halves of a line break or of a surrogate pair: the control takes each chunk on its own, and a
// lone CR followed by a lone LF would make two paragraphs.
struct CRunStream {
    const wchar_t* p;
    size_t nLeft;  // characters
};

DWORD CALLBACK ReadRunStream(DWORD_PTR dwCookie, LPBYTE pbBuff, LONG cb, LONG* pcb) noexcept
{
    auto* pRun = reinterpret_cast<CRunStream*>(dwCookie);
    // cb counts bytes and n counts characters. For example, cb 4096 gives n 2048; if the 2048th
    // character is a CR or a high surrogate, it is held back for the next call and the chunk is
    // 2047.
    size_t n = cb > 0 ? static_cast<size_t>(cb) / sizeof(wchar_t) : 0;
    // The last chunk takes all that is left, and a later call that returns *pcb 0 ends the stream.
    if (n >= pRun->nLeft) {
        n = pRun->nLeft;
    } else if (n > 1 && (pRun->p[n - 1] == L'\r' || IS_HIGH_SURROGATE(pRun->p[n - 1]))) {
        --n;
    }
    memcpy(pbBuff, pRun->p, n * sizeof(wchar_t));
    pRun->p += n;
    pRun->nLeft -= n;
    *pcb = static_cast<LONG>(n * sizeof(wchar_t));
    return 0;
}

// Starts or stops the animation of an object that answers the control's interface; any other
// object is ignored.
void CallControl(IUnknown* pUnk, bool bStart)
{
    if (pUnk == nullptr) {
        return;
    }
    ISkPictureControl* pCtl = nullptr;
    if (SUCCEEDED(pUnk->QueryInterface(IID_ISkPictureControl, reinterpret_cast<void**>(&pCtl)))) {
        if (bStart) {
            pCtl->Start();
        } else {
            pCtl->Stop();
        }
        pCtl->Release();
    }
}

}  // namespace

CMsgRichEdit::CMsgRichEdit() : m_pEmotions(CEmotionManager::GetInstance()) {}

// Only gives back the live references and the storage; stopping and closing the objects is left to
// ReleaseAllObjects, which runs on WM_DESTROY.
CMsgRichEdit::~CMsgRichEdit()
{
    for (int i = 0; i < m_arrLive.GetSize(); ++i) {
        m_arrLive[i]->Release();
    }
    m_arrLive.RemoveAll();
    if (m_pStorage != nullptr) {
        m_pStorage->Release();
        m_pStorage = nullptr;
    }
}

// Builds a character format from the font record, or uses none when pStyle is null. It then sends
// the text through the markup parser when parsing is asked for and emotions are on, and inserts it
// as plain text otherwise.
void CMsgRichEdit::InsertMessage(const CMsgFontRecord* pStyle, const wchar_t* pszText, int nIndent,
                                 bool bParse, bool bPictures)
{
    CHARFORMAT2W cf{};
    CHARFORMAT2W* pFormat = nullptr;
    if (pStyle != nullptr) {
        cf.cbSize = sizeof(cf);
        cf.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_SIZE | CFM_COLOR |
                    CFM_FACE | CFM_CHARSET;
        if (pStyle->m_lf.lfItalic)
            cf.dwEffects |= CFE_ITALIC;
        if (pStyle->m_lf.lfWeight >= FW_BOLD)
            cf.dwEffects |= CFE_BOLD;
        if (pStyle->m_lf.lfStrikeOut)
            cf.dwEffects |= CFE_STRIKEOUT;
        if (pStyle->m_lf.lfUnderline)
            cf.dwEffects |= CFE_UNDERLINE;
        cf.yHeight = pStyle->m_nSize * 2;
        cf.crTextColor = pStyle->m_crText;
        cf.bCharSet = pStyle->m_lf.lfCharSet;
        cf.bPitchAndFamily = pStyle->m_lf.lfPitchAndFamily;
        // The format is zeroed and at most LF_FACESIZE - 1 characters are copied, so the face name
        // always stays terminated.
        wcsncpy(cf.szFaceName, pStyle->m_lf.lfFaceName, LF_FACESIZE - 1);
        pFormat = &cf;
    }
    if (bParse && m_bEmotionsOn) {
        InsertParsed(pFormat, CStringW(pszText != nullptr ? pszText : L""), nIndent, bPictures);
    } else {
        InsertText(pFormat, pszText, nIndent);
    }
}

// Appends text at the end of the control. Within an append run with indent 0, only the format is
// set before the insert. Otherwise the paragraph's indent is offset, the text is inserted, the
// format is applied over the whole insert, the indent is offset back, and the view scrolls to the
// bottom.
void CMsgRichEdit::InsertText(CHARFORMAT2W* pFormat, const wchar_t* pszText, int nIndent)
{
    if (!IsWindow()) {
        return;
    }
    CHARRANGE cr{-1, -1};
    if (m_nAppend > 0 && nIndent == 0) {
        // Within a page: the text goes at the end in its format. An indent of 0 leaves the
        // paragraphs as they are, and the scrolling waits for the page's end.
        SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
        if (pFormat != nullptr) {
            SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(pFormat));
        }
        InsertAtSelection(pszText);
        return;
    }
    SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    // nStart is where the caret stands after the {-1, -1} selection; both the insert and the later
    // reformat begin there.
    LONG nStart = cr.cpMin;

    PARAFORMAT2 pf{};
    pf.cbSize = sizeof(pf);
    pf.dwMask = PFM_OFFSETINDENT | PFM_RIGHTINDENT;
    pf.dxStartIndent = nIndent;
    SendMessage(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));

    // The caret is set back to nStart before the insert, whatever the paragraph call did to the
    // selection.
    cr.cpMin = cr.cpMax = nStart;
    SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    if (pFormat != nullptr) {
        SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(pFormat));
    }
    InsertAtSelection(pszText);

    cr.cpMin = cr.cpMax = -1;
    SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    LONG nEnd = cr.cpMax;
    // The same format is applied once more over nStart..nEnd so that the whole inserted run
    // carries it, and then the caret goes to the end.
    if (pFormat != nullptr) {
        cr.cpMin = nStart;
        cr.cpMax = nEnd;
        SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
        SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(pFormat));
        cr.cpMin = cr.cpMax = nEnd;
        SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    }
    // PFM_OFFSETINDENT makes the start indent relative, so adding nIndent before the insert and
    // -nIndent after it puts the paragraph at the caret back where it was. For example, +200 then
    // -200.
    pf.dxStartIndent = -nIndent;
    pf.dxRightIndent = -nIndent;
    SendMessage(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));

    SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
    CheckScrollBar();
}

// Streams the text in as Unicode in place of the current selection; a null text is taken as empty.
void CMsgRichEdit::InsertAtSelection(const wchar_t* pszText)
{
    const wchar_t* psz = pszText != nullptr ? pszText : L"";
    CRunStream run{psz, wcslen(psz)};
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&run), 0, ReadRunStream};
    SendMessage(EM_STREAMIN, SF_TEXT | SF_UNICODE | SFF_SELECTION, reinterpret_cast<LPARAM>(&es));
}

// Closes one level of append nesting. Only the close that brings m_nAppend from 1 to 0 scrolls to
// the bottom and checks the scroll bar, and a call made at 0 does nothing.
void CMsgRichEdit::EndAppend()
{
    if (m_nAppend == 0 || --m_nAppend > 0 || !IsWindow()) {
        return;
    }
    SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
    CheckScrollBar();
}

// Splits the text into plain runs, emotion codes and picture tokens, and inserts each in order.
// The parser is handed the emotion table's codes, the lookup, the picture token and
// m_nEmotionCount.
void CMsgRichEdit::InsertParsed(CHARFORMAT2W* pFormat, const CStringW& strText, int nIndent, bool)
{
    // The placeholder form for pictures off is not built: every caller asks for pictures.
    static const BX_Array<CStringW> s_arrNoCodes;
    CViewLookup lookup(m_pEmotions, m_pData);
    CMsgMarkup markup(m_pEmotions != nullptr ? m_pEmotions->GetCodeList() : s_arrNoCodes, lookup,
                      m_strPictureToken);
    std::vector<CMarkupToken> tokens;
    markup.Parse(strText, m_nEmotionCount, tokens);
    for (const CMarkupToken& token : tokens) {
        switch (token.m_kind) {
        case CMarkupToken::kText:
            // A code past the emotion limit takes the format at the insertion point.
            InsertText(token.m_bCodeText ? nullptr : pFormat, token.m_strText,
                       token.m_bCodeText ? 0 : nIndent);
            break;
        case CMarkupToken::kEmotion:
            InsertImageObject(token.m_strPath, static_cast<UINT>(token.m_nEntry));
            break;
        case CMarkupToken::kPicture:
            if (m_pEmotions != nullptr) {
                // An identifier the picture map holds for another file takes the next number.
                UINT nId = 0;
                CStringW strHeld;
                // For example, if the counter gives 5 and the entry is 2, the first try is
                // 1000007. If the picture map already holds 1000007 for a different path,
                // NextObjectNumber is called again and the sum is retried.
                do {
                    nId = m_pEmotions->NextObjectNumber() + static_cast<UINT>(token.m_nEntry) +
                          1000000u;
                } while (m_pEmotions->GetPicturePath(nId, strHeld) && strHeld != token.m_strPath);
                InsertImageObject(token.m_strPath, nId);
            }
            break;
        }
    }
    // Clearing m_bIdle makes the next trim tick only set it again, so trimming waits at least one
    // full tick after the last parsed insert.
    m_bIdle = false;
}

IRichEditOle* CMsgRichEdit::GetRichEditOle()
{
    if (!IsWindow()) {
        return nullptr;
    }
    IRichEditOle* pOle = nullptr;
    // EM_GETOLEINTERFACE hands back a referenced interface, and each caller here releases it.
    SendMessage(EM_GETOLEINTERFACE, 0, reinterpret_cast<LPARAM>(&pOle));
    return pOle;
}

// Inserts one picture-control object at the selection, loads the file into it, starts it and keeps
// it live. It answers TRUE once the object is in the text, even if the control then refused the
// picture.
BOOL CMsgRichEdit::InsertImageObject(const wchar_t* pszPath, UINT nId)
{
    // Ids above the emotion range get their path recorded; ReplaceObjectByText and OnTrimTimer
    // remove that path again.
    if (nId > CEmotionManager::kLastEmotionId && m_pEmotions != nullptr) {
        m_pEmotions->SetPicturePath(nId, pszPath);
    }
    // One storage on a memory block is created on first use and shared by every later insert. The
    // local lock-bytes reference is released at once, and the storage is released by
    // ReleaseAllObjects or the destructor.
    if (m_pStorage == nullptr) {
        ILockBytes* pLockBytes = nullptr;
        if (FAILED(::CreateILockBytesOnHGlobal(nullptr, TRUE, &pLockBytes))) {
            return FALSE;
        }
        HRESULT hr = ::StgCreateDocfileOnILockBytes(
            pLockBytes, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, &m_pStorage);
        pLockBytes->Release();
        if (FAILED(hr)) {
            m_pStorage = nullptr;
            return FALSE;
        }
    }
    IRichEditOle* pOle = GetRichEditOle();
    if (pOle == nullptr) {
        return FALSE;
    }
    IOleClientSite* pSite = nullptr;
    pOle->GetClientSite(&pSite);

    // COM is uninitialised only if this call succeeded, including S_FALSE, which keeps the
    // thread's count balanced.
    HRESULT hrInit = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    BOOL bOk = FALSE;
    ISkPictureControl* pCtl = nullptr;
    IOleObject* pObject = nullptr;
    BSTR bstrPath = nullptr;
    // The do/while(false) lets each failed step break to the shared release code below it.
    do {
        if (FAILED(::CoCreateInstance(CLSID_SkPictureControl, nullptr, CLSCTX_ALL,
                                      IID_ISkPictureControl, reinterpret_cast<void**>(&pCtl)))) {
            break;
        }
        if (FAILED(pCtl->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&pObject)))) {
            break;
        }
        ::OleSetContainedObject(pObject, TRUE);
        CLSID clsid{};
        if (FAILED(pObject->GetUserClassID(&clsid))) {
            break;
        }
        REOBJECT ro{};
        ro.cbStruct = sizeof(REOBJECT);
        ro.cp = REO_CP_SELECTION;
        ro.clsid = clsid;
        ro.poleobj = pObject;
        ro.pstg = m_pStorage;
        ro.polesite = pSite;
        ro.sizel.cx = ro.sizel.cy = 0;
        ro.dvaspect = DVASPECT_CONTENT;
        ro.dwFlags = REO_BELOWBASELINE;
        ro.dwUser = nId;
        // In a read-only control the selection is reset to {-1, -1} first, just as InsertText does
        // before appending.
        if (GetStyle() & ES_READONLY) {
            CHARRANGE cr{-1, -1};
            SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
        }
        if (FAILED(pOle->InsertObject(&ro))) {
            break;
        }
        SendMessage(EM_SCROLLCARET, 0, 0);
        bstrPath = ::SysAllocString(pszPath != nullptr ? pszPath : L"");
        LONG lStatus = kPictureLoaded;
        pCtl->Load(bstrPath, &lStatus);
        bOk = TRUE;
        // On a refusal the object stays in the text but is neither started nor kept live. Up to
        // kGiveUpOnRefusal picture objects, those with ids above the emotion range that lie above
        // the view, are turned into "(^_^)".
        if (lStatus == kPictureRefused) {
            DowngradeObjects(kGiveUpOnRefusal);
            break;
        }
        pCtl->Start();
        // m_arrLive holds its own reference. ForgetLive, ClearAll, ReleaseAllObjects or the
        // destructor gives it back.
        pObject->AddRef();
        m_arrLive.Add(pObject);
        pObject->SetClientSite(pSite);
        RECT rc{};
        GetClientRect(&rc);
        pObject->DoVerb(OLEIVERB_UIACTIVATE, nullptr, pSite, 0, m_hWnd, &rc);
        pObject->DoVerb(OLEIVERB_SHOW, nullptr, pSite, 0, m_hWnd, &rc);
    } while (false);
    if (bstrPath != nullptr)
        ::SysFreeString(bstrPath);
    if (pObject != nullptr)
        pObject->Release();
    if (pCtl != nullptr)
        pCtl->Release();
    if (pSite != nullptr)
        pSite->Release();
    pOle->Release();
    if (SUCCEEDED(hrInit)) {
        ::CoUninitialize();
    }
    // Inside an append run the scroll-bar check waits for EndAppend.
    if (m_nAppend == 0) {
        CheckScrollBar();
    }
    return bOk;
}

// Gives back the live reference of one listed object; an object that is not in m_arrLive is
// ignored.
void CMsgRichEdit::ForgetLive(IOleObject* pObject)
{
    for (int i = 0; i < m_arrLive.GetSize(); ++i) {
        if (m_arrLive[i] == pObject) {
            m_arrLive[i]->Release();
            m_arrLive.RemoveAt(i);
            return;
        }
    }
}

// Stops the object, drops its picture path and its live reference, overwrites its single character
// with "(^_^)" and closes it. The caller's selection is restored, moved by 4 when it started after
// the object: a caret at 20 with the object at 10 comes back at 24.
void CMsgRichEdit::ReplaceObjectByText(const REOBJECT& ro)
{
    CallControl(ro.poleobj, false);
    DWORD nId = ro.dwUser;
    if (nId > CEmotionManager::kLastEmotionId && m_pEmotions != nullptr) {
        m_pEmotions->RemovePicturePath(nId);
    }
    ForgetLive(ro.poleobj);
    CHARRANGE crOld{};
    SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&crOld));
    // An object takes one character position, so cp..cp+1 selects just that object.
    CHARRANGE cr{ro.cp, ro.cp + 1};
    SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    // 1200 is the UTF-16 code page, so the replacement is read as wide text.
    SETTEXTEX st{ST_SELECTION, 1200};
    SendMessage(EM_SETTEXTEX, reinterpret_cast<WPARAM>(&st),
                reinterpret_cast<LPARAM>(kGivenUpText));
    // The reference that GetObject gave the caller keeps the object alive after its character is
    // gone, so Close can still be called.
    ro.poleobj->Close(OLECLOSE_NOSAVE);
    if (crOld.cpMin > ro.cp) {
        crOld.cpMin += kGivenUpGrowth;
        crOld.cpMax += kGivenUpGrowth;
    }
    SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&crOld));
}

// Walks the objects from the top of the document while they start at or before the first visible
// character. It turns up to nCount picture-control objects into text, and only those with ids
// above the emotion range when bPicturesOnly is set. It answers how many objects were replaced.
int CMsgRichEdit::ReplaceAboveVisible(IRichEditOle* pOle, int nCount, bool bPicturesOnly)
{
    LONG nFirstLine = static_cast<LONG>(SendMessage(EM_GETFIRSTVISIBLELINE, 0, 0));
    LONG nFirstChar = static_cast<LONG>(SendMessage(EM_LINEINDEX, nFirstLine, 0));
    int nDone = 0;
    LONG i = 0;
    while (nDone < nCount && i < pOle->GetObjectCount()) {
        CDocObject obj;
        if (!obj.Get(pOle, i)) {
            break;
        }
        // Objects come in character order, so the first object past the visible start ends the
        // walk.
        if (obj.ro.cp > nFirstChar) {
            break;
        }
        if (obj.IsPictureControl() &&
            (!bPicturesOnly || obj.ro.dwUser > CEmotionManager::kLastEmotionId)) {
            ReplaceObjectByText(obj.ro);
            // The visible start moves by 4 because the text before it grew by 4.
            nFirstChar += kGivenUpGrowth;
            ++nDone;
            continue;  // the next object now has index i
        }
        ++i;
    }
    return nDone;
}

void CMsgRichEdit::DowngradeObjects(int nCount)
{
    IRichEditOle* pOle = GetRichEditOle();
    if (pOle == nullptr) {
        return;
    }
    ReplaceAboveVisible(pOle, nCount, true);
    pOle->Release();
}

// Keeps the object count near kMaxObjects by replacing up to the surplus above the view. For
// example, with kMaxObjects + 3 objects, up to 3 are replaced, or fewer if fewer picture controls
// lie above the view.
void CMsgRichEdit::LimitLiveObjects()
{
    IRichEditOle* pOle = GetRichEditOle();
    if (pOle == nullptr) {
        return;
    }
    LONG nObjects = pOle->GetObjectCount();
    if (nObjects > kMaxObjects) {
        ReplaceAboveVisible(pOle, static_cast<int>(nObjects - kMaxObjects), false);
    }
    pOle->Release();
}

// Runs on a trim tick that follows a quiet tick. It first limits the live objects; then, while the
// text has more than kMaxLines lines, it deletes the first line, one line per tick.
void CMsgRichEdit::OnTrimTimer()
{
    LimitLiveObjects();
    if (SendMessage(EM_GETLINECOUNT, 0, 0) <= kMaxLines) {
        return;
    }
    LONG nLineEnd = static_cast<LONG>(SendMessage(EM_LINEINDEX, 1, 0));
    if (nLineEnd <= 0) {
        return;
    }
    IRichEditOle* pOle = GetRichEditOle();
    if (pOle != nullptr) {
        // Each picture control on the first line is stopped, loses its path and live reference,
        // and is closed before its character is deleted. The walk stops at the first object at or
        // past nLineEnd.
        for (LONG i = 0; i < pOle->GetObjectCount(); ++i) {
            CDocObject obj;
            if (!obj.Get(pOle, i) || obj.ro.cp >= nLineEnd) {
                break;
            }
            if (!obj.IsPictureControl()) {
                continue;
            }
            CallControl(obj.ro.poleobj, false);
            if (obj.ro.dwUser > CEmotionManager::kLastEmotionId && m_pEmotions != nullptr) {
                m_pEmotions->RemovePicturePath(obj.ro.dwUser);
            }
            ForgetLive(obj.ro.poleobj);
            obj.ro.poleobj->Close(OLECLOSE_NOSAVE);
        }
        pOle->Release();
    }
    CHARRANGE crOld{};
    SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&crOld));
    CHARRANGE cr{0, nLineEnd};
    SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    SETTEXTEX st{ST_SELECTION, 1200};
    SendMessage(EM_SETTEXTEX, reinterpret_cast<WPARAM>(&st), reinterpret_cast<LPARAM>(L""));
    // The saved selection moves back by the deleted length. With nLineEnd 30, a caret at 50
    // returns at 20, and a caret inside the deleted line goes to 0.
    crOld.cpMin = crOld.cpMin > nLineEnd ? crOld.cpMin - nLineEnd : 0;
    crOld.cpMax = crOld.cpMax > nLineEnd ? crOld.cpMax - nLineEnd : 0;
    SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&crOld));
}

// On the 300 ms tick, a read-only control with a vertical scroll bar starts again only the emotion
// objects after the first visible line. Otherwise every emotion object in the text is started
// again. Picture ids above the emotion range are never restarted here.
void CMsgRichEdit::OnAnimateTimer()
{
    if ((GetStyle() & ES_READONLY) && (GetStyle() & WS_VSCROLL)) {
        RestartVisibleObjects();
        return;
    }
    IRichEditOle* pOle = GetRichEditOle();
    if (pOle == nullptr) {
        return;
    }
    for (LONG i = 0; i < pOle->GetObjectCount(); ++i) {
        CDocObject obj;
        if (obj.Get(pOle, i) && obj.IsPictureControl() &&
            obj.ro.dwUser <= CEmotionManager::kLastEmotionId) {
            CallControl(obj.ro.poleobj, true);
        }
    }
    pOle->Release();
}

void CMsgRichEdit::RestartVisibleObjects()
{
    IRichEditOle* pOle = GetRichEditOle();
    if (pOle == nullptr) {
        return;
    }
    LONG nFirstLine = static_cast<LONG>(SendMessage(EM_GETFIRSTVISIBLELINE, 0, 0));
    LONG nStart = static_cast<LONG>(SendMessage(EM_LINEINDEX, nFirstLine, 0));
    // nLineEnd is the end of the first visible line. The walk goes back from the last object and
    // stops at the first one before that point, so every object from there to the end of the text
    // is covered, whether it is visible or below the view.
    LONG nLineEnd = nStart + static_cast<LONG>(SendMessage(EM_LINELENGTH, nStart, 0));
    for (LONG i = pOle->GetObjectCount() - 1; i >= 0; --i) {
        CDocObject obj;
        if (!obj.Get(pOle, i) || obj.ro.cp < nLineEnd) {
            break;
        }
        if (obj.IsPictureControl() && obj.ro.dwUser <= CEmotionManager::kLastEmotionId) {
            CallControl(obj.ro.poleobj, true);
        }
    }
    pOle->Release();
}

// Runs on WM_DESTROY. Every object in the text is stopped if it is a picture control and then
// closed; after that the live list is stopped and released and the shared storage is given back.
void CMsgRichEdit::ReleaseAllObjects()
{
    IRichEditOle* pOle = GetRichEditOle();
    if (pOle != nullptr) {
        for (LONG i = 0; i < pOle->GetObjectCount(); ++i) {
            CDocObject obj;
            if (!obj.Get(pOle, i)) {
                continue;
            }
            if (obj.IsPictureControl()) {
                CallControl(obj.ro.poleobj, false);
            }
            if (obj.ro.poleobj != nullptr) {
                obj.ro.poleobj->Close(OLECLOSE_NOSAVE);
            }
        }
        pOle->Release();
    }
    for (int i = 0; i < m_arrLive.GetSize(); ++i) {
        CallControl(m_arrLive[i], false);
        m_arrLive[i]->Release();
    }
    m_arrLive.RemoveAll();
    if (m_pStorage != nullptr) {
        m_pStorage->Release();
        m_pStorage = nullptr;
    }
}

// Stops and releases the live objects, deletes all the text and resets the emotion count; the
// shared storage is kept for later inserts.
void CMsgRichEdit::ClearAll()
{
    for (int i = 0; i < m_arrLive.GetSize(); ++i) {
        CallControl(m_arrLive[i], false);
        m_arrLive[i]->Release();
    }
    m_arrLive.RemoveAll();
    if (IsWindow()) {
        // The range {0, -1} selects all of the text.
        CHARRANGE cr{0, -1};
        SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
        SETTEXTEX st{ST_SELECTION, 1200};
        SendMessage(EM_SETTEXTEX, reinterpret_cast<WPARAM>(&st), reinterpret_cast<LPARAM>(L""));
    }
    m_nEmotionCount = 0;
}

// Keeps m_bScrollBar in step with whether the text is taller than the client area, and redraws the
// parent only when that state flips. For example, a client bottom of 300 with nMax 500 and a
// nonzero page counts as overflowing. Text that does not overflow is kept scrolled to the bottom.
void CMsgRichEdit::CheckScrollBar()
{
    if (!IsWindow()) {
        return;
    }
    RECT rc{};
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    if (!GetClientRect(&rc) || !::GetScrollInfo(m_hWnd, SB_VERT, &si)) {
        return;
    }
    HWND hParent = ::GetParent(m_hWnd);
    if (rc.bottom < si.nMax && si.nPage != 0) {
        if (!m_bScrollBar) {
            m_bScrollBar = true;
            ::RedrawWindow(hParent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        }
    } else {
        SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
        if (m_bScrollBar) {
            ::RedrawWindow(hParent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        }
        m_bScrollBar = false;
    }
}

// Answers 0 when the control has no window.
int CMsgRichEdit::GetObjectCount()
{
    IRichEditOle* pOle = GetRichEditOle();
    if (pOle == nullptr) {
        return 0;
    }
    int n = static_cast<int>(pOle->GetObjectCount());
    pOle->Release();
    return n;
}

DWORD CMsgRichEdit::GetObjectId(int nIndex)
{
    IRichEditOle* pOle = GetRichEditOle();
    if (pOle == nullptr) {
        return 0;
    }
    CDocObject obj;
    // Answers 0 for an index that GetObject cannot answer.
    DWORD nId = obj.Get(pOle, nIndex) ? obj.ro.dwUser : 0;
    pOle->Release();
    return nId;
}

LONG CMsgRichEdit::GetObjectPos(int nIndex)
{
    IRichEditOle* pOle = GetRichEditOle();
    if (pOle == nullptr) {
        return -1;
    }
    CDocObject obj;
    // Answers -1 when there is no window or no object at that index.
    LONG cp = obj.Get(pOle, nIndex) ? obj.ro.cp : -1;
    pOle->Release();
    return cp;
}

LRESULT CMsgRichEdit::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    ReleaseAllObjects();
    // bHandled FALSE lets the default destroy handling run after the objects are released.
    bHandled = FALSE;
    return 0;
}

LRESULT CMsgRichEdit::OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // The control resizes first, so CheckScrollBar reads the new client rectangle.
    LRESULT lr = DefWindowProc(uMsg, wParam, lParam);
    CheckScrollBar();
    return lr;
}

// Sets the default format: yHeight 180 twips, which is 9 points, in the chosen face. It also adds
// change, scroll, key, mouse and link notifications to the event mask, turns on URL detection,
// raises the text limit, and starts the 300 ms animation timer and the 1 s trim timer.
LRESULT CRichMsgView::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    LRESULT lr = DefWindowProc(uMsg, wParam, lParam);
    if (lr == -1) {
        return lr;
    }
    // An empty face name falls back to MS Sans Serif.
    if (m_strFaceName.IsEmpty()) {
        m_strFaceName = L"MS Sans Serif";
    }
    CHARFORMATW cf{};
    cf.cbSize = sizeof(cf);
    cf.dwMask = CFM_SIZE | CFM_FACE | CFM_BOLD;
    cf.yHeight = 180;
    wcsncpy(cf.szFaceName, m_strFaceName, LF_FACESIZE - 1);
    SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
    LRESULT mask = SendMessage(EM_GETEVENTMASK, 0, 0);
    SendMessage(EM_SETEVENTMASK, 0,
                mask | ENM_CHANGE | ENM_SCROLLEVENTS | ENM_KEYEVENTS | ENM_MOUSEEVENTS | ENM_LINK);
    SendMessage(EM_AUTOURLDETECT, TRUE, 0);
    // A page of long messages must never be cut at the control's default of 32,767 characters.
    SendMessage(EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
    m_nTimer1 = SetTimer(kAnimateTimer, 300);
    m_nTimer2 = SetTimer(kTrimTimer, 1000);
    return 0;
}

LRESULT CRichMsgView::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    if (wParam == kAnimateTimer) {
        OnAnimateTimer();
    } else if (wParam == kTrimTimer) {
        // Trimming runs only when m_bIdle is already set on a tick. InsertParsed clears it, so a
        // burst of messages is trimmed only after a tick passes with no parsed insert.
        if (m_bIdle) {
            OnTrimTimer();
        } else {
            m_bIdle = true;
        }
    } else {
        // Timer ids other than the two here go on to the next handler.
        bHandled = FALSE;
    }
    return 0;
}
