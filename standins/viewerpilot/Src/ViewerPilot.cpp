/*
 * Finds a running viewer's windows from another process and reads or drives its tree, list and
 * edit controls by window messages. Window lookups hand a small search record through the LPARAM
 * to an enumeration callback, which fills it and returns FALSE at the first match, so the earliest
 * window in enumeration order wins. Item texts and list selection go through RemoteBlock: memory
 * committed in the viewer's process holds the item record, followed by a text buffer, and the
 * record's address there is what the message carries. WaitUntil polls a predicate so callers can
 * wait for the viewer to react to a posted message.
 */
#include "ViewerPilot.h"

#include <vector>

namespace viewerpilot {

namespace {

// Size, in wchar_t units, of the text buffer placed after the item record; it is also the
// cchTextMax the control is told, so longer texts come back cut to this many units.
const int kTextUnits = 1024;

bool IsClass(HWND hWnd, const wchar_t* pszClass)
{
    // If GetClassNameW fails the buffer stays empty, so the compare fails for any non-empty class
    // name.
    wchar_t sz[128] = {};
    ::GetClassNameW(hWnd, sz, 128);
    return lstrcmpiW(sz, pszClass) == 0;
}

// A block of memory in the process of a window, for the control messages that take pointers.
class RemoteBlock {
public:
    // Opens the window's process with only the rights that allocation, reading and writing need.
    // If opening or allocating fails, m_p stays null and Ok() is false; the destructor copes with
    // either half-built state.
    RemoteBlock(HWND hWnd, size_t cb)
    {
        DWORD dwProcessId = 0;
        ::GetWindowThreadProcessId(hWnd, &dwProcessId);
        m_hProcess = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE,
                                   FALSE, dwProcessId);
        if (m_hProcess != nullptr)
            m_p = ::VirtualAllocEx(m_hProcess, nullptr, cb, MEM_COMMIT, PAGE_READWRITE);
    }
    ~RemoteBlock()
    {
        // The block is released before the handle is closed, because VirtualFreeEx needs that
        // handle; MEM_RELEASE requires a size of 0.
        if (m_p != nullptr)
            ::VirtualFreeEx(m_hProcess, m_p, 0, MEM_RELEASE);
        if (m_hProcess != nullptr)
            ::CloseHandle(m_hProcess);
    }
    // Copying is deleted because two copies would release the same block and close the same handle
    // twice.
    RemoteBlock(const RemoteBlock&) = delete;
    RemoteBlock& operator=(const RemoteBlock&) = delete;

    bool Ok() const { return m_p != nullptr; }
    // Yields an address in the other process, which must not be dereferenced here; it is only
    // passed to Read and Write or sent inside a message.
    BYTE* At(size_t off) const { return static_cast<BYTE*>(m_p) + off; }
    bool Write(size_t off, const void* pData, size_t cb)
    {
        SIZE_T done = 0;
        // A partial write counts as failure, as does a failed call.
        return ::WriteProcessMemory(m_hProcess, At(off), pData, cb, &done) && done == cb;
    }
    bool Read(size_t off, void* pData, size_t cb)
    {
        SIZE_T done = 0;
        return ::ReadProcessMemory(m_hProcess, At(off), pData, cb, &done) && done == cb;
    }

private:
    HANDLE m_hProcess = nullptr;
    void* m_p = nullptr;
};

// Reads the text a control wrote after the item record into the block.
template <class Item>
CStringW ReadItemText(HWND hWnd, UINT uMsg, WPARAM wParam, Item item,
                      wchar_t* Item::*pText, int Item::*pMax)
{
    // The block layout is the Item record at offset 0, then kTextUnits wide characters for the
    // text.
    RemoteBlock block(hWnd, sizeof(Item) + kTextUnits * sizeof(wchar_t));
    if (!block.Ok())
        return CStringW();
    // The text pointer aims into the remote block, so the control writes the text in its own
    // process, right behind the record.
    item.*pText = reinterpret_cast<wchar_t*>(block.At(sizeof(Item)));
    item.*pMax = kTextUnits;
    // A zero at the start of the text area means a control that writes no text still leaves an
    // empty string to read back.
    const wchar_t zero = 0;
    if (!block.Write(0, &item, sizeof(item)) || !block.Write(sizeof(Item), &zero, sizeof(zero)))
        return CStringW();
    ::SendMessageW(hWnd, uMsg, wParam, reinterpret_cast<LPARAM>(block.At(0)));
    // One unit more than is read back, so a terminator remains even when the control fills all
    // 1024 units.
    std::vector<wchar_t> text(kTextUnits + 1, L'\0');
    // The read's result is not checked; whatever it does not fill stays zero from the vector's
    // initial value, which gives a shorter or empty string.
    block.Read(sizeof(Item), text.data(), kTextUnits * sizeof(wchar_t));
    return CStringW(text.data());
}

}  // namespace

