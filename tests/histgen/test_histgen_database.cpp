// The database a generated history consists of, checked with raw SQLite: the schema of a new file,
// the system and password rows, the peer list against the person tables, the day indexes against
// the messages, groups, meetings, SMS, departments and pictures, and the same content for the same
// seed. The fixture leaves the generated program folder in place for further checks (the store's
// own open of it belongs here too).
#include "HgFiles.h"
#include "HgSchema.h"
#include "HgTexts.h"
#include "HistgenTestSupport.h"
#include "HistoryGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace histgen_test;

namespace {

// Each test starts from one generated history. SetUp runs the generator with SmallOptions in the
// fixture's temporary folder and opens the resulting database. A test that needs other options
// calls Generate again, which replaces m_options, m_result and the open database together.
class GeneratedHistory : public ::testing::Test {
protected:
    void Generate(const HgOptions& options)
    {
        // Kept so a test can rerun the generator with the same folder and owner but one option
        // changed, as ExistingHistoryIsKeptUnlessForced does.
        m_options = options;
        std::wstring error;
        ASSERT_EQ(HgStatus::Ok, HgGenerate(m_options, m_result, error)) << Utf8(error);
        // The database is opened at the path the generator reports, not at a path built here.
        // Resetting the pointer destroys any CDatabase from an earlier Generate first.
        m_db.reset(new CDatabase(m_result.databasePath));
        ASSERT_TRUE(m_db->IsOpen());
    }
    void SetUp() override { Generate(SmallOptions(m_folder.Path())); }
    // Destroys the database object at the end of each test, before the fixture's other members go.
    void TearDown() override { m_db.reset(); }

    // Valid only after Generate has stored a database; every helper and test reads through it.
    const CDatabase& Db() const { return *m_db; }

    // The person tables' IDs, from the peer list.
    std::vector<std::string> PeersWithHistory() const
    {
        // HaveP2p='1' marks the peers that own a per-person table "tbl<ID>". The owner's row
        // carries '0' and is left out. Callers take .at(0), which throws if no peer has history.
        std::vector<std::string> ids;
        for (const auto& row : Db().Rows("select UserID from tblIDAlias where HaveP2p='1'"))
            ids.push_back(row[0]);
        return ids;
    }

    // Every message text of the person, group and meeting tables.
    std::vector<std::string> AllMessageBlobs() const
    {
        std::vector<std::string> blobs;
        // Picks the message tables by name from the database's own table list, so the concatenated
        // queries below only ever name existing tables.
        for (const std::string& table : Db().Tables()) {
            // A digit after "tbl" marks a per-person table such as "tbl9000110". Fixed tables like
            // "tblIDAlias" have a letter in that place and are skipped.
            const bool person = table.size() > 3 && table[3] >= '0' && table[3] <= '9';
            // The bare "tblGrpConv" is exactly ten characters, so the length test keeps only the
            // per-group tables "tblGrpConv<GrpID>".
            const bool group = table.rfind("tblGrpConv", 0) == 0 && table.size() > 10;
            // "tblMeetsConv" does not start with "tblMConv", so only the per-initiator meeting
            // tables match.
            const bool meeting = table.rfind("tblMConv", 0) == 0;
            if (!person && !group && !meeting)
                continue;
            for (const auto& row : Db().Rows("select MsgContent from " + table))
                blobs.push_back(row[0]);
        }
        return blobs;
    }

    CTempFolder m_folder;
    HgOptions m_options;
    HgResult m_result;
    std::unique_ptr<CDatabase> m_db;
};

// Brings a statement as the generator writes it to the form expected in sqlite_master. A leading
// "Create Table" becomes upper case and one trailing semicolon is dropped, e.g. "Create Table
// tblX(a);" becomes "CREATE TABLE tblX(a)". Other text passes unchanged, and the empty check keeps
// back() off an empty string.
std::string Normalised(const char* statement)
{
    std::string s = statement;
    if (s.rfind("Create Table", 0) == 0)
        s.replace(0, 12, "CREATE TABLE");
    if (!s.empty() && s.back() == ';')
        s.pop_back();
    return s;
}

}  // namespace

