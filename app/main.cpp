// Start-up of the update program: the application object and its InitInstance.
#include <windows.h>

#include "app/exit_code.h"
#include "app/main_frame.h"
#include "app/plan.h"
#include "app/switches.h"
#include "app/tovrin_app.h"
#include "app/tovrin_doc.h"
#include "app/tovrin_view.h"
#include "res/resource.h"
#include "update/update_log.h"

// The one application object; its name "Tovrin" comes from string AFX_IDS_APP_TITLE.
CTovrinApp theApp;

namespace {

// Every text of the program, the plan and the installed system's paths are Shift-JIS: on a Windows
// whose system code page is another one (another system locale, or the UTF-8 option of the region
// settings) every message and every Japanese path would come out garbled. Says so in Japanese and in
// English through the wide API, which shows both whatever the code page is; false then.
bool OnJapaneseCodePage()
{
    if (GetACP() == 932)
        return true;
    if (ProgramSwitches.Unattended())
        return false;   // nobody to tell: the exit code says it
    MessageBoxW(nullptr,
                L"このプログラムには、Windows のシステム ロケール「日本語 (日本)」（コード ページ 932）が必要です。\n"
                L"［設定］→［時刻と言語］→［言語と地域］→［管理用の言語の設定］→［システム ロケールの変更］で"
                L"「日本語 (日本)」を選び、「ベータ: ワールドワイド言語サポートで Unicode UTF-8 を使用」をオフにして、"
                L"Windows を再起動してから、もう一度実行してください。\n\n"
                L"This program needs the Japanese system locale (code page 932). In Settings > Time & Language > "
                L"Language & Region > Administrative language settings > Change system locale, choose "
                L"\"Japanese (Japan)\", clear \"Beta: Use Unicode UTF-8 for worldwide language support\", restart "
                L"Windows and run this program again.",
                L"エラー / Error", MB_OK);
    return false;
}

}   // namespace

BOOL CTovrinApp::EndAtSwitches()
{
    if (!ProgramSwitches.Refused.empty()) {
        LogRunEndedEarly("スイッチ " + ProgramSwitches.Refused + " が正しくありません", "中止（何も変更していません）");
        ProgramExitCode = ExitCode::SwitchRefused;
        return FALSE;
    }
    if (!ProgramSwitches.Unattended())
        MessageBoxA(nullptr, kSwitchHelp, "Tovrin", MB_OK | MB_ICONINFORMATION);
    ProgramExitCode = ExitCode::Updated;   // nothing to do, and nothing went wrong
    return FALSE;
}

int CTovrinApp::ExitInstance()
{
    CWinApp::ExitInstance();
    return static_cast<int>(ProgramExitCode);
}

BOOL CTovrinApp::InitInstance()
{
    // 0. A drive without a disk (a floppy taken out for the next one, an empty card reader chosen in
    //    the drive list) reads as empty instead of bringing up the system's own box about it; then
    //    the system's code page: nothing else is shown when it is not Japanese (and nothing at all
    //    when the switches ask for an update without a user).
    SetErrorMode(SetErrorMode(SEM_FAILCRITICALERRORS) | SEM_FAILCRITICALERRORS);
    ProgramSwitches = ReadSwitches(ArgumentsOf(GetCommandLineA()));
    if (!ProgramSwitches.LogPath.empty())
        UpdateLog::UseFileForAll(ProgramSwitches.LogPath);
    if (!OnJapaneseCodePage()) {
        ProgramExitCode = ExitCode::NotJapaneseSystem;
        return FALSE;
    }
    // 1. ActiveX control containment and the three-dimensional look: nothing to switch on here;
    //    the pages' templates ask for the 3-D look themselves and the program has no ActiveX
    //    controls.
    // 2. Profile settings under HKEY_CURRENT_USER\Software\<this key>\Tovrin.
    SetRegistryKey("Local AppWizard-Generated Applications");
    // 3. The standard settings: a recent-file list of four entries, saved again on exit.
    LoadStdProfileSettings(4);
    // 4. Where the update medium is.
    SourceDir = FormSourceDir(ProgramPath());
    // 4a. The switches of an unattended update: a word it does not know ends the program with one
    //     line in the log and nothing shown; /? shows what it knows.
    if (!ProgramSwitches.Refused.empty() || ProgramSwitches.Help)
        return EndAtSwitches();
    // 5. Document, frame and view.
    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CTovrinDoc), RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(CTovrinView)));
    // 6. The command line: no arguments makes a new document (document, frame, view). /VERYSILENT
    //    keeps the frame hidden from its first show on.
    if (ProgramSwitches.Mode == RunMode::VerySilent)
        m_nCmdShow = SW_HIDE;
    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    if (!ProcessShellCommand(cmdInfo))
        return FALSE;
    // 7. Show and paint the main window; the message loop starts after this. /VERYSILENT keeps it
    //    hidden for the whole run.
    if (ProgramSwitches.Mode == RunMode::VerySilent)
        return TRUE;
    m_pMainWnd->ShowWindow(SW_SHOW);
    m_pMainWnd->UpdateWindow();
    return TRUE;
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
}
