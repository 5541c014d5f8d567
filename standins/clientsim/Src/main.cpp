// clientsim: plays a script of client requests against a running viewer.
//
//   clientsim --owner A-B [--marker TITLE] [--title TITLE] [--timeout MS] [--wait MS]
//             [--folder DIR | --db FILE | --no-db] SCRIPT
//
// The viewer is found by its class and the marker title (the title alone is tried too): --marker,
// else the title the viewer shows when it runs from --folder (or from the simulator's own folder),
// made from that folder's current resource library; with no title found, by its class alone.
// The simulator's own hidden window is titled with the product text and the owner's ID text
// (--title replaces it); its handle goes with every request as wParam. Script: UTF-8, one
// request a line, fields separated by tabs; empty lines and lines starting with "#" are skipped:
//   open-person ID | open-group N | open-meeting KEY | quit [TEXT] | picture N | sleep MS
//   person SENDER ALIAS RECEIVER ALIAS TEXT TIME [PICTURES]
//   group N NAME SENDER ALIAS RECEIVER ALIAS TEXT TIME [PICTURES]
//   meeting INITIATOR N SENDER ALIAS RECEIVER ALIAS TEXT TIME [PICTURES]
//   typed-person / typed-group / typed-meeting: as above, FLAG in place of PICTURES
//   raw DWDATA FILE            the file's bytes as the payload of any dwData
// IDs are "A-B", times "YYYY-MM-DD HH:MM:SS", pictures "n,n,...". A line may start with a fault
// field "!cut=N,declared=N,null,prefix=N,pad=N". Every WM_COPYDATA received is logged on standard
// output.
//
// Before each record (person, group, meeting and their typed forms) the simulator writes the
// message into the owner's database as the client does (ClientDb.h): the database of the program
// folder --folder, else of the viewer's own folder, or the file --db. --no-db writes nothing.
//
// Exit codes: 0 every request taken; 2 no viewer; 3 a request not taken in time; 4 no reply to a
// picture request; 5 a script or argument error; 6 the owner's database could not be written.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BX_Utf8.h"
#include "ClientDb.h"
#include "ClientSim.h"

using namespace clientsim;

