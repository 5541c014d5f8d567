// Writes the planned legacy history: the owner's index file, one message file per legacy peer and
// the owner's meetings file, in the client's old big-endian format. Peers alternate between the
// record forms "2.1.0" and "2.2.0" (the later one carries a message type); the meetings file is
// always "2.1.0". Each meeting has a date of its own.
#pragma once

#include "HgDatabaseWriter.h"
#include "HgPlan.h"
#include "HgTexts.h"

#include <string>

extern const char* const kHgLegacyIndexMagic;
extern const char* const kHgLegacyMessageMagic;
extern const char* const kHgLegacyMeetingMagic;

class CHgLegacyWriter {
public:
    CHgLegacyWriter(const CHgPlan& plan, const CHgTextMaker& texts);

    // folder: the legacy folder, ending with a backslash; it must exist.
    bool Write(const std::wstring& folder, HgSummary& summary, std::wstring& error);

private:
    const CHgPlan& m_plan;
    const CHgTextMaker& m_texts;
};
