// Stand-in for the device-search library: answers searches and address changes from a table file
// (see README.md). Simple on purpose: one process, calls from one thread, status callbacks from
// threads of its own.
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The record and list as the library hands them out; the tool keeps its own declaration.
struct DevStatusInfo {
    // Set to 1 for a "camera" line and 2 for a "decoder" line, unless a later "type=" option
    // replaces it.
    int nType;
    // FillField writes text fields with a terminating zero, but raw bytes may fill every byte of a
    // field with no terminator, so readers go through Text rather than strlen.
    char szMac[18];
    char szIP[16];
    char szMask[16];
    char szGateway[16];
    // Only two bytes wide, so the table's port is cut down when the record is built: for example,
    // 70000 becomes 4464.
    unsigned short nPort;
};
// The layout is 4 + 18 + 3 * 16 = 70 bytes of fields, then nPort at 70, with the size rounded up
// to the int alignment, which gives 72.
static_assert(sizeof(DevStatusInfo) == 72, "72-byte status record");
static_assert(offsetof(DevStatusInfo, szMac) == 4 && offsetof(DevStatusInfo, szIP) == 22 &&
                  offsetof(DevStatusInfo, szMask) == 38 &&
                  offsetof(DevStatusInfo, szGateway) == 54 && offsetof(DevStatusInfo, nPort) == 70,
              "field offsets");

// pBegin and pEnd bracket an array of record pointers, so the count is pEnd - pBegin. Entries made
// from "null" lines are null pointers.
struct DevStatusList {
    void* pUnused;
    DevStatusInfo** pBegin;
    DevStatusInfo** pEnd;
};
static_assert(sizeof(DevStatusList) == 3 * sizeof(void*), "three pointer-sized words");

// Receives the 1-based number of each callback from NotifyThread.
typedef void(__stdcall* NotifyFn)(DWORD);

// One device or "null" line of the table. A "null" entry only ever adds a null pointer to the
// list.
struct Device {
    bool bNull = false;
    std::string strAdapter;
    int nType = 1;
    std::string strMac, strIP, strMask, strGateway;
    unsigned long nPort = 0;
    bool bRefuse = false;
    // The device appears only from this search number on, counted since the last InitProtocol.
    // With the default of 1, it appears from the first search.
    int nFromSearch = 1;
    // Raw field bytes given in hex; used as they stand when set.
    std::string rawMac, rawIP, rawMask, rawGateway;
    bool bRawMac = false, bRawIP = false, bRawMask = false, bRawGateway = false;
    size_t nLine = 0;  // line index in the table
};

// Keeps the file's lines as read, so ModifyNetAddr can rewrite single lines and keep the rest. The
// flags come from control lines.
struct Table {
    std::vector<std::string> lines;
    std::vector<Device> devices;
    bool bInitFail = false, bSearchFail = false, bListNull = false, bHighGarbage = false;
    int nNotify = 0;
    // Milliseconds DevSearch sleeps before it answers.
    DWORD dwDelay = 0;
};

HMODULE g_hModule = nullptr;
// Guards only the log writes, which the caller's thread and the notify threads share.
CRITICAL_SECTION g_lock;
int g_nSearches = 0;
// Owns the records; g_pointers is the array that g_list points into, null entries included.
std::vector<DevStatusInfo*> g_records;
std::vector<DevStatusInfo*> g_pointers;
DevStatusList g_list;
// False after DropList or under "list null"; GetDevStatusList then returns null.
bool g_bListValid = false;
NotifyFn g_pfnNotify = nullptr;
std::vector<HANDLE> g_threads;

// Returns empty when the variable is missing or its value does not fit the buffer, because n is
// then the size needed.
std::wstring Env(const wchar_t* pszName)
{
    wchar_t sz[32768];
    const DWORD n = ::GetEnvironmentVariableW(pszName, sz, 32768);
    return n > 0 && n < 32768 ? std::wstring(sz, n) : std::wstring();
}

