// CImageList: a thin holder of an image list handle. It does not destroy the list by itself
// (lists are often handed to a control that uses them); owners call Destroy, or use
// CImageListManaged, which destroys its list when it dies.
#pragma once

#include <windows.h>
#include <commctrl.h>

namespace WinKit {

class CImageList {
public:
    HIMAGELIST m_hImageList;

    CImageList(HIMAGELIST h = nullptr) noexcept : m_hImageList(h) {}
    operator HIMAGELIST() const noexcept { return m_hImageList; }
    bool IsNull() const noexcept { return m_hImageList == nullptr; }
    void Attach(HIMAGELIST h) noexcept { m_hImageList = h; }
    HIMAGELIST Detach() noexcept
    {
        HIMAGELIST h = m_hImageList;
        m_hImageList = nullptr;
        return h;
    }

    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow)
    {
        m_hImageList = ::ImageList_Create(cx, cy, nFlags, nInitial, nGrow);
        return m_hImageList != nullptr;
    }
    // Cuts a bitmap of the resource module into images cx wide; clrMask (CLR_NONE: none) is
    // transparent. nFlags as for ImageList_Create (colour depth, ILC_MASK).
    BOOL CreateFromBitmap(UINT nIDBitmap, int cx, int cy, UINT nFlags, int nGrow, COLORREF clrMask);
    BOOL Destroy()
    {
        if (m_hImageList == nullptr)
            return FALSE;
        BOOL b = ::ImageList_Destroy(m_hImageList);
        m_hImageList = nullptr;
        return b;
    }

    int GetImageCount() const { return ::ImageList_GetImageCount(m_hImageList); }
    BOOL GetIconSize(int& cx, int& cy) const
    {
        return ::ImageList_GetIconSize(m_hImageList, &cx, &cy);
    }
    int AddIcon(HICON hIcon) { return ::ImageList_AddIcon(m_hImageList, hIcon); }
    // Adds an icon of the resource module at the list's image size.
    int AddIconResource(UINT nIDIcon);
    int Add(HBITMAP hBitmap, HBITMAP hMask = nullptr)
    {
        return ::ImageList_Add(m_hImageList, hBitmap, hMask);
    }
    int AddMasked(HBITMAP hBitmap, COLORREF clrMask)
    {
        return ::ImageList_AddMasked(m_hImageList, hBitmap, clrMask);
    }
    BOOL Draw(int nImage, HDC hDC, int x, int y, UINT nStyle = ILD_NORMAL) const
    {
        return ::ImageList_Draw(m_hImageList, nImage, hDC, x, y, nStyle);
    }
    HICON GetIcon(int nImage, UINT nFlags = ILD_NORMAL) const
    {
        return ::ImageList_GetIcon(m_hImageList, nImage, nFlags);
    }
};

class CImageListManaged : public CImageList {
public:
    using CImageList::CImageList;
    ~CImageListManaged() { Destroy(); }
    CImageListManaged(const CImageListManaged&) = delete;
    CImageListManaged& operator=(const CImageListManaged&) = delete;
};

}  // namespace WinKit
