// The application: start-up, the document command line, profile settings with the recent-file
// list, the message loop and the wait cursor.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "framework/docview.h"
#include "framework/wnd.h"

// The standard document command line: no argument is a new document, the first argument that
// is not a flag (/x or -x) names a file to open. Flags are ignored.
class CCommandLineInfo {
public:
    enum { FileNew, FileOpen } m_nShellCommand = FileNew;
    std::string m_strFileName;
};

class CWinApp : public CCmdTarget {
public:
    // The one application object is a static object of the program; the application's name is
    // string AFX_IDS_APP_TITLE when none is given here.
    explicit CWinApp(const char* lpszAppName = nullptr);
    ~CWinApp() override;

    HINSTANCE m_hInstance = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    std::string m_strAppName;
    std::string m_strRegistryKey;
    CWnd* m_pMainWnd = nullptr;
    int m_nWaitCursorCount = 0;

    // The program's own start-up. FALSE ends the program.
    virtual BOOL InitInstance() { return TRUE; }
    // The message loop, then ExitInstance. Returns the program's exit code.
    virtual int Run();
    // Saves the profile settings; returns the exit code.
    virtual int ExitInstance();

    // ---- documents ----
    // The application keeps the template (and deletes it at the end).
    void AddDocTemplate(CSingleDocTemplate* pTemplate);
    CDocument* OpenDocumentFile(const char* lpszFileName);
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    // New document or opened file, as the command line says. FALSE when no main window came of it.
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);

    // ---- profile settings under HKEY_CURRENT_USER\Software\<key>\<application name> ----
    void SetRegistryKey(const char* lpszRegistryKey);
    // Loads the recent-file list of nMaxMRU entries ("Recent File List", "File1" ...).
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    // Writes the recent-file list back (called by ExitInstance).
    void SaveStdProfileSettings();
    std::string GetProfileString(const char* lpszSection, const char* lpszEntry, const char* lpszDefault = "");
    // lpszEntry null: removes the whole section; lpszValue null: removes the entry.
    BOOL WriteProfileString(const char* lpszSection, const char* lpszEntry, const char* lpszValue);
    // Puts a file at the top of the recent-file list (once; the oldest falls off).
    void AddToRecentFileList(const char* lpszPathName);

    // ---- wait cursor ----
    // +1 shows the hourglass (counted), -1 takes one back, 0 shows it again after a message box.
    void DoWaitCursor(int nCode);

    // The frame's accelerators; TRUE when the message was translated.
    virtual BOOL PreTranslateMessage(MSG* pMsg);

protected:
    // ID_FILE_NEW: a new document (also what start-up does without arguments).
    void OnFileNew();
    // ID_FILE_OPEN: asks for a file and opens it as the document.
    void OnFileOpen();

    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<CSingleDocTemplate> m_pDocTemplate;
    UINT m_nMaxMRU = 0;
    std::vector<std::string> m_recentFiles;
    HCURSOR m_hcurWaitCursorRestore = nullptr;
    int m_nExitCode = 0;
};

CWinApp* AfxGetApp();
// Full path of the running program's own file, whatever its length.
std::string ProgramPath();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();

// The program's WinMain calls this: name, InitInstance, Run (or ExitInstance after a failed
// start-up). Returns the exit code (ExitInstance's).
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
