// The operations measured, each on the store's side and on its baseline's side, and the probe that
// chooses their targets (the largest peer, its busiest day) from a generated history.
//
// Every operation works in a program folder of its own (Config::work) into which the set-up copies
// the generated history, so that what one operation writes (a backup's mark, a restore's merge)
// never reaches another's data.
#pragma once

#include <map>
#include <string>

#include "BenchCore.h"

namespace Bench {

struct Config {
    std::string scale;
    std::wstring source;     // the generated program folder, never written
    std::wstring work;       // this process's program folder
    std::wstring ownerText;  // the owner's ID text, "9000110"
    std::wstring password;
    std::map<std::string, std::string> params;  // the probe's choices

    std::string Param(const char* pszKey) const;
    std::wstring SourceHistory() const { return source + L"vantordesk\\history\\"; }
    std::wstring SourceDb() const { return SourceHistory() + ownerText + L".db"; }
    std::wstring History() const { return work + L"vantordesk\\history\\"; }
    std::wstring LiveDb() const { return History() + ownerText + L".db"; }
    // The legacy files of the owner, beside the database.
    std::wstring SourceLegacy() const { return SourceHistory() + ownerText + L"\\"; }
    std::wstring Legacy() const { return History() + ownerText + L"\\"; }
};

// The operations, in table order.
extern const char* const kOperations[];
extern const int kOperationCount;

// Fills o for the store's side of op. False with status "not built yet" when the store lacks the
// operation, or with an error text.
bool MakeStoreOperation(const std::string& op, Config& cfg, Operation& o, std::string& status);
// The same for the baseline.
bool MakeBaselineOperation(const std::string& op, Config& cfg, Operation& o, std::string& status);

// Copies the generated database into the work folder (and its legacy files when asked).
bool PrepareWorkFolder(const Config& cfg, bool bDatabase, bool bLegacy, std::string& error);

// The damaged history of "recover": the generated file with one page in its middle overwritten
// by zeros, the owner's good copy ".1" older by the largest peer's newest 1000 messages, and the
// damage mark that a statement answered "corrupt" would have left. Earlier set-aside files and
// marks are removed first.
bool PrepareDamagedHistory(const Config& cfg, std::string& error);

// Chooses the targets from the generated history with plain SQL and writes them to paramsPath as
// "key=value" lines (UTF-8): owner, peer (the peer with most messages), peer_messages, day
// (YYYY-MM-DD, that peer's busiest day), day_messages, rare and common (the search texts).
bool Probe(const Config& cfg, const std::wstring& paramsPath, std::string& error);
bool ReadParams(const std::wstring& paramsPath, std::map<std::string, std::string>& params,
                std::string& error);

// Person, group and meeting messages of a history file, counted with plain SQL; -1 when the file
// cannot be read.
long long CountMessages(const std::wstring& path);

// Hash of one search hit, computed the same way on both sides; person hits name their peer by its
// ID text, meeting hits their meeting's place in the start-ordered meeting list.
uint64_t SearchHitHash(int nIndexID, int nKind, const std::string& target, int nTarget2,
                       const wchar_t* pszText, size_t nLength);
// Hash of one loaded message (day and page loads).
uint64_t MessageHash(int nIndexID, const wchar_t* pszText, size_t nLength, uint64_t h);

}  // namespace Bench