TEST_F(GeneratedHistory, FileSitsInTheOwnersHistoryFolder)
{
    // Both paths are built from the owner's ID text 9000110 under "vantordesk\history". The
    // picture folder ends in a backslash so file names can be appended directly, as
    // MessageTextsAndTimes does.
    EXPECT_EQ(m_folder.Path() + L"vantordesk\\history\\9000110.db", m_result.databasePath);
    EXPECT_EQ(m_folder.Path() + L"vantordesk\\history\\image\\9000110\\", m_result.pictureFolder);
    // This run writes no legacy files and raises no warnings; the command-line emotion code test
    // shows a run that does warn.
    EXPECT_TRUE(m_result.legacyFolder.empty());
    EXPECT_TRUE(m_result.warnings.empty());
}

TEST_F(GeneratedHistory, SchemaOfANewFile)
{
    // The tables of a new file as a new file spells them ("\t" are tabs); SQLite keeps the text.
    const char* const expected[] = {
        "Create Table tblSysInfo (IDVer short,idOwner varchar[24], NewVer\tchar[1],memo "
        "varchar[64], PRIMARY KEY(idOwner));",
        "Create Table tblIDAlias(UserID vchar[24] NOT NULL, UserAlias varchar[128] NOT NULL, "
        "HaveP2p char[1] default 1, PRIMARY KEY(UserID));",
        "Create Table tblMeets( IndexID INTEGER PRIMARY KEY,InitiatorID varchar[64] NOT "
        "NULL,MeetID unsigned INTEGER,TimeStart time,TimeEnd time, Attendees varchar[10240], Memo "
        "vchar[1024]);",
        "Create Table tblMeetsConv(IndexID INTEGER PRIMARY KEY, MeetIndex INTEGER NOT "
        "NULL,SenderID varchar[64], SendTime time, MsgContent BLOB);",
        "Create Table tblGroups(GrpID INTEGER NOT NULL,GrpName varchar[128],Memo BLOB,PRIMARY "
        "KEY(GrpID));",
        "Create Table tblGrpConv(IndexID INTEGER PRIMARY KEY,GrpID INTEGER NOT NULL,SenderID "
        "varchar[64], SendTime time, MsgContent BLOB);",
        "Create Table tblSMSInfo(IndexID INTEGER PRIMARY KEY,SendMobieID varchar[24] NOT "
        "NULL,RecvMobieID varchar[256] NOT NULL,MsgType  char[1]  NOT NULL,SendTime   time, "
        "MsgContent BLOB);",
        "Create Table tblP2PDate(IndexID INTEGER PRIMARY KEY,P2PDate unsigned INTEGER, "
        "ListUserIDs varchar[2048]);",
        "Create Table tblGroupDate(IndexID INTEGER PRIMARY KEY,GroupDate unsigned INTEGER, "
        "ListGroupIDs varchar[2048]);",
        "Create Table tblDepInfo(DepID INTEGER NOT NULL,DepName BLOB,ParentDepID INTEGER NOT "
        "NULL,DepUsers\tvarchar[2048],DepNodeIDs varchar[2048],DepMemo\t\tBLOB,PRIMARY "
        "KEY(DepID));",
        "Create Table tblstrPahtForBmp(IndexID INTEGER PRIMARY KEY,BmpstrPathContent BLOB);",
        "Create Table tblPassword (UserID vchar[24] NOT NULL,Password "
        "varchar[128],PRIMARY KEY(UserID));",
    };
    // Ordering by rowid gives the creation order, so the fixed tables must be created first and in
    // exactly this sequence, with the per-entity tables after them.
    const auto rows = Db().Rows("select sql from sqlite_master where type='table' order by rowid");
    ASSERT_GE(rows.size(), 12u);
    // The database text goes through Normalised. The generator's own statement table is compared
    // with the raw expected text, including case and semicolon, for its first eleven entries.
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(Normalised(expected[i]), rows[i][0]);
    for (size_t i = 0; i < 11; ++i) EXPECT_STREQ(expected[i], kHgCreateTables[i]);

    // Per-entity tables with their column lists.
    const std::string person = PeersWithHistory().at(0);
    // The per-person statement has a space before its column list and two tabs inside it, while
    // the group and meeting statements have no space. The comparison is exact, so spacing matters.
    EXPECT_EQ("CREATE TABLE tbl" + person +
                  " (IndexID integer PRIMARY KEY, SenderID varchar[64], \t\tSendTime time, MsgType "
                  "char[1], MsgContent blob)",
              Db().Scalar("select sql from sqlite_master where name='tbl" + person + "'"));
    // Takes whichever group row comes first; that group's table must carry this exact column list.
    const std::string group = Db().Scalar("select GrpID from tblGroups limit 1");
    EXPECT_EQ("CREATE TABLE tblGrpConv" + group +
                  "(IndexID INTEGER PRIMARY KEY,SenderID varchar[64],RecvID varchar[64], SendTime "
                  "time,MsgContent BLOB)",
              Db().Scalar("select sql from sqlite_master where name='tblGrpConv" + group + "'"));
    // Meeting message tables are named after the initiator, not the meeting. All meetings an
    // initiator opened share one table and are told apart by MeetID.
    const std::string initiator = Db().Scalar("select InitiatorID from tblMeets limit 1");
    EXPECT_EQ("CREATE TABLE tblMConv" + initiator +
                  "(IndexID INTEGER PRIMARY KEY, MeetID unsigned INTEGER,SenderID "
                  "varchar[64],RecvID varchar[64],SendTime time, MsgContent BLOB)",
              Db().Scalar("select sql from sqlite_master where name='tblMConv" + initiator + "'"));
    // The older single message tables stay empty.
    EXPECT_EQ("0", Db().Scalar("select count(*) from tblMeetsConv"));
    EXPECT_EQ("0", Db().Scalar("select count(*) from tblGrpConv"));
}