// The environment variable wins. Otherwise the file sits in the DLL's own folder; if the path has
// no backslash, npos + 1 wraps to 0 and only the name is used.
std::wstring TablePath()
{
    std::wstring path = Env(L"RQ_DS_CONTROL");
    if (!path.empty()) {
        return path;
    }
    wchar_t sz[MAX_PATH * 4];
    const DWORD n = ::GetModuleFileNameW(g_hModule, sz, MAX_PATH * 4);
    path.assign(sz, n);
    return path.substr(0, path.find_last_of(L'\\') + 1) + L"RQ_DevSearch.devices";
}

std::wstring LogPath()
{
    std::wstring path = Env(L"RQ_DS_LOG");
    if (!path.empty()) {
        return path;
    }
    const std::wstring table = TablePath();
    return table.substr(0, table.find_last_of(L'\\') + 1) + L"RQ_DevSearch.log";
}

// Appends to text and fails only when the file cannot be opened. A read error just ends the loop.
// Write sharing lets the table be edited while the file is open.
bool ReadFileText(const std::wstring& path, std::string& text)
{
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(h, buffer, sizeof(buffer), &n, nullptr) && n > 0) {
        text.append(buffer, n);
    }
    ::CloseHandle(h);
    return true;
}

// Append mode creates a missing file; otherwise the file is truncated. Any failure is ignored.
void WriteFileText(const std::wstring& path, const std::string& text, bool bAppend)
{
    HANDLE h = ::CreateFileW(path.c_str(), bAppend ? FILE_APPEND_DATA : GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             bAppend ? OPEN_ALWAYS : CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD n = 0;
    ::WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
    ::CloseHandle(h);
}

// The path is worked out again on every call, so a change to the environment takes effect at once.
void Log(const std::string& line)
{
    ::EnterCriticalSection(&g_lock);
    WriteFileText(LogPath(), line + "\r\n", true);
    ::LeaveCriticalSection(&g_lock);
}

// Splits only on spaces and tabs and never yields an empty word: "camera  aa\tbb" gives camera,
// aa, bb.
std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') {
            ++j;
        }
        if (j > i) {
            words.push_back(line.substr(i, j - i));
        }
        i = j;
    }
    return words;
}

// Reads digit pairs, so a trailing odd digit is dropped: "0a1" gives the single byte 0x0a. A pair
// that is not hex throws, and ReadTable discards that line.
std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// Two lowercase digits per byte, high half first: byte 0xAB gives "ab".
std::string ToHex(const void* p, size_t n)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    const unsigned char* pb = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) {
        hex.push_back(kDigits[pb[i] >> 4]);
        hex.push_back(kDigits[pb[i] & 15]);
    }
    return hex;
}

// rest is written only on a match.
bool StartsWith(const std::string& s, const char* pszPrefix, std::string& rest)
{
    const size_t n = std::strlen(pszPrefix);
    if (s.compare(0, n, pszPrefix) != 0) {
        return false;
    }
    rest = s.substr(n);
    return true;
}

void ParseLine(Table& table, size_t i, std::string& strAdapter);

// Each entry point calls this again, so edits between calls take effect. A missing file gives an
// empty table with every default.
Table ReadTable()
{
    Table table;
    std::string text;
    ReadFileText(TablePath(), text);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        table.lines.push_back(line);
        start = end + 1;
    }
    std::string strAdapter = "default";
    // Each line is parsed on its own, so a bad number costs only that line. Flags and adapter
    // names from earlier lines stand.
    for (size_t i = 0; i < table.lines.size(); ++i) {
        try {
            ParseLine(table, i, strAdapter);
        } catch (...) {
            // A line with a number that does not read is passed over: nothing may leave the DLL.
        }
    }
    return table;
}

