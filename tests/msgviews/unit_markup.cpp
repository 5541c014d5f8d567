// The message markup: emotion codes and picture markers split into runs and objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MsgMarkup.h"

namespace {

// Entries are the codes' indexes; "bad" has an entry whose picture cannot be loaded. Picture 12
// exists, every other index does not.
class CFakeLookup final : public IMarkupLookup {
public:
    // Looks up the code in the shared list and answers with its index and a path "e<index>.gif",
    // so ":)" in kSmile gives 0 and "e0.gif" and "/-ur" gives 1 and "e1.gif". "bad" is refused
    // before the list is searched, so an entry that exists can still fail as unloadable.
    bool FindEmotion(const wchar_t* pszCode, CStringW& strPath, int& nIndex) override
    {
        if (wcscmp(pszCode, L"bad") == 0) {
            return false;
        }
        for (int i = 0; i < m_codes->GetSize(); ++i) {
            if ((*m_codes)[i] == pszCode) {
                nIndex = i;
                strPath.Format(L"e%d.gif", i);
                return true;
            }
        }
        return false;
    }
    // Only index 12 has a file. The expected strings show that any other marker number still
    // yields a picture token, carrying the token's emotion path "e1.gif" instead of a file path.
    bool FindPictureFile(int nIndex, CStringW& strPath) override
    {
        if (nIndex != 12) {
            return false;
        }
        strPath = L"C:\\pics\\twelve.jpg";
        return true;
    }
    // Not owned. It must point at the same list the markup is built with before any lookup,
    // because it is dereferenced without a check and the indexes returned must agree with the
    // markup's entries.
    const BX_Array<CStringW>* m_codes = nullptr;
};

// Tokens written as T(text) C(code text past the limit) E<entry> P<index>:<path>.
std::wstring Render(const std::vector<CMarkupToken>& tokens)
{
    // Tokens are appended with no separator, so each expected string reads left to right in token
    // order. Code text past the limit is written as C( ) to tell it apart from plain text T( ).
    std::wstring out;
    for (const CMarkupToken& t : tokens) {
        switch (t.m_kind) {
        case CMarkupToken::kText:
            out += (t.m_bCodeText ? L"C(" : L"T(") + std::wstring(t.m_strText) + L")";
            break;
        case CMarkupToken::kEmotion:
            out += L"E" + std::to_wstring(t.m_nEntry);
            break;
        case CMarkupToken::kPicture:
            out += L"P" + std::to_wstring(t.m_nEntry) + L":" + std::wstring(t.m_strPath);
            break;
        }
    }
    return out;
}

struct MarkupCase {
    const char* name;
    std::vector<std::wstring> codes;
    std::wstring text;
    std::wstring expected;
};

std::ostream& operator<<(std::ostream& os, const MarkupCase& c)
{
    return os << c.name;
}

class MarkupTable : public ::testing::TestWithParam<MarkupCase> {};

// Each case builds its own code list and count, so the emotion limit is never reached here and
// every matched code becomes an E token.
TEST_P(MarkupTable, SplitsAsTheRuleSays)
{
    const MarkupCase& c = GetParam();
    BX_Array<CStringW> codes;
    for (const std::wstring& code : c.codes) {
        codes.Add(CStringW(code.c_str()));
    }
    CFakeLookup lookup;
    lookup.m_codes = &codes;
    CMsgMarkup markup(codes, lookup);
    int nCount = 0;
    std::vector<CMarkupToken> tokens;
    markup.Parse(CStringW(c.text.c_str()), nCount, tokens);
    EXPECT_EQ(Render(tokens), c.expected);
}

// ":)" is entry 0. "/-ur" is entry 1, the picture token that may be followed by a "-/[n-/]"
// reference.
const std::vector<std::wstring> kSmile{L":)", L"/-ur"};

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkupTable,
    ::testing::Values(
        MarkupCase{"no_code", kSmile, L"plain words", L"T(plain words)"},
        MarkupCase{"prefix_code_first", {L"X", L"XY"}, L"aXYb", L"T(a)E0T(Yb)"},
        MarkupCase{"list_order_splits", {L"X", L"Y"}, L"aYbXc", L"T(a)E1T(b)E0T(c)"},
        MarkupCase{"marker_found", kSmile, L"/-ur-/[12-/]more", L"P12:C:\\pics\\twelve.jpgT(more)"},
        MarkupCase{"marker_missing_file", kSmile, L"/-ur-/[13-/]more", L"P13:e1.gifT(more)"},
        MarkupCase{"token_without_open", kSmile, L"/-urtext", L"P0:e1.gifT(text)"},
        MarkupCase{"open_without_close", kSmile, L"/-ur-/[12 rest",
                   L"P0:e1.gifT(-/[12 rest)"},
        // A reference counts only right after the token, digits only, within an int.
        MarkupCase{"open_further_on", kSmile, L"/-ur x-/[12-/]", L"P0:e1.gifT( x-/[12-/])"},
        MarkupCase{"non_digit_reference", kSmile, L"/-ur-/[1a-/]", L"P0:e1.gifT(-/[1a-/])"},
        MarkupCase{"empty_reference", kSmile, L"/-ur-/[-/]", L"P0:e1.gifT(-/[-/])"},
        MarkupCase{"reference_beyond_int", kSmile, L"/-ur-/[2147483648-/]",
                   L"P0:e1.gifT(-/[2147483648-/])"},
        MarkupCase{"reference_int_max", kSmile, L"/-ur-/[2147483647-/]", L"P2147483647:e1.gif"},
        MarkupCase{"first_code_unloadable_all_plain", {L"bad", L":)"}, L"a:)bad", L"T(a:)bad)"},
        MarkupCase{"emotion_and_marker", kSmile, L":)/-ur-/[12-/]:)",
                   L"E0P12:C:\\pics\\twelve.jpgE0"},
        MarkupCase{"empty_text", kSmile, L"", L""}),
    [](const ::testing::TestParamInfo<MarkupCase>& info) { return std::string(info.param.name); });

