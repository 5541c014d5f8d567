// The client program's side of the viewer's client link, as test and demo equipment.
//
// - Requests: the payloads of every request kind (IDs as two 4-byte parts, texts as a compact
//   length and UTF-8, times as "YYYY-MM-DD HH:MM:SS" texts, picture lists, the typed flag).
// - Faults: a payload cut short, a declared length other than the real one, null data, a stray
//   prefix byte, a picture count without its numbers, padding to an oversized payload.
// - Windows: finds the viewer by its class and marker title (or the title alone), and owns a
//   hidden top-level window titled with the product text and the owner's ID text, which logs every
//   WM_COPYDATA it receives (the picture-path reply, the group-removal notice).
//
// Any thread that pumps messages for its own window; one object per window.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace clientsim {

struct Id {
    DWORD dwFirst = 0;
    DWORD dwSecond = 0;
};

// "A-B" or "A" (second part 0); false for anything else.
bool ParseId(const std::wstring& strText, Id& id);
std::wstring IdText(const Id& id);  // the text the viewer writes: "A" or "AB" for two-part IDs

struct Message {
    int nGroup = 0;  // group records
    std::wstring strGroupName;
    Id initiator;  // meeting records
    int nMeetID = 0;
    Id sender;
    std::wstring strSenderAlias;
    Id receiver;
    std::wstring strReceiverAlias;
    std::wstring strText;
    std::string strTime;  // "YYYY-MM-DD HH:MM:SS"
    std::vector<int> pictures;
    BYTE byFlag = 0;  // typed records
};

// The payload of a record kind (130-132, 136-138); empty for another kind.
std::vector<BYTE> RecordPayload(ULONG_PTR dwKind, const Message& msg);
// An 8-bit text with its NUL (7, 8, 9, 139).
std::vector<BYTE> TextPayload(const std::string& strText);
// A 4-byte little-endian number (140).
std::vector<BYTE> NumberPayload(int n);

struct Fault {
    long lCut = -1;          // keep only this many bytes
    long lDeclared = -1;     // cbData to declare (the data sent is the real length)
    bool bNullData = false;  // lpData null with the declared length
    int nPrefixByte = -1;    // a byte put in front of the payload
    long lPadTo = 0;         // zero bytes appended up to this length
};
std::vector<BYTE> ApplyFault(const std::vector<BYTE>& payload, const Fault& fault);

// The viewer's main window of the owner: class "scrollkeep_QZ_HistoryMainFrame" with the marker
// title when given, else the title alone; waits up to dwTimeoutMs.
HWND FindViewer(const std::wstring& strMarkerTitle, DWORD dwTimeoutMs);

// The marker title the viewer of the owner shows when it runs from strProgramFolder: string 5 of
// the resource library that the folder's language.ini makes current, its "%s" taken by the
// owner's ID text. Empty when the folder has no readable language.ini, library or string.
std::wstring MarkerTitleOf(const std::wstring& strProgramFolder, const Id& owner);

struct Received {
    ULONG_PTR dwData = 0;
    DWORD cbData = 0;
    std::vector<BYTE> bytes;
    // The UTF-16 text at the start of the block and whether every byte after it is zero.
    std::wstring Text() const;
    bool RestIsZero() const;
};

class ClientWindow {
public:
    ClientWindow() = default;
    ~ClientWindow();
    ClientWindow(const ClientWindow&) = delete;
    ClientWindow& operator=(const ClientWindow&) = delete;

    bool Create(const std::wstring& strTitle);
    HWND Handle() const { return m_hWnd; }
    const std::vector<Received>& Log() const { return m_log; }
    void ClearLog() { m_log.clear(); }

    // Sends one request (sender window = this one) and waits at most dwTimeoutMs; false when the
    // viewer did not take it in time.
    bool Send(HWND hViewer, ULONG_PTR dwData, const std::vector<BYTE>& payload, const Fault& fault,
              DWORD dwTimeoutMs);
    // Pumps messages until a block with dwData has been received (counted from nFrom).
    bool WaitFor(ULONG_PTR dwData, size_t nFrom, DWORD dwTimeoutMs);

private:
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept;

    HWND m_hWnd = nullptr;
    std::vector<Received> m_log;
};

// The product text of the client's window titles.
extern const wchar_t kProductTitle[];

}  // namespace clientsim
