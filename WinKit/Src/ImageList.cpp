/*
 * Builds image lists from bitmap and icon resources in the resource module. AddIconResource reads
 * the list's image size, so it needs a list created first, for example by CreateFromBitmap.
 */
#include "WinKit/ImageList.h"

#include "WinKit/Module.h"

namespace WinKit {

BOOL CImageList::CreateFromBitmap(UINT nIDBitmap, int cx, int cy, UINT nFlags, int nGrow,
                                  COLORREF clrMask)
{
    auto hBitmap = static_cast<HBITMAP>(::LoadImageW(AppModule().GetResourceInstance(),
                                                     MAKEINTRESOURCEW(nIDBitmap), IMAGE_BITMAP, 0,
                                                     0, LR_CREATEDIBSECTION));
    if (hBitmap == nullptr)
        return FALSE;
    BITMAP bm = {};
    ::GetObjectW(hBitmap, sizeof(bm), &bm);
    // The image count comes from the strip width: a 160-pixel bitmap with cx 16 gives 10. A cx of
    // 0 gives 0, and the list is then created with room for one image.
    int nImages = cx > 0 ? bm.bmWidth / cx : 0;
    m_hImageList = ::ImageList_Create(cx, cy, nFlags, nImages > 0 ? nImages : 1, nGrow);
    BOOL bOk = FALSE;
    if (m_hImageList != nullptr) {
        // The mask colour is used only when the list has ILC_MASK and a colour other than CLR_NONE
        // was passed.
        int n = (nFlags & ILC_MASK) && clrMask != CLR_NONE
                    ? ::ImageList_AddMasked(m_hImageList, hBitmap, clrMask)
                    : ::ImageList_Add(m_hImageList, hBitmap, nullptr);
        bOk = n >= 0;
        if (!bOk)
            Destroy();
    }
    ::DeleteObject(hBitmap);
    return bOk;
}

int CImageList::AddIconResource(UINT nIDIcon)
{
    int cx = 0, cy = 0;
    ::ImageList_GetIconSize(m_hImageList, &cx, &cy);
    // The icon is loaded at the list's own image size.
    auto hIcon = static_cast<HICON>(::LoadImageW(AppModule().GetResourceInstance(),
                                                 MAKEINTRESOURCEW(nIDIcon), IMAGE_ICON, cx, cy, 0));
    if (hIcon == nullptr)
        return -1;
    int n = ::ImageList_AddIcon(m_hImageList, hIcon);
    ::DestroyIcon(hIcon);
    return n;
}

}  // namespace WinKit
