// The files beside the program: language.ini (read through the profile functions, as the
// language reader does), each language's emotions.ini with its pictures, and the login skin.
#include "res_fixture.h"

#include <ole2.h>
#include <olectl.h>

#include <fstream>

using namespace restest;

namespace {

std::vector<std::wstring> NulList(const wchar_t* p, DWORD size)
{
    std::vector<std::wstring> out;
    for (DWORD i = 0; i < size && p[i];) {
        std::wstring s(p + i);
        i += static_cast<DWORD>(s.size()) + 1;
        out.push_back(s);
    }
    return out;
}

std::string ReadBytes(const std::wstring& path)
{
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                             nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::string();
    std::string out;
    char buf[4096];
    DWORD got = 0;
    while (::ReadFile(h, buf, sizeof(buf), &got, nullptr) && got) out.append(buf, got);
    ::CloseHandle(h);
    return out;
}

bool Exists(const std::wstring& path)
{
    DWORD a = ::GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Key names and values of a section in file order, "resdllpath" left out, as the language menu
// reads them.
std::vector<std::pair<std::wstring, std::wstring>> MenuEntries(const std::wstring& ini,
                                                               const std::wstring& section,
                                                               DWORD* used = nullptr)
{
    wchar_t lines[260] = {};
    DWORD n = ::GetPrivateProfileSectionW(section.c_str(), lines, 260, ini.c_str());
    if (used)
        *used = n;
    std::vector<std::pair<std::wstring, std::wstring>> out;
    for (const std::wstring& line : NulList(lines, n)) {
        size_t eq = line.find(L'=');
        if (eq == std::wstring::npos)
            break;
        if (_wcsicmp(line.substr(0, eq).c_str(), L"resdllpath") == 0)
            continue;
        out.push_back({line.substr(0, eq), line.substr(eq + 1)});
    }
    return out;
}

TEST(ResLanguageIni, ListsThreeLanguagesTheViewerCanLoad)
{
    std::string bytes = ReadBytes(IniPath());
    ASSERT_GE(bytes.size(), 2u) << "no language.ini in the stage";
    // Written as UTF-16LE with its mark, so the language names survive any code page.
    EXPECT_EQ("\xFF\xFE", bytes.substr(0, 2));

    wchar_t names[260] = {};
    DWORD n = ::GetPrivateProfileSectionNamesW(names, 260, IniPath().c_str());
    EXPECT_LT(n, 258u) << "the section list must fit the reader's 260 characters";
    std::vector<std::wstring> sections = NulList(names, n);
    ASSERT_EQ(4u, sections.size());
    EXPECT_EQ(L"language", sections[0]) << "section 0 is never a language";

    wchar_t type[260] = {};
    ::GetPrivateProfileStringW(L"language", L"type", L"", type, 260, IniPath().c_str());
    int current = -1;
    for (size_t i = 0; i < sections.size(); ++i)
        if (_wcsicmp(type, sections[i].c_str()) == 0)
            current = static_cast<int>(i);
    EXPECT_GE(current, 1);
    EXPECT_LE(current, 3);

    std::vector<std::pair<std::wstring, std::wstring>> first;
    for (const Language& lang : Languages()) {
        SCOPED_TRACE(Narrow(lang.section));
        ASSERT_GE(lang.resDllPath.size(), 2u);
        EXPECT_EQ(L'\\', lang.resDllPath.front());
        EXPECT_EQ(L'\\', lang.resDllPath.back());
        EXPECT_TRUE(Exists(lang.folder + L"\\ScrollkeepRes.dll"));
        EXPECT_TRUE(Exists(lang.folder + L"\\emotions.ini"));

        DWORD used = 0;
        auto entries = MenuEntries(IniPath(), lang.section, &used);
        EXPECT_LT(used, 258u) << "the key lines must fit the reader's 260 characters";
        // One menu entry per language, the same list in every section, so item i is language
        // i + 1 whichever language is current; key and value alike, as the menu may show either.
        ASSERT_EQ(3u, entries.size());
        for (const auto& e : entries) {
            EXPECT_FALSE(e.first.empty());
            EXPECT_EQ(e.first, e.second);
        }
        if (first.empty()) {
            first = entries;
        } else {
            EXPECT_EQ(first, entries);
        }
    }
}

TEST(ResLanguageIni, ChoosingALanguageKeepsTheFileIntact)
{
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring dir =
        std::wstring(temp) + L"res_tests_" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(dir.c_str(), nullptr);
    std::wstring ini = dir + L"\\language.ini";
    ASSERT_TRUE(::CopyFileW(IniPath().c_str(), ini.c_str(), FALSE));
    auto before = MenuEntries(ini, Languages()[1].section);

    // What the viewer's language command writes.
    ASSERT_TRUE(::WritePrivateProfileStringW(L"language", L"type", Languages()[1].section.c_str(),
                                             ini.c_str()));
    wchar_t type[260] = {};
    ::GetPrivateProfileStringW(L"language", L"type", L"", type, 260, ini.c_str());
    EXPECT_EQ(Languages()[1].section, std::wstring(type));
    EXPECT_EQ("\xFF\xFE", ReadBytes(ini).substr(0, 2));
    EXPECT_EQ(before, MenuEntries(ini, Languages()[1].section));

    ::DeleteFileW(ini.c_str());
    ::RemoveDirectoryW(dir.c_str());
}

struct Emotion {
    std::wstring text, codes, file;
};

// The emotion table's reading: BOM skipped, trailing line breaks trimmed and one CR LF added,
// the count, then three lines per entry.
bool ReadEmotions(const std::wstring& path, int& declared, std::vector<Emotion>& out)
{
    std::string bytes = ReadBytes(path);
    if (bytes.size() < 2 || bytes.substr(0, 2) != "\xFF\xFE" || bytes.size() % 2)
        return false;
    std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.pop_back();
    text += L"\r\n";
    std::vector<std::wstring> lines;
    for (size_t start = 0, end; (end = text.find(L"\r\n", start)) != std::wstring::npos;
         start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (lines.empty())
        return false;
    declared = _wtoi(lines[0].c_str());
    out.clear();
    for (size_t i = 1; i + 2 < lines.size(); i += 3)
        out.push_back({lines[i], lines[i + 1], lines[i + 2]});
    return (lines.size() - 1) % 3 == 0;
}

std::vector<std::wstring> SplitCodes(const std::wstring& codes)
{
    std::vector<std::wstring> out;
    size_t start = 0;
    for (;;) {
        size_t sp = codes.find(L' ', start);
        std::wstring piece = codes.substr(start, sp == std::wstring::npos ? sp : sp - start);
        if (!piece.empty())
            out.push_back(piece);
        if (sp == std::wstring::npos)
            break;
        start = sp + 1;
    }
    return out;
}

// The table's match: the first entry whose codes hold the code, at the start or after a blank,
// where it first occurs.
int FindEntry(const std::vector<Emotion>& table, const std::wstring& code)
{
    for (size_t i = 0; i < table.size(); ++i) {
        size_t at = table[i].codes.find(code);
        if (at != std::wstring::npos && (at == 0 || table[i].codes[at - 1] == L' '))
            return static_cast<int>(i);
    }
    return -1;
}

TEST(ResEmotions, EveryLanguageHasTheSameUsableTable)
{
    ASSERT_TRUE(SUCCEEDED(::CoInitialize(nullptr)));
    std::vector<Emotion> reference;
    for (const Language& lang : Languages()) {
        SCOPED_TRACE(Narrow(lang.section));
        int declared = 0;
        std::vector<Emotion> table;
        ASSERT_TRUE(ReadEmotions(lang.folder + L"\\emotions.ini", declared, table));
        EXPECT_EQ(static_cast<int>(table.size()), declared);
        ASSERT_FALSE(table.empty());

        std::vector<std::wstring> all;
        bool marker = false;
        for (size_t i = 0; i < table.size(); ++i) {
            const Emotion& e = table[i];
            EXPECT_FALSE(e.text.empty());
            // Single blanks only: an empty code would be skipped but says the line is untidy.
            EXPECT_EQ(e.codes.size(), [&] {
                size_t n = 0;
                for (const std::wstring& c : SplitCodes(e.codes)) n += c.size() + 1;
                return n ? n - 1 : 0;
            }()) << Narrow(e.codes);
            for (const std::wstring& code : SplitCodes(e.codes)) {
                EXPECT_EQ(static_cast<int>(i), FindEntry(table, code)) << Narrow(code);
                all.push_back(code);
                if (code == L"/-ur")
                    marker = true;
            }
            if (e.codes.find(L"/-ur") == std::wstring::npos) {
                EXPECT_LE(i, 56u) << "identifiers above 56 are pictures, not emotions";
            }
        }
        EXPECT_TRUE(marker) << "the picture marker /-ur must be a code";
        // The views split message text at the first code of the list found anywhere in it: a
        // code inside another, or inside a stored picture marker, would cut the wrong place.
        for (const std::wstring& a : all) {
            for (const std::wstring& b : all) {
                if (&a != &b) {
                    EXPECT_EQ(std::wstring::npos, b.find(a)) << Narrow(a);
                }
            }
            if (a != L"/-ur") {
                EXPECT_EQ(std::wstring::npos, std::wstring(L"/-ur-/[0123456789-/]").find(a));
            }
        }

        // Codes are stored in message text: the same in every language, and so are the files.
        if (reference.empty()) {
            reference = table;
        } else {
            ASSERT_EQ(reference.size(), table.size());
            for (size_t i = 0; i < table.size(); ++i) {
                EXPECT_EQ(reference[i].codes, table[i].codes);
                EXPECT_EQ(reference[i].file, table[i].file);
            }
        }

        for (const Emotion& e : table) {
            std::wstring path = StageDir() + L"\\emotion\\" + e.file;
            EXPECT_LT(path.size(), 260u);
            // Decoded from memory: loading by path goes through Wine's URL monikers, which now
            // and then fail on a busy machine and would make the check flaky.
            IPicture* picture = nullptr;
            HRESULT hr = E_FAIL;
            HANDLE hFile = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, 0, nullptr);
            if (hFile != INVALID_HANDLE_VALUE) {
                DWORD cb = ::GetFileSize(hFile, nullptr);
                HGLOBAL hMem = ::GlobalAlloc(GMEM_MOVEABLE, cb ? cb : 1);
                DWORD cbRead = 0;
                void* pMem = hMem ? ::GlobalLock(hMem) : nullptr;
                BOOL bRead = pMem && ::ReadFile(hFile, pMem, cb, &cbRead, nullptr) && cbRead == cb;
                if (pMem) {
                    ::GlobalUnlock(hMem);
                }
                ::CloseHandle(hFile);
                IStream* stream = nullptr;
                if (bRead && SUCCEEDED(::CreateStreamOnHGlobal(hMem, TRUE, &stream))) {
                    hr = ::OleLoadPicture(stream, static_cast<LONG>(cb), FALSE, IID_IPicture,
                                          reinterpret_cast<void**>(&picture));
                    stream->Release();
                } else if (hMem) {
                    ::GlobalFree(hMem);
                }
            }
            EXPECT_TRUE(SUCCEEDED(hr) && picture) << Narrow(path);
            if (picture) {
                OLE_XSIZE_HIMETRIC w = 0;
                OLE_YSIZE_HIMETRIC h = 0;
                picture->get_Width(&w);
                picture->get_Height(&h);
                EXPECT_EQ(24, MulDiv(w, 96, 2540)) << Narrow(e.file);
                EXPECT_EQ(24, MulDiv(h, 96, 2540)) << Narrow(e.file);
                picture->Release();
            }
        }
    }
    ::CoUninitialize();
}

TEST(ResEmotions, ReaderRulesOnSmallFiles)
{
    // The helper above follows the table's reading rules; check it on hand-made files so the
    // checks of the real file mean something.
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring path = std::wstring(temp) + L"res_tests_emotions_" +
                        std::to_wstring(::GetCurrentProcessId()) + L".ini";
    auto write = [&](const std::wstring& body) {
        std::ofstream f(path.c_str(), std::ios::binary);
        f.write("\xFF\xFE", 2);
        f.write(reinterpret_cast<const char*>(body.data()),
                static_cast<std::streamsize>(body.size() * 2));
    };
    int declared = 0;
    std::vector<Emotion> table;
    write(L"2\r\nSmile\r\n/smile :)\r\nsmile.gif\r\nSad\r\n/sad\r\nsad.gif\r\n\r\n\r\n");
    ASSERT_TRUE(ReadEmotions(path, declared, table));
    EXPECT_EQ(2, declared);
    ASSERT_EQ(2u, table.size());
    EXPECT_EQ(L"sad.gif", table[1].file);
    EXPECT_EQ(0, FindEntry(table, L":)"));
    EXPECT_EQ(-1, FindEntry(table, L"smile"));
    write(L"1\r\nSmile\r\n/smile\r\n");
    EXPECT_FALSE(ReadEmotions(path, declared, table)) << "an entry without its picture line";
    ::DeleteFileW(path.c_str());
}

}  // namespace
