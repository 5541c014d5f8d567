/*
 * Parses the update description text into a StandinDescription, reading it from disk first when
 * LoadDescription is given a path. LoadDescription reads the whole file and hands it to
 * ParseDescription. ParseDescription walks the text left to right with one index: it skips
 * whitespace, processing instructions and comments, and passes each tag to ReadElement.
 * ReadElement splits out the name and attributes and decodes each value through Unescape. Numeric
 * attributes pass through ToInt with a range per field, while names, version and program go
 * through Utf8ToAnsi. Any deviation returns kDescriptionBad at once, leaving out only partly
 * filled.
 */
#include "UpdateDescription.h"

#include <windows.h>

#include <cstdlib>
#include <map>

namespace {

bool IsSpace(char c)
{
    // Only these four ASCII characters count as whitespace, both between tags and between
    // attributes.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Utf8ToAnsi(const std::string& s)
{
    if (s.empty())
        return s;
    // Invalid UTF-8 is caught by this sizing call with MB_ERR_INVALID_CHARS and yields an empty
    // string, which ParseDescription rejects as an empty name for file records.
    const int nWide = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(),
                                            static_cast<int>(s.size()), nullptr, 0);
    if (nWide <= 0)
        return std::string();
    // The text goes from UTF-8 to UTF-16 to the ANSI code page, each in a sized pass; characters
    // the code page lacks become WideCharToMultiByte's default character rather than failing the
    // conversion.
    std::wstring w(static_cast<size_t>(nWide), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0], nWide);
    const int nAnsi =
        ::WideCharToMultiByte(CP_ACP, 0, w.data(), nWide, nullptr, 0, nullptr, nullptr);
    std::string a(static_cast<size_t>(nAnsi), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, w.data(), nWide, &a[0], nAnsi, nullptr, nullptr);
    return a;
}

bool Unescape(const std::string& in, std::string& out)
{
    // A raw '<' fails, and so does an '&' with no later ';'. Only the five named entities are
    // known, so numeric references such as &#38; fail too. Example: "a&amp;b" becomes "a&b".
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '&') {
            if (in[i] == '<')
                return false;
            out += in[i];
            continue;
        }
        // The entity runs to the first ';' after the '&', so "&ampx;" is read as the unknown name
        // "ampx" and fails.
        const size_t nEnd = in.find(';', i);
        if (nEnd == std::string::npos)
            return false;
        const std::string e = in.substr(i + 1, nEnd - i - 1);
        if (e == "amp") {
            out += '&';
        } else if (e == "lt") {
            out += '<';
        } else if (e == "gt") {
            out += '>';
        } else if (e == "quot") {
            out += '"';
        } else if (e == "apos") {
            out += '\'';
        } else {
            return false;
        }
        // Jumps to the ';', and the loop's ++i then resumes just after it.
        i = nEnd;
    }
    return true;
}

// One element's name and attributes from just after '<' to its '>'; bSelfClosed for "/>".
bool ReadElement(const std::string& t, size_t& i, std::string& strName,
                 std::map<std::string, std::string>& attrs, bool& bSelfClosed)
{
    attrs.clear();
    bSelfClosed = false;
    const size_t nStart = i;
    while (i < t.size() && !IsSpace(t[i]) && t[i] != '>' && t[i] != '/') ++i;
    strName = t.substr(nStart, i - nStart);
    if (strName.empty())
        return false;
    for (;;) {
        while (i < t.size() && IsSpace(t[i])) ++i;
        if (i >= t.size())
            return false;
        if (t[i] == '>') {
            ++i;
            return true;
        }
        if (t[i] == '/') {
            if (i + 1 >= t.size() || t[i + 1] != '>')
                return false;
            i += 2;
            bSelfClosed = true;
            return true;
        }
        const size_t nKey = i;
        while (i < t.size() && t[i] != '=' && !IsSpace(t[i]) && t[i] != '>') ++i;
        const std::string strKey = t.substr(nKey, i - nKey);
        if (strKey.empty() || i >= t.size() || t[i] != '=')
            return false;
        ++i;
        if (i >= t.size() || t[i] != '"')
            return false;
        const size_t nValue = ++i;
        // The value runs to the next double quote, so a quote inside a value must be written as
        // &quot;.
        const size_t nQuote = t.find('"', nValue);
        if (nQuote == std::string::npos)
            return false;
        std::string strValue;
        if (!Unescape(t.substr(nValue, nQuote - nValue), strValue))
            return false;
        // A repeated attribute name makes the element bad instead of letting the later value win.
        if (attrs.count(strKey) != 0)
            return false;
        attrs[strKey] = strValue;
        i = nQuote + 1;
    }
}

bool ToInt(const std::string& s, long long nMin, long long nMax, long long& n)
{
    if (s.empty() || s.size() > 20)
        return false;
    char* pEnd = nullptr;
    n = std::strtoll(s.c_str(), &pEnd, 10);
    return *pEnd == '\0' && n >= nMin && n <= nMax;
}

}  // namespace

