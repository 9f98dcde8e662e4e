/*
 * Runs the application: AfxWinMain fills the instance fields and calls InitInstance, then Run's
 * message loop, and both paths end in ExitInstance, which writes the recent-file list to the
 * registry. The application object registers itself in a global when constructed, and the Afx
 * accessors read that global. Documents go through the one template the application owns.
 * LoadStdProfileSettings must set the list's length first, because AddToRecentFileList and
 * SaveStdProfileSettings do nothing while it is 0.
 */
#include "framework/framework.h"
#include "framework/handle.h"

#include <commdlg.h>

#include <cstring>

#include <cstdlib>

namespace {

// Set by the constructor and cleared only by the object that set it.
CWinApp* g_app = nullptr;

const char kRecentFileSection[] = "Recent File List";

std::string RecentFileEntry(size_t index) { return "File" + std::to_string(index + 1); }

}   // namespace

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }
HINSTANCE AfxGetInstanceHandle() { return g_app ? g_app->m_hInstance : ::GetModuleHandleA(nullptr); }

CWinApp::CWinApp(const char* lpszAppName)
{
    if (lpszAppName)
        m_strAppName = lpszAppName;
    g_app = this;
}

CWinApp::~CWinApp()
{
    if (g_app == this)
        g_app = nullptr;
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_FILE_NEW, OnFileNew)
ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
END_MESSAGE_MAP()

int AfxWinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int nCmdShow)
{
    CWinApp* app = AfxGetApp();
    app->m_hInstance = hInstance;
    app->m_nCmdShow = nCmdShow;
    // A name given to the constructor wins; otherwise string resource AFX_IDS_APP_TITLE is read
    // into a 256-byte buffer.
    if (app->m_strAppName.empty()) {
        char name[256] = "";
        ::LoadStringA(hInstance, AFX_IDS_APP_TITLE, name, sizeof name);
        app->m_strAppName = name;
    }
    // A failed start-up destroys any main window it made and still goes through ExitInstance, so
    // the recent-file list is saved and its exit code returned.
    if (!app->InitInstance()) {
        if (app->m_pMainWnd)
            app->m_pMainWnd->DestroyWindow();
        return app->ExitInstance();
    }
    return app->Run();
}

// ---- message loop ---------------------------------------------------------------------------