TEST_F(GeneratedHistory, SystemRowAndPassword)
{
    // typeof() checks that IDVer is stored as an integer; a text "771" would read back the same
    // through Rows but fail here.
    const auto sys =
        Db().Rows("select IDVer, typeof(IDVer), idOwner, NewVer, memo from tblSysInfo");
    ASSERT_EQ(1u, sys.size());
    EXPECT_EQ(
        (std::vector<std::string>{"771", "integer", "9000110", "1", "vantor histroy db file 3.2"}),
        sys[0]);
    // The password row belongs to the owner and holds the lowercase hex digest of the password
    // option, the same digest HgMd5Hex gives in the pieces test.
    const auto password = Db().Rows("select UserID, Password from tblPassword");
    ASSERT_EQ(1u, password.size());
    EXPECT_EQ("9000110", password[0][0]);
    EXPECT_EQ("5eb65d433a752f20d1da4eb86c784c8a", password[0][1]);  // MD5 of "secret"
}

// A first-open history with an empty password. NewVer drops to "0", and the password row still
// exists, holding the digest HgMd5Hex produces for empty input.
TEST_F(GeneratedHistory, UnconvertedFileForTheFirstOpen)
{
    // A fresh folder is needed because a second run into the fixture's folder is refused without
    // force, as ExistingHistoryIsKeptUnlessForced shows.
    CTempFolder other;
    HgOptions options = SmallOptions(other.Path());
    options.firstOpen = true;
    options.password = L"";
    Generate(options);
    EXPECT_EQ("0", Db().Scalar("select NewVer from tblSysInfo"));
    EXPECT_EQ("d47674ac2c7e54972b55dccb0338e717", Db().Scalar("select Password from tblPassword"));
}

