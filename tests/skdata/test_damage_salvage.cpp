// The salvage of a damaged history gives back every row that a scan of the set-aside file can
// still read, and nothing the history never had. Each fixture is a history written with raw
// SQLite, then damaged with raw bytes the way such files were found: a cleared cell pointer of the
// system row's key index, garbage in the system row's table page (the file is the owner's own all
// the same), a zeroed page of the meeting table, one flipped bit in a rowid, and
// garbage rows read from broken pages. The damage mark stands for the check that found the damage;
// the next open sets the file aside and salvages it, with an older good copy and without one.
//
// What "can still be read" means is decided here independently of the store: a row that SQLite
// finds when it is looked up by its rowid.
#include <windows.h>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "PackedDateTime.h"
#include "damage_test_support.h"

using namespace dmg;

namespace {

const int kOlder = 40;      // messages of each kind in the good copy as well
const int kNewer = 90;      // ... and in the damaged file (the first kOlder of them the same)
const int kMaxRowid = 200;  // above every IndexID of the fixtures

// Names only: aliases of IDs that have no history with the owner.
const char* const kNameOnly[] = {"456789", "567890", "678901"};

std::string TimeOf(int n, int nOffset = 0)
{
    return TimeInMonth("2009-05", 3600 + n * 61 + nOffset);
}

std::wstring Text(const wchar_t* pszKind, int n)
{
    wchar_t buf[96];
    ::wsprintfW(buf, L"%s %03d, a line long enough that a page holds only a few dozen", pszKind, n);
    return buf;
}

const std::initializer_list<TableForm> kTables = {
    {"tbl234567", kMessageColumns},
    {"tbl345678", kMessageColumns},
    {"tblGrpConv77", kMessageColumns},
    {"tblMConv234567", kMessageColumns},
    {"tblMConv345678", kMessageColumns},
    {"tblIDAlias", "UserID, HaveP2p, UserAlias"},
    {"tblGroups", "GrpID, 0, 0"},  // names are written in more than one form
    {"tblSMSInfo", "SendMobieID, SendTime, MsgContent"},
};

// A row whose time is not a time compares by its text alone: the salvage may date it.
bool IsTime(const char* pszTime)
{
    return CPackedDateTime().Parse(pszTime) && std::string(pszTime).compare(0, 4, "1900") != 0;
}

enum class Damage {
    SysInfoIndexCell,
    SysInfoZeroed,
    SysInfoAliasPage,
    SysInfoPeerPage,
    SysInfoNoise,
    SysInfoOwnerText,
    ZeroedMeetsPage,
    FlippedRowidBit,
    GarbageRows
};

struct Case {
    const char* pszName;
    Damage damage;
    bool bGoodCopy;
};

const Case kCases[] = {
    {"system row's key index, no copy", Damage::SysInfoIndexCell, false},
    {"system row's key index, good copy", Damage::SysInfoIndexCell, true},
    {"system table's page zeroed, no copy", Damage::SysInfoZeroed, false},
    {"system table's page holding the aliases' page, good copy", Damage::SysInfoAliasPage, true},
    {"system table's page holding a page of Tom's messages, no copy", Damage::SysInfoPeerPage,
     false},
    {"system table's page of noise, no copy", Damage::SysInfoNoise, false},
    {"system row's owner overwritten by a text that is no ID, no copy", Damage::SysInfoOwnerText,
     false},
    {"zeroed meeting page, no copy", Damage::ZeroedMeetsPage, false},
    {"zeroed meeting page, good copy", Damage::ZeroedMeetsPage, true},
    {"flipped rowid bit, no copy", Damage::FlippedRowidBit, false},
    {"flipped rowid bit, good copy", Damage::FlippedRowidBit, true},
    {"garbage rows, no copy", Damage::GarbageRows, false},
    {"garbage rows, good copy", Damage::GarbageRows, true},
};

// A meeting as the tests compare them: initiator and MeetID.
typedef std::pair<std::string, long long> MeetKey;

class DamageSalvageTest : public DamageTest {
protected:
    // Tom and Bea with history, three names without; group 77; Tom's meetings 5 and 6 and Bea's
    // meeting 9 (which starts only after the good copy was taken); a few SMS. Every kind of row
    // grows with nMessages, so that the damaged file holds rows of each that the copy lacks.
    void WriteHistory(const std::wstring& path, int nMessages)
    {
        CFixtureDb db(path, kOwner);
        db.Raw().MustExec("begin;");
        db.Peer(kPeerA, L"Tom", true);
        db.Peer(kPeerB, L"Bea", true);
        for (const char* pszId : kNameOnly) {
            db.Peer(pszId, std::wstring(L"Name of ") + std::wstring(pszId, pszId + 6), false);
        }
        db.Group(77, L"Team", L"123456,234567,345678");
        db.Meeting(kPeerA, 5, TimeOf(0), "123456,234567");
        db.Meeting(kPeerA, 6, TimeOf(10), "123456,234567,345678");
        if (nMessages > kOlder) {
            db.Meeting(kPeerB, 9, TimeOf(kOlder + 5), "123456,345678");
        }
        for (int i = 0; i < nMessages; ++i) {
            db.P2P(kPeerA, i % 2 ? kPeerA : kOwner, TimeOf(i), Text(L"Tom", i));
            db.GroupMsg(77, i % 3 ? kPeerA : kPeerB, "", TimeOf(i, 2), Text(L"group", i));
            if (i % 4 == 0) {
                db.P2P(kPeerB, kPeerB, TimeOf(i, 1), Text(L"Bea", i));
                db.MeetMsg(kPeerA, i < 10 ? 5 : 6, kPeerA, "", TimeOf(i, 3), Text(L"meeting", i));
            }
            if (i > kOlder + 5 && i % 4 == 1) {
                db.MeetMsg(kPeerB, 9, kPeerB, "", TimeOf(i, 3), Text(L"Bea's meeting", i));
            }
            if (i % 10 == 0) {
                db.Sms("13800000000", "13900000000", true, TimeOf(i, 4), Text(L"sms", i));
            }
        }
        db.Raw().MustExec("commit;");
    }

