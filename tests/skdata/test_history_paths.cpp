// The history's folder layout: every path from the program folder and the owner's canonical ID
// text, nothing for an owner that is no valid ID, and the folders made by the open alone.
#include "HistoryPaths.h"
#include "historydb_test_support.h"

using namespace skdb_test;

namespace {

bool FolderExists(const std::wstring& path)
{
    const DWORD dw = ::GetFileAttributesW(path.c_str());
    return dw != INVALID_FILE_ATTRIBUTES && (dw & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring W(const CStringW& str)
{
    return std::wstring(str.GetString());
}

class HistoryPathsTest : public HistoryDBTest {};

TEST_F(HistoryPathsTest, PathsOfAnOwner)
{
    const std::wstring desk = m_folder + L"\\vantordesk\\";
    EXPECT_EQ(desk, W(HistoryPaths::DeskFolder()));
    EXPECT_EQ(desk + L"history\\", W(HistoryPaths::HistoryFolder()));
    EXPECT_EQ(desk + L"history\\ini\\", W(HistoryPaths::IniFolder()));

    struct Case {
        CUserID owner;
        const wchar_t* pszText;  // the canonical text in each path
    };
    const Case cases[] = {
        {CUserID(123456, 0), L"123456"},
        {PeerPair(), nullptr},
    };
    for (const Case& c : cases) {
        const std::wstring text = c.pszText != nullptr ? c.pszText : W(c.owner.FormatW());
        SCOPED_TRACE(text);
        EXPECT_EQ(desk + L"history\\" + text + L".db", W(HistoryPaths::DatabasePath(c.owner)));
        EXPECT_EQ(desk + L"history\\" + text, W(HistoryPaths::LegacyFolder(c.owner)));
        EXPECT_EQ(desk + L"history\\image\\" + text + L"\\",
                  W(HistoryPaths::PictureFolder(c.owner)));
    }
}

TEST_F(HistoryPathsTest, AnInvalidOwnerNamesNoPath)
{
    const CUserID kinds0[] = {CUserID(), CUserID(1234, 0)};
    for (const CUserID& owner : kinds0) {
        ASSERT_FALSE(owner.IsValid());
        EXPECT_TRUE(HistoryPaths::DatabasePath(owner).IsEmpty());
        EXPECT_TRUE(HistoryPaths::LegacyFolder(owner).IsEmpty());
        EXPECT_TRUE(HistoryPaths::PictureFolder(owner).IsEmpty());
    }
}

TEST_F(HistoryPathsTest, OnlyTheOpenMakesTheFolders)
{
    // Composing paths touches nothing.
    HistoryPaths::DatabasePath(Owner());
    HistoryPaths::PictureFolder(Owner());
    HistoryPaths::IniFolder();
    EXPECT_FALSE(FolderExists(Vantordesk()));

    // An open refused for its owner makes nothing either.
    {
        CHistoryDB db;
        EXPECT_EQ(CHistoryDB::OPEN_FAILED, OpenStore(db, CUserID(1234, 0)));
    }
    EXPECT_FALSE(FolderExists(Vantordesk()));

    CHistoryDB db;
    ASSERT_EQ(0, OpenStore(db, Owner()));
    EXPECT_TRUE(FolderExists(Vantordesk()));
    EXPECT_TRUE(FolderExists(HistoryFolder()));
    EXPECT_TRUE(FolderExists(HistoryFolder() + L"ini\\"));
    EXPECT_TRUE(FileExists(W(HistoryPaths::DatabasePath(Owner()))));
    // The owner's pictures and older files are the client's to make.
    EXPECT_FALSE(FolderExists(W(HistoryPaths::PictureFolder(Owner()))));
    EXPECT_FALSE(FolderExists(W(HistoryPaths::LegacyFolder(Owner()))));
}

TEST_F(HistoryPathsTest, MakeFoldersAnswersWhetherTheHistoryFolderIsThere)
{
    EXPECT_TRUE(HistoryPaths::MakeFolders());
    EXPECT_TRUE(HistoryPaths::MakeFolders());  // already there
    // A file where the desk folder belongs: no folder can be made below it.
    DeleteTree(Vantordesk().substr(0, Vantordesk().size() - 1));
    HANDLE h = ::CreateFileW(Vantordesk().substr(0, Vantordesk().size() - 1).c_str(), GENERIC_WRITE,
                             0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    ::CloseHandle(h);
    EXPECT_FALSE(HistoryPaths::MakeFolders());
}

}  // namespace
