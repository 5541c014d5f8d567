// The engine stand-in's description: what it accepts and the answers for damaged files.
#include <gtest/gtest.h>

#include <string>

#include "UpdateDescription.h"

// The text opens with a UTF-8 byte-order mark, an XML declaration and a comment, and is still
// accepted. The first size is the largest 32-bit unsigned value and the second file's kind is
// negative; both are kept as given.
TEST(StandinDescription, ReadsRecordAndFiles)
{
    StandinDescription d;
    ASSERT_EQ(
        kDescriptionOk,
        ParseDescription("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- c -->\n"
                         "<update version=\"2.1\" date=\"2026-12-01\" program=\"a &amp; b.exe\" "
                         "hidestart=\"1\">\n"
                         "  <file id=\"1\" kind=\"0\" name=\"x.dll\" size=\"4294967295\" "
                         "md5=\"00\" url=\"http://127.0.0.1:1/x.dll\"/>\n"
                         "  <file id=\"2\" kind=\"-1\" name=\"dir\"/>\n</update>\n",
                         d));
    EXPECT_EQ("2.1", d.strVersion);
    // The &amp; entity in the attribute is read back as a single ampersand.
    EXPECT_EQ("a & b.exe", d.strProgram);
    EXPECT_EQ(1, d.bHideStart);
    ASSERT_EQ(2u, d.files.size());
    EXPECT_EQ(4294967295u, d.files[0].nSize);
    EXPECT_EQ(-1, d.files[1].nKind);
}

TEST(StandinDescription, DamagedTextsAnswerEight)
{
    // Each text breaks one rule: empty input, an unclosed root, a size one past 32 bits, two sizes
    // whose sum passes 32 bits, a repeated id, a non-numeric id, an empty name, a negative size,
    // an unknown entity, an unclosed file element, a missing version, text after the root, a wrong
    // root element and a repeated attribute.
    const char* texts[] = {
        "",
        "<update version=\"1\" program=\"p\">",
        "<update version=\"1\" program=\"p\"><file id=\"1\" name=\"a\" "
        "size=\"4294967296\"/></update>",
        "<update version=\"1\" program=\"p\"><file id=\"1\" name=\"a\" size=\"4294967295\"/>"
        "<file id=\"2\" name=\"b\" size=\"1\"/></update>",
        "<update version=\"1\" program=\"p\"><file id=\"1\" name=\"a\"/><file id=\"1\" name=\"b\"/>"
        "</update>",
        "<update version=\"1\" program=\"p\"><file id=\"x\" name=\"a\"/></update>",
        "<update version=\"1\" program=\"p\"><file id=\"1\" name=\"\"/></update>",
        "<update version=\"1\" program=\"p\"><file id=\"1\" name=\"a\" size=\"-1\"/></update>",
        "<update version=\"1\" program=\"p\"><file id=\"1\" name=\"a&bogus;\"/></update>",
        "<update version=\"1\" program=\"p\"><file id=\"1\" name=\"a\"></update>",
        "<update program=\"p\"></update>",
        "<update version=\"1\" program=\"p\"></update>trailing",
        "<other/>",
        "<update version=\"1\" program=\"p\" version=\"2\"></update>",
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        StandinDescription d;
        EXPECT_EQ(kDescriptionBad, ParseDescription(t, d));
    }
}

TEST(StandinDescription, MissingFileAnswersThree)
{
    StandinDescription d;
    // A file that does not exist gives the missing answer, not the damaged one.
    EXPECT_EQ(kDescriptionMissing, LoadDescription(L"C:\\no\\such\\update.xml", d));
}
