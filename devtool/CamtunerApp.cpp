/*
 * Registers the common control classes, then runs the settings dialog modally as the whole
 * program.
 */
#include "CamtunerApp.h"

#include <commctrl.h>

#include "CamtunerDlg.h"

CCamtunerApp theApp;

BOOL CCamtunerApp::InitInstance()
{
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&icc);
    CCamtunerDlg dlg;
    dlg.DoModal(nullptr);
    return FALSE;
}
