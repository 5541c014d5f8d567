// Icons and bitmaps: the sizes the viewer cuts them at, the mask colour where it masks, and
// state images that can be told apart and carry their captions readably.
#include "res_fixture.h"

#include <commctrl.h>

using namespace restest;

namespace {

const DWORD kMagenta = 0xFF00FF;

class ResImages : public LanguageTest {};

// Size of the icon image that the group of icon `id` holds for a size, or 0 when only a scaled
// one would do.
int ExactIconSize(HMODULE module, UINT id, int size)
{
    HRSRC group = ::FindResourceW(module, MAKEINTRESOURCEW(id), RT_GROUP_ICON);
    if (!group)
        return 0;
    PBYTE dir = static_cast<PBYTE>(::LockResource(::LoadResource(module, group)));
    int imageId = ::LookupIconIdFromDirectoryEx(dir, TRUE, size, size, LR_DEFAULTCOLOR);
    HRSRC image = ::FindResourceW(module, MAKEINTRESOURCEW(imageId), RT_ICON);
    if (!image)
        return 0;
    const BITMAPINFOHEADER* bih =
        static_cast<const BITMAPINFOHEADER*>(::LockResource(::LoadResource(module, image)));
    return bih->biWidth == size && bih->biHeight == 2 * size ? size : 0;
}

TEST_P(ResImages, IconsHoldRealImagesAtTheSizesTheListsUse)
{
    HIMAGELIST tree = ImageList_Create(16, 16, ILC_COLOR8 | ILC_MASK, 6, 10);
    HIMAGELIST plain = ImageList_Create(16, 16, ILC_COLOR | ILC_MASK, 2, 2);
    for (UINT id : {106u, 107u, 108u, 110u, 128u, 161u, 162u, 163u, 242u}) {
        SCOPED_TRACE("icon " + std::to_string(id));
        EXPECT_EQ(16, ExactIconSize(res(), id, 16));
        EXPECT_EQ(32, ExactIconSize(res(), id, 32));
        HICON icon =
            static_cast<HICON>(::LoadImageW(res(), MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, 0));
        ASSERT_NE(nullptr, icon);
        EXPECT_GE(ImageList_AddIcon(tree, icon), 0);
        EXPECT_GE(ImageList_AddIcon(plain, icon), 0);
        ::DestroyIcon(icon);
    }
    ImageList_Destroy(tree);
    ImageList_Destroy(plain);
}

struct BitmapSpec {
    UINT id;
    int width, height;  // 0: any size (stretched by the viewer)
    int images;         // images in the strip, 0 when not a strip
    bool masked;        // magenta marks what is transparent
};

const BitmapSpec kBitmaps[] = {
    {117, 0, 0, 0, false},   {127, 0, 0, 0, false},    {137, 60, 18, 3, true},
    {138, 120, 18, 6, true}, {139, 63, 18, 3, true},   {140, 0, 0, 0, false},
    {141, 0, 0, 0, false},   {142, 0, 0, 0, false},    {143, 0, 0, 0, false},
    {144, 0, 0, 0, false},   {146, 126, 21, 3, false}, {147, 0, 0, 0, false},
    {148, 75, 24, 3, false}, {149, 75, 24, 3, false},  {230, 296, 25, 4, true},
    {231, 296, 25, 4, true}, {232, 0, 0, 0, false},    {233, 0, 0, 0, false},
    {234, 0, 0, 0, false},   {235, 0, 0, 0, false},    {236, 0, 0, 0, false},
    {238, 64, 16, 4, true},  {239, 64, 16, 4, true},   {240, 64, 16, 4, true},
    {241, 64, 16, 4, true},
};

TEST_P(ResImages, BitmapsHaveTheSizesAndStatesTheViewerCutsThemInto)
{
    for (const BitmapSpec& spec : kBitmaps) {
        SCOPED_TRACE("bitmap " + std::to_string(spec.id));
        Pixels px;
        ASSERT_TRUE(ReadBitmap(res(), spec.id, px));
        EXPECT_GT(px.width, 0);
        EXPECT_GT(px.height, 0);
        if (spec.width) {
            EXPECT_EQ(spec.width, px.width);
            EXPECT_EQ(spec.height, px.height);
        }
        size_t magenta = 0;
        for (DWORD p : px.data) magenta += p == kMagenta;
        if (spec.masked) {
            EXPECT_GT(magenta, 0u) << "a masked strip with nothing transparent";
        } else {
            EXPECT_EQ(0u, magenta) << "magenta would show: this bitmap is drawn without a mask";
        }
        if (!spec.images)
            continue;
        const int w = px.width / spec.images;
        for (int a = 0; a < spec.images; ++a) {
            bool visible = false;
            for (int y = 0; y < px.height; ++y)
                for (int x = 0; x < w; ++x) visible |= px.at(a * w + x, y) != kMagenta;
            EXPECT_TRUE(visible) << "image " << a << " is empty";
            for (int b = a + 1; b < spec.images; ++b) {
                bool differs = false;
                for (int y = 0; y < px.height && !differs; ++y)
                    for (int x = 0; x < w && !differs; ++x)
                        differs = px.at(a * w + x, y) != px.at(b * w + x, y);
                EXPECT_TRUE(differs) << "images " << a << " and " << b << " look the same";
            }
        }
    }
}

TEST_P(ResImages, StripsCutIntoTheViewersImageLists)
{
    // id, image width as a window kind cuts it, images expected. The caption strips are cut one
    // pixel narrower by the login window than by the main window; both must still yield every
    // state image.
    struct Cut {
        UINT id;
        int cx;
        int images;
        bool masked;
    } cuts[] = {
        {137, 20, 3, true},  {137, 19, 3, true}, {138, 20, 6, true},  {138, 19, 6, true},
        {139, 21, 3, true},  {139, 20, 3, true}, {146, 42, 3, false}, {148, 25, 3, false},
        {149, 25, 3, false}, {230, 74, 4, true}, {231, 74, 4, true},  {238, 16, 4, true},
        {239, 16, 4, true},  {240, 16, 4, true}, {241, 16, 4, true},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE("bitmap " + std::to_string(cut.id) + " cut at " + std::to_string(cut.cx));
        HIMAGELIST list = ImageList_LoadImageW(res(), MAKEINTRESOURCEW(cut.id), cut.cx, 3,
                                               cut.masked ? kMagenta : CLR_NONE, IMAGE_BITMAP,
                                               LR_CREATEDIBSECTION);
        ASSERT_NE(nullptr, list);
        EXPECT_EQ(cut.images, ImageList_GetImageCount(list));
        ImageList_Destroy(list);
    }
}

// Mean luminance of the middle of image `index` of a strip (where a caption is drawn).
double MiddleLuminance(const Pixels& px, int images, int index)
{
    const int w = px.width / images;
    double sum = 0;
    int n = 0;
    for (int y = px.height * 3 / 10; y < px.height * 7 / 10; ++y)
        for (int x = w / 4; x < w * 3 / 4; ++x) {
            sum += Luminance(px.at(index * w + x, y));
            ++n;
        }
    return sum / n;
}

TEST_P(ResImages, ButtonCaptionsStayReadableInEveryState)
{
    // Login buttons: white captions in every state.
    for (UINT id : {230u, 231u}) {
        Pixels px;
        ASSERT_TRUE(ReadBitmap(res(), id, px));
        for (int i = 0; i < 4; ++i)
            EXPECT_GE(Contrast(1.0, MiddleLuminance(px, 4, i)), 3.0) << id << " image " << i;
    }
    // Search button: white caption when normal, black when hovered or pushed.
    Pixels search;
    ASSERT_TRUE(ReadBitmap(res(), 146, search));
    EXPECT_GE(Contrast(1.0, MiddleLuminance(search, 3, 0)), 3.0);
    EXPECT_GE(Contrast(0.0, MiddleLuminance(search, 3, 1)), 4.5);
    EXPECT_GE(Contrast(0.0, MiddleLuminance(search, 3, 2)), 4.5);
}

RES_INSTANTIATE_LANGUAGES(ResImages);

}  // namespace
