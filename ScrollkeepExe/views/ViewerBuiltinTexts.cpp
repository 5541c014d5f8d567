/*
 * Keeps the few user texts the resource library lacks, one row per ViewerText, and picks the
 * language from the resource library in use. The language is found through the library's string
 * table holding the box caption.
 */
#include "ViewerBuiltinTexts.h"

#include "ViewerResources.h"

namespace {

// One row per ViewerText, columns zh-CN, en-US, zh-TW.
const WinKit::BuiltinText kTexts[kViewerTextCount] = {
    {{L"无法写入文件。", L"The file could not be written.", L"無法寫入檔案。"}},
    {{L"无法删除历史记录。", L"The history could not be deleted.", L"無法刪除歷史記錄。"}},
};

}  // namespace

const wchar_t* ViewerTextIn(ViewerText nText, WinKit::TextLanguage language)
{
    // A value outside the enum answers an empty text rather than reading past the table.
    if (nText < 0 || nText >= kViewerTextCount)
        return L"";
    return WinKit::TextIn(kTexts[nText], language);
}

WinKit::TextLanguage ViewerTextLanguage()
{
    return WinKit::ResourceTextLanguage(WinKit::GetResourceInstance(), IDS_SK_BOX_CAPTION);
}

CStringW ViewerBuiltinText(ViewerText nText)
{
    return ViewerTextIn(nText, ViewerTextLanguage());
}
