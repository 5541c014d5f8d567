// Writes the planned history into a new SQLite database the way the client program does: the
// tables of a new file, the system row, the password table, the peer list, one table per peer,
// per group and per meeting initiator, the meeting list, the day indexes, SMS, departments and
// picture rows. Everything goes in one transaction through prepared statements.
//
// Contract: the file must not exist (the caller removes an old one). On failure the connection is
// closed and the caller deletes the half-made file; the error text says which step failed.
#pragma once

#include "HgOptions.h"
#include "HgPlan.h"
#include "HgTexts.h"

#include <cstdint>
#include <string>

struct HgSummary {
    uint64_t personMessages = 0;
    uint64_t groupMessages = 0;
    uint64_t meetingMessages = 0;
    uint32_t personTables = 0;
    uint32_t personDays = 0;       // rows of the person day index
    uint32_t groupDays = 0;        // rows of the group day index
    uint32_t widestPersonDay = 0;  // most IDs in one row of the person day index
    std::string largestPeer;       // ID text of the peer with the most messages
    uint32_t largestPeerMessages = 0;
    uint64_t legacyMessages = 0;
};

class CHgDatabaseWriter {
public:
    CHgDatabaseWriter(const HgOptions& options, const CHgPlan& plan, const CHgTextMaker& texts);

    bool Write(const std::wstring& path, HgSummary& summary, std::wstring& error);

private:
    const HgOptions& m_options;
    const CHgPlan& m_plan;
    const CHgTextMaker& m_texts;
};
