// The history generator as a whole: from the options to the files on disk.
//
// Writes <program folder>\vantordesk\history\<owner ID>.db, the pictures in
// <program folder>\vantordesk\history\image\<owner ID>\ and, on request, the legacy files in
// <program folder>\vantordesk\history\<owner ID>\. An existing history of the owner is replaced
// only with options.force; a database that fails half-way is deleted, never left behind.
#pragma once

#include "HgDatabaseWriter.h"
#include "HgOptions.h"

#include <cstdint>
#include <string>
#include <vector>

enum class HgStatus {
    Ok = 0,
    Failed = 1,   // an input file could not be read, or writing failed
    Refused = 2,  // the owner's history exists and force was not given
};

struct HgResult {
    std::wstring databasePath;   // empty when no database was asked for
    std::wstring pictureFolder;  // ends with a backslash
    std::wstring legacyFolder;   // ends with a backslash; empty without legacy files
    HgSummary summary;
    std::vector<std::wstring> warnings;
    uint64_t milliseconds = 0;
};

HgStatus HgGenerate(const HgOptions& options, HgResult& result, std::wstring& error);