    // Every row of the compared tables (a sound file).
    static std::set<Row> AllRows(const std::wstring& path)
    {
        RowRead how;
        how.pfnIsTime = IsTime;
        return ReadRows(path, kTables, how);
    }

    // The rows of a damaged file that SQLite finds when each is looked up by its rowid.
    std::set<Row> ReadableRows(const std::string& damagedBytes)
    {
        RowRead how;
        how.pszTail = " where rowid=?";
        how.nMaxRowid = kMaxRowid;
        how.pfnIsTime = IsTime;
        return ReadRowsOfBytes(Path(L"scratch.db"), damagedBytes, kTables, how);
    }

    static std::set<MeetKey> Meetings(const std::wstring& path, bool bAllowDuplicates = true)
    {
        std::set<MeetKey> keys;
        CRawDb db(path, false);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db.Get(), "select InitiatorID, MeetID from tblMeets", -1, &st,
                               nullptr) != SQLITE_OK) {
            return keys;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            const MeetKey key(CellBytes(st, 0), sqlite3_column_int64(st, 1));
            EXPECT_TRUE(keys.insert(key).second || bAllowDuplicates)
                << "meeting " << key.first << "/" << key.second << " twice";
        }
        sqlite3_finalize(st);
        return keys;
    }

    static long long RootPage(const std::wstring& path, const std::string& name)
    {
        CRawDb db(path, false);
        return db.Int("select rootpage from sqlite_master where name='" + name + "'");
    }

    // The first cell of the table's first leaf page: its offset in the file.
    static size_t FirstLeafCell(const std::string& bytes, long long llRoot)
    {
        size_t page = static_cast<size_t>(llRoot);
        for (int depth = 0; depth < 8; ++depth) {
            const size_t base = (page - 1) * kPage;
            const unsigned char type = static_cast<unsigned char>(bytes[base]);
            const size_t cell = base + (static_cast<unsigned char>(bytes[base + 12]) << 8 |
                                        static_cast<unsigned char>(bytes[base + 13]));
            if (type == 0x0D) {
                return base + (static_cast<unsigned char>(bytes[base + 8]) << 8 |
                               static_cast<unsigned char>(bytes[base + 9]));
            }
            EXPECT_EQ(type, 0x05) << "a table b-tree page";
            page = static_cast<size_t>(static_cast<unsigned char>(bytes[cell]) << 24 |
                                       static_cast<unsigned char>(bytes[cell + 1]) << 16 |
                                       static_cast<unsigned char>(bytes[cell + 2]) << 8 |
                                       static_cast<unsigned char>(bytes[cell + 3]));
        }
        ADD_FAILURE() << "no leaf found";
        return 0;
    }

    // Rows the way broken pages give them: keys that are not keys, and no text. They are written
    // into the history before it is damaged, so they stand for what a scan reads from debris.
    void WriteGarbage(const std::wstring& path)
    {
        CRawDb db(path, false);
        db.MustExec(
            "insert into tbl234567(SenderID, SendTime, MsgType, MsgContent) "
            "values('234567', '1900-01-01 00:00:00', 0, x'0000');");
        db.MustExec(
            "insert into tbl234567(SenderID, SendTime, MsgType, MsgContent) "
            "values('234567', NULL, NULL, NULL);");
        db.MustExec(
            "insert into tbl345678(SenderID, SendTime, MsgType, MsgContent) "
            "values('0', '2009-05-01 10:00:00', 0, x'');");
        db.MustExec(
            "insert into tblGrpConv77(SenderID, RecvID, SendTime, MsgContent) "
            "values('345678', '', 'x!', NULL);");
        db.MustExec(
            "insert into tblMConv234567(MeetID, SenderID, RecvID, SendTime, MsgContent) "
            "values(12, '234567', '0', NULL, x'0000');");
        db.MustExec("insert into tblGroups(GrpID, GrpName, Memo) values(0, NULL, NULL);");
        db.MustExec("insert into tblGroups(GrpID, GrpName, Memo) values(-3, '', NULL);");
        db.MustExec("insert into tblIDAlias(UserID, UserAlias, HaveP2p) values('0', '', '0');");
        db.MustExec(
            "insert into tblMeets(InitiatorID, MeetID, TimeStart, Attendees) "
            "values('', 0, NULL, NULL);");
        db.MustExec(
            "insert into tblSMSInfo(SendMobieID, RecvMobieID, MsgType, SendTime, "
            "MsgContent) values('', '', '0', '', NULL);");
    }

    void DamageLiveFile(Damage damage)
    {
        std::string bytes = ReadFileBytes(LivePath());
        ASSERT_EQ(bytes.size() % kPage, 0u);
        switch (damage) {
            case Damage::SysInfoIndexCell: {
                // The one cell pointer of the index's only page (a leaf: 8 header bytes) cleared.
                const size_t base =
                    static_cast<size_t>(RootPage(LivePath(), "sqlite_autoindex_tblSysInfo_1") - 1) *
                    kPage;
                ASSERT_EQ(static_cast<unsigned char>(bytes[base]), 0x0A);
                bytes[base + 8] = 0;
                bytes[base + 9] = 0;
                break;
            }
            case Damage::SysInfoZeroed:
            case Damage::SysInfoAliasPage:
            case Damage::SysInfoPeerPage:
            case Damage::SysInfoNoise: {
                // The table page of the system row gets garbage: what the owner's own file can
                // hold there without naming anyone.
                const size_t base =
                    static_cast<size_t>(RootPage(LivePath(), "tblSysInfo") - 1) * kPage;
                std::string page(kPage, '\0');
                if (damage == Damage::SysInfoAliasPage) {
                    page = bytes.substr(
                        static_cast<size_t>(RootPage(LivePath(), "tblIDAlias") - 1) * kPage, kPage);
                } else if (damage == Damage::SysInfoPeerPage) {
                    const size_t cell = FirstLeafCell(bytes, RootPage(LivePath(), "tbl234567"));
                    page = bytes.substr(cell / kPage * kPage, kPage);
                } else if (damage == Damage::SysInfoNoise) {
                    unsigned int seed = 2718281u;
                    for (char& ch : page) {
                        seed = seed * 1103515245u + 12345u;
                        ch = static_cast<char>(seed >> 23);
                    }
                }
                bytes.replace(base, kPage, page);
                break;
            }
            case Damage::SysInfoOwnerText: {
                // In place, the same length: the row reads whole, with an owner that no ID is.
                const size_t base =
                    static_cast<size_t>(RootPage(LivePath(), "tblSysInfo") - 1) * kPage;
                const size_t at = bytes.find(kOwner, base);
                ASSERT_LT(at, base + kPage);
                bytes.replace(at, 6, "999999");
                break;
            }
            case Damage::ZeroedMeetsPage: {
                const long long llRoot = RootPage(LivePath(), "tblMeets");
                bytes.replace(static_cast<size_t>(llRoot - 1) * kPage, kPage, kPage, '\0');
                break;
            }
            case Damage::FlippedRowidBit: {
                // Cell: payload size, then the rowid, both varints; IndexID 1 becomes 65.
                size_t at = FirstLeafCell(bytes, RootPage(LivePath(), "tblGrpConv77"));
                while (static_cast<unsigned char>(bytes[at]) >= 0x80) {
                    ++at;
                }
                ++at;
                ASSERT_EQ(bytes[at], 0x01);
                bytes[at] = 0x41;
                break;
            }
            case Damage::GarbageRows: {
                // The garbage is in place; a damaged index of the aliases has the file set aside.
                const size_t base =
                    static_cast<size_t>(RootPage(LivePath(), "sqlite_autoindex_tblIDAlias_1") - 1) *
                    kPage;
                ASSERT_EQ(static_cast<unsigned char>(bytes[base]), 0x0A);
                bytes[base + 8] = 0;
                bytes[base + 9] = 0;
                break;
            }
        }
        WriteFileBytes(LivePath(), bytes);
    }
};

