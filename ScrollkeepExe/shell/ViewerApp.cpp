#include "ViewerApp.h"

#include <commctrl.h>
#include <objbase.h>

#include "EmotionManager.h"
#include "LanguageIni.h"
#include "LoginDlg.h"
#include "StartKeyword.h"
#include "StoreHost.h"
#include "ViewerCommandLine.h"
#include "WinKit/MessageLoop.h"
#include "WinKit/Module.h"
#include "NcSkinFlag.h"
#include "WinKit/Strings.h"
#include "WinKit/UiSeam.h"

HINSTANCE g_hResInstance = nullptr;

// Built in: without the resource library there is no text of the user's language to show.
const wchar_t kStartFailedText[] =
    L"无法加载界面资源（language.ini 或 ScrollkeepRes.dll），程序无法启动。\r\n"
    L"The user interface resources (language.ini or ScrollkeepRes.dll) could not be loaded.";
const wchar_t kStartFailedCaption[] = L"提示";

namespace {

const wchar_t kResourceLibrary[] = L"ScrollkeepRes.dll";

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
    WinKit::CMessageLoop theLoop;
    WinKit::AppModule().AddMessageLoop(&theLoop);
    int nRet = 0;
    {
        CLoginDlg dlgMain;
        const ViewerStart start =
            ParseViewerCommandLine(pszCmdLine, ReadStartKeyword(StoreHost::GetProgramFolder()));
        bool bRunLoop = true;
        if (start.IsClientStart()) {
            dlgMain.SetStartedByClient(true);
            const CStringW strProgramPath = StoreHost::GetProgramFolder() + L"Scrollkeep.exe";
            if (dlgMain.CheckSingleInstance(start.owner, false)) {
                if (dlgMain.OpenHistory(strProgramPath, start.owner) < 0) {
                    dlgMain.CloseAndQuit(0);
                } else if (start.form == ViewerStartForm::Command) {
                    dlgMain.CreateMainFrameForCommand(start.dwKind, start.strText);
                } else {
                    dlgMain.CreateMainFrame(start.peer);
                }
            }
        } else if (dlgMain.Create(nullptr) == nullptr) {
            bRunLoop = false;
        } else {
            dlgMain.ShowWindow(nCmdShow);
        }
        if (bRunLoop)
            nRet = theLoop.Run();
        WinKit::AppModule().RemoveMessageLoop();
    }
    return nRet;
}
