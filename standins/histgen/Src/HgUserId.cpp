/*
 * Classifies, prints and parses the history's account IDs. HgGetIdKind maps the first part through
 * fixed ranges and asks HgIsValidIdPair about ranges that carry a second part. HgIdText prints by
 * that kind, and HgParseIdText reverses it, using the leading digit to find where the first part
 * ends. HgParseOwnerArgument accepts an owner only when printing and parsing again gives back the
 * same pair.
 */
#include "HgUserId.h"

#include "HgCalendar.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

// Four listed first parts accept any second part of at least 10; every other first part needs the
// second in one of five digit-length bands.
bool HgIsValidIdPair(uint32_t first, uint32_t second)
{
    if (first == 90755 || first == 92000 || first == 92001 || first == 92002)
        return second >= 10;
    return (second >= 10 && second <= 9999) || (second >= 900000 && second <= 999999) ||
           (second >= 8000000 && second <= 8999999) || (second >= 70000000 && second <= 79999999) ||
           (second >= 600000000 && second <= 699999999);
}

int HgGetIdKind(uint32_t first, uint32_t second)
{
    struct Range {
        uint32_t low;
        uint32_t high;
        int kind;  // 2 means "two-part when the pair is valid"
    };
    // Ranges ascend and cover 0 to 3999999999 without gaps; a first part above that reaches the
    // final return and is kind 3. Example: (90123, 5000) lies in a kind-2 range with a valid pair
    // and gives 2, while (90123, 0) gives 0.
    static const Range kRanges[] = {
        {0u, 9999u, 0},
        {10000u, 89999u, 1},
        {90000u, 99999u, 2},
        {100000u, 799999u, 1},
        {800000u, 899999u, 2},
        {900000u, 999999u, 0},
        {1000000u, 6999999u, 1},
        {7000000u, 7999999u, 2},
        {8000000u, 9999999u, 0},
        {10000000u, 59999999u, 1},
        {60000000u, 69999999u, 2},
        {70000000u, 99999999u, 0},
        {100000000u, 499999999u, 1},
        {500000000u, 599999999u, 2},
        {600000000u, 999999999u, 0},
        {1000000000u, 3999999999u, 1},
    };
    for (const Range& r : kRanges) {
        if (first >= r.low && first <= r.high) {
            if (r.kind == 2)
                return HgIsValidIdPair(first, second) ? 2 : 0;
            return r.kind;
        }
    }
    return 3;
}

std::string HgIdText(const HgUserID& id)
{
    const int kind = HgGetIdKind(id.first, id.second);
    if (kind == 0)
        return "Invalid ID";
    std::string text;
    HgAppendUnsigned(text, id.first, 0);
    // Two-part IDs are written with no separator, so (90123, 5000) becomes "901235000"; kind 3 is
    // written like a plain ID.
    if (kind == 2)
        HgAppendUnsigned(text, id.second, 0);
    return text;
}

int HgParseIdText(const char* text, HgUserID& id)
{
    id = HgUserID();
    if (!text)
        return 0;
    const char* p = text;
    while (*p && (IsBlank(*p) || *p == '0')) ++p;
    // Text of only blanks and zeros fails here, so 0 never parses.
    if (*p < '1' || *p > '9')
        return 0;
    char digits[18];
    int count = 0;
    while (*p >= '0' && *p <= '9') {
        if (count == 17)
            return 0;
        digits[count++] = *p++;
    }
    while (*p) {
        if (!IsBlank(*p))
            return 0;
        ++p;
    }
    // Fewer than five significant digits cannot be an accepted ID.
    if (count < 5)
        return 0;
    const int lead = digits[0] - '0';
    auto value = [&](int from, int to) {
        uint64_t v = 0;
        for (int i = from; i < to; ++i) v = v * 10 + static_cast<uint64_t>(digits[i] - '0');
        return v;
    };
    // A leading 1-4 means a single number from 10000 to 4294967295, kind 3 from 4000000000 on.
    if (lead <= 4) {
        const uint64_t v = value(0, count);
        if (v > 4294967295ull || v < 10000)
            return 0;
        id.first = static_cast<uint32_t>(v);
        return v >= 4000000000ull ? 3 : 1;
    }
    // For leads 5-9 the first part has 14 - lead digits (5 gives 9 digits, 9 gives 5), matching
    // the kind-2 ranges. Example: "901235000" has lead 9 and length 5, so first 90123 and second
    // 5000; a shorter text such as "81234" is plain.
    const int length = 14 - lead;
    if (count < length) {
        id.first = static_cast<uint32_t>(value(0, count));
        return 1;
    }
    // Refuses a text with no second part, a one-digit second part (always below 10) or a second
    // part longer than nine digits.
    if (count == length || count == length + 1 || count > length + 9)
        return 0;
    const uint64_t first = value(0, length);
    const uint64_t second = value(length, count);
    if (first > 4294967295ull || second > 4294967295ull ||
        !HgIsValidIdPair(static_cast<uint32_t>(first), static_cast<uint32_t>(second)))
        return 0;
    id.first = static_cast<uint32_t>(first);
    id.second = static_cast<uint32_t>(second);
    return 2;
}

bool HgParseOwnerArgument(const std::wstring& text, HgUserID& id, std::wstring& error)
{
    // Each part is checked against the 32-bit limit after every digit, so the 64-bit accumulator
    // cannot overflow. Example: "12345-5000" passes the kind check, but its text "12345" parses
    // back as (12345, 0) and is refused.
    uint64_t parts[2] = {0, 0};
    int part = 0;
    bool digit = false;
    for (wchar_t c : text) {
        if (c >= L'0' && c <= L'9') {
            parts[part] = parts[part] * 10 + static_cast<uint64_t>(c - L'0');
            if (parts[part] > 4294967295ull) {
                error = L"owner ID part out of range: " + text;
                return false;
            }
            digit = true;
        } else if (c == L'-' && part == 0 && digit) {
            part = 1;
            digit = false;
        } else {
            error = L"owner ID must be two numbers \"A-B\" or one number: " + text;
            return false;
        }
    }
    if (!digit) {
        error = L"owner ID must be two numbers \"A-B\" or one number: " + text;
        return false;
    }
    HgUserID candidate;
    candidate.first = static_cast<uint32_t>(parts[0]);
    candidate.second = static_cast<uint32_t>(parts[1]);
    const int kind = HgGetIdKind(candidate.first, candidate.second);
    if (kind == 0) {
        error = L"not a valid owner ID: " + text;
        return false;
    }
    // The viewer knows its owner only by the ID text, so a second part that the text drops would
    // name a different owner than the one whose history is written.
    HgUserID back;
    if (HgParseIdText(HgIdText(candidate).c_str(), back) == 0 || back != candidate) {
        error =
            L"owner ID does not survive its own text (a plain ID takes no second part): " + text;
        return false;
    }
    id = candidate;
    return true;
}
