// Start-up of the update program: the application object and its InitInstance.
#include <windows.h>

#include "app/exit_code.h"
#include "app/main_frame.h"
#include "app/plan.h"
#include "app/tovrin_app.h"
#include "app/tovrin_doc.h"
#include "app/tovrin_view.h"
#include "res/resource.h"

// The one application object; its name "Tovrin" comes from string AFX_IDS_APP_TITLE.
CTovrinApp theApp;

int CTovrinApp::ExitInstance()
{
    CWinApp::ExitInstance();
    return static_cast<int>(ProgramExitCode);
}

BOOL CTovrinApp::InitInstance()
{
    // 1. ActiveX control containment and the three-dimensional look: nothing to switch on here;
    //    the pages' templates ask for the 3-D look themselves and the program has no ActiveX
    //    controls.
    // 2. Profile settings under HKEY_CURRENT_USER\Software\<this key>\Tovrin.
    SetRegistryKey("Local AppWizard-Generated Applications");
    // 3. The standard settings: a recent-file list of four entries, saved again on exit.
    LoadStdProfileSettings(4);
    // 4. Where the update medium is.
    SourceDir = FormSourceDir(ProgramPath());
    // 5. Document, frame and view.
    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CTovrinDoc), RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(CTovrinView)));
    // 6. The command line: no arguments makes a new document (document, frame, view).
    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    if (!ProcessShellCommand(cmdInfo))
        return FALSE;
    // 7. Show and paint the main window; the message loop starts after this.
    m_pMainWnd->ShowWindow(SW_SHOW);
    m_pMainWnd->UpdateWindow();
    return TRUE;
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
}