TEST_F(GeneratedHistory, PeerListMatchesThePersonTables)
{
    const auto aliases = Db().Rows("select UserID, UserAlias, HaveP2p from tblIDAlias");
    // The owner, 20 peers and the group-only contacts (two per group).
    EXPECT_EQ(1u + 20u + 6u, aliases.size());
    int withHistory = 0;
    uint64_t messages = 0;
    for (const auto& row : aliases) {
        HgUserID id;
        // HgParseIdText returns the ID kind, which is 0 for text it rejects.
        EXPECT_NE(0, HgParseIdText(row[0].c_str(), id)) << row[0];
        EXPECT_EQ(row[0], HgIdText(id));  // every ID text reads back to itself
        EXPECT_FALSE(row[1].empty());
        EXPECT_LE(row[1].size(), 128u);
        ASSERT_TRUE(row[2] == "1" || row[2] == "0");
        // A row's HaveP2p flag must agree with the existence of its "tbl<ID>" table, in both
        // directions.
        EXPECT_EQ(row[2] == "1", Db().HasTable("tbl" + row[0])) << row[0];
        if (row[2] == "1") {
            ++withHistory;
            const std::string count = Db().Scalar("select count(*) from tbl" + row[0]);
            EXPECT_NE("0", count);
            messages += std::stoull(count);
            // Sent by the owner or by the peer, in time order.
            EXPECT_EQ("0", Db().Scalar("select count(*) from tbl" + row[0] +
                                       " where SenderID not in ('9000110', '" + row[0] + "')"));
            // The self-join counts pairs where a smaller IndexID carries a later SendTime.
            // Comparing times as text is enough because every SendTime has the fixed-width form
            // checked in MessageTextsAndTimes.
            EXPECT_EQ("0", Db().Scalar("select count(*) from tbl" + row[0] + " a, tbl" + row[0] +
                                       " b where a.IndexID < b.IndexID and a.SendTime > "
                                       "b.SendTime"));
        }
    }
    EXPECT_EQ(19, withHistory);  // one peer in twenty has no person history
    EXPECT_EQ("0", Db().Scalar("select HaveP2p from tblIDAlias where UserID='9000110'"));
    // The rows counted here must match the generator's summary. The summary's three message counts
    // together must reach the 1500 messages of this run.
    EXPECT_EQ(m_result.summary.personMessages, messages);
    EXPECT_EQ(1500u, m_result.summary.personMessages + m_result.summary.groupMessages +
                         m_result.summary.meetingMessages);
}

// Rebuilds the day index from the messages as a map from day number to the set of peers who
// exchanged messages that day. tblP2PDate must hold exactly that, with no day or ID missing or
// extra.
TEST_F(GeneratedHistory, DayIndexesMatchTheMessages)
{
    std::map<int, std::set<std::string>> personDays;
    for (const std::string& peer : PeersWithHistory()) {
        for (const auto& row : Db().Rows("select SendTime from tbl" + peer))
            personDays[DayOfText(row[0])].insert(peer);
    }
    std::map<int, std::set<std::string>> indexed;
    for (const auto& row : Db().Rows("select P2PDate, ListUserIDs from tblP2PDate")) {
        const int day = std::stoi(row[0]);
        // Each day may appear in only one index row; a repeated day would otherwise merge silently
        // into the map.
        ASSERT_EQ(0u, indexed.count(day)) << "day " << day << " listed twice";
        // ID lists are comma separated with no comma after the last ID.
        ASSERT_NE(',', row[1].back());
        for (const std::string& id : SplitList(row[1])) indexed[day].insert(id);
    }
    EXPECT_EQ(personDays, indexed);
    // summary.personDays must count distinct days, not peer-day pairs.
    EXPECT_EQ(m_result.summary.personDays, indexed.size());

    // The same check for groups: tblGroupDate's lists hold group numbers, which must match the
    // days of each group's "tblGrpConv<GrpID>" messages.
    std::map<int, std::set<std::string>> groupDays;
    for (const auto& group : Db().Rows("select GrpID from tblGroups")) {
        for (const auto& row : Db().Rows("select SendTime from tblGrpConv" + group[0]))
            groupDays[DayOfText(row[0])].insert(group[0]);
    }
    std::map<int, std::set<std::string>> groupIndexed;
    for (const auto& row : Db().Rows("select GroupDate, ListGroupIDs from tblGroupDate")) {
        const int day = std::stoi(row[0]);
        ASSERT_EQ(0u, groupIndexed.count(day));
        for (const std::string& number : SplitList(row[1])) groupIndexed[day].insert(number);
    }
    EXPECT_EQ(groupDays, groupIndexed);
}