namespace {

void Out(const std::wstring& s)
{
    CStringA str;
    CStringWToUtf8(str, (s + L"\n").c_str());
    std::fwrite(str.GetString(), 1, static_cast<size_t>(str.GetLength()), stdout);
    std::fflush(stdout);
}

std::wstring FromUtf8(const std::string& s)
{
    CStringW str;
    Utf8ToCStringW(str, s.c_str());
    return std::wstring(str.GetString(), static_cast<size_t>(str.GetLength()));
}

std::string ToAnsi(const std::wstring& s)
{
    const int n = ::WideCharToMultiByte(CP_ACP, 0, s.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<size_t>(n) : 1u, '\0');
    ::WideCharToMultiByte(CP_ACP, 0, s.c_str(), -1, &out[0], n, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

std::vector<std::wstring> Split(const std::wstring& s, wchar_t sep)
{
    std::vector<std::wstring> parts;
    size_t i = 0;
    for (;;) {
        const size_t j = s.find(sep, i);
        parts.push_back(s.substr(i, j == std::wstring::npos ? std::wstring::npos : j - i));
        if (j == std::wstring::npos)
            return parts;
        i = j + 1;
    }
}

bool ToInt(const std::wstring& s, long& n)
{
    if (s.empty())
        return false;
    wchar_t* pEnd = nullptr;
    n = std::wcstol(s.c_str(), &pEnd, 10);
    return pEnd != nullptr && *pEnd == L'\0';
}

bool ParseFault(const std::wstring& s, Fault& fault)
{
    for (const std::wstring& item : Split(s.substr(1), L',')) {
        const size_t nEq = item.find(L'=');
        const std::wstring key = item.substr(0, nEq);
        long v = 0;
        if (key == L"null") {
            fault.bNullData = true;
            continue;
        }
        if (nEq == std::wstring::npos || !ToInt(item.substr(nEq + 1), v))
            return false;
        if (key == L"cut")
            fault.lCut = v;
        else if (key == L"declared")
            fault.lDeclared = v;
        else if (key == L"prefix")
            fault.nPrefixByte = static_cast<int>(v & 0xFF);
        else if (key == L"pad")
            fault.lPadTo = v;
        else
            return false;
    }
    return true;
}

// Reads a message line's fields from f[first]; false when a field does not read.
bool ReadMessage(const std::vector<std::wstring>& f, size_t first, bool bTyped, Message& msg)
{
    if (f.size() < first + 6)
        return false;
    if (!ParseId(f[first], msg.sender) || !ParseId(f[first + 2], msg.receiver))
        return false;
    msg.strSenderAlias = f[first + 1];
    msg.strReceiverAlias = f[first + 3];
    msg.strText = f[first + 4];
    CStringA strTime;
    CStringWToUtf8(strTime, f[first + 5].c_str());
    msg.strTime = strTime.GetString();
    if (f.size() > first + 6 && !f[first + 6].empty()) {
        if (bTyped) {
            long v = 0;
            if (!ToInt(f[first + 6], v))
                return false;
            msg.byFlag = static_cast<BYTE>(v);
        } else {
            for (const std::wstring& p : Split(f[first + 6], L',')) {
                long v = 0;
                if (!ToInt(p, v))
                    return false;
                msg.pictures.push_back(static_cast<int>(v));
            }
        }
    }
    return true;
}

void LogReceived(const ClientWindow& wnd, size_t nFrom)
{
    for (size_t i = nFrom; i < wnd.Log().size(); ++i) {
        const Received& r = wnd.Log()[i];
        Out(L"received dwData=" + std::to_wstring(r.dwData) + L" cbData=" +
            std::to_wstring(r.cbData) + L" text=" + r.Text() +
            (r.RestIsZero() ? L" rest=zero" : L" rest=nonzero"));
    }
}

// The folder of clientsim.exe: the client and the viewer share their program folder.
std::wstring OwnFolder()
{
    wchar_t sz[MAX_PATH * 2] = {};
    const DWORD cch = ::GetModuleFileNameW(nullptr, sz, MAX_PATH * 2);
    if (cch == 0 || cch >= MAX_PATH * 2)
        return std::wstring();
    std::wstring strPath(sz, cch);
    const size_t nSlash = strPath.find_last_of(L"\\/");
    return nSlash == std::wstring::npos ? std::wstring() : strPath.substr(0, nSlash + 1);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    std::wstring strOwner, strMarker, strTitle, strScript, strFolder, strDb;
    bool bNoDb = false;
    DWORD dwTimeout = 5000, dwWait = 10000;
    for (int i = 1; i < argc; ++i) {
        const std::wstring a = argv[i];
        const bool bHasValue = i + 1 < argc;
        if (a == L"--owner" && bHasValue)
            strOwner = argv[++i];
        else if (a == L"--marker" && bHasValue)
            strMarker = argv[++i];
        else if (a == L"--title" && bHasValue)
            strTitle = argv[++i];
        else if (a == L"--timeout" && bHasValue)
            dwTimeout = static_cast<DWORD>(std::wcstoul(argv[++i], nullptr, 10));
        else if (a == L"--wait" && bHasValue)
            dwWait = static_cast<DWORD>(std::wcstoul(argv[++i], nullptr, 10));
        else if (a == L"--no-db")
            bNoDb = true;
        else if (a == L"--folder" && bHasValue)
            strFolder = argv[++i];
        else if (a == L"--db" && bHasValue)
            strDb = argv[++i];
        else if (strScript.empty() && a.rfind(L"--", 0) != 0)
            strScript = a;
        else {
            Out(L"error: unknown argument " + a);
            return 5;
        }
    }
    Id owner;
    if (strScript.empty() || !ParseId(strOwner, owner)) {
        Out(L"usage: clientsim --owner A-B [--marker TITLE] [--title TITLE] [--timeout MS] "
            L"[--wait MS] [--folder DIR | --db FILE | --no-db] SCRIPT");
        return 5;
    }
    if (strTitle.empty())
        strTitle = std::wstring(kProductTitle) + L" " + IdText(owner);

    std::ifstream in(std::wstring(strScript).c_str(), std::ios::binary);
    if (!in) {
        Out(L"error: cannot read " + strScript);
        return 5;
    }
    ClientWindow wnd;
    if (!wnd.Create(strTitle)) {
        Out(L"error: cannot create the client window");
        return 5;
    }
    if (strMarker.empty())
        strMarker = MarkerTitleOf(strFolder.empty() ? OwnFolder() : strFolder, owner);
    Out(L"marker: " + strMarker);
    HWND hViewer = FindViewer(strMarker, dwWait);
    if (hViewer == nullptr) {
        Out(L"error: no viewer");
        return 2;
    }
    Out(L"viewer found");
    HistoryFile history;
    // Opened at the first record: a session of open requests only needs no database.
    auto openHistory = [&](std::wstring& strError) {
        if (history.IsOpen())
            return true;
        std::wstring strPath = strDb;
        if (strPath.empty()) {
            const std::wstring strFrom =
                strFolder.empty() ? ProgramFolderOfWindow(hViewer) : strFolder;
            if (strFrom.empty()) {
                strError = L"the viewer's program folder is not known (give --folder or --db)";
                return false;
            }
            strPath = DatabasePathOf(strFrom, owner);
        }
        return history.Open(strPath, owner, strError);
    };

    std::string strLine;
    int nLine = 0;
    while (std::getline(in, strLine)) {
        ++nLine;
        if (!strLine.empty() && strLine.back() == '\r')
            strLine.pop_back();
        if (strLine.empty() || strLine[0] == '#')
            continue;
        std::vector<std::wstring> f = Split(FromUtf8(strLine), L'\t');
        Fault fault;
        if (!f.empty() && !f[0].empty() && f[0][0] == L'!') {
            if (!ParseFault(f[0], fault)) {
                Out(L"error: line " + std::to_wstring(nLine) + L": bad fault");
                return 5;
            }
            f.erase(f.begin());
        }
        const std::wstring& verb = f[0];
        ULONG_PTR dwData = 0;
        std::vector<BYTE> payload;
        bool bOk = true;
        if (verb == L"sleep") {
            long ms = 0;
            ToInt(f.size() > 1 ? f[1] : L"", ms);
            ::Sleep(static_cast<DWORD>(ms));
            continue;
        } else if (verb == L"open-person" || verb == L"open-group" || verb == L"open-meeting") {
            dwData = verb == L"open-person" ? 7 : verb == L"open-group" ? 8 : 9;
            std::wstring strText = f.size() > 1 ? f[1] : L"";
            if (dwData == 7) {
                Id id;
                if (ParseId(strText, id))
                    strText = IdText(id);
            }
            payload = TextPayload(ToAnsi(strText));
        } else if (verb == L"quit") {
            dwData = 139;
            payload = TextPayload(f.size() > 1 ? ToAnsi(f[1]) : std::string("uch_ifveh"));
        } else if (verb == L"picture") {
            long n = 0;
            bOk = f.size() > 1 && ToInt(f[1], n);
            dwData = 140;
            payload = NumberPayload(static_cast<int>(n));
        } else if (verb == L"raw") {
            long n = 0;
            bOk = f.size() > 2 && ToInt(f[1], n);
            dwData = static_cast<ULONG_PTR>(n);
            if (bOk) {
                std::ifstream file(f[2].c_str(), std::ios::binary);
                payload.assign(std::istreambuf_iterator<char>(file),
                               std::istreambuf_iterator<char>());
            }
        } else {
            Message msg;
            const bool bTyped = verb.rfind(L"typed-", 0) == 0;
            const std::wstring base = bTyped ? verb.substr(6) : verb;
            size_t nFirst = 1;
            long v = 0;
            if (base == L"person") {
                dwData = 130;
            } else if (base == L"group" && f.size() > 2 && ToInt(f[1], v)) {
                dwData = 131;
                msg.nGroup = static_cast<int>(v);
                msg.strGroupName = f[2];
                nFirst = 3;
            } else if (base == L"meeting" && f.size() > 2 && ParseId(f[1], msg.initiator) &&
                       ToInt(f[2], v)) {
                dwData = 132;
                msg.nMeetID = static_cast<int>(v);
                nFirst = 3;
            }
            bOk = dwData != 0 && ReadMessage(f, nFirst, bTyped, msg);
            if (bTyped)
                dwData += 6;
            payload = RecordPayload(dwData, msg);
            if (bOk && !bNoDb) {
                std::wstring strError;
                if (!openHistory(strError) || !history.Write(dwData, msg, strError)) {
                    Out(L"error: line " + std::to_wstring(nLine) + L": database: " + strError);
                    return 6;
                }
                Out(L"written line " + std::to_wstring(nLine));
            }
        }
        if (!bOk) {
            Out(L"error: line " + std::to_wstring(nLine) + L": cannot read the request");
            return 5;
        }
        const size_t nBefore = wnd.Log().size();
        Out(L"send dwData=" + std::to_wstring(dwData) + L" line " + std::to_wstring(nLine));
        if (!wnd.Send(hViewer, dwData, payload, fault, dwTimeout)) {
            Out(L"error: line " + std::to_wstring(nLine) + L": the viewer did not take it");
            return 3;
        }
        if (dwData == 140 && !fault.bNullData && fault.lCut < 0 && fault.lDeclared < 0) {
            if (!wnd.WaitFor(140, nBefore, dwTimeout)) {
                LogReceived(wnd, nBefore);
                Out(L"error: line " + std::to_wstring(nLine) + L": no reply");
                return 4;
            }
        }
        wnd.WaitFor(static_cast<ULONG_PTR>(-1), wnd.Log().size(), 50);
        LogReceived(wnd, nBefore);
    }
    return 0;
}
