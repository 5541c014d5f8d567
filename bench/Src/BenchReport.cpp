/*
 * Reads result lines from a CSV file and renders them as a text table or as JSON. ReadResults
 * keeps only the lines that ParseCsvLine accepts. Arrange pairs each operation's measured-side and
 * baseline results per scale, holding pointers into the results vector, which must outlive the
 * arrangement. FormatTable prints times, ratio, memory and whether the answers match, then the
 * growth over the 1e4, 1e5 and 1e6 scales and one line per result with its runs and note.
 * FormatJson writes the same pairs with all their figures.
 */
#include "BenchReport.h"

#include <cstdio>
#include <map>
#include <utility>

#include "BenchOps.h"
#include "BenchUtil.h"

namespace Bench {

bool ReadResults(const std::wstring& csvPath, std::vector<Result>& results, std::string& error)
{
    std::string bytes;
    if (!ReadWholeFile(csvPath, bytes)) {
        error = "cannot read " + Utf8(csvPath);
        return false;
    }
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        Result r;
        // Lines that ParseCsvLine rejects are skipped without an error; results are appended, not
        // replaced.
        if (ParseCsvLine(bytes.substr(start, end - start), r))
            results.push_back(r);
        start = end + 1;
    }
    return true;
}

namespace {

struct Row {
    // Both point into the caller's results vector; a null pointer means no result for that side.
    const Result* store = nullptr;
    const Result* base = nullptr;
};

// Rows by scale (in the order first met) and operation (in table order); a later result of the
// same scale, operation and side replaces an earlier one.
std::vector<std::pair<std::string, std::vector<std::pair<std::string, Row>>>> Arrange(
    const std::vector<Result>& results, const TableStyle& style)
{
    std::vector<std::string> scales;
    std::map<std::string, std::map<std::string, Row>> rows;
    for (const Result& r : results) {
        // A scale is recorded when first met, so the output keeps the file's order of scales.
        if (rows.find(r.scale) == rows.end())
            scales.push_back(r.scale);
        Row& row = rows[r.scale][r.op];
        (r.impl == "store" ? row.store : row.base) = &r;
    }
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, Row>>>> out;
    for (const std::string& scale : scales) {
        std::vector<std::pair<std::string, Row>> ops;
        std::map<std::string, Row>& byOp = rows[scale];
        // Only operations in style.operations appear, in that order; one without any result is
        // left out.
        for (int i = 0; i < style.operationCount; ++i) {
            auto it = byOp.find(style.operations[i]);
            if (it != byOp.end())
                ops.emplace_back(it->first, it->second);
        }
        out.emplace_back(scale, ops);
    }
    return out;
}

bool Ok(const Result* r)
{
    return r != nullptr && r->status == "ok";
}

std::string Fixed(double v, int nDecimals)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%.*f", nDecimals, v);
    return buf;
}

std::string Ms(double v)
{
    // Decimals follow the size: 3.14159 gives "3.14", 123.4 gives "123.4", 4567.8 gives "4568".
    return Fixed(v, v < 10 ? 2 : (v < 1000 ? 1 : 0));
}

std::string Time(const Result* r)
{
    if (r == nullptr)
        return "-";
    if (r->status == "not built yet" || r->status == "no baseline")
        return r->status;
    if (r->status != "ok")
        return "failed";
    return Ms(r->medianMs);
}

std::string Memory(const Result* r)
{
    if (!Ok(r))
        return "-";
    // "<=" marks an upper bound, e.g. "<=12.3", when the peak could not be reset.
    return (r->peakExact ? "" : "<=") + Fixed(r->opPeakWsMb, 1);
}

bool HasRatio(const Row& row)
{
    // The base median must be above zero, since Ratio divides by it.
    return Ok(row.store) && Ok(row.base) && row.base->medianMs > 0;
}

double Ratio(const Row& row)
{
    // Store time over base time: 30 ms against 15 ms gives 2.0, printed as "2.00x", the store
    // being twice as slow.
    return row.store->medianMs / row.base->medianMs;
}