TEST_F(DamageSalvageTest, EveryRowAScanCanReadIsGivenBackAndNothingElse)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszName);
        StartCase();

        std::string goodBytes;
        std::set<MeetKey> goodMeetings;
        if (c.bGoodCopy) {
            WriteHistory(GoodCopy(), kOlder);
            goodBytes = ReadFileBytes(GoodCopy());
            goodMeetings = Meetings(GoodCopy());
        }
        WriteHistory(LivePath(), kNewer);
        // A message with real text whose only damage is its date is the history's own.
        {
            CRawDb db(LivePath(), false);
            db.InsertWithContent(
                "insert into tbl345678(SenderID, SendTime, MsgType, MsgContent) "
                "values('345678', 'no date', 0, ?);",
                L"text whose date was lost");
        }
        const std::set<Row> original = AllRows(LivePath());
        const std::set<MeetKey> originalMeetings = Meetings(LivePath());
        if (c.damage == Damage::GarbageRows) {
            WriteGarbage(LivePath());
        }
        DamageLiveFile(c.damage);
        const std::string damagedBytes = ReadFileBytes(LivePath());
        ASSERT_NE(IntegrityOf(LivePath()), "ok");
        const std::set<Row> readable = OwnRows(ReadableRows(damagedBytes), original);
        size_t nOnlyDamaged = readable.size();
        if (c.bGoodCopy) {
            const std::set<Row> good = AllRows(GoodCopy());
            nOnlyDamaged = 0;
            for (const Row& row : readable) {
                nOnlyDamaged += good.count(row) == 0 ? 1 : 0;
            }
        }
        ASSERT_GT(nOnlyDamaged, 0u) << "the fixture must have readable rows the copy lacks";

        // The damage was found (by a statement or the daily copy's check): the next open
        // recovers.
        WriteFileBytes(Mark(), "");
        OpenData();
        EXPECT_EQ(m_notice.m_nDamaged, 1);
        EXPECT_TRUE(damagedBytes == ReadFileBytes(Aside()))
            << "the set-aside file must stay as it was";
        // Every meeting whose messages can be read shows, once.
        std::set<MeetKey> cached;
        for (int i = 0; i < Data().m_arrMeetings.GetSize(); ++i) {
            const CMeetRecord& m = Data().m_arrMeetings[i];
            const MeetKey key(m.m_idInitiator.FormatA().GetString(), m.m_nMeetID);
            EXPECT_TRUE(cached.insert(key).second)
                << "meeting " << key.first << "/" << key.second << " shows twice";
        }
        EXPECT_EQ(cached, originalMeetings);
        m_pData.reset();

        EXPECT_EQ(IntegrityOf(LivePath()), "ok");
        ExpectRowsGivenBack(readable, original, AllRows(LivePath()));
        const std::set<MeetKey> liveMeetings = Meetings(LivePath(), false);
        EXPECT_EQ(liveMeetings, originalMeetings);
        ExpectGoodCopyKept(goodBytes);

        // A later open finds nothing to recover.
        OpenData();
        m_pData.reset();
        EXPECT_EQ(m_notice.m_nDamaged, 1);
    }
}

}  // namespace
