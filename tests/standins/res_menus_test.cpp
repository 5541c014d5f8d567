// Menus: every command where the viewer expects it, and the menus still read well after the
// viewer and the tree have taken the items out that do not apply.
#include "res_fixture.h"

#include <algorithm>
#include <map>

using namespace restest;

namespace {

// Owns a loaded menu and destroys it at scope end. It accepts null, so a failed LoadMenuW can be
// wrapped before the ASSERT checks it. Copying is deleted so that DestroyMenu runs only once.
class MenuHandle {
public:
    explicit MenuHandle(HMENU h) : m_h(h) {}
    ~MenuHandle()
    {
        if (m_h)
            ::DestroyMenu(m_h);
    }
    MenuHandle(const MenuHandle&) = delete;
    MenuHandle& operator=(const MenuHandle&) = delete;
    HMENU get() const { return m_h; }

private:
    HMENU m_h;
};

// A snapshot of one menu position. `sub` is not owned: it is destroyed along with its parent.
struct Item {
    UINT id;
    bool separator;
    HMENU sub;
    std::wstring text;
};

// Reads one level only, in position order. Submenus are returned as handles, not expanded.
std::vector<Item> Items(HMENU menu)
{
    std::vector<Item> out;
    int n = ::GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        wchar_t text[256] = {};
        MENUITEMINFOW mii = {};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        mii.dwTypeData = text;
        // 255 of the 256 characters leave room for the terminator, so longer texts are cut.
        mii.cch = 255;
        ::GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &mii);
        out.push_back({mii.wID, (mii.fType & MFT_SEPARATOR) != 0, mii.hSubMenu, text});
    }
    return out;
}

// Walks depth-first, appending the ids of leaf commands in menu order. Popup entries contribute
// only their children, and separators contribute nothing. Duplicates are kept so that callers can
// detect them.
void CollectIds(HMENU menu, std::vector<UINT>& ids)
{
    for (const Item& item : Items(menu)) {
        if (item.sub)
            CollectIds(item.sub, ids);
        else if (!item.separator)
            ids.push_back(item.id);
    }
}

// Rebuilds the full id list on each call, so the id is found at any depth below `menu`.
bool Has(HMENU menu, UINT id)
{
    std::vector<UINT> ids;
    CollectIds(menu, ids);
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// No separator at either end or next to another, every item labelled, and no mnemonic letter used
// twice on one level.
void ExpectTidy(HMENU menu, const std::string& where)
{
    std::vector<Item> items = Items(menu);
    // In a void helper, ASSERT only returns from this call; the caller's recursion goes on.
    ASSERT_FALSE(items.empty()) << where;
    EXPECT_FALSE(items.front().separator) << where;
    EXPECT_FALSE(items.back().separator) << where;
    std::map<wchar_t, int> mnemonics;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i && items[i].separator) {
            EXPECT_FALSE(items[i - 1].separator) << where;
        }
        if (items[i].separator)
            continue;
        EXPECT_FALSE(items[i].text.empty()) << where << " item " << i;
        // The mnemonic is the character after the first ampersand, compared through towupper. So
        // "&File" and "&find" on one level collide.
        size_t amp = items[i].text.find(L'&');
        if (amp != std::wstring::npos && amp + 1 < items[i].text.size()) {
            // Each recursive call has its own map, so a submenu may reuse a letter its parent
            // uses.
            EXPECT_EQ(1, ++mnemonics[towupper(items[i].text[amp + 1])])
                << where << ": mnemonic used twice";
        }
        if (items[i].sub)
            ExpectTidy(items[i].sub, where + " > " + std::to_string(i));
    }
}

class ResMenus : public LanguageTest {};

