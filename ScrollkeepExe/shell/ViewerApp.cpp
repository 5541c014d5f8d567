#include "ViewerApp.h"

#include <commctrl.h>
#include <objbase.h>

#include <new>
#include <utility>

#include "EmotionManager.h"
#include "LanguageIni.h"
#include "LeftTreeView.h"
#include "LoginDlg.h"
#include "NcSkinFlag.h"
#include "ScrollkeepData.h"
#include "StartKeyword.h"
#include "StoreHost.h"
#include "ViewerCommandLine.h"
#include "ViewerMessages.h"
#include "ViewerResources.h"
#include "WinKit/MessageLoop.h"
#include "WinKit/Module.h"
#include "WinKit/Strings.h"
#include "WinKit/UiSeam.h"

HINSTANCE g_hResInstance = nullptr;
HHOOK g_hKeyboardHook = nullptr;

const wchar_t kOpenHistoryFailedText[] = L"打开历史记录失败！";

// Built in: without the resource library there is no text of the user's language to show.
const wchar_t kStartFailedText[] =
    L"无法加载界面资源（language.ini 或 ScrollkeepRes.dll），程序无法启动。\r\n"
    L"The user interface resources (language.ini or ScrollkeepRes.dll) could not be loaded.";
const wchar_t kStartFailedCaption[] = L"提示";

namespace {

const wchar_t kResourceLibrary[] = L"ScrollkeepRes.dll";

CStringW ResString(UINT nID)
{
    CStringW s;
    s.LoadString(nID);
    return s;
}

int ShowBox(HWND hWndOwner, const wchar_t* pszText, UINT uType)
{
    return WinKit::UiSeam().ShowMessageBox(hWndOwner, pszText, ResString(IDS_SK_BOX_CAPTION),
                                           uType);
}

// The store's one notice, as a message box on the desktop.
class CShellStoreNotice : public IStoreNotice {
public:
    void OnHistoryDamaged() override
    {
        WinKit::UiSeam().ShowMessageBox(::GetDesktopWindow(), StoreHost::kDamagedHistoryText,
                                        StoreHost::kDamagedHistoryCaption, MB_ICONINFORMATION);
    }
};

// The resource library of the current language, when the current language is one of the three
// the language menu offers.
CStringW ResourceLibraryPath(CLanguageIni& lang)
{
    CStringW strPath;
    const int nIndex = lang.GetCurrentIndex();
    if (lang.GetState() == CLanguageIni::StateReady && nIndex >= 1 && nIndex <= 3) {
        if (!lang.GetResDllPath(nIndex, strPath))
            strPath.Empty();
    }
    return strPath;
}

}  // namespace

int ScrollkeepWinMain(HINSTANCE, LPCWSTR pszCmdLine, int nCmdShow)
{
    const HRESULT hrCom = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_COOL_CLASSES | ICC_BAR_CLASSES |
                                                 ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES |
                                                 ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&icc);

    int nRet = -1;
    {
        CLanguageIni lang(kResourceLibrary, StoreHost::GetProgramFolder());
        const CStringW strPath = ResourceLibraryPath(lang);
        HMODULE hRes = strPath.IsEmpty() ? nullptr : ::LoadLibraryW(strPath);
        if (hRes != nullptr) {
            g_hResInstance = hRes;
            WinKit::AppModule().Init(hRes);
            WinKit::SetResourceInstance(hRes);
            HMODULE hRichEdit = ::LoadLibraryW(L"RICHED20.DLL");
            InitNcSkinFlag();

            CShellStoreNotice notice;
            IStoreNotice* pOldNotice = StoreHost::SetNotice(&notice);
            nRet = Run(pszCmdLine, nCmdShow);
            StoreHost::SetNotice(pOldNotice);
            // The emotion pictures are COM objects: they go while COM still runs.
            if (CEmotionManager* pEmotions = CEmotionManager::GetInstance()) {
                pEmotions->ReleasePictures();
            }

            if (hRichEdit != nullptr)
                ::FreeLibrary(hRichEdit);
            WinKit::SetResourceInstance(nullptr);
            WinKit::AppModule().Init(nullptr);
            ::FreeLibrary(hRes);
            g_hResInstance = nullptr;
            WinKit::AppModule().Term();
        } else {
            WinKit::UiSeam().ShowMessageBox(nullptr, kStartFailedText, kStartFailedCaption,
                                            MB_OK | MB_ICONERROR);
        }
    }
    if (SUCCEEDED(hrCom))
        ::CoUninitialize();
    return nRet;
}

int Run(LPCWSTR pszCmdLine, int nCmdShow)
{
    CViewerApp app;
    return app.Run(pszCmdLine, nCmdShow);
}

// ---- CViewerApp -------------------------------------------------------------------------------

CViewerApp::CViewerApp() = default;

CViewerApp::~CViewerApp()
{
    TearDown();
}

