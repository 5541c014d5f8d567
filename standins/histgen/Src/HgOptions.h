// Command line of the history generator. Parsing is plain logic so that tests drive it directly.
#pragma once

#include "HgUserId.h"

#include <cstdint>
#include <string>
#include <vector>

enum class HgLegacyMode {
    None,  // the database only
    Only,  // the legacy files only: the viewer makes the database and imports them
    Also,  // both; the database is left unconverted so that the viewer imports the files
};

struct HgOptions {
    std::wstring programFolder;  // always ends with a backslash
    HgUserID owner;
    std::wstring password;
    uint64_t seed = 1;

    uint32_t peers = 20;
    uint32_t groups = 4;
    uint32_t meetings = 6;
    uint32_t messages = 3000;  // person, group and meeting messages together
    uint32_t sms = 30;
    uint32_t departments = 6;
    uint32_t pictures = 12;
    int yearFrom = 2006;
    int yearTo = 2012;

    HgLegacyMode legacy = HgLegacyMode::None;
    uint32_t legacyPeers = 4;
    uint32_t legacyMessages = 300;
    uint32_t legacyMeetings = 3;

    std::wstring emotionsFile;        // emotions.ini to take the codes from
    std::vector<std::wstring> codes;  // codes given on the command line
    bool firstOpen = false;           // leave the database unconverted (NewVer 0)
    bool force = false;               // replace an existing history of the owner
    bool quiet = false;
};

enum class HgParseResult { Ok, Help, Error };

HgParseResult HgParseCommandLine(int argc, const wchar_t* const* argv, HgOptions& options,
                                 std::wstring& error);
const wchar_t* HgUsageText();
