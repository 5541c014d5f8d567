/*
 * Parses a benchmark program's command line and dispatches on its first word. "run" measures one
 * operation on one side in this process. "report" reads a CSV file of results and prints the
 * table, and JSON when asked. "probe" writes the target parameters, "list" prints the operation
 * names, and "memcheck" shows the memory figures at work. RunOne builds a Config from the options,
 * lets the Program set up the process and make the Operation, hands it to Measure, tears down,
 * then prints and appends the result line. The exit code is 0 for a result, 1 for an I/O or set-up
 * error, 2 for bad usage and 3 for a failed measurement.
 */
#include "BenchMain.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchReport.h"
#include "BenchUtil.h"

namespace Bench {

namespace {

void Print(FILE* stream, const std::string& text)
{
    // Each text is flushed at once, so it reaches the stream in the order written, before any
    // later output or exit.
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

int Usage(const Program& program)
{
    const std::string name = program.name;
    Print(stderr, "usage: " + name + " run --op OP --impl " + program.side +
                      "|base --scale LABEL --source DIR --work DIR [--params FILE] [--owner ID] "
                      "[--password PW] [--runs N] [--warmups N] [--out CSV]" +
                      program.usageOptions + "\n       " + name +
                      " report --in CSV [--json FILE]\n       " + name +
                      " probe --source DIR --params FILE\n       " + name + " list\n       " +
                      name + " memcheck\n");
    // Exit code 2 marks bad usage, apart from 1 (an error while working) and 3 (a failed
    // measurement).
    return 2;
}

bool AppendLine(const std::wstring& path, const std::string& line)
{
    // Existence is checked before opening, since "ab" creates the file; the header is written only
    // into a new file, so runs appended by separate processes share one header.
    const bool bNew = !FileExists(path);
    FILE* pFile = _wfopen(path.c_str(), L"ab");
    if (pFile == nullptr)
        return false;
    std::string text = bNew ? CsvHeader() + "\n" : std::string();
    text += line + "\n";
    const bool bOk = std::fwrite(text.data(), 1, text.size(), pFile) == text.size();
    // Success needs every byte written and the close to succeed, since the close may still write
    // buffered bytes.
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

// "not built yet" and "no baseline" are results, not failures of the benchmark.
bool IsResult(const std::string& status)
{
    return status == "ok" || status == "not built yet" || status == "no baseline";
}

int RunOne(Arguments& args, const Program& program)
{
    Config cfg;
    cfg.scale = Utf8(args[L"scale"]);
    cfg.source = WithSlash(args[L"source"]);
    cfg.work = WithSlash(args[L"work"]);
    // Owner and password fall back to fixed defaults when not given.
    cfg.ownerText = args.count(L"owner") ? args[L"owner"] : L"9000110";
    cfg.password = args.count(L"password") ? args[L"password"] : L"bench";
    const std::string op = Utf8(args[L"op"]);
    const std::string impl = Utf8(args[L"impl"]);
    // _wtoi gives 0 for text that is not a number, so "--runs x" fails the runs < 1 check and
    // leads to usage, while "--warmups x" quietly gives 0 warmups.
    const int runs = args.count(L"runs") ? _wtoi(args[L"runs"].c_str()) : program.defaultRuns;
    const int warmups = args.count(L"warmups") ? _wtoi(args[L"warmups"].c_str()) : 1;
    bool bRequired = true;
    // Each option the program requires must be present and non-empty; operator[] makes a missing
    // one read as empty.
    for (const std::wstring& key : program.requiredOptions)
        bRequired = bRequired && !args[key].empty();
    // impl must be the program's own side name or "base"; scale and source are not checked here.
    if (op.empty() || (impl != program.side && impl != "base") || args[L"work"].empty() ||
        runs < 1 || warmups < 0 || !bRequired)
        return Usage(program);
    const std::string tag = std::string(program.name) + ": ";
    std::string error;
    if (args.count(L"params") && !ReadParams(args[L"params"], cfg.params, error)) {
        Print(stderr, tag + error + "\n");
        return 1;
    }
    if (!MakeFolders(cfg.work)) {
        Print(stderr, tag + "cannot create the work folder\n");
        return 1;
    }
    if (program.setUp && !program.setUp(args, error)) {
        Print(stderr, tag + error + "\n");
        return 1;
    }
    // Anything but "base" is the measured side, which the result always labels "store", whatever
    // program.side says, as the CSV file expects.
    const bool bSide = impl != "base";
    Operation o;
    std::string status;
    Result r;
    // When make fails, a result without timings still carries its status, so "not built yet" and
    // "no baseline" reach the table.
    if (program.make(op, bSide, cfg, o, status)) {
        r = Measure(cfg.scale, op, bSide ? "store" : "base", o, runs, warmups);
    } else {
        r.scale = cfg.scale;
        r.op = op;
        r.impl = bSide ? "store" : "base";
        r.status = status;
    }
    // tearDown runs whether make succeeded or not, but not after one of the early returns above.
    if (program.tearDown)
        program.tearDown();
    const std::string line = CsvLine(r);
    Print(stdout, line + "\n");
    if (args.count(L"out") && !AppendLine(args[L"out"], line)) {
        Print(stderr, tag + "cannot write " + Utf8(args[L"out"]) + "\n");
        return 1;
    }
    // The line is printed and appended even for a failed run; only the exit code tells the failure
    // apart.
    return IsResult(r.status) ? 0 : 3;
}

int MemCheck()
{
    // The reset comes before the first reading, so that the peak read afterwards shows the block's
    // own rise where the reset works.
    const bool bReset = ResetPeakWorkingSet();
    const MemoryReading before = ReadMemory();
    // 64u << 20 is 67,108,864 bytes; writing one byte every 4096 bytes (16,384 writes) makes the
    // pages resident, so the working set rises.
    std::string block(64u << 20, '\0');
    for (size_t i = 0; i < block.size(); i += 4096) block[i] = static_cast<char>(i);
    const MemoryReading during = ReadMemory();
    // Assigning an empty string releases the block; the next reading shows whether the working set
    // fell while the peak kept the rise.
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

}  // namespace

int Main(int argc, wchar_t** argv, const Program& program)
{
    // After the command the options come in pairs: "run --op day --impl base" gives argc 6 and (6
    // - 2) % 2 == 0; an odd count is usage.
    if (argc < 2 || (argc - 2) % 2 != 0)
        return Usage(program);
    const std::wstring command = argv[1];
    Arguments args;
    for (int i = 2; i + 1 < argc; i += 2) {
        std::wstring key = argv[i];
        // A key must be "--" followed by at least one character; a repeated key overwrites its
        // earlier value.
        if (key.size() < 3 || key.compare(0, 2, L"--") != 0)
            return Usage(program);
        args[key.substr(2)] = argv[i + 1];
    }
    const std::string tag = std::string(program.name) + ": ";
    std::string error;
    // "list" and "memcheck" ignore any options given.
    if (command == L"list") {
        for (int i = 0; i < program.operationCount; ++i)
            Print(stdout, std::string(program.operations[i]) + "\n");
        return 0;
    }
    if (command == L"memcheck")
        return MemCheck();
    if (command == L"probe") {
        Config cfg;
        cfg.source = WithSlash(args[L"source"]);
        cfg.ownerText = args.count(L"owner") ? args[L"owner"] : L"9000110";
        // probe needs --params; a missing --source reads as empty.
        if (args[L"params"].empty())
            return Usage(program);
        if (!Probe(cfg, args[L"params"], error)) {
            Print(stderr, tag + error + "\n");
            return 1;
        }
        return 0;
    }
    if (command == L"run")
        return RunOne(args, program);
    if (command == L"report") {
        std::vector<Result> results;
        if (args[L"in"].empty())
            return Usage(program);
        if (!ReadResults(args[L"in"], results, error)) {
            Print(stderr, tag + error + "\n");
            return 1;
        }
        // The table takes the program's side name and its operation order.
        TableStyle style;
        style.side = program.side;
        style.operations = program.operations;
        style.operationCount = program.operationCount;
        Print(stdout, FormatTable(results, style));
        // The table is already printed when the JSON file is written, so a failed write still
        // leaves the table on stdout.
        if (args.count(L"json") && !WriteText(args[L"json"], FormatJson(results, style))) {
            Print(stderr, tag + "cannot write the JSON file\n");
            return 1;
        }
        return 0;
    }
    return Usage(program);
}

}  // namespace Bench