// The second baselines (unpacking alone, writing the export's bytes alone) have no store side;
// the recovery's baseline only puts the good copy in place: not the store's answer.
bool Comparable(const std::string& op)
{
    return op != "restore-unpack" && op != "export-write" && op != "recover";
}

std::string Answers(const std::string& op, const Row& row)
{
    if (!Ok(row.store) || !Ok(row.base) || !Comparable(op))
        return "-";
    // Only count and digest decide; the notes may differ without a DIFFER.
    return row.store->answer.count == row.base->answer.count &&
                   row.store->answer.digest == row.base->answer.digest
               ? "same"
               : "DIFFER";
}

// A text longer than the width is kept whole, which pushes the later columns right.
std::string Pad(const std::string& s, size_t n, bool bRight)
{
    if (s.size() >= n)
        return s;
    const std::string fill(n - s.size(), ' ');
    return bRight ? fill + s : s + fill;
}

std::string JsonText(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        // Quote and backslash are escaped; bytes below 0x20 are dropped, so a newline vanishes,
        // while bytes from 0x80 up pass unchanged and UTF-8 stays intact.
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) < 0x20)
            continue;
        out += c;
    }
    return out + "\"";
}

std::string JsonSide(const Result* r)
{
    if (r == nullptr)
        return "null";
    // The digest is not written, only the count and the note.
    std::string s = "{\"status\": " + JsonText(r->status) +
                    ", \"runs\": " + std::to_string(r->runs) +
                    ", \"median_ms\": " + Fixed(r->medianMs, 3) +
                    ", \"min_ms\": " + Fixed(r->minMs, 3) + ", \"max_ms\": " + Fixed(r->maxMs, 3) +
                    ", \"op_peak_working_set_mb\": " + Fixed(r->opPeakWsMb, 2) +
                    ", \"peak_exact\": " + (r->peakExact ? "true" : "false") +
                    ", \"op_peak_private_mb\": " + Fixed(r->opPeakPfMb, 2) +
                    ", \"process_peak_working_set_mb\": " + Fixed(r->peakWsMb, 2) +
                    ", \"answer_count\": " + std::to_string(r->answer.count) +
                    ", \"note\": " + JsonText(r->answer.note) + "}";
    return s;
}

}  // namespace

