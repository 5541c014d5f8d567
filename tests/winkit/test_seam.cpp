// The UI seam, the file dialog shown through it and the COM holders.
#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>

#include <string>
#include <vector>

#include "WinKit/Com.h"
#include "WinKit/FileDialog.h"
#include "WinKit/UiSeam.h"

using namespace WinKit;

namespace {

// Answers every blocking call and remembers what was asked.
class CRecordingSeam : public IUiSeam {
public:
    // Text and caption are joined with a bar so a single vector keeps message boxes and shell
    // calls in the order they happened; IDOK comes back whatever style uType asks for.
    int ShowMessageBox(HWND, LPCWSTR pszText, LPCWSTR pszCaption, UINT uType) override
    {
        m_texts.push_back(std::wstring(pszText) + L"|" + pszCaption);
        m_uLastType = uType;
        return IDOK;
    }
    BOOL ShowOpenFileDialog(OPENFILENAMEW* pOfn) override { return Answer(pOfn, true); }
    BOOL ShowSaveFileDialog(OPENFILENAMEW* pOfn) override { return Answer(pOfn, false); }
    HINSTANCE RunShellExecute(HWND, LPCWSTR pszOperation, LPCWSTR pszFile, LPCWSTR, LPCWSTR,
                              INT) override
    {
        m_texts.push_back(std::wstring(pszOperation) + L" " + pszFile);
        // ShellExecute callers read a result above 32 as success, and 42 lets the test see that
        // the seam's own value comes back unchanged.
        return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
    }
    BOOL PlayMessageBeep(UINT) override
    {
        ++m_nBeeps;
        return TRUE;
    }

    // The whole OPENFILENAMEW and the initial name are copied before anything is written, so tests
    // see the settings as the dialog built them. The filter walk steps past each string's
    // terminator until it reaches an empty string, e.g. "Text files(*.txt)" then "*.txt". An empty
    // m_strAnswer answers FALSE like a cancel and leaves lpstrFile alone; otherwise the answer is
    // copied, cut to nMaxFile characters including the terminator.
    BOOL Answer(OPENFILENAMEW* pOfn, bool bOpen)
    {
        m_bLastOpen = bOpen;
        m_ofn = *pOfn;
        m_strInitialName = pOfn->lpstrFile;
        for (const wchar_t* p = pOfn->lpstrFilter; p != nullptr && *p != 0;
             p += ::lstrlenW(p) + 1) {
            m_filterParts.push_back(p);
        }
        if (m_strAnswer.empty())
            return FALSE;
        ::lstrcpynW(pOfn->lpstrFile, m_strAnswer.c_str(), static_cast<int>(pOfn->nMaxFile));
        return TRUE;
    }

