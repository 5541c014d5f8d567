// Account numbers as the history database spells them.
//
// An ID is a first and a second part; its text is the first part alone for plain IDs and both parts
// written one after the other for two-part IDs. The generator only hands out IDs whose text parses
// back to the same two parts, so every table name and list entry it writes reads back unchanged.
#pragma once

#include <cstdint>
#include <string>

struct HgUserID {
    uint32_t first = 0;
    uint32_t second = 0;

    bool operator==(const HgUserID& o) const { return first == o.first && second == o.second; }
    bool operator!=(const HgUserID& o) const { return !(*this == o); }
    bool operator<(const HgUserID& o) const
    {
        return first != o.first ? first < o.first : second < o.second;
    }
    uint64_t Key() const { return (static_cast<uint64_t>(first) << 32) | second; }
};

// 0 invalid, 1 plain, 2 two-part, 3 large.
int HgGetIdKind(uint32_t first, uint32_t second);
bool HgIsValidIdPair(uint32_t first, uint32_t second);

// The ID's text; "Invalid ID" for kind 0.
std::string HgIdText(const HgUserID& id);

// Reads an ID text back (leading blanks and zeros allowed, at most 17 digits); returns the kind,
// 0 with (0, 0) on failure.
int HgParseIdText(const char* text, HgUserID& id);

// The owner as given on the command line: "A-B" (first and second part) or one number (second part
// 0). Refuses IDs of kind 0 and IDs whose text would lose the second part.
bool HgParseOwnerArgument(const std::wstring& text, HgUserID& id, std::wstring& error);
