// histgen: writes one owner's sample message history the way the client program does. See
// README.md beside this folder for the arguments.
#include "HgCalendar.h"
#include "HgOptions.h"
#include "HistoryGenerator.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Converts in two passes, first for the length, then into a buffer of that size; empty text or a
// failed conversion writes nothing. Flushing after each write keeps stdout and stderr output in
// call order.
void Write(FILE* stream, const std::wstring& text)
{
    // Console output in UTF-8, so Chinese paths survive any console code page.
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &bytes[0], n,
                              nullptr, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

std::wstring Wide(const std::string& ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

}  // namespace

// Exit code 0 means help or success and 2 a command-line error; otherwise the HgStatus value is
// returned, so a refused run also exits with 2 and a failed one with 1.
int wmain(int argc, wchar_t** argv)
{
    HgOptions options;
    std::wstring error;
    switch (HgParseCommandLine(argc, argv, options, error)) {
        case HgParseResult::Help:
            Write(stdout, HgUsageText());
            return 0;
        case HgParseResult::Error:
            Write(stderr, L"histgen: " + error + L"\n" + HgUsageText());
            return 2;
        case HgParseResult::Ok:
            break;
    }

    HgResult result;
    const HgStatus status = HgGenerate(options, result, error);
    if (status != HgStatus::Ok) {
        Write(stderr, L"histgen: " + error + L"\n");
        return static_cast<int>(status);
    }
    // Warnings are printed even with quiet, which suppresses only the report.
    for (const std::wstring& warning : result.warnings)
        Write(stderr, L"histgen: warning: " + warning + L"\n");
    if (options.quiet)
        return 0;

    const HgSummary& s = result.summary;
    std::wstring report;
    // With legacy output only, the report lists just the legacy folder and the time taken.
    if (!result.databasePath.empty()) {
        report += L"database: " + result.databasePath + L"\n";
        report += L"  person messages: " + HgNumberW(s.personMessages) + L" in " +
                  HgNumberW(s.personTables) + L" person tables, " + HgNumberW(s.personDays) +
                  L" day rows\n";
        // Group, meeting, SMS, department and picture counts are the requested option values; the
        // message and day counts come from the writers' summary.
        report += L"  group messages: " + HgNumberW(s.groupMessages) + L" in " +
                  HgNumberW(options.groups) + L" groups, " + HgNumberW(s.groupDays) +
                  L" day rows\n";
        report += L"  meeting messages: " + HgNumberW(s.meetingMessages) + L" in " +
                  HgNumberW(options.meetings) + L" meetings\n";
        report += L"  SMS: " + HgNumberW(options.sms) + L", departments: " +
                  HgNumberW(options.departments) + L", pictures: " + HgNumberW(options.pictures) +
                  L" in " + result.pictureFolder + L"\n";
        if (!s.largestPeer.empty())
            report += L"  largest peer: " + Wide(s.largestPeer) + L" with " +
                      HgNumberW(s.largestPeerMessages) + L" messages\n";
    }
    if (!result.legacyFolder.empty())
        report += L"legacy files: " + result.legacyFolder + L" (" + HgNumberW(s.legacyMessages) +
                  L" messages)\n";
    report += L"done in " + HgNumberW(result.milliseconds) + L" ms\n";
    Write(stdout, report);
    return 0;
}
