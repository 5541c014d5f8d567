// The animated-picture OLE control that the rich message views embed, one instance per picture
// object: its class and the automation interface the views call. The control itself lies outside
// the viewer (tests and the demo use standins/PictureControl, which includes this header).
//
// After the methods of IDispatch the interface has exactly three: load a picture file (status 0
// decoded, 2 missing or undecodable and shown as a placeholder, 1 "cannot take more pictures",
// on which the view gives pictures up), start the animation, stop it.
#pragma once

#include <windows.h>
#include <oaidl.h>

// {812D3BC4-D832-419B-982A-5702A9A1CBF8}
inline constexpr CLSID CLSID_SkPictureControl = {
    0x812D3BC4, 0xD832, 0x419B, {0x98, 0x2A, 0x57, 0x02, 0xA9, 0xA1, 0xCB, 0xF8}};
// {31B5CF46-A5E3-4291-A91F-EE7E10CC8A35}
inline constexpr IID IID_ISkPictureControl = {
    0x31B5CF46, 0xA5E3, 0x4291, {0xA9, 0x1F, 0xEE, 0x7E, 0x10, 0xCC, 0x8A, 0x35}};

// Load statuses.
enum : LONG { kPictureLoaded = 0, kPictureRefused = 1, kPicturePlaceholder = 2 };

struct ISkPictureControl : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE Load(BSTR bstrPath, LONG* plStatus) = 0;
    virtual HRESULT STDMETHODCALLTYPE Start() = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
};
