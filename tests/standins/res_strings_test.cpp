// Every string number the viewer loads, in every language: present, and a format only where the
// viewer formats it, with exactly the conversions of the arguments it passes.
#include "res_fixture.h"

#include <set>

using namespace restest;

namespace {

enum Shape {
    Plain,      // shown or inserted as it is
    FileTitle,  // a title line of an export file: ends with its own line end, one line only
    Inline,     // written inside a line: no line break
};

struct StringSpec {
    UINT id;
    const char* args;  // conversions in order: d int, u unsigned, s wide text; "" = not a format
    Shape shape;
};

const StringSpec kStrings[] = {
    {2, "", Plain},
    {3, "", Plain},
    {5, "s", Plain},
    {6, "", Plain},
    {7, "", Plain},
    {8, "", Plain},
    {9, "", Plain},
    {10, "", Plain},
    {11, "", Plain},
    {12, "", Plain},
    {13, "", Inline},
    {14, "", Plain},
    {15, "", Plain},
    {16, "s", Plain},
    {17, "", Plain},
    {18, "", Plain},
    {19, "", Plain},
    {20, "", Plain},
    {21, "s", Plain},
    {22, "", Plain},
    {23, "", Plain},
    {24, "", Plain},
    {25, "", Plain},
    {26, "", Plain},
    {27, "s", Plain},
    {30, "ddd", Plain},
    {31, "", Plain},
    {33, "", Plain},
    {34, "", Plain},
    {35, "d", Plain},
    {36, "", Plain},
    {37, "ddd", Inline},
    {38, "", Plain},
    {40, "", Inline},
    {41, "", Inline},
    {43, "", Plain},
    {44, "", Plain},
    {45, "", Plain},
    {46, "", Inline},
    {47, "", Plain},
    {48, "", Plain},
    {49, "", Plain},
    {50, "", Plain},
    {51, "sd", FileTitle},
    {52, "", Plain},
    {53, "s", Plain},
    {54, "", Plain},
    {55, "", Plain},
    {57, "", Plain},
    {58, "", Plain},
    {59, "", Plain},
    {60, "s", Plain},
    {63, "", Plain},
    {64, "", Inline},
    {65, "", Inline},
    {66, "", Inline},
    {67, "", Inline},
    {68, "", Plain},
    {69, "", Plain},
    {70, "", Plain},
    {71, "", Plain},
    {73, "", Plain},
    {74, "", Plain},
    {75, "", Plain},
    {76, "", Inline},
    {77, "", Plain},
    {80, "", Inline},
    {81, "", Inline},
    {82, "", Plain},
    {83, "", Plain},
    {84, "", Inline},
    {106, "", Plain},
    {128, "", Plain},
    {129, "", Plain},
    {130, "", Inline},
    {131, "", Inline},
    {133, "", Plain},
    {134, "", Plain},
    {135, "", Plain},
    {136, "", Plain},
    {138, "d", Inline},
    {140, "", Plain},
    {141, "", Plain},
    {142, "", Plain},
    {10000, "s", FileTitle},
    {10001, "ss", FileTitle},
    {10004, "uuds", FileTitle},
    {10005, "ddd", FileTitle},
    {10006, "s", FileTitle},
    {10007, "", Inline},
    {10008, "", Inline},
};

class ResStrings : public LanguageTest {};

TEST_P(ResStrings, EveryNumberHasItsTextAndArguments)
{
    for (const StringSpec& spec : kStrings) {
        SCOPED_TRACE("string " + std::to_string(spec.id));
        std::wstring s = Str(spec.id);
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(std::string(spec.args), Conversions(s)) << Narrow(s);
        if (!*spec.args) {
            // Texts the viewer shows as they are carry no percent sign, so passing one through
            // a formatter by mistake could not misread an argument.
            EXPECT_EQ(std::wstring::npos, s.find(L'%')) << Narrow(s);
        }
        if (spec.shape == FileTitle) {
            // Text mode turns the single LF into CR LF; a CR here would double it.
            ASSERT_GE(s.size(), 2u);
            EXPECT_EQ(L'\n', s.back());
            EXPECT_EQ(std::wstring::npos, s.find(L'\r'));
            EXPECT_EQ(s.size() - 1, s.find(L'\n')) << "one line only";
        } else if (spec.shape == Inline) {
            EXPECT_EQ(std::wstring::npos, s.find_first_of(L"\r\n")) << Narrow(s);
        }
    }
}

TEST_P(ResStrings, TextsThatTheViewerBuildsOnHaveUsableForms)
{
    // Face name of the skinned labels and buttons: the button font keeps 31 characters.
    EXPECT_LE(Str(40).size(), 31u);
    // Default extension of the save dialogs: the dialog appends up to three characters, no dot.
    std::wstring ext = Str(80);
    EXPECT_LE(ext.size(), 3u);
    EXPECT_EQ(std::wstring::npos, ext.find(L'.'));
    // The picture save dialog's initial name must be a valid file name.
    EXPECT_EQ(std::wstring::npos, Str(81).find_first_of(L"\\/:*?\"<>|"));
    EXPECT_EQ(std::wstring::npos, Str(64).find_first_of(L"\\/:*?\"<>|"));
    // Filter descriptions are followed by the built-in "(*.dbk)" / "(*.txt)".
    for (UINT id : {6u, 19u}) EXPECT_NE(L'(', Str(id).back());
}

TEST_P(ResStrings, FormatsProduceTheExpectedShape)
{
    wchar_t buf[256];
    _snwprintf(buf, 256, Str(37).c_str(), 2008, 3, 5);
    std::wstring date = buf;
    EXPECT_NE(std::wstring::npos, date.find(L"2008")) << Narrow(date);
    EXPECT_NE(std::wstring::npos, date.find(L"03")) << Narrow(date);
    EXPECT_NE(std::wstring::npos, date.find(L"05")) << Narrow(date);
    _snwprintf(buf, 256, Str(138).c_str(), 12);
    EXPECT_NE(std::wstring::npos, std::wstring(buf).find(L"12"));
}

RES_INSTANTIATE_LANGUAGES(ResStrings);

TEST(ResStringsAcrossLanguages, MarkerTitleIsTheSameInEveryLanguage)
{
    // The running viewer is found by this title (single-instance test, the client); a viewer
    // started after a language change must still find one started before it.
    std::set<std::wstring> titles;
    for (const Language& lang : Languages()) {
        Module m(LoadLanguageLibrary(lang));
        ASSERT_NE(nullptr, m.get());
        titles.insert(LoadResString(m.get(), 5));
    }
    ASSERT_EQ(1u, titles.size());
    EXPECT_EQ("s", Conversions(*titles.begin()));
}

TEST(ResStringsAcrossLanguages, LibrariesLoadAsDataFiles)
{
    for (const Language& lang : Languages()) {
        std::wstring path = StageDir() + lang.resDllPath + L"ScrollkeepRes.dll";
        Module m(::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
        ASSERT_NE(nullptr, m.get());
        EXPECT_FALSE(LoadResString(m.get(), 2).empty());
        EXPECT_NE(nullptr, ::FindResourceW(m.get(), MAKEINTRESOURCEW(129), RT_DIALOG));
    }
}

TEST(ResStringsAcrossLanguages, LanguagesReallyDiffer)
{
    std::set<std::wstring> captions;
    for (const Language& lang : Languages()) {
        Module m(LoadLanguageLibrary(lang));
        captions.insert(LoadResString(m.get(), 129));
    }
    EXPECT_EQ(Languages().size(), captions.size());
}

TEST(ResConversions, ReadsPrintfSpecifications)
{
    EXPECT_EQ("", Conversions(L"100%% done"));
    EXPECT_EQ("ddd", Conversions(L"%04d-%02d-%2i"));
    EXPECT_EQ("uuds", Conversions(L"%u-%u %d %s"));
    EXPECT_EQ("!!", Conversions(L"%ls %*d"));
    EXPECT_EQ("!", Conversions(L"ends with %"));
    EXPECT_EQ("x", Conversions(L"%x"));
}

}  // namespace
