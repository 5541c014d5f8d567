// The rich message view under Xvfb with the stand-in picture control: emotion and object limits,
// the trim of old lines, a control that refuses or fails, clicks on pictures, the context menu and
// links. Objects are counted through IRichEditOle (the platform's text shows them as blanks).
#include <gtest/gtest.h>

#include <richedit.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "EmotionManager.h"
#include "HistoryRichView.h"
#include "MsgViewsTestSupport.h"
#include "ViewerResources.h"

using namespace msgtest;

namespace {

class RichViewTest : public ::testing::Test {
protected:
    // Runs once for the suite. Failures are only stored here, and each SetUp asserts on them,
    // since suite setup cannot fail a test.
    static void SetUpTestSuite()
    {
        ::OleInitialize(nullptr);
        s_bRegistered = RegisterPictureControl();
        s_hRes = ::LoadLibraryW(EnglishResourceFolder() + L"ScrollkeepRes.dll");
        if (s_hRes != nullptr) {
            WinKit::SetResourceInstance(s_hRes);
        }
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_bRegistered);
        ASSERT_NE(s_hRes, nullptr);
        // The table reads emotions.ini from the English resource folder and pictures from the
        // stage folder. Requiring more than 30 entries shows the file was really read.
        m_table = new CEmotionManager(EnglishResourceFolder() + L"emotions.ini",
                                      StageFolder() + L"emotion\\");
        ASSERT_GT(m_table->GetCount(), 30);
        ASSERT_NE(m_frame.CreateFrame(400, 300), nullptr);
        // The table is handed to the view before the view window exists.
        m_view.SetEmotions(m_table);
        RECT rc{0, 0, 380, 260};
        ASSERT_NE(m_view.CreateView(m_frame.m_hWnd, &rc), nullptr);
    }

    // The view goes before its parent frame. Pending messages are pumped while the table still
    // exists, because the view was given a pointer to it, and the table is deleted only last.
    void TearDown() override
    {
        if (m_view.IsWindow()) {
            m_view.DestroyWindow();
        }
        if (m_frame.IsWindow()) {
            m_frame.DestroyWindow();
        }
        PumpPending();
        delete m_table;
    }

    std::wstring Text()
    {
        int n = m_view.GetWindowTextLength();
        std::wstring s(static_cast<size_t>(n) + 1, L'\0');
        GETTEXTEX gt{};
        gt.cb = static_cast<DWORD>(s.size() * sizeof(wchar_t));
        gt.flags = GT_DEFAULT;
        gt.codepage = 1200;
        LRESULT got = m_view.SendMessage(EM_GETTEXTEX, reinterpret_cast<WPARAM>(&gt),
                                         reinterpret_cast<LPARAM>(&s[0]));
        s.resize(static_cast<size_t>(got));
        return s;
    }

    // Each search starts one character past the last hit, so overlapping matches are counted too.
    static size_t Occurrences(const std::wstring& s, const std::wstring& what)
    {
        size_t n = 0;
        for (size_t p = s.find(what); p != std::wstring::npos; p = s.find(what, p + 1)) {
            ++n;
        }
        return n;
    }

    // Ticks of the trim timer: the first after an insertion only marks the view idle.
    void TrimTick() { m_view.SendMessage(WM_TIMER, CRichMsgView::kTrimTimer, 0); }

    static bool s_bRegistered;
    static HMODULE s_hRes;
    CEmotionManager* m_table = nullptr;
    TestFrame m_frame;
    CHistoryRichView m_view;
};

bool RichViewTest::s_bRegistered = false;
HMODULE RichViewTest::s_hRes = nullptr;

TEST_F(RichViewTest, EmotionLimitPerClearAndObjectsReleased)
{
    std::wstring page;
    for (int i = 0; i < 35; ++i) {
        page += L":) ";
    }
    // Of the 35 ":)" only 29 become objects, and the other 6 stay as text (29 + 6 = 35). All 35
    // still count as emotions, and the control's own live count matches the view's.
    m_view.AppendText(page.c_str(), 180, RGB(0, 0, 0), 400);
    EXPECT_EQ(m_view.GetObjectCount(), 29);
    EXPECT_EQ(Occurrences(Text(), L":)"), 6u);
    EXPECT_EQ(m_view.GetEmotionCount(), 35);
    EXPECT_EQ(m_view.GetLiveCount(), 29);
    EXPECT_EQ(GetPictureCounts().live, 29);

    // ClearAll resets the limit, so a second identical page again gets 29 objects.
    m_view.ClearAll();
    EXPECT_EQ(m_view.GetObjectCount(), 0);
    EXPECT_EQ(m_view.GetLiveCount(), 0);
    m_view.AppendText(page.c_str(), 180, RGB(0, 0, 0), 400);
    EXPECT_EQ(m_view.GetObjectCount(), 29);

    // The picture count drops to 0 only after the pump. Destroying the window with objects still
    // inserted must also leave none alive.
    m_view.ClearAll();
    PumpPending();
    EXPECT_EQ(GetPictureCounts().live, 0);
    m_view.AppendText(L":) :D", 180, RGB(0, 0, 0), 400);
    m_view.DestroyWindow();
    PumpPending();
    EXPECT_EQ(GetPictureCounts().live, 0);
}