TEST_F(GeneratedHistory, MessageTextsAndTimes)
{
    const std::vector<std::string> blobs = AllMessageBlobs();
    // Counts the messages of all person, group and meeting tables; the total matches the 1500
    // summed in PeerListMatchesThePersonTables.
    EXPECT_EQ(1500u, blobs.size());
    int emotions = 0, markers = 0, chinese = 0, english = 0;
    std::set<int> pictures;
    for (const std::string& blob : blobs) {
        // UTF-16LE with exactly one zero unit, at the end.
        ASSERT_GE(blob.size(), 2u);
        ASSERT_EQ(0u, blob.size() % 2);
        const std::wstring text = Utf16FromBlob(blob);
        // The decoded text is one unit shorter than half the blob, e.g. a 5-character message is
        // stored in 12 bytes, so exactly one terminator follows the text.
        ASSERT_EQ(blob.size(), text.size() * 2 + 2);
        // "/-ur" opens a picture marker and is not counted as an emotion. The break counts each
        // message once, however many codes it contains.
        for (const std::wstring& code : HgDefaultEmotionCodes()) {
            if (code != L"/-ur" && text.find(code) != std::wstring::npos) {
                ++emotions;
                break;
            }
        }
        // Each hit must be followed by "-/[", a picture number and "-/]"; e.g. "/-ur-/[3-/]" adds
        // 3 to the picture set. The search restarts one unit later to find further markers in the
        // same text.
        for (size_t at = text.find(L"/-ur"); at != std::wstring::npos;
             at = text.find(L"/-ur", at + 1)) {
            ++markers;
            ASSERT_EQ(L"-/[", text.substr(at + 4, 3));
            const size_t close = text.find(L"-/]", at + 7);
            ASSERT_NE(std::wstring::npos, close);
            pictures.insert(std::stoi(text.substr(at + 7, close - at - 7)));
        }
        bool hasChinese = false, hasLatin = false;
        for (wchar_t c : text) {
            hasChinese |= c >= 0x4E00 && c <= 0x9FFF;
            hasLatin |= c >= L'a' && c <= L'z';
        }
        chinese += hasChinese;
        english += hasLatin;
    }
    // Lower bounds only, since the texts are random. They show that emotions, markers and both
    // scripts occur in real numbers across the 1500 messages.
    EXPECT_GT(emotions, 50);
    EXPECT_GT(markers, 3);
    EXPECT_GT(chinese, 300);
    EXPECT_GT(english, 300);

    // Every marker names a picture row whose file is in the owner's picture folder.
    for (int index : pictures) {
        const std::string name =
            Db().Scalar("select BmpstrPathContent from tblstrPahtForBmp where IndexID=" +
                        std::to_string(index));
        ASSERT_NE("<none>", name) << index;
        const std::string bmp =
            ReadFileBytes(m_result.pictureFolder + std::wstring(name.begin(), name.end()));
        // A file must be larger than the 54 header bytes counted in the HgMakeBitmap size check,
        // and it must begin with the bitmap signature.
        ASSERT_GT(bmp.size(), 54u) << name;
        EXPECT_EQ("BM", bmp.substr(0, 2));
    }
    // Six picture rows exist whether or not a marker refers to each of them; SameSeedSameHistory
    // reads the same six files by name.
    EXPECT_EQ("6", Db().Scalar("select count(*) from tblstrPahtForBmp"));

    // Times: the database's text form, spread over the years and over the day.
    std::set<std::string> years, hours;
    for (const std::string& peer : PeersWithHistory()) {
        for (const auto& row : Db().Rows("select SendTime, MsgType from tbl" + peer)) {
            const std::string& t = row[0];
            // "YYYY-MM-DD hh:mm:ss" is 19 characters with the separators at fixed places, which
            // lets the year and hour be cut out by position.
            ASSERT_EQ(19u, t.size()) << t;
            ASSERT_TRUE(t[4] == '-' && t[7] == '-' && t[10] == ' ' && t[13] == ':' && t[16] == ':')
                << t;
            years.insert(t.substr(0, 4));
            hours.insert(t.substr(11, 2));
            // Person message types are limited to these three values.
            EXPECT_TRUE(row[1] == "0" || row[1] == "1" || row[1] == "16") << row[1];
        }
    }
    // All three years of the range appear and no other, and at least 18 of the 24 hours of the day
    // are used.
    EXPECT_EQ((std::set<std::string>{"2008", "2009", "2010"}), years);
    EXPECT_GE(hours.size(), 18u);
}

