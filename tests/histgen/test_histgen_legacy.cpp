// The legacy files written beside or instead of the database, read back with a small reader of the
// big-endian format: index, per-peer message files of both record forms and the meetings file.
#include "HgCalendar.h"
#include "HgLegacyWriter.h"
#include "HistgenTestSupport.h"
#include "HistoryGenerator.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace histgen_test;

namespace {

// Reads the big-endian forms; a read beyond the end fails the test and yields zeros.
class CReader {
public:
    // Takes its own copy of the file bytes; reading starts at offset 0.
    explicit CReader(std::string bytes) : m_bytes(std::move(bytes)) {}
    uint32_t U32() { return Number(4); }
    // Reads two bytes but returns them widened to 32 bits.
    uint32_t U16() { return Number(2); }
    // A string is a 32-bit big-endian length followed by that many bytes. An overrun yields an
    // empty string and leaves the position where it was.
    std::string Str()
    {
        const uint32_t n = U32();
        if (!Need(n))
            return std::string();
        std::string s = m_bytes.substr(m_at, n);
        m_at += n;
        return s;
    }
    // An ID is two 32-bit words, first then second; e.g. 00 01 5F 91 00 00 00 0A reads as (90001,
    // 10), the owner 9000110. Reading a first fixes the order of the two reads.
    std::pair<uint32_t, uint32_t> Id()
    {
        const uint32_t a = U32();
        return {a, U32()};
    }
    // Dates use the same two-word layout; DayOfWords decodes them.
    std::pair<uint32_t, uint32_t> Date() { return Id(); }
    void Seek(size_t at) { m_at = at; }
    size_t At() const { return m_at; }
    size_t Size() const { return m_bytes.size(); }
    const std::string& Bytes() const { return m_bytes; }
    // Set on the first overrun; loops check it so they stop instead of reading on through zeros.
    bool failed = false;

private:
    // Only the first overrun adds a test failure, so one short file does not flood the output.
    bool Need(size_t n)
    {
        if (m_at + n <= m_bytes.size())
            return true;
        if (!failed)
            ADD_FAILURE() << "read beyond the end at " << m_at;
        failed = true;
        return false;
    }
    uint32_t Number(int bytes)
    {
        if (!Need(static_cast<size_t>(bytes)))
            return 0;
        uint32_t v = 0;
        // Most significant byte first: bytes 00 00 01 90 give 400.
        for (int i = 0; i < bytes; ++i) v = v << 8 | static_cast<unsigned char>(m_bytes[m_at++]);
        return v;
    }
    std::string m_bytes;
    size_t m_at = 0;
};

// Takes the year from bits 4 to 17 of the first word and the month from its low four bits. The day
// comes from the top five bits of the second word, where HgPackDate puts day 5 in the PackedWords
// test.
int DayOfWords(const std::pair<uint32_t, uint32_t>& w)
{
    return HgDayFromDate(static_cast<int>((w.first >> 4) & 0x3FFF), static_cast<int>(w.first & 15),
                         static_cast<int>(w.second >> 27));
}

// Generates a small history with legacy files: 4 legacy peers, 400 legacy messages and 3 legacy
// meetings, in the mode the test passes.
class LegacyFiles : public ::testing::Test {
protected:
    void Generate(HgLegacyMode mode)
    {
        HgOptions options = SmallOptions(m_folder.Path());
        options.legacy = mode;
        options.legacyPeers = 4;
        options.legacyMessages = 400;
        options.legacyMeetings = 3;
        std::wstring error;
        ASSERT_EQ(HgStatus::Ok, HgGenerate(options, m_result, error)) << Utf8(error);
    }
    CTempFolder m_folder;
    HgResult m_result;
};

}  // namespace