int CWinApp::Run()
{
    MSG msg;
    for (;;) {
        BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {   // WM_QUIT
            m_nExitCode = static_cast<int>(msg.wParam);
            break;
        }
        // GetMessageA returns -1 on error, which must not be handled as a message: the loop ends
        // with exit code 1.
        if (got == -1) {
            m_nExitCode = 1;
            break;
        }
        if (!PreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    return ExitInstance();
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg)
{
    // Only a main window that is a CFrameWnd pre-translates; otherwise every message goes to
    // TranslateMessage and DispatchMessageA.
    auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd);
    return frame != nullptr && frame->PreTranslateMessage(pMsg);
}

int CWinApp::ExitInstance()
{
    SaveStdProfileSettings();
    return m_nExitCode;
}

// ---- documents ------------------------------------------------------------------------------

void CWinApp::AddDocTemplate(CSingleDocTemplate* pTemplate) { m_pDocTemplate.reset(pTemplate); }

CDocument* CWinApp::OpenDocumentFile(const char* lpszFileName)
{
    return m_pDocTemplate ? m_pDocTemplate->OpenDocumentFile(lpszFileName) : nullptr;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    // Starts at 1 to skip the program's name. The command becomes FileOpen at the first argument
    // not starting with / or -, so later ones are ignored.
    for (int i = 1; i < __argc; ++i) {
        const char* param = __argv[i];
        if (param[0] == '/' || param[0] == '-')
            continue;
        if (rCmdInfo.m_nShellCommand == CCommandLineInfo::FileNew) {
            rCmdInfo.m_nShellCommand = CCommandLineInfo::FileOpen;
            rCmdInfo.m_strFileName = param;
        }
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo)
{
    if (rCmdInfo.m_nShellCommand == CCommandLineInfo::FileOpen)
        return OpenDocumentFile(rCmdInfo.m_strFileName.c_str()) != nullptr;
    // With no file to open, success means the template made a main window.
    OnFileNew();
    return m_pMainWnd != nullptr;
}

void CWinApp::OnFileNew()
{
    if (m_pDocTemplate)
        m_pDocTemplate->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen()
{
    char path[MAX_PATH] = "";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
    // Display text and pattern pairs, ended by an extra null: the explicit \0 plus the literal's
    // own terminator.
    ofn.lpstrFilter = "すべてのファイル (*.*)\0*.*\0";
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    if (::GetOpenFileNameA(&ofn))
        OpenDocumentFile(path);
}

// ---- profile settings -----------------------------------------------------------------------

void CWinApp::SetRegistryKey(const char* lpszRegistryKey) { m_strRegistryKey = lpszRegistryKey; }

namespace {

// HKEY_CURRENT_USER\Software\<key>\<application>[\<section>], made when create is true.
UniqueRegKey OpenProfileKey(const CWinApp& app, const char* section, bool create)
{
    UniqueRegKey key;
    if (app.m_strRegistryKey.empty())
        return key;
    std::string path = "Software\\" + app.m_strRegistryKey + "\\" + app.m_strAppName;
    if (section)
        path += std::string("\\") + section;
    LONG rc = create ? ::RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                                         key.receive(), nullptr)
                     : ::RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.receive());
    if (rc != ERROR_SUCCESS)
        key.release();   // nothing was opened
    return key;
}

}   // namespace

std::string CWinApp::GetProfileString(const char* lpszSection, const char* lpszEntry, const char* lpszDefault)
{
    std::string value = lpszDefault ? lpszDefault : "";
    UniqueRegKey key = OpenProfileKey(*this, lpszSection, false);
    if (!key)
        return value;
    DWORD type = 0, size = 0;
    // The first query asks only for type and byte count; the extra zero byte keeps the buffer
    // terminated even if the stored string lacks its null.
    if (::RegQueryValueExA(key.get(), lpszEntry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
        std::vector<char> buf(size + 1, '\0');
        if (::RegQueryValueExA(key.get(), lpszEntry, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) ==
            ERROR_SUCCESS)
            value = buf.data();
    }
    return value;
}

BOOL CWinApp::WriteProfileString(const char* lpszSection, const char* lpszEntry, const char* lpszValue)
{
    // A null entry deletes the section's whole key under the application key; a section that is
    // not there counts as deleted.
    if (lpszEntry == nullptr) {
        UniqueRegKey app = OpenProfileKey(*this, nullptr, true);
        if (!app)
            return FALSE;
        LONG rc = ::RegDeleteKeyA(app.get(), lpszSection);
        return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
    }
    UniqueRegKey key = OpenProfileKey(*this, lpszSection, true);
    if (!key)
        return FALSE;
    LONG rc;
    if (lpszValue == nullptr)
        rc = ::RegDeleteValueA(key.get(), lpszEntry);
    else
        rc = ::RegSetValueExA(key.get(), lpszEntry, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszValue),
                              static_cast<DWORD>(std::strlen(lpszValue) + 1));
    return rc == ERROR_SUCCESS;
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU)
{
    m_nMaxMRU = nMaxMRU;
    m_recentFiles.clear();
    // Missing or empty entries are skipped, so stored File1 and File3 give a list of two, saved
    // back as File1 and File2.
    for (UINT i = 0; i < nMaxMRU; ++i) {
        std::string name = GetProfileString(kRecentFileSection, RecentFileEntry(i).c_str());
        if (!name.empty())
            m_recentFiles.push_back(name);
    }
}

void CWinApp::SaveStdProfileSettings()
{
    if (m_nMaxMRU == 0)
        return;
    // Deleting the section first keeps entries beyond the current list, such as File4 of an
    // earlier longer list, from surviving the rewrite.
    WriteProfileString(kRecentFileSection, nullptr, nullptr);
    for (size_t i = 0; i < m_recentFiles.size(); ++i)
        WriteProfileString(kRecentFileSection, RecentFileEntry(i).c_str(), m_recentFiles[i].c_str());
}

void CWinApp::AddToRecentFileList(const char* lpszPathName)
{
    if (m_nMaxMRU == 0)
        return;
    // A path already listed, compared without case, moves to the top instead of appearing twice:
    // with 4 as the maximum and A,B,C,D, adding C gives C,A,B,D, and adding E gives E,A,B,C.
    for (auto it = m_recentFiles.begin(); it != m_recentFiles.end(); ++it) {
        if (::lstrcmpiA(it->c_str(), lpszPathName) == 0) {
            m_recentFiles.erase(it);
            break;
        }
    }
    m_recentFiles.insert(m_recentFiles.begin(), lpszPathName);
    if (m_recentFiles.size() > m_nMaxMRU)
        m_recentFiles.resize(m_nMaxMRU);
}

// ---- wait cursor ----------------------------------------------------------------------------

void CWinApp::DoWaitCursor(int nCode)
{
    // The count never drops below 0. Only the step from 0 to 1 keeps the cursor shown before the
    // hourglass, and a -1 that reaches 0 restores it (the arrow when none was kept).
    m_nWaitCursorCount += nCode;
    if (m_nWaitCursorCount < 0)
        m_nWaitCursorCount = 0;
    if (m_nWaitCursorCount > 0) {
        HCURSOR previous = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
        if (nCode > 0 && m_nWaitCursorCount == 1)
            m_hcurWaitCursorRestore = previous;
    } else if (nCode < 0) {
        ::SetCursor(m_hcurWaitCursorRestore ? m_hcurWaitCursorRestore : ::LoadCursor(nullptr, IDC_ARROW));
    }
}

std::string ProgramPath()
{
    // Doubles the buffer from MAX_PATH (260) while the name fills it all: 260, 520, … 66560. At
    // 66560 bytes the characters returned are used as they are.
    for (DWORD size = MAX_PATH;; size *= 2) {
        std::vector<char> buf(size, '\0');
        DWORD n = GetModuleFileNameA(nullptr, buf.data(), size);
        if (n == 0)
            return std::string();
        if (n < size)
            return std::string(buf.data(), n);
        if (size >= 65536)
            return std::string(buf.data(), n);
    }
}