TEST_F(GeneratedHistory, GroupsWithMembersAndMessages)
{
    const auto groups = Db().Rows("select GrpID, GrpName, Memo from tblGroups");
    // Three groups, each with a name, a member memo and at least one message.
    ASSERT_EQ(3u, groups.size());
    for (const auto& g : groups) {
        EXPECT_FALSE(g[1].empty());
        // Members: UTF-16LE ID texts joined by ",", without a terminating unit; the owner first.
        ASSERT_EQ(0u, g[2].size() % 2);
        const std::wstring memo = Utf16FromBlob(g[2]);
        // Unlike message texts, the memo has no terminating unit, so its byte size is exactly
        // twice the decoded length.
        EXPECT_EQ(g[2].size(), memo.size() * 2);
        const std::vector<std::string> members = SplitList(Utf8(memo));
        EXPECT_EQ("9000110", members.at(0));
        const std::set<std::string> memberSet(members.begin(), members.end());
        // No member may be listed twice, and each must have a row in tblIDAlias, the group-only
        // contacts included.
        EXPECT_EQ(members.size(), memberSet.size());
        for (const std::string& m : members)
            EXPECT_EQ("1", Db().Scalar("select count(*) from tblIDAlias where UserID='" + m + "'"));
        const auto messages = Db().Rows("select SenderID, RecvID from tblGrpConv" + g[0]);
        EXPECT_FALSE(messages.empty());
        for (const auto& m : messages) {
            // Every sender is a member; a receiver is either "0" or a member.
            EXPECT_EQ(1u, memberSet.count(m[0])) << m[0];
            EXPECT_TRUE(m[1] == "0" || memberSet.count(m[1]) == 1) << m[1];
        }
    }
}