// nCount is carried through all five Parse calls. Seven codes per message over five messages give
// 35 codes: 29 become emotion objects and the remaining 6 come back as code text, while the count
// keeps rising to 35.
TEST(Markup, EmotionLimitCountsAcrossMessages)
{
    BX_Array<CStringW> codes;
    codes.Add(CStringW(L":)"));
    CFakeLookup lookup;
    lookup.m_codes = &codes;
    CMsgMarkup markup(codes, lookup);
    int nCount = 0;
    int nObjects = 0, nTexts = 0;
    // 35 codes over five messages: 29 pictures, then the codes as text.
    for (int m = 0; m < 5; ++m) {
        std::vector<CMarkupToken> tokens;
        markup.Parse(CStringW(L":):):):):):):)"), nCount, tokens);
        for (const CMarkupToken& t : tokens) {
            // Plain text tokens are not counted. These messages hold only codes, so every token is
            // either an object or code text.
            if (t.m_kind == CMarkupToken::kEmotion)
                ++nObjects;
            else if (t.m_bCodeText)
                ++nTexts;
        }
    }
    EXPECT_EQ(nObjects, 29);
    EXPECT_EQ(nTexts, 6);
    EXPECT_EQ(nCount, 35);
}

// A long message is worked off without call depth: a megabyte of alternating codes and text.
TEST(Markup, MegabyteMessageKeepsItsStack)
{
    // Each ":)a" appended adds 3 characters. The loop stops at 349526 pieces (1048578 characters),
    // which is 699052 expected tokens. Most codes lie past the limit of 29, yet each still stays a
    // token of its own, separate from the following "a".
    BX_Array<CStringW> codes;
    codes.Add(CStringW(L":)"));
    CFakeLookup lookup;
    lookup.m_codes = &codes;
    CMsgMarkup markup(codes, lookup);
    std::wstring text;
    while (text.size() < 1024 * 1024) {
        text += L":)a";
    }
    int nCount = 0;
    std::vector<CMarkupToken> tokens;
    markup.Parse(CStringW(text.c_str()), nCount, tokens);
    ASSERT_EQ(tokens.size(), text.size() / 3 * 2);
    EXPECT_EQ(tokens.back().m_strText, L"a");
}

}  // namespace