// Matches top-level windows by class alone; with several viewers running, it returns whichever one
// FindWindowW finds first.
HWND FindViewer()
{
    return ::FindWindowW(L"scrollkeep_QZ_HistoryMainFrame", nullptr);
}

namespace {

// Search record for MatchDescendant; hFound stays null when no window matches.
struct DescendantSearch {
    const wchar_t* pszClass;
    int nId;
    bool bVisible;
    HWND hFound;
};

// Enumeration procedures are named functions: a lambda is not a CALLBACK pointer on i686.
BOOL CALLBACK MatchDescendant(HWND hWnd, LPARAM lParam)
{
    auto* p = reinterpret_cast<DescendantSearch*>(lParam);
    if (!IsClass(hWnd, p->pszClass))
        return TRUE;
    // An nId of 0 accepts any control ID.
    if (p->nId != 0 && ::GetDlgCtrlID(hWnd) != p->nId)
        return TRUE;
    if (p->bVisible && !::IsWindowVisible(hWnd))
        return TRUE;
    p->hFound = hWnd;
    return FALSE;
}

// Picks the first dialog-class window that owns control 1003 and stores its control 1002. That is
// null when the dialog has no such control, yet the search still stops there.
BOOL CALLBACK MatchSearchBar(HWND hWnd, LPARAM lParam)
{
    if (!IsClass(hWnd, L"#32770") || ::GetDlgItem(hWnd, 1003) == nullptr)
        return TRUE;
    *reinterpret_cast<HWND*>(lParam) = ::GetDlgItem(hWnd, 1002);
    return FALSE;
}

BOOL CALLBACK MatchShownPageBar(HWND hWnd, LPARAM lParam)
{
    // The page bar is the dialog a message host holds (the search bar is a dialog too).
    if (!IsClass(hWnd, L"#32770") || !::IsWindowVisible(hWnd) ||
        !IsClass(::GetParent(hWnd), L"scrollkeep_MsgViewHost") ||
        ::GetDlgItem(hWnd, kPageEditId) == nullptr)
        return TRUE;
    *reinterpret_cast<HWND*>(lParam) = hWnd;
    // Stops the enumeration, so only the first shown page bar is reported.
    return FALSE;
}

struct BoxSearch {
    DWORD dwProcessId;
    HWND hBox;
};

// Accepts the first visible dialog-class top-level window of the process. The process check runs
// first and is the cheapest test; the main frame has a different class, so it is never the one
// chosen.
BOOL CALLBACK MatchBox(HWND hWnd, LPARAM lParam)
{
    auto* p = reinterpret_cast<BoxSearch*>(lParam);
    DWORD dwPid = 0;
    ::GetWindowThreadProcessId(hWnd, &dwPid);
    if (dwPid != p->dwProcessId || !::IsWindowVisible(hWnd) || !IsClass(hWnd, L"#32770"))
        return TRUE;
    p->hBox = hWnd;
    return FALSE;
}

}  // namespace

// EnumChildWindows visits descendants at every depth, not only direct children.
HWND FindDescendant(HWND hParent, const wchar_t* pszClass, int nId, bool bVisible)
{
    DescendantSearch search = {pszClass, nId, bVisible, nullptr};
    ::EnumChildWindows(hParent, MatchDescendant, reinterpret_cast<LPARAM>(&search));
    return search.hFound;
}