// Four meetings, numbered 1 to 4 by IndexID in start order. Each meeting's messages sit in its
// initiator's "tblMConv<ID>" table under its MeetID.
TEST_F(GeneratedHistory, MeetingsWithAttendeesAndMessages)
{
    const auto meetings = Db().Rows(
        "select IndexID, InitiatorID, MeetID, TimeStart, TimeEnd, Attendees, Memo from "
        "tblMeets order by IndexID");
    ASSERT_EQ(4u, meetings.size());
    std::string previousStart;
    for (size_t i = 0; i < meetings.size(); ++i) {
        const auto& m = meetings[i];
        EXPECT_EQ(std::to_string(i + 1), m[0]);
        // Text comparison of the fixed-width times gives time order, and the empty starting string
        // sorts before the first meeting.
        EXPECT_GE(m[3], previousStart);  // in start order
        previousStart = m[3];
        // TimeEnd and Memo are expected to read back as "<null>".
        EXPECT_EQ("<null>", m[4]);
        EXPECT_EQ("<null>", m[6]);
        const std::vector<std::string> attendees = SplitList(m[5]);
        const std::set<std::string> attendeeSet(attendees.begin(), attendees.end());
        // The attendee list must include both the initiator and the owner.
        EXPECT_EQ(1u, attendeeSet.count(m[1]));
        EXPECT_EQ(1u, attendeeSet.count("9000110"));
        // MeetID selects this meeting's rows from the initiator's table, which may hold several
        // meetings.
        const auto messages = Db().Rows("select SenderID, RecvID, SendTime from tblMConv" + m[1] +
                                        " where MeetID=" + m[2] + " order by IndexID");
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(m[1], messages[0][0]);  // the initiator opens the meeting
        // The opening message carries the meeting's own start time. Every later one falls on the
        // same date, compared on the first ten characters.
        EXPECT_EQ(m[3], messages[0][2]);
        for (const auto& msg : messages) {
            EXPECT_EQ(1u, attendeeSet.count(msg[0]));
            EXPECT_TRUE(msg[1] == "0" || attendeeSet.count(msg[1]) == 1);
            EXPECT_EQ(m[3].substr(0, 10), msg[2].substr(0, 10));
        }
    }
    // Meeting numbers are unique per initiator.
    EXPECT_EQ("0", Db().Scalar("select count(*) from tblMeets a, tblMeets b where a.IndexID < "
                               "b.IndexID and a.InitiatorID = b.InitiatorID and a.MeetID = "
                               "b.MeetID"));
}

TEST_F(GeneratedHistory, SmsAndDepartments)
{
    const auto sms = Db().Rows(
        "select SendMobieID, RecvMobieID, MsgType, SendTime, MsgContent "
        "from tblSMSInfo");
    // Ten SMS rows, with both numbers eleven characters long and a type of "0" or "1". The text is
    // stored as UTF-16LE with one terminating unit, like the chat messages.
    ASSERT_EQ(10u, sms.size());
    for (const auto& s : sms) {
        EXPECT_EQ(11u, s[0].size());
        EXPECT_EQ(11u, s[1].size());
        EXPECT_TRUE(s[2] == "0" || s[2] == "1");
        EXPECT_EQ(s[4].size(), Utf16FromBlob(s[4]).size() * 2 + 2);
    }
    const auto deps = Db().Rows(
        "select DepID, DepName, ParentDepID, DepUsers, DepNodeIDs, DepMemo from "
        "tblDepInfo");
    // Five departments forming a tree. ParentDepID "0" marks a top department; any other value
    // must be the DepID of a department in the same table.
    ASSERT_EQ(5u, deps.size());
    std::set<std::string> ids;
    for (const auto& d : deps) ids.insert(d[0]);
    std::set<std::string> groupNumbers;
    for (const auto& g : Db().Rows("select GrpID from tblGroups")) groupNumbers.insert(g[0]);
    int top = 0;
    for (const auto& d : deps) {
        EXPECT_FALSE(d[1].empty());
        if (d[2] == "0") {
            ++top;
        } else {
            EXPECT_EQ(1u, ids.count(d[2]));
        }
        // At most 100 user entries per department, and DepNodeIDs may list only numbers found in
        // tblGroups.
        EXPECT_LE(SplitList(d[3]).size(), 100u);
        for (const std::string& n : SplitList(d[4])) EXPECT_EQ(1u, groupNumbers.count(n));
        EXPECT_EQ("<null>", d[5]);
    }
    // At least one department must sit at the top, so the tree has a root.
    EXPECT_GE(top, 1);
}

