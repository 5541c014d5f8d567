#include "BenchCore.h"

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "BenchUtil.h"

namespace Bench {

namespace {

// Under Wine, GetProcessMemoryInfo reads the Linux status of the process (VmRSS is the working set,
// VmHWM its peak), and the kernel lets a process reset that peak through its clear_refs file. A
// file opened under Z:\proc\self, though, is the wine server's, so the Linux process that runs
// this program is found once by its name and arguments. Wine keeps no peak of the private bytes:
// PeakPagefileUsage is the current value there.
class CLinuxStatus {
public:
    static CLinuxStatus& Get()
    {
        static CLinuxStatus s;
        return s;
    }
    bool IsUsed() const { return !m_strFolder.empty(); }
    bool IsWine() const { return m_bWine; }
    bool ResetPeak() const
    {
        HANDLE h = ::CreateFileW((m_strFolder + L"clear_refs").c_str(), GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        DWORD dwWritten = 0;
        const bool bOk = ::WriteFile(h, "5", 1, &dwWritten, nullptr) != 0 && dwWritten == 1;
        ::CloseHandle(h);
        return bOk;
    }

private:
    CLinuxStatus()
    {
        m_bWine = ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
        if (!m_bWine)
            return;
        // The kernel's name of the process: the program's file name, cut to 15 characters.
        wchar_t szPath[MAX_PATH];
        const DWORD n = ::GetModuleFileNameW(nullptr, szPath, MAX_PATH);
        std::wstring name(szPath, n);
        name = name.substr(name.find_last_of(L"\\/") + 1);
        const std::string strName = Utf8(name).substr(0, 15);
        const std::string strArgs = OwnArguments();
        WIN32_FIND_DATAW fd;
        HANDLE hFind = ::FindFirstFileW(L"Z:\\proc\\*", &fd);
        if (hFind == INVALID_HANDLE_VALUE)
            return;
        std::wstring found;
        int nFound = 0;
        do {
            if (fd.cFileName[0] < L'0' || fd.cFileName[0] > L'9')
                continue;
            const std::wstring folder = std::wstring(L"Z:\\proc\\") + fd.cFileName + L"\\";
            std::string status, command;
            if (!ReadSmallFile(folder + L"status", status) || NameOf(status) != strName ||
                !ReadSmallFile(folder + L"cmdline", command))
                continue;
            if (ArgumentsOf(command) == strArgs) {
                found = folder;
                ++nFound;
            }
        } while (::FindNextFileW(hFind, &fd));
        ::FindClose(hFind);
        if (nFound == 1)
            m_strFolder = found;
    }

    // The arguments after the program's name, one per line: ours from the Windows command line,
    // the Linux process's from its NUL-separated argument list (Wine pads it with empty ones).
    static std::string OwnArguments()
    {
        int argc = 0;
        LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
        std::string out;
        for (int i = 1; argv != nullptr && i < argc; ++i) out += Utf8(argv[i]) + "\n";
        ::LocalFree(argv);
        return out;
    }
    static std::string ArgumentsOf(const std::string& cmdline)
    {
        std::string out;
        size_t start = cmdline.find('\0');
        while (start != std::string::npos && start + 1 < cmdline.size()) {
            const size_t end = cmdline.find('\0', start + 1);
            const std::string arg = cmdline.substr(
                start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
            if (!arg.empty())
                out += arg + "\n";
            start = end;
        }
        return out;
    }
    static bool ReadSmallFile(const std::wstring& path, std::string& text)
    {
        HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        char buf[16384];
        DWORD dwRead = 0;
        const bool bOk = ::ReadFile(h, buf, sizeof(buf) - 1, &dwRead, nullptr) != 0;
        ::CloseHandle(h);
        text.assign(buf, bOk ? dwRead : 0);
        return bOk;
    }
    static std::string NameOf(const std::string& status)
    {
        const size_t p = status.find("Name:");
        if (p == std::string::npos)
            return std::string();
        size_t b = p + 5;
        while (b < status.size() && (status[b] == ' ' || status[b] == '\t')) ++b;
        const size_t e = status.find('\n', b);
        return status.substr(b, e == std::string::npos ? std::string::npos : e - b);
    }
    bool m_bWine = false;
    std::wstring m_strFolder;  // "Z:\proc\<pid>\"; empty when not under Wine or not found
};

}  // namespace

MemoryReading ReadMemory()
{
    MemoryReading m;
    PROCESS_MEMORY_COUNTERS_EX pmc;
    ZeroMemory(&pmc, sizeof(pmc));
    pmc.cb = sizeof(pmc);
    if (::GetProcessMemoryInfo(::GetCurrentProcess(),
                               reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof(pmc))) {
        m.workingSet = static_cast<double>(pmc.WorkingSetSize);
        m.peakWorkingSet = static_cast<double>(pmc.PeakWorkingSetSize);
        m.privateBytes = static_cast<double>(pmc.PagefileUsage);
        m.peakPrivateBytes = static_cast<double>(pmc.PeakPagefileUsage);
    }
    if (CLinuxStatus::Get().IsWine())
        m.peakPrivateBytes = -1;  // no peak kept there
    return m;
}

bool ResetPeakWorkingSet()
{
    // Windows offers no reset of the peak working set; the kernel under Wine does.
    const CLinuxStatus& status = CLinuxStatus::Get();
    if (!status.IsUsed() || !status.ResetPeak())
        return false;
    // Trusted only when the peak that GetProcessMemoryInfo reports came down with it.
    const MemoryReading m = ReadMemory();
    return m.peakWorkingSet <= m.workingSet + 256 * 1024.0;
}

bool PeakCanBeReset()
{
    return CLinuxStatus::Get().IsUsed();
}

double NowMs()
{
    static LARGE_INTEGER freq = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(freq.QuadPart);
}

double ProcessCpuMs()
{
    FILETIME ftCreate, ftExit, ftKernel, ftUser;
    if (!::GetProcessTimes(::GetCurrentProcess(), &ftCreate, &ftExit, &ftKernel, &ftUser))
        return 0;
    const auto ms = [](const FILETIME& ft) {
        return static_cast<double>((static_cast<unsigned long long>(ft.dwHighDateTime) << 32) |
                                   ft.dwLowDateTime) /
               10000.0;
    };
    return ms(ftKernel) + ms(ftUser);
}

namespace {

bool Call(const std::function<bool(std::string&)>& f, std::string& error)
{
    return !f || f(error);
}

const double kMb = 1024.0 * 1024.0;

}  // namespace

Result Measure(const std::string& scale, const std::string& op, const std::string& impl,
               Operation& o, int runs, int warmups)
{
    Result r;
    r.scale = scale;
    r.op = op;
    r.impl = impl;
    std::string error;
    auto fail = [&](const char* pszStep) {
        r.status = std::string("failed: ") + pszStep + ": " + error;
        return r;
    };
    if (!Call(o.prepareOnce, error))
        return fail("set-up");

    const MemoryReading start = ReadMemory();
    std::vector<double> times, cpuTimes;
    bool bDiffer = false;
    for (int i = 0; i < warmups + runs; ++i) {
        if (!Call(o.prepareRun, error))
            return fail("set-up of a run");
        // Memory is taken from the first run, the only one whose allocations the process has
        // not met before: later runs reuse the pages that it left resident.
        const bool bFirst = i == 0;
        const bool bReset = bFirst && ResetPeakWorkingSet();
        const MemoryReading before = bFirst ? ReadMemory() : MemoryReading();
        const double c0 = ProcessCpuMs();
        const double t0 = NowMs();
        const bool bOk = Call(o.measured, error);
        const double t1 = NowMs();
        const double c1 = ProcessCpuMs();
        const MemoryReading after = bFirst ? ReadMemory() : MemoryReading();
        if (!bOk)
            return fail("run");
        if (o.answer) {
            Answer a;
            if (!o.answer(a, error))
                return fail("answer");
            if (i > 0 && (a.count != r.answer.count || a.digest != r.answer.digest))
                bDiffer = true;
            r.answer = a;
        }
        if (o.afterRun)
            o.afterRun();
        if (bFirst) {
            const double rise = (after.peakWorkingSet - before.workingSet) / kMb;
            r.opPeakWsMb = rise > 0 ? rise : 0.0;
            // Without a reset a run that stayed below the set-up's peak shows that peak: an upper
            // bound only.
            r.peakExact = bReset || after.peakWorkingSet > before.peakWorkingSet;
        }
        if (i < warmups)
            continue;
        times.push_back(t1 - t0);
        cpuTimes.push_back(c1 - c0);
    }
    if (bDiffer)
        r.answer.note = "answers differ between runs; " + r.answer.note;
    // The processor time of the runs (all threads): on a shared machine it moves less with the
    // load than the elapsed time.
    if (!cpuTimes.empty()) {
        std::sort(cpuTimes.begin(), cpuTimes.end());
        char szCpu[64];
        std::snprintf(szCpu, sizeof(szCpu), "CPU %.0f ms (median)", cpuTimes[cpuTimes.size() / 2]);
        r.answer.note = r.answer.note.empty() ? szCpu : std::string(szCpu) + "; " + r.answer.note;
    }
    if (o.finish)
        o.finish();
    const MemoryReading end = ReadMemory();
    r.peakWsMb = end.peakWorkingSet / kMb;
    if (end.peakPrivateBytes < 0) {
        r.opPeakPfMb = -1;  // not known here
    } else {
        const double pf = (end.peakPrivateBytes - start.privateBytes) / kMb;
        r.opPeakPfMb = pf > 0 ? pf : 0.0;
    }
    r.runs = static_cast<int>(times.size());
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        const size_t n = times.size();
        r.medianMs = n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2.0;
        r.minMs = times.front();
        r.maxMs = times.back();
    }
    return r;
}

namespace {

std::string Num(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%.3f", v);
    return buf;
}

// Notes and statuses go into one CSV field: no commas, quotes or line breaks.
std::string Field(const std::string& text)
{
    std::string out = text;
    for (char& c : out) {
        if (c == ',' || c == '"' || c == '\n' || c == '\r')
            c = ';';
    }
    return out;
}

}  // namespace

std::string CsvHeader()
{
    return "scale,op,impl,status,runs,median_ms,min_ms,max_ms,peak_ws_mb,op_peak_ws_mb,"
           "op_peak_pf_mb,peak_exact,answer_count,answer_digest,note";
}

std::string CsvLine(const Result& r)
{
    char digest[32];
    std::snprintf(digest, sizeof(digest), "%016llx",
                  static_cast<unsigned long long>(r.answer.digest));
    std::ostringstream s;
    s << Field(r.scale) << ',' << Field(r.op) << ',' << Field(r.impl) << ',' << Field(r.status)
      << ',' << r.runs << ',' << Num(r.medianMs) << ',' << Num(r.minMs) << ',' << Num(r.maxMs)
      << ',' << Num(r.peakWsMb) << ',' << Num(r.opPeakWsMb) << ',' << Num(r.opPeakPfMb) << ','
      << (r.peakExact ? 1 : 0) << ',' << r.answer.count << ',' << digest << ','
      << Field(r.answer.note);
    return s.str();
}

bool ParseCsvLine(const std::string& line, Result& r)
{
    std::vector<std::string> f;
    std::string cur;
    for (char c : line) {
        if (c == ',') {
            f.push_back(cur);
            cur.clear();
        } else if (c != '\r' && c != '\n') {
            cur += c;
        }
    }
    f.push_back(cur);
    if (f.size() != 15 || f[0] == "scale")
        return false;
    r.scale = f[0];
    r.op = f[1];
    r.impl = f[2];
    r.status = f[3];
    r.runs = std::atoi(f[4].c_str());
    r.medianMs = std::atof(f[5].c_str());
    r.minMs = std::atof(f[6].c_str());
    r.maxMs = std::atof(f[7].c_str());
    r.peakWsMb = std::atof(f[8].c_str());
    r.opPeakWsMb = std::atof(f[9].c_str());
    r.opPeakPfMb = std::atof(f[10].c_str());
    r.peakExact = f[11] == "1";
    r.answer.count = std::atoll(f[12].c_str());
    r.answer.digest = std::strtoull(f[13].c_str(), nullptr, 16);
    r.answer.note = f[14];
    return true;
}

}  // namespace Bench