void CViewerApp::TearDown()
{
    RemoveKeyboardHook();
    m_pLogin.reset();
    // The main window object goes before the marker: its destructor releases the data manager.
    m_pMainFrame.reset();
    if (m_dlgProgress.IsWindow())
        m_dlgProgress.DestroyWindow();
    ReleaseOwner();
}

int CViewerApp::Run(LPCWSTR pszCmdLine, int nCmdShow)
{
    WinKit::CMessageLoop theLoop;
    WinKit::AppModule().AddMessageLoop(&theLoop);
    const ViewerStart start =
        ParseViewerCommandLine(pszCmdLine, ReadStartKeyword(StoreHost::GetProgramFolder()));
    bool bRunLoop = true;
    if (start.IsClientStart()) {
        // The client vouches for the owner: no login window, no password.
        SetStartedByClient(true);
        const CStringW strProgramPath = StoreHost::GetProgramFolder() + L"Scrollkeep.exe";
        if (CheckSingleInstance(start.owner, false)) {
            if (OpenHistory(strProgramPath, start.owner) < 0) {
                ReleaseOwner();
                ::PostQuitMessage(0);
            } else if (start.form == ViewerStartForm::Command) {
                CreateMainFrameForCommand(start.dwKind, start.strText);
            } else {
                CreateMainFrame(start.peer);
            }
        }
    } else {
        m_pLogin.reset(new (std::nothrow) CLoginDlg(*this));
        if (m_pLogin == nullptr || m_pLogin->Create(nullptr) == nullptr) {
            bRunLoop = false;
        } else {
            m_pLogin->ShowWindow(nCmdShow);
        }
    }
    const int nRet = bRunLoop ? theLoop.Run() : 0;
    // The windows go while the loop they registered with still exists.
    TearDown();
    WinKit::AppModule().RemoveMessageLoop();
    return nRet;
}

CStringW CViewerApp::MakeMarkerTitle(const CUserID& owner)
{
    CStringW strTitle;
    strTitle.Format(ResString(IDS_SK_MARKER_TITLE), owner.FormatW().GetString());
    return strTitle;
}

CStringW CViewerApp::MakeOwnerMutexName(const CUserID& owner)
{
    // The ID text, not the marker title: the title follows the language, the owner does not.
    return CStringW(L"Local\\Scrollkeep.Viewer.") + owner.FormatW();
}

// ---- keyboard hook ----------------------------------------------------------------------------

void CViewerApp::InstallKeyboardHook()
{
    if (g_hKeyboardHook != nullptr)
        return;
    g_hKeyboardHook = ::SetWindowsHookExW(WH_KEYBOARD, CLoginDlg::KeyboardHookProc, nullptr,
                                          ::GetCurrentThreadId());
}

void CViewerApp::RemoveKeyboardHook()
{
    if (g_hKeyboardHook == nullptr)
        return;
    ::UnhookWindowsHookEx(g_hKeyboardHook);
    g_hKeyboardHook = nullptr;
}

// ---- single instance --------------------------------------------------------------------------

void CViewerApp::ReleaseOwner()
{
    if (m_wndMarker.IsWindow())
        m_wndMarker.DestroyWindow();
    m_ownerMutex.Close();
}

void CViewerApp::OnMainFrameDestroyed() noexcept
{
    try {
        ReleaseOwner();
    } catch (...) {
    }
}