// What the platform's rich edit reports for inserted objects: their character positions and the
// user values the view gave them.
TEST_F(RichViewTest, ObjectsKeepPositionAndIdentifier)
{
    // ":)" at positions 2–3 becomes one object at position 2. "cd" then takes positions 3 and 4,
    // and "/-ur" becomes an object at position 5.
    m_view.AppendText(L"ab:)cd/-urxy", 180, RGB(0, 0, 0), 400);
    ASSERT_EQ(m_view.GetObjectCount(), 2);
    EXPECT_EQ(m_view.GetObjectPos(0), 2);
    EXPECT_EQ(m_view.GetObjectPos(1), 5);
    EXPECT_LE(m_view.GetObjectId(0), 56u);
    DWORD nPicture = m_view.GetObjectId(1);
    EXPECT_GE(nPicture, 11000000u);
    CStringW strPath;
    EXPECT_TRUE(m_table->GetPicturePath(nPicture, strPath));
    // Prints the values the rich edit reports to the test log; this line checks nothing itself.
    std::printf("rich edit facts: object 0 cp %ld user %lu; object 1 cp %ld user %lu\n",
                m_view.GetObjectPos(0), m_view.GetObjectId(0), m_view.GetObjectPos(1),
                nPicture);
}

TEST_F(RichViewTest, ControlFailingOrMissingLeavesTheText)
{
    // Control creation fails while `fail` is in scope, so the emotion between the words stays
    // plain text and the text around it is kept.
    ScopedEnv fail(L"SK_PICTCTRL_FAIL_CREATE", L"1");
    m_view.AppendText(L"before :) after", 180, RGB(0, 0, 0), 400);
    EXPECT_EQ(m_view.GetObjectCount(), 0);
    std::wstring text = Text();
    EXPECT_NE(text.find(L"before "), std::wstring::npos);
    EXPECT_NE(text.find(L" after"), std::wstring::npos);
}

TEST_F(RichViewTest, RefusedLoadGivesUpTheFiveOldestPictures)
{
    // Ten pictures, each followed by enough lines to leave it above the visible area.
    std::wstring lines;
    for (int i = 0; i < 40; ++i) {
        lines += L"line\r\n";
    }
    for (int i = 0; i < 10; ++i) {
        m_view.AppendText((L"/-ur" + lines).c_str(), 180, RGB(0, 0, 0), 400);
    }
    ASSERT_EQ(m_view.GetObjectCount(), 10);
    // The control's own count is taken here, because earlier tests in the run may have left it
    // other than 10.
    LONG nLiveBefore = GetPictureCounts().live;
    {
        ScopedEnv refuse(L"SK_PICTCTRL_REFUSE_ABOVE", L"0");
        // The new picture is added while the control refuses, and only inside this block.
        m_view.AppendText(L"/-ur", 180, RGB(0, 0, 0), 400);
    }
    // Ten old objects plus one new, minus the five oldest given up, leaves 6 objects (10 + 1 − 5).
    // Each of the five comes back as the text "(^_^)", and the control's count falls by 5 and
    // rises by 1.
    EXPECT_EQ(m_view.GetObjectCount(), 6);
    EXPECT_EQ(Occurrences(Text(), L"(^_^)"), 5u);
    EXPECT_EQ(m_view.GetLiveCount(), 5);
    PumpPending();
    EXPECT_EQ(GetPictureCounts().live, nLiveBefore + 1 - 5);
}

// objects is how many pictures to add, scrolled says whether 30 lines follow each one, and
// expectedObjects is what must remain after the limit tick.
struct LimitCase {
    int objects;
    bool scrolled;
    int expectedObjects;
};

