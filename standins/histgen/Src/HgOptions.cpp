/*
 * Turns the generator's wide-character command line into an HgOptions value, and supplies the
 * usage text. HgParseCommandLine walks the arguments once. Flags set booleans, and every other
 * option consumes the next argument as its value. Count options are matched through the kCounts
 * table of member pointers, each with its own maximum, and any argument not starting with two
 * dashes is collected as positional. After the loop it requires exactly three positionals,
 * normalises the program folder, parses the owner and rejects counts that would leave a group or
 * meeting without a message. The first failure writes error and returns Error; --help returns Help
 * as soon as it is reached, before later arguments are checked.
 */
#include "HgOptions.h"

#include "HgCalendar.h"

#include <cwchar>

namespace {

// Accepts only a non-empty run of decimal digits, with no sign or blanks, and fails as soon as the
// running value exceeds maximum. So "007" gives 7, while "12a" and "" fail; on failure value is
// left untouched.
bool ParseNumber(const wchar_t* text, uint64_t maximum, uint64_t& value)
{
    if (!text || !*text)
        return false;
    uint64_t v = 0;
    for (const wchar_t* p = text; *p; ++p) {
        if (*p < L'0' || *p > L'9')
            return false;
        v = v * 10 + static_cast<uint64_t>(*p - L'0');
        // Checking after each digit stops long inputs early: with maximum 200000, "2000001" fails
        // at its seventh digit.
        if (v > maximum)
            return false;
    }
    value = v;
    return true;
}

// One numeric option: its switch, the HgOptions member it writes through a pointer to member, and
// the largest value accepted.
struct CountOption {
    const wchar_t* name;
    uint32_t HgOptions::*field;
    uint32_t maximum;
};

// Each row makes HgParseCommandLine accept the switch with a number from 0 to the maximum, so
// adding a count option needs only a row here and the member in HgOptions.
const CountOption kCounts[] = {
    {L"--peers", &HgOptions::peers, 200000},
    {L"--groups", &HgOptions::groups, 20000},
    {L"--meetings", &HgOptions::meetings, 200000},
    {L"--messages", &HgOptions::messages, 50000000},
    {L"--sms", &HgOptions::sms, 1000000},
    {L"--departments", &HgOptions::departments, 10000},
    {L"--pictures", &HgOptions::pictures, 100000},
    {L"--legacy-peers", &HgOptions::legacyPeers, 10000},
    {L"--legacy-messages", &HgOptions::legacyMessages, 5000000},
    {L"--legacy-meetings", &HgOptions::legacyMeetings, 10000},
};

// Appends the words of text separated by blanks or tabs to codes, skipping runs of separators, so
// "  a\tb  c " gives a, b and c; an all-blank text adds nothing.
void SplitCodes(const std::wstring& text, std::vector<std::wstring>& codes)
{
    std::wstring piece;
    for (wchar_t c : text) {
        if (c == L' ' || c == L'\t') {
            if (!piece.empty())
                codes.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    // The last word has no separator after it, so it is flushed here.
    if (!piece.empty())
        codes.push_back(piece);
}

}  // namespace

// The defaults listed here mirror the initialisers in HgOptions; keep the two in step when either
// changes.
const wchar_t* HgUsageText()
{
    return L"usage: histgen <program folder> <owner A-B> <password> [options]\n"
           L"Writes one owner's history as the client program does: the database\n"
           L"<program folder>\\vantordesk\\history\\<owner ID>.db, its pictures and, on request,\n"
           L"the legacy .ind/.msg files.\n"
           L"  --seed N              content seed (default 1); the same seed gives the same "
           L"history\n"
           L"  --peers N             persons (default 20)\n"
           L"  --groups N            groups (default 4)\n"
           L"  --meetings N          meetings (default 6)\n"
           L"  --messages N          person, group and meeting messages together (default 3000)\n"
           L"  --sms N               SMS messages (default 30)\n"
           L"  --departments N       departments (default 6)\n"
           L"  --pictures N          pictures (default 12)\n"
           L"  --years A-B           years the messages fall in (default 2006-2012)\n"
           L"  --legacy MODE         none, only or also: legacy files instead of or besides the\n"
           L"                        database (default none)\n"
           L"  --legacy-peers N      persons of the legacy files (default 4)\n"
           L"  --legacy-messages N   person messages of the legacy files (default 300)\n"
           L"  --legacy-meetings N   meetings of the legacy files (default 3)\n"
           L"  --emotions FILE       take the emotion codes from this emotions.ini\n"
           L"  --codes \"C1 C2 ...\"   emotion codes separated by blanks\n"
           L"  --first-open          leave the database as the client first writes it (NewVer 0)\n"
           L"  --force               replace an existing history of this owner\n"
           L"  --quiet               print nothing but errors\n";
}

HgParseResult HgParseCommandLine(int argc, const wchar_t* const* argv, HgOptions& options,
                                 std::wstring& error)
{
    std::vector<std::wstring> positional;
    // argv[0] is the program name, so scanning starts at 1.
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--help" || arg == L"-h" || arg == L"/?")
            return HgParseResult::Help;
        // Anything not starting with "--", including an empty argument or a single-dash word other
        // than -h, counts as positional.
        if (arg.size() < 2 || arg.compare(0, 2, L"--") != 0) {
            positional.push_back(arg);
            continue;
        }
        if (arg == L"--first-open") {
            options.firstOpen = true;
            continue;
        }
        if (arg == L"--force") {
            options.force = true;
            continue;
        }
        if (arg == L"--quiet") {
            options.quiet = true;
            continue;
        }
        // Every option not handled above takes a value, so a trailing option without one fails
        // here; this happens before the name is checked, so an unknown trailing option is also
        // reported as needing a value.
        if (i + 1 >= argc) {
            error = L"option " + arg + L" needs a value";
            return HgParseResult::Error;
        }
        // The value is consumed even if it starts with "--", so "--seed --quiet" fails as a bad
        // number instead of setting quiet.
        const wchar_t* value = argv[++i];
        bool known = false;
        for (const CountOption& c : kCounts) {
            if (arg == c.name) {
                uint64_t v = 0;
                if (!ParseNumber(value, c.maximum, v)) {
                    error =
                        arg + L" takes a number from 0 to " + HgNumberW(c.maximum) + L": " + value;
                    return HgParseResult::Error;
                }
                // The narrowing cast loses nothing because every maximum in kCounts fits in 32
                // bits.
                options.*c.field = static_cast<uint32_t>(v);
                known = true;
                break;
            }
        }
        if (known)
            continue;
        if (arg == L"--seed") {
            uint64_t v = 0;
            // The cap is the largest 64-bit value divided by ten.
            if (!ParseNumber(value, 18446744073709551615ull / 10, v)) {
                error = L"--seed takes a number: " + std::wstring(value);
                return HgParseResult::Error;
            }
            options.seed = v;
        } else if (arg == L"--years") {
            // The value is split at its first dash; without a dash both sides are the whole text,
            // so "--years 2010" means 2010-2010.
            const wchar_t* dash = std::wcschr(value, L'-');
            uint64_t from = 0, to = 0;
            const std::wstring left = dash ? std::wstring(value, dash) : std::wstring(value);
            const std::wstring right = dash ? std::wstring(dash + 1) : std::wstring(value);
            // Each side is first limited to four digits and then range-checked, so 1979-2000 and
            // 2010-2005 both fail.
            if (!ParseNumber(left.c_str(), 9999, from) || !ParseNumber(right.c_str(), 9999, to) ||
                from < 1980 || to > 2099 || from > to) {
                error = L"--years takes A-B with 1980 <= A <= B <= 2099: " + std::wstring(value);
                return HgParseResult::Error;
            }
            options.yearFrom = static_cast<int>(from);
            options.yearTo = static_cast<int>(to);
        } else if (arg == L"--legacy") {
            const std::wstring mode = value;
            if (mode == L"none")
                options.legacy = HgLegacyMode::None;
            else if (mode == L"only")
                options.legacy = HgLegacyMode::Only;
            else if (mode == L"also")
                options.legacy = HgLegacyMode::Also;
            else {
                error = L"--legacy takes none, only or also: " + mode;
                return HgParseResult::Error;
            }
        } else if (arg == L"--emotions") {
            options.emotionsFile = value;
        } else if (arg == L"--codes") {
            // A later --codes replaces the earlier list instead of adding to it.
            options.codes.clear();
            SplitCodes(value, options.codes);
        } else {
            error = L"unknown option " + arg;
            return HgParseResult::Error;
        }
    }
    // Positionals may sit anywhere among the options, but exactly three are required.
    if (positional.size() != 3) {
        error = L"expected <program folder> <owner A-B> <password>";
        return HgParseResult::Error;
    }
    options.programFolder = positional[0];
    if (options.programFolder.empty()) {
        error = L"the program folder is empty";
        return HgParseResult::Error;
    }
    // Slashes become backslashes and a trailing backslash is added, so "C:/App" becomes "C:\App\"
    // and file names can be appended directly.
    for (wchar_t& c : options.programFolder) {
        if (c == L'/')
            c = L'\\';
    }
    if (options.programFolder.back() != L'\\')
        options.programFolder += L'\\';
    if (!HgParseOwnerArgument(positional[1], options.owner, error))
        return HgParseResult::Error;
    options.password = positional[2];

    // Scale checks that would otherwise leave groups or meetings without a single message.
    if (options.messages > 0 && options.peers == 0) {
        error = L"messages need at least one peer";
        return HgParseResult::Error;
    }
    // These checks run after all options are read, so the order of options on the line does not
    // matter.
    if ((options.groups > 0 || options.meetings > 0) && options.peers == 0) {
        error = L"groups and meetings need at least one peer";
        return HgParseResult::Error;
    }
    // The sum is widened to 64 bits so that two large counts cannot wrap before the comparison;
    // for example, 4 groups and 6 meetings need --messages of 10 or more.
    if (static_cast<uint64_t>(options.groups) + options.meetings > options.messages) {
        error =
            L"every group and meeting needs a message: --messages must be at least "
            L"--groups + --meetings";
        return HgParseResult::Error;
    }
    // Legacy counts are only checked when legacy files are requested, so --legacy-peers 0 is
    // accepted on its own.
    if (options.legacy != HgLegacyMode::None &&
        (options.legacyMessages > 0 || options.legacyMeetings > 0) && options.legacyPeers == 0) {
        error = L"legacy messages and meetings need at least one legacy peer";
        return HgParseResult::Error;
    }
    return HgParseResult::Ok;
}
