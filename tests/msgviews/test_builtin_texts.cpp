// The viewer's built-in texts follow the language of the resource library in use.
#include <gtest/gtest.h>

#include <string>

#include "MsgViewsTestSupport.h"
#include "TxtFileDialog.h"
#include "ViewerBuiltinTexts.h"
#include "WinKit/UiSeam.h"

using namespace msgtest;

namespace {

// One resource library and the two texts expected from it, used both for the lookup by explicit
// language and for the boxes shown while that library is loaded.
struct LanguageCase {
    const wchar_t* pszFolder;  // the resource library's folder under lang\ of the stage
    WinKit::TextLanguage language;
    const wchar_t* pszNotWritten;
    const wchar_t* pszNotDeleted;
};

const LanguageCase kLanguages[] = {
    {L"zh-CN", WinKit::kTextZhCN, L"无法写入文件。", L"无法删除历史记录。"},
    {L"en-US", WinKit::kTextEnUS, L"The file could not be written.",
     L"The history could not be deleted."},
    {L"zh-TW", WinKit::kTextZhTW, L"無法寫入檔案。", L"無法刪除歷史記錄。"},
};

// Makes a staged resource library the resource module while it lives.
class ScopedResources {
public:
    // The current resource module is saved before loading, so the destructor can put it back; if
    // loading fails, the current module stays in place and Loaded() is false.
    explicit ScopedResources(const wchar_t* pszFolder)
        : m_hOld(WinKit::GetResourceInstance()),
          m_hRes(::LoadLibraryW(StageFolder() + L"lang\\" + pszFolder + L"\\ScrollkeepRes.dll"))
    {
        if (m_hRes != nullptr)
            WinKit::SetResourceInstance(m_hRes);
    }
    ~ScopedResources()
    {
        // The old module is made current again before the library is freed, so the resource
        // instance never names an unloaded module.
        WinKit::SetResourceInstance(m_hOld);
        if (m_hRes != nullptr)
            ::FreeLibrary(m_hRes);
    }
    bool Loaded() const { return m_hRes != nullptr; }

private:
    HINSTANCE m_hOld;
    HMODULE m_hRes;
};

TEST(ViewerBuiltinTexts, EachTextInEachLanguage)
{
    for (const LanguageCase& c : kLanguages) {
        SCOPED_TRACE(testing::Message() << CStringA(c.pszFolder).GetString());
        // Lookups with an explicit language must not depend on which library is loaded, so they
        // run before it is loaded.
        EXPECT_STREQ(c.pszNotWritten, ViewerTextIn(kTextFileNotWritten, c.language));
        EXPECT_STREQ(c.pszNotDeleted, ViewerTextIn(kTextHistoryNotDeleted, c.language));

        ScopedResources res(c.pszFolder);
        ASSERT_TRUE(res.Loaded());
        EXPECT_EQ(c.language, ViewerTextLanguage());

        // What the user sees: the boxes of a failed export and of a refused delete.
        RecordingSeam seam;
        WinKit::CUiSeamOverride over(&seam);
        // The seam records boxes in call order, so index 0 holds the export failure and index 1
        // holds the refused delete.
        ReportExportResult(nullptr, false, 0);
        ReportDeleteRefused(nullptr);
        ASSERT_EQ(2u, seam.boxes.size());
        EXPECT_EQ(std::wstring(c.pszNotWritten), seam.boxes[0]);
        EXPECT_EQ(std::wstring(c.pszNotDeleted), seam.boxes[1]);
    }
}

TEST(ViewerBuiltinTexts, LanguageOfALanguageId)
{
    // Simplified and Singapore map to simplified Chinese; Traditional, Hong Kong and Macau map to
    // traditional Chinese; the English, German and neutral ids listed here all map to English.
    const struct {
        LANGID id;
        WinKit::TextLanguage language;
    } cases[] = {
        {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), WinKit::kTextZhCN},
        {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SINGAPORE), WinKit::kTextZhCN},
        {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL), WinKit::kTextZhTW},
        {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_HONGKONG), WinKit::kTextZhTW},
        {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_MACAU), WinKit::kTextZhTW},
        {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), WinKit::kTextEnUS},
        {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), WinKit::kTextEnUS},
        {MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), WinKit::kTextEnUS},
    };
    for (const auto& c : cases) EXPECT_EQ(c.language, WinKit::TextLanguageOf(c.id)) << c.id;
    // With a null module the result is expected to be English.
    EXPECT_EQ(WinKit::kTextEnUS, WinKit::ResourceTextLanguage(nullptr, 2));
}

}  // namespace
