// The command line of the benchmark programs. skbench (the store) and skbench_views (the history
// views) differ only in what they measure: each describes itself in a Program and hands its
// command line to Main, which parses it, runs one operation in this process or prints the table.
//
//   <name> run    --op OP --impl <side>|base --scale LABEL --source DIR --work DIR
//                 [--params FILE] [--owner 9000110] [--password bench] [--runs N] [--warmups N]
//                 [--out CSV] [the program's own options]
//   <name> report --in CSV [--json FILE]
//   <name> probe  --source DIR --params FILE
//   <name> list
//   <name> memcheck   (shows where the memory figures come from and that a peak is seen)
//
// "run" measures one operation on one side and appends one line to the CSV file; scripts/bench.sh
// starts one process per operation and side.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "BenchCore.h"
#include "BenchOps.h"

namespace Bench {

using Arguments = std::map<std::wstring, std::wstring>;

struct Program {
    const char* name = "skbench";
    // The side measured beside the baseline, as the command line and the table name it ("store",
    // "view"); the CSV file calls it "store" whatever its name.
    const char* side = "store";
    // The operations in table order.
    const char* const* operations = nullptr;
    int operationCount = 0;
    int defaultRuns = 5;
    // Options "run" requires besides the common ones, and their usage text.
    std::vector<std::wstring> requiredOptions;
    std::string usageOptions;
    // Before the operation is made: whatever the process needs (resources, controls). False with
    // an error text ends the run.
    std::function<bool(Arguments& args, std::string& error)> setUp;
    // Fills o for op on the measured side (bSide) or the baseline's. False with a status: "not
    // built yet" and "no baseline" are results, anything else a failure.
    std::function<bool(const std::string& op, bool bSide, Config& cfg, Operation& o,
                       std::string& status)>
        make;
    // After the runs, before the result is written.
    std::function<void()> tearDown;
};

int Main(int argc, wchar_t** argv, const Program& program);

}  // namespace Bench