    std::vector<std::wstring> m_texts;
    UINT m_uLastType = 0;
    int m_nBeeps = 0;
    bool m_bLastOpen = false;
    // A shallow copy: its pointers still point into the dialog's own buffers, so they are read
    // only while that dialog exists.
    OPENFILENAMEW m_ofn = {};
    std::wstring m_strInitialName;
    std::vector<std::wstring> m_filterParts;
    // While this stays empty, every file dialog shown through the seam reports a cancel.
    std::wstring m_strAnswer;
};

TEST(UiSeam, TestsReplaceTheBlockingCalls)
{
    CRecordingSeam seam;
    {
        // The override lasts only for this inner block; the check after it shows UiSeam() no
        // longer returns the recording seam once the override is destroyed.
        CUiSeamOverride use(&seam);
        EXPECT_EQ(UiSeam().ShowMessageBox(nullptr, L"text", L"caption", MB_ICONINFORMATION), IDOK);
        EXPECT_EQ(reinterpret_cast<INT_PTR>(
                      UiSeam().RunShellExecute(nullptr, L"open", L"a.txt", nullptr, nullptr, 1)),
                  42);
        // static_cast<UINT>(-1) is 0xFFFFFFFF, the simple-beep value MessageBeep takes; the seam
        // only counts the call.
        UiSeam().PlayMessageBeep(static_cast<UINT>(-1));
    }
    EXPECT_EQ(seam.m_texts, (std::vector<std::wstring>{L"text|caption", L"open a.txt"}));
    EXPECT_EQ(seam.m_uLastType, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(seam.m_nBeeps, 1);
    EXPECT_NE(&UiSeam(), static_cast<IUiSeam*>(&seam));  // the platform's again
}

TEST(FileDialog, BuildsTheSettingsAndReadsTheAnswer)
{
    CRecordingSeam seam;
    CUiSeamOverride use(&seam);
    seam.m_strAnswer = L"C:\\out\\history.txt";
    // The filter is given with bars, yet the seam walks it as NUL-separated parts, so CFileDialog
    // must convert it before showing.
    CFileDialog dlg(FALSE, L"txt", L"12345.txt", OFN_OVERWRITEPROMPT, L"Text files(*.txt)|*.txt|");
    EXPECT_EQ(dlg.DoModal(nullptr), IDOK);
    EXPECT_FALSE(seam.m_bLastOpen);
    EXPECT_EQ(seam.m_strInitialName, L"12345.txt");
    EXPECT_EQ(seam.m_filterParts, (std::vector<std::wstring>{L"Text files(*.txt)", L"*.txt"}));
    // OFN_EXPLORER and OFN_ENABLEHOOK are added by CFileDialog on top of the caller's
    // OFN_OVERWRITEPROMPT.
    EXPECT_TRUE(seam.m_ofn.Flags & OFN_EXPLORER);
    EXPECT_TRUE(seam.m_ofn.Flags & OFN_ENABLEHOOK);
    EXPECT_TRUE(seam.m_ofn.Flags & OFN_OVERWRITEPROMPT);
    EXPECT_EQ(seam.m_ofn.nMaxFile, static_cast<DWORD>(MAX_PATH));
    EXPECT_STREQ(seam.m_ofn.lpstrDefExt, L"txt");
    EXPECT_STREQ(dlg.GetPathName(), L"C:\\out\\history.txt");
    // The file name is the part after the last backslash of the path the seam wrote back.
    EXPECT_STREQ(dlg.GetFileName(), L"history.txt");

    // A filter already in the platform's form, and a cancelled open dialog.
    seam.m_strAnswer.clear();
    // Cleared because Answer appends, and the second dialog's parts must be compared alone.
    seam.m_filterParts.clear();
    // The literal adds its own terminator after the last \0, which gives the empty string that
    // ends the filter walk.
    const wchar_t szFilter[] = L"Backup(*.dbk)\0*.dbk\0";
    CFileDialog open(TRUE, nullptr, L"*.dbk", OFN_HIDEREADONLY, szFilter);
    // With no answer the seam returns FALSE, which DoModal reports as IDCANCEL.
    EXPECT_EQ(open.DoModal(nullptr), IDCANCEL);
    EXPECT_TRUE(seam.m_bLastOpen);
    EXPECT_EQ(seam.m_filterParts, (std::vector<std::wstring>{L"Backup(*.dbk)", L"*.dbk"}));
}

TEST(FileDialog, LongInitialNamesAreCut)
{
    CRecordingSeam seam;
    CUiSeamOverride use(&seam);
    // 400 characters into a MAX_PATH buffer: 259 are kept and the last slot holds the terminator.
    std::wstring strLong(400, L'a');
    CFileDialog dlg(FALSE, nullptr, strLong.c_str());
    dlg.DoModal(nullptr);
    EXPECT_EQ(seam.m_strInitialName.size(), static_cast<size_t>(MAX_PATH - 1));
}

// A dialog whose hook refuses names: the hook answers through the result slot.
class CRefusingDialog : public CFileDialog {
public:
    CRefusingDialog() : CFileDialog(FALSE) {}
    // The count shows the hook routed CDN_FILEOK to this override.
    BOOL OnFileOK(LPOFNOTIFYW) override
    {
        ++m_nAsked;
        return TRUE;
    }
    int m_nAsked = 0;
};

TEST(FileDialog, HookTurnsNotificationsIntoCalls)
{
    CRefusingDialog dlg;
    // A real hidden window is needed because the hook stores the handle and the test compares it.
    HWND hHook = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
    // The dialog's own OPENFILENAMEW goes in lParam, as WM_INITDIALOG delivers it to a hook; from
    // it the hook finds dlg and records the window.
    EXPECT_EQ(CFileDialog::HookProc(hHook, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&dlg.m_ofn)),
              TRUE);
    EXPECT_EQ(dlg.m_hWndHook, hHook);
    // Built the way CDN_FILEOK arrives: lpOFN points back at the dialog's structure.
    OFNOTIFYW nofn = {};
    nofn.hdr.hwndFrom = hHook;
    nofn.hdr.code = CDN_FILEOK;
    nofn.lpOFN = &dlg.m_ofn;
    EXPECT_EQ(CFileDialog::HookProc(hHook, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nofn)), 1u);
    EXPECT_EQ(dlg.m_nAsked, 1);
    ::DestroyWindow(hHook);
}

// ---- COM holders -------------------------------------------------------------------------------

TEST(ComHolders, BstrCopiesMovesAndGivesUp)
{
    CComBSTR a(L"text");
    EXPECT_EQ(a.Length(), 4u);
    // The copy gets its own allocation rather than sharing a's string.
    CComBSTR b(a);
    EXPECT_NE(static_cast<BSTR>(a), static_cast<BSTR>(b));
    EXPECT_STREQ(b, L"text");
    // Moving leaves the source holding null.
    CComBSTR c(std::move(b));
    EXPECT_EQ(static_cast<BSTR>(b), nullptr);
    // Detach hands ownership to the caller, which is why SysFreeString follows.
    BSTR raw = c.Detach();
    EXPECT_STREQ(raw, L"text");
    ::SysFreeString(raw);
    // With an explicit count the embedded NUL is kept: "a", NUL, "b" is three characters.
    CComBSTR withNul(3, L"a\0b");
    EXPECT_EQ(withNul.Length(), 3u);
    CComBSTR empty;
    EXPECT_EQ(empty.Length(), 0u);
}

TEST(ComHolders, ComPointerCountsReferences)
{
    ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    {
        // The holders live in this block so they release their references before CoUninitialize.
        CComPtr<IStream> pStream;
        // TRUE lets the stream free its memory on its final release.
        ASSERT_EQ(::CreateStreamOnHGlobal(nullptr, TRUE, &pStream), S_OK);
        CComPtr<IStream> pCopy = pStream;
        CComPtr<ISequentialStream> pSeq;
        // QueryInterface on the copy yields the same object under ISequentialStream, so the write
        // lands in the one stream.
        EXPECT_EQ(pCopy.QueryInterface(&pSeq), S_OK);
        ULONG cb = 0;
        EXPECT_EQ(pSeq->Write("abc", 3, &cb), S_OK);
        EXPECT_EQ(cb, 3u);
        // Release drops only the copy's reference and nulls it; pStream keeps the stream alive, so
        // Stat still sees the 3 bytes.
        pCopy.Release();
        EXPECT_EQ(static_cast<IStream*>(pCopy), nullptr);
        STATSTG st = {};
        // STATFLAG_NONAME spares a name allocation that would otherwise need CoTaskMemFree.
        EXPECT_EQ(pStream->Stat(&st, STATFLAG_NONAME), S_OK);
        EXPECT_EQ(st.cbSize.QuadPart, 3u);
    }
    ::CoUninitialize();
}

}  // namespace