TEST_P(ResMenus, MainMenuHoldsEveryCommandAndSurvivesTheSmsRemoval)
{
    MenuHandle menu(::LoadMenuW(res(), MAKEINTRESOURCEW(128)));
    ASSERT_NE(nullptr, menu.get());
    // At least four popups are needed because the test later takes popup 3.
    ASSERT_GE(::GetMenuItemCount(menu.get()), 4);
    for (UINT id : {40013u, 40014u, 40015u, 40016u, 40018u,  40019u,  40020u,  40021u,
                    40022u, 40023u, 40024u, 40025u, 40026u,  40032u,  40034u,  40042u,
                    40043u, 40054u, 40056u, 40062u, 0xE140u, 0xE800u, 0xE801u, 40100u})
        EXPECT_TRUE(Has(menu.get(), id)) << id;
    std::vector<UINT> ids;
    CollectIds(menu.get(), ids);
    std::sort(ids.begin(), ids.end());
    // After sorting, any equal neighbours mean a command appears twice somewhere in the tree.
    EXPECT_EQ(ids.end(), std::adjacent_find(ids.begin(), ids.end())) << "a command twice";

    // What the main window does at creation: in the second item of the first and of the second
    // popup, take out the two SMS commands and then the item that is last.
    struct Removal {
        int popup;
        UINT sms1, sms2;
        std::vector<UINT> keep;
    } removals[] = {
        {0, 40058, 40057, {40015, 40016, 40018, 40019, 40020, 40054, 40056}},
        {1, 40060, 40061, {40022, 40023, 40024, 40025, 40026, 40042, 40043}},
    };
    for (const Removal& r : removals) {
        HMENU sub = ::GetSubMenu(::GetSubMenu(menu.get(), r.popup), 1);
        ASSERT_NE(nullptr, sub) << "popup " << r.popup << " has no submenu at position 1";
        EXPECT_TRUE(::DeleteMenu(sub, r.sms1, MF_BYCOMMAND));
        EXPECT_TRUE(::DeleteMenu(sub, r.sms2, MF_BYCOMMAND));
        // This runs after the two deletions, so count - 1 is the item that is now last. For
        // example, 9 items become 7, and position 6 goes.
        EXPECT_TRUE(::DeleteMenu(sub, ::GetMenuItemCount(sub) - 1, MF_BYPOSITION));
        // The keep list proves that the trailing item removed was not one of the real commands.
        for (UINT id : r.keep) EXPECT_TRUE(Has(sub, id)) << id << " went with the SMS items";
    }
    // Submenus from GetSubMenu are part of `menu`, so the deletions above changed it in place.
    // This checks the whole tree.
    for (UINT id : {40057u, 40058u, 40060u, 40061u}) EXPECT_FALSE(Has(menu.get(), id)) << id;

    // The language submenu is the fourth popup's first submenu, holding the placeholder.
    HMENU tools = ::GetSubMenu(menu.get(), 3);
    ASSERT_NE(nullptr, tools);
    HMENU languages = ::GetSubMenu(tools, 0);
    ASSERT_NE(nullptr, languages);
    EXPECT_TRUE(Has(languages, 40100));
    // Tidiness is checked on the menu as the removals left it.
    ExpectTidy(menu.get(), "menu 128");
}

TEST_P(ResMenus, TreeMenusReadWellForNodesAndRoots)
{
    MenuHandle menu(::LoadMenuW(res(), MAKEINTRESOURCEW(109)));
    ASSERT_NE(nullptr, menu.get());
    // Exactly four popups, one for each row of `popups`.
    ASSERT_EQ(4, ::GetMenuItemCount(menu.get()));
    // popup, its commands, what a node removes, what its root removes
    struct Popup {
        int index;
        std::vector<UINT> all, nodeRemoves, rootRemoves;
    } popups[] = {
        {0, {40001, 40003, 40005, 40006, 40064}, {40005, 40006}, {40001, 40003}},
        {1, {40002, 40004, 40007, 40008}, {40007, 40008}, {40002, 40004}},
        {2, {40040, 40004, 40041, 40008}, {40041, 40008}, {40040, 40004}},
        {3, {40064}, {40001, 40003}, {40001, 40003}},
    };
    for (const Popup& p : popups) {
        for (UINT id : p.all) EXPECT_TRUE(Has(::GetSubMenu(menu.get(), p.index), id)) << id;
        // Each removal set gets a freshly loaded menu so that node and root removals do not add
        // up. `fresh` is destroyed at the end of each pass.
        for (const std::vector<UINT>* removes : {&p.nodeRemoves, &p.rootRemoves}) {
            MenuHandle fresh(::LoadMenuW(res(), MAKEINTRESOURCEW(109)));
            HMENU sub = ::GetSubMenu(fresh.get(), p.index);
            // DeleteMenu's result is ignored, so ids a popup lacks, such as 40001 in popup 3, are
            // simply skipped.
            for (UINT id : *removes) ::DeleteMenu(sub, id, MF_BYCOMMAND);
            ExpectTidy(sub, "menu 109 popup " + std::to_string(p.index));
        }
    }
}

TEST_P(ResMenus, ListAndViewMenus)
{
    MenuHandle lists(::LoadMenuW(res(), MAKEINTRESOURCEW(111)));
    ASSERT_NE(nullptr, lists.get());
    ASSERT_EQ(4, ::GetMenuItemCount(lists.get()));
    // Popup 2 only has to exist; none of its commands are checked.
    const std::vector<UINT> expected[] = {{40009, 40010}, {40011, 40012}, {}, {40038, 40039}};
    for (int i = 0; i < 4; ++i) {
        HMENU sub = ::GetSubMenu(lists.get(), i);
        ASSERT_NE(nullptr, sub) << i;
        for (UINT id : expected[i]) EXPECT_TRUE(Has(sub, id)) << id;
    }
    ExpectTidy(lists.get(), "menu 111");

    MenuHandle view(::LoadMenuW(res(), MAKEINTRESOURCEW(151)));
    ASSERT_NE(nullptr, view.get());
    HMENU sub = ::GetSubMenu(view.get(), 0);
    ASSERT_NE(nullptr, sub);
    for (UINT id : {40035u, 40036u, 40063u}) EXPECT_TRUE(Has(sub, id)) << id;
    ExpectTidy(view.get(), "menu 151");

    MenuHandle frame(::LoadMenuW(res(), MAKEINTRESOURCEW(106)));
    // Menu 106 only has to load; its contents are not checked.
    EXPECT_NE(nullptr, frame.get());
}

// Runs each test above once for languages 1, 2 and 3.
RES_INSTANTIATE_LANGUAGES(ResMenus);

}  // namespace
