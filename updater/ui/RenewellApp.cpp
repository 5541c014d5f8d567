/*
 * Starts the updater. RenewellWinMain sets up the crash filter, COM and common controls, then
 * finds the language's resource library and makes it the resource instance before calling Run;
 * teardown runs in reverse order. Run builds CMainDlg with the language name and runs the message
 * loop only when the command line is not empty. The language name lives in a function-local
 * static, so GetCurrentLanguageName can hand out a reference to it.
 */
#include "RenewellApp.h"

#include <commctrl.h>
#include <objbase.h>

#include "CrashDump.h"
#include "LanguageIni.h"
#include "MainDlg.h"
#include "UpdaterLog.h"
#include "UpdaterPaths.h"
#include "UpdaterText.h"
#include "WinKit/MessageLoop.h"
#include "WinKit/Module.h"
#include "WinKit/UiSeam.h"

namespace {

const wchar_t kResourceLibrary[] = L"renewellres.dll";

CStringW& LanguageName()
{
    static CStringW s_strName;
    return s_strName;
}

}  // namespace

const CStringW& GetCurrentLanguageName()
{
    return LanguageName();
}

int RenewellWinMain(HINSTANCE, LPCWSTR pszCmdLine, int nCmdShow)
{
    InstallCrashFilter();
    WriteLog(nullptr, L"[APP] CmdLine = %s.", pszCmdLine != nullptr ? pszCmdLine : L"");
    // CoUninitialize is called only when this succeeded, and that check is made on every exit
    // path.
    const HRESULT hrCom = ::CoInitialize(nullptr);
    // Cool bar and bar classes, plus the list view and progress bar that the panes hold.
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_COOL_CLASSES | ICC_BAR_CLASSES |
                                                 ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&icc);

    const CStringW strFolder = GetModuleDirectory(nullptr);
    CLanguageIni lang(kResourceLibrary, strFolder);
    lang.Load();
    // Without a ready language.ini, COM and the crash filter are undone and the updater exits with
    // 0.
    if (lang.GetState() != CLanguageIni::StateReady) {
        WriteLog(nullptr, L"[ERR] Load resdll failed.");
        if (SUCCEEDED(hrCom))
            ::CoUninitialize();
        RemoveCrashFilter();
        return 0;
    }
    CStringW strPath;
    // A failed lookup empties the path, so the first load is skipped and the fallback in the
    // program folder is tried.
    if (!lang.GetCurrentResDllPath(strPath))
        strPath.Empty();
    HMODULE hRes = strPath.IsEmpty() ? nullptr : ::LoadLibraryW(strPath);
    if (hRes == nullptr) {
        // The plain name is looked for in the program folder only, never along the search path.
        const CStringW strFallback = strFolder + L"\\" + kResourceLibrary;
        hRes = ::LoadLibraryW(strFallback);
    }
    if (hRes == nullptr) {
        // The logged path is the one from language.ini, which may be empty when the fallback also
        // failed.
        WriteLog(nullptr, L"[ERR] Load resdll failed. path = %s.", strPath.GetString());
        if (SUCCEEDED(hrCom))
            ::CoUninitialize();
        RemoveCrashFilter();
        return 0;
    }
    WinKit::AppModule().Init(nullptr);
    // The resource instance is set before the name and Run, so the panes' strings and dialogs load
    // from this library; it is cleared again before FreeLibrary.
    WinKit::SetResourceInstance(hRes);
    lang.GetCurrentName(LanguageName());

    const int nRet = Run(pszCmdLine, nCmdShow);

    WinKit::SetResourceInstance(nullptr);
    ::FreeLibrary(hRes);
    WinKit::AppModule().Term();
    if (SUCCEEDED(hrCom))
        ::CoUninitialize();
    RemoveCrashFilter();
    return nRet;
}

int Run(LPCWSTR pszCmdLine, int nCmdShow)
{
    WinKit::CMessageLoop theLoop;
    WinKit::AppModule().AddMessageLoop(&theLoop);
    int nRet = 0;
    {
        auto* pMain = new CMainDlg(GetCurrentLanguageName());
        // With an empty or null command line, no window is created and Run returns 0; if the
        // engine is also missing, the message box is not shown.
        const bool bEmptyTail = pszCmdLine == nullptr || pszCmdLine[0] == L'\0';
        if (!pMain->IsEngineReady()) {
            // Nothing can run without the engine: say which check failed and end.
            WriteLog(nullptr, L"[ERR] %s",
                     pMain->IsEngineLibraryLoaded() ? L"m_pUpdateMgr" : L"m_UpdateMgrLib.IsLoad()");
            if (!bEmptyTail) {
                CStringW strCaption;
                strCaption.LoadString(IDS_QZ_CAPTION);
                WinKit::UiSeam().ShowMessageBox(nullptr, FormatRes(IDS_QZ_CHECK_NOT_STARTED),
                                                strCaption, MB_OK);
            }
            nRet = 1;
        } else if (!bEmptyTail && pMain->CreateMainWindow() != nullptr) {
            // Other instances are killed only once the main window exists.
            pMain->KillOtherInstances();
            pMain->ShowWindow(nCmdShow);
            nRet = theLoop.Run();
        }
        // The window is destroyed before delete, whether or not the loop ran.
        if (pMain->m_hWnd != nullptr)
            pMain->DestroyWindow();
        delete pMain;
    }
    WinKit::AppModule().RemoveMessageLoop();
    return nRet;
}