// Dispatches on the first word and ignores unknown words. A device line needs MAC, IP, mask,
// gateway and port, and any options come after these five fields.
void ParseLine(Table& table, size_t i, std::string& strAdapter)
{
    {
        const std::vector<std::string> w = Split(table.lines[i]);
        // Split never yields an empty word, so w[0][0] exists.
        if (w.empty() || w[0][0] == '#') {
            return;
        }
        // The adapter name applies to every device line after it, until the next "adapter" line.
        if (w[0] == "adapter" && w.size() > 1) {
            strAdapter = w[1];
        } else if (w[0] == "null") {
            Device d;
            d.bNull = true;
            d.nLine = i;
            table.devices.push_back(d);
        } else if ((w[0] == "camera" || w[0] == "decoder") && w.size() >= 6) {
            Device d;
            d.strAdapter = strAdapter;
            d.nType = w[0] == "camera" ? 1 : 2;
            d.strMac = w[1];
            d.strIP = w[2];
            d.strMask = w[3];
            d.strGateway = w[4];
            // A port that is not a number throws, so the whole device line is dropped.
            d.nPort = std::stoul(w[5]);
            d.nLine = i;
            // Options are applied in order, so a later one overrides an earlier one.
            for (size_t k = 6; k < w.size(); ++k) {
                std::string rest;
                if (w[k] == "refuse") {
                    d.bRefuse = true;
                } else if (StartsWith(w[k], "from-search=", rest)) {
                    d.nFromSearch = std::stoi(rest);
                } else if (StartsWith(w[k], "type=", rest)) {
                    d.nType = std::stoi(rest);
                } else if (StartsWith(w[k], "raw-mac=", rest)) {
                    d.rawMac = FromHex(rest);
                    d.bRawMac = true;
                } else if (StartsWith(w[k], "raw-ip=", rest)) {
                    d.rawIP = FromHex(rest);
                    d.bRawIP = true;
                } else if (StartsWith(w[k], "raw-mask=", rest)) {
                    d.rawMask = FromHex(rest);
                    d.bRawMask = true;
                } else if (StartsWith(w[k], "raw-gw=", rest)) {
                    d.rawGateway = FromHex(rest);
                    d.bRawGateway = true;
                }
            }
            table.devices.push_back(d);
        } else if (w[0] == "init" && w.size() > 1 && w[1] == "fail") {
            table.bInitFail = true;
        } else if (w[0] == "search" && w.size() > 1 && w[1] == "fail") {
            table.bSearchFail = true;
        } else if (w[0] == "list" && w.size() > 1 && w[1] == "null") {
            table.bListNull = true;
        } else if (w[0] == "notify" && w.size() > 1) {
            table.nNotify = std::stoi(w[1]);
        } else if (w[0] == "delay" && w.size() > 1) {
            table.dwDelay = static_cast<DWORD>(std::stoul(w[1]));
        } else if (w[0] == "high-garbage") {
            table.bHighGarbage = true;
        }
    }
}

// A field from text (terminated, cut to fit) or from raw bytes (exactly as given).
void FillField(char* pField, size_t nSize, const std::string& text, bool bRaw,
               const std::string& raw)
{
    // Zeroing first means a short text or short raw value leaves zeros in the rest of the field.
    // Text keeps at most nSize - 1 characters: a 20-character IP in the 16-byte szIP keeps 15
    // characters and the terminator.
    std::memset(pField, 0, nSize);
    if (bRaw) {
        std::memcpy(pField, raw.data(), raw.size() < nSize ? raw.size() : nSize);
    } else {
        std::memcpy(pField, text.data(), text.size() < nSize - 1 ? text.size() : nSize - 1);
    }
}

// The list's memory is overwritten once its life is over, so a reader that keeps it too long
// reads junk, as it would from the library.
void DropList()
{
    // Must run before g_pointers is rebuilt, because g_list points into that vector's storage. The
    // list header is overwritten as well as the records.
    for (DevStatusInfo* p : g_records) {
        std::memset(p, 0xDD, sizeof(*p));
        delete p;
    }
    g_records.clear();
    g_pointers.clear();
    std::memset(&g_list, 0xDD, sizeof(g_list));
    g_bListValid = false;
}

// The low bit carries the result. With high-garbage set, upper bits are added, so a success reads
// as 0xA5A5A501, not 1.
unsigned int Answer(const Table& table, bool bResult)
{
    return (table.bHighGarbage ? 0xA5A5A500u : 0u) | (bResult ? 1u : 0u);
}

// Allocated for each thread and freed by that thread when it ends.
struct NotifyJob {
    NotifyFn pfn;
    int nCount;
};

