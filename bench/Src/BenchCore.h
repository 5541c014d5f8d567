// The measuring part of the benchmarks: one operation, several runs, the median time from
// QueryPerformanceCounter and the peak memory that the operation itself needed.
//
// Memory. Each operation runs in a process of its own (scripts/bench.sh starts one per operation
// and side), after its set-up. Its memory is taken from its first run, since later runs reuse the
// pages that the first left resident: the peak working set is reset where that is possible, the
// working set is read, and the peak after the run less that reading is the operation's own peak.
// The figures are GetProcessMemoryInfo's.
// - On Windows the peak cannot be reset: where a run stayed below an earlier peak only an upper
//   bound is known and the result says so (peak_exact 0); the rise of PeakPagefileUsage over the
//   private bytes before the first run is a second figure.
// - Under Wine the figures are those of the Linux process (VmRSS, VmHWM), whose peak is reset
//   before the first run through the kernel's clear_refs, so the peak is exact. Wine keeps no
//   peak of the private bytes: that figure is absent (-1).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

namespace Bench {

// What an operation produced, in a form both sides compute the same way, so that the table can
// show that the store and its baseline gave the same answer.
struct Answer {
    long long count = 0;
    uint64_t digest = 0;
    std::string note;
};

struct Result {
    std::string scale;
    std::string op;
    std::string impl;  // "store" or "base"
    std::string status = "ok";
    int runs = 0;
    double medianMs = 0;
    double minMs = 0;
    double maxMs = 0;
    double peakWsMb = 0;    // the process's peak working set at its end
    double opPeakWsMb = 0;  // the operation's own peak working set (its first run)
    double opPeakPfMb = 0;  // rise of the peak private bytes over those before the runs;
                            // -1 where the system keeps no such peak
    bool peakExact = true;
    Answer answer;
};

// One operation with its untimed set-up. Only measured is timed. A step that fails answers false
// with a message; the result then carries "failed: " and the message.
struct Operation {
    std::function<bool(std::string&)> prepareOnce;
    std::function<bool(std::string&)> prepareRun;
    std::function<bool(std::string&)> measured;
    std::function<bool(Answer&, std::string&)> answer;  // after each run, untimed
    std::function<void()> afterRun;
    std::function<void()> finish;  // after the last run
};

struct MemoryReading {
    double workingSet = 0;  // bytes
    double peakWorkingSet = 0;
    double privateBytes = 0;
    double peakPrivateBytes = 0;
};

MemoryReading ReadMemory();
// Resets the process's peak working set where the system allows it; false elsewhere.
bool ResetPeakWorkingSet();
// The peak working set can be reset here (under Wine).
bool PeakCanBeReset();

double NowMs();
// The processor time this process has used (kernel and user, all threads), in milliseconds.
double ProcessCpuMs();

// Runs warmups untimed runs, then runs timed runs.
Result Measure(const std::string& scale, const std::string& op, const std::string& impl,
               Operation& operation, int runs, int warmups);

// One line of the machine-readable file, and its header.
std::string CsvHeader();
std::string CsvLine(const Result& r);
bool ParseCsvLine(const std::string& line, Result& r);

}  // namespace Bench