TEST_F(LegacyFiles, IndexPeerFilesAndMeetingsFileReadBack)
{
    Generate(HgLegacyMode::Also);
    const std::wstring folder = m_result.legacyFolder;
    EXPECT_EQ(m_folder.Path() + L"vantordesk\\history\\9000110\\", folder);

    // The index starts with a magic string, a version and the owner's ID, then the peer count.
    CReader index(ReadFileBytes(folder + L"9000110.ind"));
    ASSERT_GT(index.Size(), 0u);
    EXPECT_EQ(kHgLegacyIndexMagic, index.Str());
    EXPECT_EQ("2.2.0", index.Str());
    EXPECT_EQ(std::make_pair(90001u, 10u), index.Id());
    const uint32_t peers = index.U32();
    ASSERT_EQ(4u, peers);
    uint64_t messages = 0;
    std::set<std::string> databasePeers;
    CDatabase db(m_result.databasePath);
    for (const auto& row : db.Rows("select UserID from tblIDAlias")) databasePeers.insert(row[0]);
    // Each peer entry holds an ID, a name string, one word this test skips and the number of days.
    // One entry per day follows, pointing into that peer's .msg file.
    for (uint32_t p = 0; p < peers && !index.failed; ++p) {
        const auto id = index.Id();
        HgUserID peer;
        peer.first = id.first;
        peer.second = id.second;
        const std::string idText = HgIdText(peer);
        // Legacy peers must be distinct from every peer the database lists.
        EXPECT_EQ(0u, databasePeers.count(idText))
            << "legacy peer " << idText << " in the database";
        EXPECT_FALSE(index.Str().empty());
        index.U32();
        const uint32_t days = index.U32();
        CReader file(ReadFileBytes(folder + std::wstring(idText.begin(), idText.end()) + L".msg"));
        ASSERT_GT(file.Size(), 60u) << idText;
        EXPECT_EQ(kHgLegacyMessageMagic, file.Str());
        const std::string version = file.Str();
        ASSERT_TRUE(version == "2.1.0" || version == "2.2.0");
        EXPECT_EQ(version[2], file.Bytes()[54]);  // the minor digit at its fixed place
        EXPECT_EQ(std::make_pair(90001u, 10u), file.Id());
        int previousDay = 0;
        for (uint32_t d = 0; d < days && !index.failed; ++d) {
            const auto date = index.Date();
            // Index dates carry 2 in their top two bits, as HgPackDate produces; message times
            // carry 1.
            EXPECT_EQ(2u, date.first >> 30);
            const int day = DayOfWords(date);
            // Strictly increasing days mean date order with no day listed twice.
            EXPECT_GT(day, previousDay);  // days in date order, each once
            previousDay = day;
            EXPECT_FALSE(index.Str().empty());
            EXPECT_FALSE(index.Str().empty());
            // Offset of the day's block in the peer's file; the word after it is skipped.
            const uint32_t offset = index.U32();
            index.U32();
            ASSERT_GT(offset, 0u);
            ASSERT_LT(offset, file.Size());
            file.Seek(offset);
            // A block is a record count followed by that many records. Each record is a string, a
            // time, the sender ID, a string, the receiver ID, a string, the message text and, in
            // 2.2.0 files only, a 16-bit type.
            const uint32_t count = file.U32();
            EXPECT_GT(count, 0u);
            for (uint32_t k = 0; k < count && !file.failed; ++k) {
                file.Str();
                const auto when = file.Date();
                EXPECT_EQ(1u, when.first >> 30);
                EXPECT_EQ(day, DayOfWords(when));
                const auto sender = file.Id();
                file.Str();
                const auto receiver = file.Id();
                file.Str();
                // Every record runs between this peer and the owner, in either direction.
                EXPECT_TRUE((sender == id && receiver == std::make_pair(90001u, 10u)) ||
                            (receiver == id && sender == std::make_pair(90001u, 10u)));
                EXPECT_FALSE(file.Str().empty());
                if (version == "2.2.0") {
                    const uint32_t type = file.U16();
                    EXPECT_TRUE(type == 0 || type == 3 || type == 16) << type;
                }
                ++messages;
            }
        }
        // Reading the block of the last listed day must stop exactly at the end of the file.
        EXPECT_EQ(file.Size(), file.At()) << "blocks end the file";
    }
    EXPECT_EQ(400u, messages);

    // Meetings: one per date, their blocks in the owner's meetings file.
    CReader meetingsFile(ReadFileBytes(folder + L"9000110.msg"));
    EXPECT_EQ(kHgLegacyMeetingMagic, meetingsFile.Str());
    EXPECT_EQ("2.1.0", meetingsFile.Str());
    EXPECT_EQ(std::make_pair(90001u, 10u), meetingsFile.Id());
    // The meeting section follows the peer entries in the index. It holds a date count, then per
    // date a count that must be 1, a string, the block offset, the date again and two skipped
    // words.
    const uint32_t dates = index.U32();
    ASSERT_EQ(3u, dates);
    int previousDay = 0;
    for (uint32_t i = 0; i < dates; ++i) {
        const int day = DayOfWords(index.Date());
        EXPECT_GT(day, previousDay);
        previousDay = day;
        ASSERT_EQ(1u, index.U32());
        EXPECT_FALSE(index.Str().empty());
        const uint32_t offset = index.U32();
        EXPECT_EQ(day, DayOfWords(index.Date()));
        index.U32();
        index.U32();
        meetingsFile.Seek(offset);
        const uint32_t count = meetingsFile.U32();
        // Each meeting block holds at least three records on its date, each with a zero receiver
        // ID and a non-empty text.
        EXPECT_GE(count, 3u);
        for (uint32_t k = 0; k < count; ++k) {
            meetingsFile.Str();
            EXPECT_EQ(day, DayOfWords(meetingsFile.Date()));
            meetingsFile.Id();
            meetingsFile.Str();
            EXPECT_EQ(std::make_pair(0u, 0u), meetingsFile.Id());
            meetingsFile.Str();
            EXPECT_FALSE(meetingsFile.Str().empty());
        }
    }
    // Both files must be consumed to the last byte, so no trailing data goes unchecked.
    EXPECT_EQ(index.Size(), index.At());
    EXPECT_EQ(meetingsFile.Size(), meetingsFile.At());

    // Beside legacy files the database stays unconverted, and its meetings leave room for the
    // imported ones (numbered 1 to 3 by the import).
    EXPECT_EQ("0", db.Scalar("select NewVer from tblSysInfo"));
    EXPECT_EQ("4", db.Scalar("select min(IndexID) from tblMeets"));
}

TEST_F(LegacyFiles, OnlyLegacyFilesWritesNoDatabase)
{
    Generate(HgLegacyMode::Only);
    // In Only mode the result has no database path and no .db file appears, while the index is
    // still written.
    EXPECT_TRUE(m_result.databasePath.empty());
    EXPECT_TRUE(ReadFileBytes(m_folder.Path() + L"vantordesk\\history\\9000110.db").empty());
    EXPECT_FALSE(ReadFileBytes(m_result.legacyFolder + L"9000110.ind").empty());

    // A second run refuses to replace them.
    HgOptions options = SmallOptions(m_folder.Path());
    options.legacy = HgLegacyMode::Only;
    HgResult again;
    std::wstring error;
    // A second run into the same folder is refused.
    EXPECT_EQ(HgStatus::Refused, HgGenerate(options, again, error));
}