TEST_F(GeneratedHistory, SameSeedSameHistory)
{
    // Two more runs in their own folders: one with the fixture's SmallOptions, one with 6 as
    // SmallOptions' second argument.
    CTempFolder second, third;
    HgResult again, different;
    std::wstring error;
    ASSERT_EQ(HgStatus::Ok, HgGenerate(SmallOptions(second.Path()), again, error));
    ASSERT_EQ(HgStatus::Ok, HgGenerate(SmallOptions(third.Path(), 6), different, error));
    const std::string dump = Db().Dump();
    const std::string dumpAgain = CDatabase(again.databasePath).Dump();
    // Sizes are compared first, so a mismatch fails with two numbers. EXPECT_TRUE on the
    // comparison keeps gtest from printing the whole dumps.
    ASSERT_EQ(dump.size(), dumpAgain.size());
    EXPECT_TRUE(dump == dumpAgain);
    // The run with the other argument must produce different content.
    EXPECT_FALSE(dump == CDatabase(different.databasePath).Dump());
    for (int i = 1; i <= 6; ++i) {
        // Builds "pic00001.bmp" to "pic00006.bmp"; the fixed "pic0000" prefix only fits
        // single-digit numbers.
        const std::wstring name = L"pic0000" + std::to_wstring(i) + L".bmp";
        EXPECT_EQ(ReadFileBytes(m_result.pictureFolder + name),
                  ReadFileBytes(again.pictureFolder + name));
    }
}

TEST_F(GeneratedHistory, ExistingHistoryIsKeptUnlessForced)
{
    const std::string before = Db().Dump();
    // Closes the fixture's database before the same folder is written again.
    m_db.reset();
    HgOptions options = m_options;
    // A different seed, so a forced run's content can be told from the first one.
    options.seed = 99;
    HgResult result;
    std::wstring error;
    // Without force the generator refuses and names the --force option in its error. The existing
    // database stays byte for byte as it was.
    EXPECT_EQ(HgStatus::Refused, HgGenerate(options, result, error));
    EXPECT_NE(std::wstring::npos, error.find(L"--force"));
    EXPECT_EQ(before, CDatabase(m_result.databasePath).Dump());

    options.force = true;
    ASSERT_EQ(HgStatus::Ok, HgGenerate(options, result, error)) << Utf8(error);
    EXPECT_NE(before, CDatabase(m_result.databasePath).Dump());
}

TEST_F(GeneratedHistory, EmotionCodesFromTheCommandLineAndAWarningWithoutThePictureToken)
{
    CTempFolder other;
    HgOptions options = SmallOptions(other.Path());
    // A code list without "/-ur", which yields exactly one warning. The messages must then carry
    // the given codes and never "/:)".
    options.codes = {L"[smile]", L"[wave]"};
    Generate(options);
    ASSERT_EQ(1u, m_result.warnings.size());
    int coded = 0;
    for (const std::string& blob : AllMessageBlobs()) {
        const std::wstring text = Utf16FromBlob(blob);
        coded += text.find(L"[smile]") != std::wstring::npos ||
                 text.find(L"[wave]") != std::wstring::npos;
        EXPECT_EQ(std::wstring::npos, text.find(L"/:)"));
    }
    EXPECT_GT(coded, 50);
}

TEST_F(GeneratedHistory, EmptyHistoryHasTheSchemaOnly)
{
    CTempFolder other;
    HgOptions options = SmallOptions(other.Path());
    options.peers = options.groups = options.meetings = options.messages = 0;
    options.sms = options.departments = options.pictures = 0;
    Generate(options);
    // Only the twelve fixed tables remain, with no per-person, group or meeting tables, and
    // tblIDAlias holds just the owner's row.
    EXPECT_EQ(
        std::vector<std::string>({"tblDepInfo", "tblGroupDate", "tblGroups", "tblGrpConv",
                                  "tblIDAlias", "tblMeets", "tblMeetsConv", "tblP2PDate",
                                  "tblPassword", "tblSMSInfo", "tblSysInfo", "tblstrPahtForBmp"}),
        Db().Tables());
    EXPECT_EQ("1", Db().Scalar("select count(*) from tblIDAlias"));
    EXPECT_EQ("0", Db().Scalar("select count(*) from tblP2PDate"));
}