CStringW WindowText(HWND hWnd)
{
    // The length is fetched by message, so it also works across processes; a negative or zero
    // answer is treated as 0.
    const int n = static_cast<int>(::SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0));
    // The text length plus 2 units: one for the terminator and one of slack. For a 5-character
    // title, that is a buffer of 7.
    std::vector<wchar_t> buf(static_cast<size_t>(n > 0 ? n : 0) + 2, L'\0');
    ::SendMessageW(hWnd, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()));
    return CStringW(buf.data());
}

CStringW TreeItemText(HWND hTree, HTREEITEM hItem)
{
    TVITEMW item = {};
    // TVIF_HANDLE makes the control look up the item named in hItem.
    item.mask = TVIF_TEXT | TVIF_HANDLE;
    item.hItem = hItem;
    return ReadItemText(hTree, TVM_GETITEMW, 0, item, &TVITEMW::pszText, &TVITEMW::cchTextMax);
}

CStringW ListItemText(HWND hList, int nRow, int nColumn)
{
    LVITEMW item = {};
    // LVM_GETITEMTEXTW takes the row in wParam and the column in iSubItem.
    item.iSubItem = nColumn;
    return ReadItemText(hList, LVM_GETITEMTEXTW, static_cast<WPARAM>(nRow), item,
                        &LVITEMW::pszText, &LVITEMW::cchTextMax);
}

bool SelectListRow(HWND hList, int nRow)
{
    RemoteBlock block(hList, sizeof(LVITEMW));
    if (!block.Ok())
        return false;
    LVITEMW item = {};
    // stateMask picks the two bits to change, and state turns both on.
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    if (!block.Write(0, &item, sizeof(item)))
        return false;
    // LVM_SETITEMSTATE answers nonzero on success; a row of -1 would apply the state to every
    // item.
    return ::SendMessageW(hList, LVM_SETITEMSTATE, static_cast<WPARAM>(nRow),
                          reinterpret_cast<LPARAM>(block.At(0))) != 0;
}

HTREEITEM TreeNext(HWND hTree, UINT uCode, HTREEITEM hItem)
{
    // The item handle is an opaque value, not memory, so no remote block is needed; the answer is
    // null when there is no item for that code.
    return reinterpret_cast<HTREEITEM>(
        ::SendMessageW(hTree, TVM_GETNEXTITEM, uCode, reinterpret_cast<LPARAM>(hItem)));
}

HWND FindSearchEdit(HWND hFrame)
{
    HWND hEdit = nullptr;
    ::EnumChildWindows(hFrame, MatchSearchBar, reinterpret_cast<LPARAM>(&hEdit));
    return hEdit;
}

HWND FindShownMessageView(HWND hFrame)
{
    return FindDescendant(hFrame, L"scrollkeep_HistoryRichView", 0, true);
}

HWND FindShownPageBar(HWND hFrame)
{
    HWND hBar = nullptr;
    ::EnumChildWindows(hFrame, MatchShownPageBar, reinterpret_cast<LPARAM>(&hBar));
    return hBar;
}

bool WaitUntil(const std::function<bool()>& pred, DWORD dwTimeoutMs)
{
    // GetTickCount differences are unsigned, so the elapsed time stays right across the counter's
    // wraparound.
    const DWORD dwStart = ::GetTickCount();
    for (;;) {
        // The predicate is checked before the clock, so it runs at least once even with a timeout
        // of 0.
        if (pred())
            return true;
        // The wait can overrun the timeout by up to one 50 ms sleep plus the predicate's own time.
        if (::GetTickCount() - dwStart > dwTimeoutMs)
            return false;
        ::Sleep(50);
    }
}

HWND FindBox(DWORD dwProcessId)
{
    BoxSearch search = {dwProcessId, nullptr};
    ::EnumWindows(MatchBox, reinterpret_cast<LPARAM>(&search));
    return search.hBox;
}

}  // namespace viewerpilot