// Calls the callback with 1..nCount in order on its own thread, alongside the caller, and logs
// each call after it returns.
DWORD WINAPI NotifyThread(LPVOID pParam)
{
    NotifyJob* pJob = static_cast<NotifyJob*>(pParam);
    for (int i = 1; i <= pJob->nCount; ++i) {
        pJob->pfn(static_cast<DWORD>(i));
        Log("notify " + std::to_string(i));
    }
    delete pJob;
    return 0;
}

// Waits up to 30 seconds for each thread. A thread still running after that has its handle closed
// and is no longer tracked.
void WaitForNotifyThreads()
{
    for (HANDLE h : g_threads) {
        ::WaitForSingleObject(h, 30000);
        ::CloseHandle(h);
    }
    g_threads.clear();
}

// Joins words with single spaces, so a rewritten line loses its original spacing and tabs.
std::string JoinLine(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& w : words) {
        if (!line.empty()) {
            line += ' ';
        }
        line += w;
    }
    return line;
}

// Reads up to the first zero, or the whole field if it has none, so an unterminated raw field
// stays within its bytes.
std::string Text(const char* pField, size_t nSize)
{
    const void* pNul = std::memchr(pField, 0, nSize);
    return std::string(pField, pNul ? static_cast<const char*>(pNul) - pField : nSize);
}

}  // namespace