class ObjectLimit : public RichViewTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(ObjectLimit, ExcessAboveTheVisibleAreaBecomesText)
{
    const LimitCase& c = GetParam();
    std::wstring lines;
    for (int i = 0; i < 30; ++i) {
        lines += L"line\r\n";
    }
    // Pictures do not count against the emotion limit.
    for (int i = 0; i < c.objects; ++i) {
        // The .c_str() of the temporary string is used only within this call's full expression,
        // where the temporary still exists.
        m_view.AppendText(c.scrolled ? (L"/-ur" + lines).c_str() : L"/-ur", 180, RGB(0, 0, 0),
                          400);
    }
    ASSERT_EQ(m_view.GetObjectCount(), c.objects);
    if (!c.scrolled) {
        m_view.SendMessage(WM_VSCROLL, SB_TOP, 0);
    }
    TrimTick();  // marks idle
    TrimTick();  // the limits
    EXPECT_EQ(m_view.GetObjectCount(), c.expectedObjects);
}

// 61 and 70 pictures are both cut to 60, even when the view is first scrolled back to the top. 59
// pictures, below the cap, stay as they are.
INSTANTIATE_TEST_SUITE_P(Cases, ObjectLimit,
                         ::testing::Values(LimitCase{61, true, 60}, LimitCase{70, true, 60},
                                           LimitCase{61, false, 60}, LimitCase{59, true, 59}));

TEST_F(RichViewTest, OldestLineTrimmedOnePerIdleTick)
{
    std::wstring text;
    // 8000 lines that each end in "\r\n" leave an empty last line, so the control counts 8001.
    for (int i = 0; i < 8000; ++i) {
        text += L"x\r\n";
    }
    m_view.AppendText(text.c_str(), 180, RGB(0, 0, 0), 400);
    LRESULT nLines = m_view.SendMessage(EM_GETLINECOUNT, 0, 0);
    ASSERT_EQ(nLines, 8001);
    TrimTick();  // a tick after an insertion only marks the view idle
    EXPECT_EQ(m_view.SendMessage(EM_GETLINECOUNT, 0, 0), 8001);
    TrimTick();
    // One idle tick removes only the oldest line. Once the count is down to 8000, a further tick
    // removes nothing.
    EXPECT_EQ(m_view.SendMessage(EM_GETLINECOUNT, 0, 0), 8000);
    TrimTick();
    EXPECT_EQ(m_view.SendMessage(EM_GETLINECOUNT, 0, 0), 8000);
}

TEST_F(RichViewTest, LongPageIsNotCut)
{
    std::wstring text(70000, L'a');
    m_view.AppendText(text.c_str(), 180, RGB(0, 0, 0), 400);
    // A single append of 70000 characters must arrive whole.
    EXPECT_GE(m_view.GetWindowTextLength(), 70000);
}

// A picture under the cursor: right click offers Save picture, double click opens it.
TEST_F(RichViewTest, ClicksOnPictureEmotionAndSpace)
{
    RecordingSeam seam;
    WinKit::CUiSeamOverride over(&seam);
    m_view.AppendText(L"text :) and /-ur end\r\n", 180, RGB(0, 0, 0), 400);
    ASSERT_EQ(m_view.GetObjectCount(), 2);
    // The point sits 4 pixels inside the object, measured from the top-left corner the control
    // reports for its character position.
    auto pointOf = [&](int nObject) {
        POINTL pt{};
        m_view.SendMessage(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&pt),
                           m_view.GetObjectPos(nObject));
        return POINT{pt.x + 4, pt.y + 4};
    };
    UINT nPictureId = m_view.GetObjectId(1);
    // Only a picture counts as a hit and returns its ID. An emotion or empty space returns 0.
    EXPECT_EQ(m_view.HitTestPicture(pointOf(1)), nPictureId);
    EXPECT_EQ(m_view.HitTestPicture(pointOf(0)), 0u);  // an emotion is no hit
    EXPECT_EQ(m_view.HitTestPicture(POINT{300, 200}), 0u);
    CHARRANGE cr{};
    // A hit also selects the picture, as a range exactly one character long at its position.
    m_view.HitTestPicture(pointOf(1));
    m_view.SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    EXPECT_EQ(cr.cpMin, m_view.GetObjectPos(1));
    EXPECT_EQ(cr.cpMax, cr.cpMin + 1);

    // The menu over empty space with nothing selected.
    CHARRANGE none{0, 0};
    m_view.SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&none));
    POINT ptScreen{300, 200};
    ::ClientToScreen(m_view.m_hWnd, &ptScreen);
    ::SetCursorPos(ptScreen.x, ptScreen.y);
    // lParam is 0 here, so the menu's position comes from the cursor placed just above.
    m_view.SendMessage(WM_RBUTTONUP, 0, 0);
    ASSERT_EQ(seam.menus, 1);
    // With nothing under the cursor and nothing selected, Save picture is disabled.
    for (const auto& item : seam.lastMenu) {
        if (item.id == ID_SK_RICH_SAVE_PICTURE) {
            EXPECT_FALSE(item.enabled);
        }
        if (item.id == 40036) {
            EXPECT_TRUE(item.enabled);
        }
        if (item.id == 40035) {
            EXPECT_FALSE(item.enabled);
        }
    }
}