std::string FormatTable(const std::vector<Result>& results, const TableStyle& style)
{
    const auto arranged = Arrange(results, style);
    const std::string side = style.side;
    // One width per column; cells 2 to 6 (times, ratio, memory) are right-aligned, the rest
    // left-aligned.
    const size_t w[] = {7, 14, 14, 12, 8, 10, 10, 7};
    std::string out;
    auto line = [&](const std::vector<std::string>& cells) {
        for (size_t i = 0; i < cells.size(); ++i)
            out += Pad(cells[i], w[i], i >= 2 && i <= 6) + (i + 1 < cells.size() ? "  " : "");
        out += "\n";
    };
    line({"scale", "operation", side + " ms", "base ms", "ratio", side + " MB", "base MB",
          "answer"});
    line({"-----", "---------", "--------", "-------", "-----", "--------", "-------", "------"});
    for (const auto& scale : arranged) {
        for (const auto& op : scale.second) {
            const Row& row = op.second;
            line({scale.first, op.first, Time(row.store), Time(row.base),
                  HasRatio(row) ? Fixed(Ratio(row), 2) + "x" : "-", Memory(row.store),
                  Memory(row.base), Answers(op.first, row)});
        }
    }
    // How each figure grows with the history: the factor per tenfold scale, from 1e4 to 1e5 and
    // from 1e5 to 1e6 (linear growth is about 10x per step).
    std::map<std::string, std::map<std::string, Row>> byScale;
    // The arranged rows are rebuilt into a map, so each scale can be looked up by its label.
    for (const auto& scale : arranged)
        for (const auto& op : scale.second) byScale[scale.first][op.first] = op.second;
    const char* const scales[] = {"1e4", "1e5", "1e6"};
    std::string growth;
    for (int i = 0; i < style.operationCount; ++i) {
        const char* pszOp = style.operations[i];
        for (int nSide = 0; nSide < 2; ++nSide) {
            double ms[3] = {0, 0, 0};
            bool bAll = true;
            // An operation and side appear only when all three scales have an ok result with a
            // positive median; a missing scale or a failed run skips them.
            for (int k = 0; k < 3 && bAll; ++k) {
                auto itScale = byScale.find(scales[k]);
                if (itScale == byScale.end()) {
                    bAll = false;
                    break;
                }
                auto itOp = itScale->second.find(pszOp);
                const Result* r = itOp == itScale->second.end()
                                      ? nullptr
                                      : (nSide == 0 ? itOp->second.store : itOp->second.base);
                bAll = Ok(r) && r->medianMs > 0;
                if (bAll)
                    ms[k] = r->medianMs;
            }
            if (!bAll)
                continue;
            const double f1 = ms[1] / ms[0], f2 = ms[2] / ms[1];
            // The larger factor decides, with 13 as the limit: 2, 20 and 260 ms give x10.0 and
            // x13.0, "linear or better"; 2, 20 and 280 ms give x14.0, "worse than linear".
            const double worst = f1 > f2 ? f1 : f2;
            growth += "  " + Pad(pszOp, 15, false) + Pad(nSide == 0 ? side : "base", 6, false) +
                      Ms(ms[0]) + " -> " + Ms(ms[1]) + " -> " + Ms(ms[2]) + " ms  (x" +
                      Fixed(f1, 1) + ", x" + Fixed(f2, 1) + ": " +
                      (worst <= 13.0 ? "linear or better" : "worse than linear") + ")\n";
        }
    }
    if (!growth.empty())
        out += "\nGrowth from 1e4 to 1e5 to 1e6 (factor per tenfold history):\n" + growth;
    out +=
        "\nms: median of the runs (QueryPerformanceCounter); MB: the operation's own peak "
        "working set\n(<= an upper bound where the peak could not be reset).\n\nAnswers:\n";
    for (const auto& scale : arranged) {
        for (const auto& op : scale.second) {
            const Row& row = op.second;
            for (const Result* r : {row.store, row.base}) {
                if (r == nullptr)
                    continue;
                // An ok result shows its note, any other its status; ok results with runs get
                // their count and min..max range in front.
                std::string text = r->status == "ok" ? r->answer.note : r->status;
                if (r->status == "ok" && r->runs > 0)
                    text = std::to_string(r->runs) + " runs, " + Ms(r->minMs) + ".." +
                           Ms(r->maxMs) + " ms; " + text;
                out += "  " + scale.first + " " + op.first + " " +
                       (r == row.store ? side : r->impl) + ": " + text + "\n";
            }
        }
    }
    return out;
}

std::string FormatJson(const std::vector<Result>& results, const TableStyle& style)
{
    const auto arranged = Arrange(results, style);
    std::string out = "{\n  \"results\": [\n";
    bool bFirst = true;
    for (const auto& scale : arranged) {
        for (const auto& op : scale.second) {
            const Row& row = op.second;
            // A comma and newline go before every entry but the first, so the array stays valid
            // JSON.
            if (!bFirst)
                out += ",\n";
            bFirst = false;
            out += "    {\"scale\": " + JsonText(scale.first) +
                   ", \"operation\": " + JsonText(op.first) +
                   ", \"ratio\": " + (HasRatio(row) ? Fixed(Ratio(row), 3) : std::string("null")) +
                   ", \"answers\": " + JsonText(Answers(op.first, row)) +
                   ",\n     \"store\": " + JsonSide(row.store) +
                   ",\n     \"base\": " + JsonSide(row.base) + "}";
        }
    }
    out += "\n  ]\n}\n";
    return out;
}

}  // namespace Bench
