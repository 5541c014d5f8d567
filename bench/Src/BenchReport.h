// The table of a benchmark run: the measured side's median (the store's, the views') beside its
// baseline's, their ratio, the peak memory of each and whether both gave the same answer; printed
// and written as JSON.
#pragma once

#include <string>
#include <vector>

#include "BenchCore.h"
#include "BenchOps.h"

namespace Bench {

// How a program's table is headed and ordered: the measured side's name ("store", "view") and
// its operations in table order.
struct TableStyle {
    const char* side = "store";
    const char* const* operations = kOperations;
    int operationCount = kOperationCount;
};

bool ReadResults(const std::wstring& csvPath, std::vector<Result>& results, std::string& error);
// The table as text (one line per scale and operation, then the answers' notes).
std::string FormatTable(const std::vector<Result>& results, const TableStyle& style = TableStyle());
std::string FormatJson(const std::vector<Result>& results, const TableStyle& style = TableStyle());

}  // namespace Bench