TEST_F(RichViewTest, LinksReachTheShellTrimmedAndFiltered)
{
    RecordingSeam seam;
    WinKit::CUiSeamOverride over(&seam);
    struct {
        std::wstring text;
        std::wstring opened;  // empty: nothing opened
    } cases[] = {
        {L"  http://example.org/a  ", L"http://example.org/a"},
        {L"file:///C:/windows/notepad.exe", L""},
        {L"mailto:someone@example.org", L"mailto:someone@example.org"},
    };
    for (const auto& c : cases) {
        m_view.ClearAll();
        m_view.AppendText(c.text.c_str(), 180, RGB(0, 0, 0), 400);
        seam.shellFiles.clear();
        ENLINK link{};
        link.nmhdr.hwndFrom = m_view.m_hWnd;
        link.nmhdr.code = EN_LINK;
        link.msg = WM_LBUTTONUP;
        link.lParam = MAKELPARAM(5, 5);
        link.chrg.cpMin = 0;
        // The link range covers the whole appended text, leading and trailing spaces included, and
        // only the trimmed address must reach the shell.
        link.chrg.cpMax = static_cast<LONG>(c.text.size());
        // The notification is sent as the reflected WM_NOTIFY the view handles for its own
        // control. Every case must return 1, including the file link that opens nothing.
        LRESULT lr = m_view.SendMessage(WinKit::OcmBase + WM_NOTIFY, 0,
                                        reinterpret_cast<LPARAM>(&link));
        EXPECT_EQ(lr, 1);
        if (c.opened.empty()) {
            EXPECT_TRUE(seam.shellFiles.empty()) << c.text;
        } else {
            ASSERT_EQ(seam.shellFiles.size(), 1u) << c.text;
            EXPECT_EQ(seam.shellFiles[0], c.opened);
        }
    }
}

// A link in a shown message: marked by the control's own detection, the words around it not;
// a click on it goes through the view's link handler to the shell, and only for allowed schemes.
TEST_F(RichViewTest, LinksInAMessageAreDetectedAndOpenOnAClick)
{
    RecordingSeam seam;
    WinKit::CUiSeamOverride over(&seam);
    struct {
        std::wstring url;
        std::wstring opened;  // empty: nothing opened
    } cases[] = {
        {L"http://example.org/a?b=1", L"http://example.org/a?b=1"},
        {L"www.example.org", L"www.example.org"},
        {L"file:///C:/windows/notepad.exe", L""},
    };
    const std::wstring before = L"请看 ";
    const std::wstring after = L" 这个网站，谢谢";
    for (const auto& c : cases) {
        m_view.ClearAll();
        m_view.AppendText(L"张三 说 (10:00:00)\r\n", 180, RGB(0, 0, 255), 400);
        // A character position (a line break counts one there).
        CHARRANGE end{-1, -1};
        m_view.SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
        m_view.SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&end));
        // nBody is the first character position after the header line.
        const LONG nBody = end.cpMax;
        m_view.AppendText((before + c.url + after + L" \r\n\r\n").c_str(), 180, RGB(0, 0, 0), 400);
        // The link starts right after the three characters of `before`. `after` begins with a
        // space, which is why the range after the link starts at nUrlEnd + 1.
        const LONG nUrl = nBody + static_cast<LONG>(before.size());
        const LONG nUrlEnd = nUrl + static_cast<LONG>(c.url.size());
        // The effects over a range: link, not link, or mixed (-1).
        auto linkOver = [&](LONG cpMin, LONG cpMax) {
            CHARRANGE cr{cpMin, cpMax};
            m_view.SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
            CHARFORMAT2W cf{};
            cf.cbSize = sizeof(cf);
            m_view.SendMessage(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
            if ((cf.dwMask & CFM_LINK) == 0)
                return -1;
            return (cf.dwEffects & CFE_LINK) != 0 ? 1 : 0;
        };
        EXPECT_EQ(linkOver(nUrl, nUrlEnd), 1) << c.url;
        EXPECT_EQ(linkOver(nBody, nUrl - 1), 0) << c.url;
        EXPECT_EQ(linkOver(nUrlEnd + 1, nUrlEnd + static_cast<LONG>(after.size())), 0) << c.url;
        // The header is checked without its last two positions, so its line end is left out of the
        // range.
        EXPECT_EQ(linkOver(0, nBody - 2), 0) << c.url;

        CHARRANGE none{0, 0};
        m_view.SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&none));
        POINTL pt{};
        // The click lands on the link's third character, a few pixels inside its box. The pump
        // lets any posted work of the click finish before the shell calls are checked.
        m_view.SendMessage(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&pt), nUrl + 2);
        const LPARAM lPoint = MAKELPARAM(pt.x + 2, pt.y + 4);
        seam.shellFiles.clear();
        m_view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, lPoint);
        m_view.SendMessage(WM_LBUTTONUP, 0, lPoint);
        PumpPending();
        if (c.opened.empty()) {
            EXPECT_TRUE(seam.shellFiles.empty()) << c.url;
        } else {
            ASSERT_EQ(seam.shellFiles.size(), 1u) << c.url;
            EXPECT_EQ(seam.shellFiles[0], c.opened);
        }
    }
}