int ParseDescription(const std::string& strText, StandinDescription& out)
{
    // Resetting first means no field from an earlier parse survives; a bad return still leaves
    // whatever the elements before the failing one filled in.
    out = StandinDescription();
    size_t i = 0;
    const std::string& t = strText;
    // A leading UTF-8 byte order mark is skipped.
    if (t.compare(0, 3, "\xEF\xBB\xBF") == 0)
        i = 3;
    // bInUpdate is true between <update> and </update>. bClosed becomes true at the end tag or at
    // a self-closing <update/>, after which only whitespace may follow; even a comment is then
    // rejected.
    bool bInUpdate = false, bClosed = false;
    // Holds the running sum of file sizes in 64 bits, so the 32-bit limit can be tested without
    // wrapping.
    unsigned long long nTotal = 0;
    std::map<std::string, std::string> attrs;
    std::string strName;
    while (i < t.size()) {
        if (IsSpace(t[i])) {
            ++i;
            continue;
        }
        if (t[i] != '<' || bClosed)
            return kDescriptionBad;
        ++i;
        // Processing instructions and comments are skipped whole, up to their closing marker,
        // wherever they appear before the end tag.
        if (t.compare(i, 1, "?") == 0 || t.compare(i, 3, "!--") == 0) {
            const char* pszEnd = t[i] == '?' ? "?>" : "-->";
            const size_t nEnd = t.find(pszEnd, i);
            if (nEnd == std::string::npos)
                return kDescriptionBad;
            i = nEnd + std::char_traits<char>::length(pszEnd);
            continue;
        }
        // The end tag must be written exactly as "</update>", with no space before '>'.
        if (t.compare(i, 8, "/update>") == 0) {
            if (!bInUpdate)
                return kDescriptionBad;
            i += 8;
            bClosed = true;
            continue;
        }
        bool bSelf = false;
        if (!ReadElement(t, i, strName, attrs, bSelf))
            return kDescriptionBad;
        if (strName == "update") {
            // A second <update>, or one without version or program, is bad; date is optional and
            // is kept as written, without conversion.
            if (bInUpdate || bClosed || attrs.count("version") == 0 || attrs.count("program") == 0)
                return kDescriptionBad;
            out.strVersion = Utf8ToAnsi(attrs["version"]);
            out.strDate = attrs["date"];
            out.strProgram = Utf8ToAnsi(attrs["program"]);
            long long n = 0;
            if (attrs.count("hidestart") != 0) {
                if (!ToInt(attrs["hidestart"], 0, 1, n))
                    return kDescriptionBad;
                out.bHideStart = static_cast<int>(n);
            }
            // A self-closing <update .../> is a complete description with no files.
            bInUpdate = !bSelf;
            bClosed = bSelf;
        } else if (strName == "file") {
            // A file record must sit inside <update> and must be self-closing.
            if (!bInUpdate || !bSelf)
                return kDescriptionBad;
            StandinFile f;
            long long n = 0;
            // id is required: a missing id reads as an empty string, which ToInt rejects.
            if (!ToInt(attrs["id"], -2147483647LL, 2147483647LL, n))
                return kDescriptionBad;
            f.nId = static_cast<int>(n);
            if (!ToInt(attrs.count("kind") ? attrs["kind"] : "0", -1, 100, n))
                return kDescriptionBad;
            f.nKind = static_cast<int>(n);
            // size defaults to 0 and may be at most 0xFFFFFFFF.
            if (!ToInt(attrs.count("size") ? attrs["size"] : "0", 0, 0xFFFFFFFFLL, n))
                return kDescriptionBad;
            f.nSize = static_cast<unsigned>(n);
            // Example: sizes 4000000000 and 300000000 total 4300000000, which is above 0xFFFFFFFF,
            // so the description is bad.
            nTotal += f.nSize;
            if (nTotal > 0xFFFFFFFFull)
                return kDescriptionBad;
            f.strName = Utf8ToAnsi(attrs["name"]);
            // md5 and url are kept as written, without conversion, and may be absent.
            f.strMd5 = attrs["md5"];
            f.strUrl = attrs["url"];
            // An empty name, including one whose UTF-8 was invalid, makes the record bad.
            if (f.strName.empty())
                return kDescriptionBad;
            // Ids must be unique across records, checked linearly against those already kept.
            for (const StandinFile& g : out.files) {
                if (g.nId == f.nId)
                    return kDescriptionBad;
            }
            out.files.push_back(f);
        } else {
            return kDescriptionBad;
        }
    }
    // Text that ends before </update> or a self-closing update, including empty text, is bad.
    return bClosed ? kDescriptionOk : kDescriptionBad;
}

int LoadDescription(const wchar_t* pszPath, StandinDescription& out)
{
    HANDLE h =
        ::CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return kDescriptionMissing;
    LARGE_INTEGER size = {};
    std::string strText;
    // Files of 16 MiB or more count as bad without being read; the limit also keeps the length
    // within the DWORD given to ReadFile.
    bool bOk = ::GetFileSizeEx(h, &size) && size.QuadPart < (16 << 20);
    if (bOk) {
        strText.resize(static_cast<size_t>(size.QuadPart));
        DWORD dwRead = 0;
        // An empty file skips ReadFile and then fails parsing, and a short read counts as bad
        // rather than missing.
        bOk = strText.empty() ||
              (::ReadFile(h, &strText[0], static_cast<DWORD>(strText.size()), &dwRead, nullptr) &&
               dwRead == strText.size());
    }
    ::CloseHandle(h);
    if (!bOk)
        return kDescriptionBad;
    return ParseDescription(strText, out);
}