extern "C" {

// Only the "init fail" and high-garbage settings affect the answer. Resetting the count restarts
// every "from-search=" threshold.
unsigned int __cdecl RQ_DS_InitProtocol()
{
    const Table table = ReadTable();
    g_nSearches = 0;  // "from-search=N" counts from the start of the protocol
    Log(std::string("InitProtocol -> ") + (table.bInitFail ? "0" : "1"));
    return Answer(table, !table.bInitFail);
}

// The context is only logged. It is neither stored nor passed to the callback.
void __cdecl RQ_DS_SetDevStatusNotify(void* pContext, NotifyFn pfnNotify)
{
    g_pfnNotify = pfnNotify;
    Log(std::string("SetDevStatusNotify context=") + (pContext ? "set" : "null") +
        " callback=" + (pfnNotify ? "set" : "null"));
}

unsigned int __cdecl RQ_DS_DevSearch(int nMode, int nTimeoutMs)
{
    const Table table = ReadTable();
    ++g_nSearches;
    // The old list is dropped before the failure check, so a failing search still destroys the
    // previous list and GetDevStatusList then returns null.
    DropList();
    if (table.dwDelay > 0) {
        ::Sleep(table.dwDelay);
    }
    if (table.bSearchFail) {
        Log("DevSearch " + std::to_string(nMode) + " " + std::to_string(nTimeoutMs) + " -> 0");
        return Answer(table, false);
    }
    // Null entries are added on every search. With from-search=3, a device is missing from
    // searches 1 and 2 and present from search 3 on.
    for (const Device& d : table.devices) {
        if (d.bNull) {
            g_pointers.push_back(nullptr);
            continue;
        }
        if (g_nSearches < d.nFromSearch) {
            continue;
        }
        DevStatusInfo* p = new DevStatusInfo;
        std::memset(p, 0, sizeof(*p));
        p->nType = d.nType;
        FillField(p->szMac, sizeof(p->szMac), d.strMac, d.bRawMac, d.rawMac);
        FillField(p->szIP, sizeof(p->szIP), d.strIP, d.bRawIP, d.rawIP);
        FillField(p->szMask, sizeof(p->szMask), d.strMask, d.bRawMask, d.rawMask);
        FillField(p->szGateway, sizeof(p->szGateway), d.strGateway, d.bRawGateway, d.rawGateway);
        p->nPort = static_cast<unsigned short>(d.nPort);
        g_records.push_back(p);
        g_pointers.push_back(p);
    }
    // A fixed nonzero value that this code never reads.
    g_list.pUnused = reinterpret_cast<void*>(static_cast<UINT_PTR>(0xBADC0DE5u));
    // These pointers stay valid only until the next DevSearch or FreeProtocol. An empty result
    // gives pBegin == pEnd.
    g_list.pBegin = g_pointers.data();
    g_list.pEnd = g_pointers.data() + g_pointers.size();
    // Under "list null", the list is still built, but the getter hands out null.
    g_bListValid = !table.bListNull;
    Log("DevSearch " + std::to_string(nMode) + " " + std::to_string(nTimeoutMs) + " -> 1 (" +
        std::to_string(g_pointers.size()) + " entries)");
    // Each search may start another thread. Threads are joined only in FreeProtocol.
    if (table.nNotify > 0 && g_pfnNotify != nullptr) {
        NotifyJob* pJob = new NotifyJob{g_pfnNotify, table.nNotify};
        HANDLE h = ::CreateThread(nullptr, 0, NotifyThread, pJob, 0, nullptr);
        if (h != nullptr) {
            g_threads.push_back(h);
        } else {
            delete pJob;
        }
    }
    return Answer(table, true);
}

DevStatusList* __cdecl RQ_DS_GetDevStatusList()
{
    Log(std::string("GetDevStatusList -> ") + (g_bListValid ? "list" : "null"));
    // Every call returns the same static g_list.
    return g_bListValid ? &g_list : nullptr;
}

// Matches the record's MAC text against the table's text MAC, not any raw-mac bytes, and checks
// every matching line. One "refuse" on any match refuses the whole change.
unsigned int __cdecl RQ_DS_ModifyNetAddr(DevStatusInfo* pInfo)
{
    Table table = ReadTable();
    if (pInfo == nullptr) {
        Log("ModifyNetAddr null -> 0");
        return Answer(table, false);
    }
    const std::string strMac = Text(pInfo->szMac, sizeof(pInfo->szMac));
    bool bKnown = false;
    bool bRefused = false;
    for (const Device& d : table.devices) {
        if (!d.bNull && d.strMac == strMac) {
            bKnown = true;
            bRefused = bRefused || d.bRefuse;
        }
    }
    const bool bOk = bKnown && !bRefused;
    if (bOk) {
        for (const Device& d : table.devices) {
            if (d.bNull || d.strMac != strMac) {
                continue;
            }
            // A device line was parsed with at least six words, so indexes 2, 4 and 5 exist. The
            // IP, gateway and port are replaced; the mask and the options are kept as they were.
            std::vector<std::string> w = Split(table.lines[d.nLine]);
            w[2] = Text(pInfo->szIP, sizeof(pInfo->szIP));
            w[4] = Text(pInfo->szGateway, sizeof(pInfo->szGateway));
            w[5] = std::to_string(pInfo->nPort);
            table.lines[d.nLine] = JoinLine(w);
        }
        // The whole file is rewritten with CRLF endings. Comment and control lines survive, but
        // only in their original text.
        std::string text;
        for (const std::string& line : table.lines) {
            text += line + "\r\n";
        }
        WriteFileText(TablePath(), text, false);
    }
    // Logs every field and all 72 bytes in hex, whether the change was accepted or not.
    Log("ModifyNetAddr type=" + std::to_string(pInfo->nType) + " mac=" + strMac +
        " ip=" + Text(pInfo->szIP, sizeof(pInfo->szIP)) +
        " mask=" + Text(pInfo->szMask, sizeof(pInfo->szMask)) + " gw=" +
        Text(pInfo->szGateway, sizeof(pInfo->szGateway)) + " port=" + std::to_string(pInfo->nPort) +
        " bytes=" + ToHex(pInfo, sizeof(*pInfo)) + " -> " + (bOk ? "1" : "0"));
    return Answer(table, bOk);
}

void __cdecl RQ_DS_FreeProtocol()
{
    // Waiting first means no callback is still running from a search when the list is torn down.
    WaitForNotifyThreads();
    DropList();
    Log("FreeProtocol");
}

}  // extern "C"

// The critical section is set up once at attach and never deleted. Thread attach and detach calls
// are turned off.
BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID)
{
    if (dwReason == DLL_PROCESS_ATTACH) {
        g_hModule = hInstance;
        ::InitializeCriticalSection(&g_lock);
        ::DisableThreadLibraryCalls(hInstance);
    }
    return TRUE;
}
