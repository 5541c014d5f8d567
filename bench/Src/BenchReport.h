// The table of a benchmark run: the store's median beside its baseline's, their ratio, the peak
// memory of each and whether both gave the same answer; printed and written as JSON.
#pragma once

#include <string>
#include <vector>

#include "BenchCore.h"

namespace Bench {

bool ReadResults(const std::wstring& csvPath, std::vector<Result>& results, std::string& error);
// The table as text (one line per scale and operation, then the answers' notes).
std::string FormatTable(const std::vector<Result>& results);
std::string FormatJson(const std::vector<Result>& results);

}  // namespace Bench
