// skbench: benchmarks of the history store on generated histories (see bench/README.md).
//
//   skbench probe  --source <program folder> --params <file>
//   skbench run    --op <operation> --impl store|base --scale <label> --source <program folder>
//                  --work <folder> --params <file> [--owner 9000110] [--password bench]
//                  [--runs 5] [--warmups 1] [--out <csv>]
//   skbench report --in <csv> [--json <file>]
//   skbench list
//   skbench memcheck   (shows where the memory figures come from and that a peak is seen)
//
// "run" measures one operation on one side in this process and appends one line to the CSV file;
// scripts/bench.sh starts one process per operation and side.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "BenchCore.h"
#include "BenchOps.h"
#include "BenchReport.h"
#include "BenchUtil.h"

using namespace Bench;

namespace {

void Print(FILE* stream, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

int Usage()
{
    Print(stderr,
          "usage: skbench probe --source DIR --params FILE\n"
          "       skbench run --op OP --impl store|base --scale LABEL --source DIR --work DIR "
          "--params FILE [--owner ID] [--password PW] [--runs N] [--warmups N] [--out CSV]\n"
          "       skbench report --in CSV [--json FILE]\n"
          "       skbench list\n");
    return 2;
}

bool AppendLine(const std::wstring& path, const std::string& line)
{
    const bool bNew = !FileExists(path);
    FILE* pFile = _wfopen(path.c_str(), L"ab");
    if (pFile == nullptr)
        return false;
    std::string text = bNew ? CsvHeader() + "\n" : std::string();
    text += line + "\n";
    const bool bOk = std::fwrite(text.data(), 1, text.size(), pFile) == text.size();
    return std::fclose(pFile) == 0 && bOk;
}

bool WriteText(const std::wstring& path, const std::string& text)
{
    FILE* pFile = _wfopen(path.c_str(), L"wb");
    if (pFile == nullptr)
        return false;
    const bool bOk = std::fwrite(text.data(), 1, text.size(), pFile) == text.size();
    return std::fclose(pFile) == 0 && bOk;
}

int RunOne(std::map<std::wstring, std::wstring>& args)
{
    Config cfg;
    cfg.scale = Utf8(args[L"scale"]);
    cfg.source = WithSlash(args[L"source"]);
    cfg.work = WithSlash(args[L"work"]);
    cfg.ownerText = args.count(L"owner") ? args[L"owner"] : L"9000110";
    cfg.password = args.count(L"password") ? args[L"password"] : L"bench";
    const std::string op = Utf8(args[L"op"]);
    const std::string impl = Utf8(args[L"impl"]);
    const int runs = args.count(L"runs") ? _wtoi(args[L"runs"].c_str()) : 5;
    const int warmups = args.count(L"warmups") ? _wtoi(args[L"warmups"].c_str()) : 1;
    if (op.empty() || (impl != "store" && impl != "base") || args[L"work"].empty() || runs < 1 ||
        warmups < 0)
        return Usage();
    std::string error;
    if (args.count(L"params") && !ReadParams(args[L"params"], cfg.params, error)) {
        Print(stderr, "skbench: " + error + "\n");
        return 1;
    }
    if (!MakeFolders(cfg.work)) {
        Print(stderr, "skbench: cannot create the work folder\n");
        return 1;
    }
    Operation o;
    std::string status;
    Result r;
    const bool bMade = impl == "store" ? MakeStoreOperation(op, cfg, o, status)
                                       : MakeBaselineOperation(op, cfg, o, status);
    if (bMade) {
        r = Measure(cfg.scale, op, impl, o, runs, warmups);
    } else {
        r.scale = cfg.scale;
        r.op = op;
        r.impl = impl;
        r.status = status;
    }
    const std::string line = CsvLine(r);
    Print(stdout, line + "\n");
    if (args.count(L"out") && !AppendLine(args[L"out"], line)) {
        Print(stderr, "skbench: cannot write " + Utf8(args[L"out"]) + "\n");
        return 1;
    }
    // "not built yet" is a result, not a failure of the benchmark.
    return r.status == "ok" || r.status == "not built yet" ? 0 : 3;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        return Usage();
    const std::wstring command = argv[1];
    std::map<std::wstring, std::wstring> args;
    for (int i = 2; i + 1 < argc; i += 2) {
        std::wstring key = argv[i];
        if (key.size() < 3 || key.compare(0, 2, L"--") != 0)
            return Usage();
        args[key.substr(2)] = argv[i + 1];
    }
    if ((argc - 2) % 2 != 0)
        return Usage();

    std::string error;
    if (command == L"list") {
        for (int i = 0; i < kOperationCount; ++i) Print(stdout, std::string(kOperations[i]) + "\n");
        return 0;
    }
    if (command == L"memcheck") {
        const bool bReset = ResetPeakWorkingSet();
        const MemoryReading before = ReadMemory();
        std::string block(64u << 20, '\0');
        for (size_t i = 0; i < block.size(); i += 4096) block[i] = static_cast<char>(i);
        const MemoryReading during = ReadMemory();
        block = std::string();
        const MemoryReading after = ReadMemory();
        char buf[256];
        std::snprintf(buf, sizeof(buf),
                      "source %s, reset %s; working set %.1f MB; with 64 MB touched %.1f MB; "
                      "freed %.1f MB, peak %.1f MB over the start\n",
                      PeakCanBeReset() ? "GetProcessMemoryInfo, peak reset through clear_refs"
                                       : "GetProcessMemoryInfo",
                      bReset ? "yes" : "no", before.workingSet / 1048576.0,
                      during.workingSet / 1048576.0, after.workingSet / 1048576.0,
                      (after.peakWorkingSet - before.workingSet) / 1048576.0);
        Print(stdout, buf);
        return 0;
    }
    if (command == L"probe") {
        Config cfg;
        cfg.source = WithSlash(args[L"source"]);
        cfg.ownerText = args.count(L"owner") ? args[L"owner"] : L"9000110";
        if (args[L"params"].empty())
            return Usage();
        if (!Probe(cfg, args[L"params"], error)) {
            Print(stderr, "skbench: " + error + "\n");
            return 1;
        }
        return 0;
    }
    if (command == L"run")
        return RunOne(args);
    if (command == L"report") {
        std::vector<Result> results;
        if (args[L"in"].empty())
            return Usage();
        if (!ReadResults(args[L"in"], results, error)) {
            Print(stderr, "skbench: " + error + "\n");
            return 1;
        }
        Print(stdout, FormatTable(results));
        if (args.count(L"json") && !WriteText(args[L"json"], FormatJson(results))) {
            Print(stderr, "skbench: cannot write the JSON file\n");
            return 1;
        }
        return 0;
    }
    return Usage();
}