bool CViewerApp::CheckSingleInstance(const CUserID& owner, bool bInteractive, HWND hWndBoxOwner)
{
    const CStringW strTitle = MakeMarkerTitle(owner);
    HWND hFound = ::FindWindowW(nullptr, strTitle);
    bool bRunning = hFound != nullptr && ::IsWindow(hFound);
    WinKit::CHandle mutex;
    if (!bRunning) {
        // Whoever creates the owner's mutex first is the one viewer of that owner.
        mutex.Attach(::CreateMutexW(nullptr, FALSE, MakeOwnerMutexName(owner)));
        if (mutex.IsValid() && ::GetLastError() == ERROR_ALREADY_EXISTS) {
            mutex.Close();
            bRunning = true;
        }
    }
    if (bRunning) {
        if (bInteractive) {
            // No keys reach the login while its box is up.
            const bool bHooked = g_hKeyboardHook != nullptr;
            RemoveKeyboardHook();
            ShowBox(hWndBoxOwner, ResString(IDS_SK_ALREADY_RUNNING), MB_OK | MB_ICONINFORMATION);
            if (bHooked && hWndBoxOwner != nullptr && ::IsWindow(hWndBoxOwner))
                InstallKeyboardHook();
            if (hFound != nullptr && ::IsWindow(hFound)) {
                if (::IsIconic(hFound))
                    ::ShowWindow(hFound, SW_RESTORE);
                ::SetWindowPos(hFound, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
                ::SetForegroundWindow(hFound);
            }
        } else {
            ::PostQuitMessage(0);
        }
        return false;
    }

    ReleaseOwner();
    m_ownerMutex = std::move(mutex);
    m_wndMarker.Create(::GetDesktopWindow(), nullptr, strTitle, WS_OVERLAPPEDWINDOW);
    return true;
}

// ---- history ----------------------------------------------------------------------------------

int CViewerApp::OpenHistory(const wchar_t* /*pszProgramPath*/, const CUserID& owner,
                            const wchar_t* pszPassword)
{
    m_nOpenResult = -1;
    CScrollkeepData* pData = CScrollkeepData::GetInstance();
    if (pData == nullptr)
        return -1;
    m_ownerId = owner;
    pData->m_ownerId = owner;
    // The client keeps the database up to date; what it sends the viewer changes the caches only.
    pData->m_bNoDbWrite = 1;

    if (!owner.IsValid()) {
        m_nOpenResult = CScrollkeepData::OPEN_NO_FILE;
        return m_nOpenResult;
    }
    int nResult = 0;
    try {
        if (!m_bStartedByClient) {
            nResult = pData->Open(owner, true, pszPassword != nullptr ? pszPassword : L"");
        } else {
            nResult = pData->Open(owner, false, nullptr);
        }
    } catch (...) {
        nResult = kOpenFailedByException;
    }
    m_nOpenResult = nResult;
    if (!m_bStartedByClient)
        return nResult;
    // A client start builds the main window whatever the store answered, except without a store.
    return (nResult < 0 && nResult != kOpenFailedByException) ? -1 : 0;
}

// ---- main window ------------------------------------------------------------------------------

HWND CViewerApp::CreateMainFrame(const CUserID& peer)
{
    return CreateMainFrameImpl(false, peer, 0, CStringW());
}

HWND CViewerApp::CreateMainFrameForCommand(DWORD dwKind, const CStringW& strText)
{
    return CreateMainFrameImpl(true, m_ownerId, dwKind, strText);
}

HWND CViewerApp::CreateMainFrameImpl(bool bCommand, const CUserID& peer, DWORD dwKind,
                                     const CStringW& strText)
{
    std::unique_ptr<CHistoryMainFrame> pFrame(new (std::nothrow) CHistoryMainFrame);
    HWND hFrame = pFrame != nullptr ? pFrame->CreateMainWindow() : nullptr;
    if (hFrame == nullptr) {
        // Nothing can be shown: the owner goes so that the next start is not turned away.
        pFrame.reset();
        ReleaseOwner();
        ::PostQuitMessage(-1);
        return nullptr;
    }
    m_pMainFrame = std::move(pFrame);
    CHistoryMainFrame& frame = *m_pMainFrame;

    // From now on the main window is the marker; the owner's mutex stays here until it goes.
    frame.SetWindowText(MakeMarkerTitle(m_ownerId));
    if (m_wndMarker.IsWindow())
        m_wndMarker.DestroyWindow();
    frame.SetOwner(this);

    if (m_dlgProgress.Create(hFrame) != nullptr) {
        m_dlgProgress.ShowWindow(SW_SHOW);
        m_dlgProgress.UpdateWindow();
    }
    m_dlgProgress.SetPos(10);
    // The views show the store they are handed; this is the one place that hands it out.
    CScrollkeepData* pViewData = CScrollkeepData::GetInstance();
    frame.GetTree().SetData(pViewData);
    frame.GetContentView().SetData(pViewData);
    frame.GetFindBar().SetData(pViewData);
    frame.GetTree().Build();
    m_dlgProgress.SetPos(40);
    frame.GetContentView().RefreshAll();
    m_dlgProgress.SetPos(95);
    frame.GetTree().SelectByKind(kViewPersonsRoot, 0);
    frame.GetContentView().SwitchView(kViewPersonsRoot, 0);
    g_hMainWnd = hFrame;
    frame.BringWindowToTop();
    m_dlgProgress.SetPos(100);
    if (m_dlgProgress.IsWindow())
        m_dlgProgress.DestroyWindow();
    frame.ShowWindow(SW_SHOWNORMAL);
    // The day's backup copy runs on a thread of its own from now on: the start never waits for
    // it, and the data manager stops it when the main window goes.
    if (CScrollkeepData* pData = CScrollkeepData::GetInstance())
        pData->StartDailyBackup();

    // A client start over a store that did not open still gets its window, and is told so.
    if (m_bStartedByClient && m_nOpenResult != 0)
        ShowBox(hFrame, kOpenHistoryFailedText, MB_OK | MB_ICONINFORMATION);

    if (!::IsWindow(hFrame))
        return hFrame;
    // Open requests of the client that came while the window was being filled run now, in order.
    frame.PostMessage(WM_SK_FLUSH_CLIENT_OPENS);
    if (!bCommand) {
        if (peer != m_ownerId)
            frame.OpenPersonHistory(peer);
    } else if (dwKind == 1) {
        frame.OpenMeetingHistory(strText);
    } else if (dwKind == 2) {
        frame.OpenGroupHistory(strText);
    }
    return hFrame;
}