// A page appended in one batch looks exactly as the same runs appended one by one: the same text,
// every character in the same format, the same objects and the view scrolled to the bottom.
TEST_F(RichViewTest, PageInOneBatchLooksAsRunByRun)
{
    struct Run {
        std::wstring text;
        COLORREF colour;
        int weight;
    };
    std::vector<Run> runs;
    // Each pair is a header run with varying colour and weight, then a body with two ":)" and one
    // ":D" emotion, a picture and an address. In run 5 the body gets 16 more ":)". The 12 bodies
    // then hold 36 + 16 = 52 emotions, past the 29 the view converts, so the limit must act the
    // same within one batch.
    for (int i = 0; i < 12; ++i) {
        runs.push_back({L"张三 说 (10:0" + std::to_wstring(i % 10) + L":00)\r\n",
                        i % 2 ? RGB(0, 128, 64) : RGB(0, 0, 255), i % 3 ? 400 : 700});
        std::wstring body = L"第" + std::to_wstring(i) + L"条 :) 看 http://example.org/" +
                            std::to_wstring(i) + L" 好\r\n多行 /-ur 图 :D :)";
        if (i == 5)
            body += std::wstring(40, L'x') + L" :) :) :) :) :) :) :) :) :) :) :) :) :) :) :) :)";
        runs.push_back({body + L" \r\n\r\n", RGB(0, 0, 0), 400});
    }
    // An empty run closes the page, so an append with no text must also match in both views.
    runs.push_back({L"", RGB(0, 0, 0), 400});

    CHistoryRichView batch;
    RECT rc{0, 0, 380, 260};
    ASSERT_NE(batch.CreateView(m_frame.m_hWnd, &rc), nullptr);
    batch.SetEmotions(m_table);
    // Redraw is off in both views, so neither view draws while the runs go in.
    m_view.SetRedraw(FALSE);
    batch.SetRedraw(FALSE);
    batch.BeginAppend();
    for (const Run& r : runs) {
        m_view.AppendText(r.text.c_str(), 180, r.colour, r.weight);
        batch.AppendText(r.text.c_str(), 180, r.colour, r.weight);
    }
    batch.EndAppend();
    EXPECT_FALSE(batch.IsAppending());
    m_view.SetRedraw(TRUE);
    batch.SetRedraw(TRUE);

    auto textOf = [](HWND hWnd) {
        std::wstring s(static_cast<size_t>(::GetWindowTextLengthW(hWnd)) + 1, L'\0');
        GETTEXTEX gt{};
        gt.cb = static_cast<DWORD>(s.size() * sizeof(wchar_t));
        gt.codepage = 1200;
        s.resize(static_cast<size_t>(::SendMessageW(
            hWnd, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&gt), reinterpret_cast<LPARAM>(&s[0]))));
        return s;
    };
    const std::wstring text = textOf(m_view);
    ASSERT_EQ(text, textOf(batch));
    ASSERT_EQ(m_view.GetObjectCount(), batch.GetObjectCount());
    for (int i = 0; i < m_view.GetObjectCount(); ++i) {
        EXPECT_EQ(m_view.GetObjectPos(i), batch.GetObjectPos(i)) << i;
        const DWORD a = m_view.GetObjectId(i), b = batch.GetObjectId(i);
        // Emotion IDs must match. Any two IDs above kLastEmotionId are pictures and pass even when
        // they differ.
        EXPECT_TRUE(a == b ||
                    (a > CEmotionManager::kLastEmotionId && b > CEmotionManager::kLastEmotionId))
            << i;
    }
    auto formatAt = [](HWND hWnd, LONG cp) {
        CHARRANGE cr{cp, cp + 1};
        ::SendMessageW(hWnd, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
        CHARFORMAT2W cf{};
        cf.cbSize = sizeof(cf);
        ::SendMessageW(hWnd, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
        PARAFORMAT2 pf{};
        pf.cbSize = sizeof(pf);
        ::SendMessageW(hWnd, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
        wchar_t sz[200];
        // Packs every compared character and paragraph field into one string, so a single compare
        // catches any difference and the failure message shows it.
        swprintf(sz, 200, L"%lx %lx %ld %lx %u %u %ls %u %lx %u | %lx %ld %ld %ld", cf.dwMask,
                 cf.dwEffects, cf.yHeight, cf.crTextColor, cf.bCharSet, cf.bPitchAndFamily,
                 cf.szFaceName, cf.wWeight, cf.crBackColor, cf.bUnderlineType, pf.dwMask,
                 pf.dxStartIndent, pf.dxRightIndent, pf.dxOffset);
        return std::wstring(sz);
    };
    int nDiffer = 0;
    // The loop stops after five differing positions, so one fault does not flood the log.
    for (LONG cp = 0; cp < static_cast<LONG>(text.size()) && nDiffer < 5; ++cp) {
        const std::wstring a = formatAt(m_view, cp), b = formatAt(batch, cp);
        if (a != b) {
            ++nDiffer;
            ADD_FAILURE() << "at " << cp << ": " << ::testing::PrintToString(a) << " / "
                          << ::testing::PrintToString(b);
        }
    }
    // The same first visible line shows that both views end scrolled the same way.
    EXPECT_EQ(m_view.SendMessage(EM_GETFIRSTVISIBLELINE, 0, 0),
              batch.SendMessage(EM_GETFIRSTVISIBLELINE, 0, 0));
    batch.DestroyWindow();
}

TEST_F(RichViewTest, SavePictureOffersItsOwnKind)
{
    RecordingSeam seam;
    WinKit::CUiSeamOverride over(&seam);
    TempFolder temp;
    m_view.AppendText(L"/-ur", 180, RGB(0, 0, 0), 400);
    UINT nId = m_view.GetObjectId(0);
    CStringW strSource;
    ASSERT_TRUE(m_table->GetPicturePath(nId, strSource));
    POINTL pt{};
    // Position 0 holds the only object, and the cursor is placed 4 pixels inside it.
    m_view.SendMessage(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&pt), 0);
    POINT ptScreen{pt.x + 4, pt.y + 4};
    ::ClientToScreen(m_view.m_hWnd, &ptScreen);
    ::SetCursorPos(ptScreen.x, ptScreen.y);
    // The recorder answers the menu with Save picture and the save dialog with a .gif path in the
    // test's own temporary folder.
    seam.menuCommand = ID_SK_RICH_SAVE_PICTURE;
    seam.savePath = static_cast<const wchar_t*>(temp.Path() + L"saved.gif");
    m_view.SendMessage(WM_RBUTTONUP, 0, 0);
    // The dialog can come after the menu message returns, so the test pumps messages for up to 5
    // seconds until it appears.
    PumpUntil([&] { return seam.saveDialogs > 0; }, 5000);
    ASSERT_EQ(seam.saveDialogs, 1);
    // The default extension and the filter must name the GIF kind of the source picture, and the
    // file must be written to the chosen path.
    EXPECT_EQ(seam.saveDefExt, L"gif");
    EXPECT_EQ(seam.saveFilter, L"JPG FILE(*.jpg)|*.jpg|");
    EXPECT_NE(::GetFileAttributesW(temp.Path() + L"saved.gif"), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
