#include "framework/framework.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const char kFrameClass[] = "TovrinFrame";
const char kViewClass[] = "TovrinView";

// Registers a window class of the framework once: the framework's window procedure, the given
// icon, the arrow cursor and the window colour behind the painting.
void RegisterFrameworkClass(const char* name, HICON icon)
{
    WNDCLASSA wc{};
    if (::GetClassInfoA(AfxGetInstanceHandle(), name, &wc))
        return;
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &CWnd::StdWndProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hIcon = icon;
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = name;
    ::RegisterClassA(&wc);
}

std::string LoadResString(UINT id)
{
    std::vector<char> buf(1024, '\0');
    int n = ::LoadStringA(AfxGetInstanceHandle(), id, buf.data(), static_cast<int>(buf.size()));
    return std::string(buf.data(), n > 0 ? static_cast<size_t>(n) : 0);
}

}   // namespace

// ---- document -------------------------------------------------------------------------------

CDocument::~CDocument()
{
    for (CView* view : m_viewList)
        view->m_pDocument = nullptr;
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.clear();
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const char* lpszPathName)
{
    FILE* f = std::fopen(lpszPathName, "rb");
    if (f == nullptr) {
        std::string text = std::string("ファイル ") + lpszPathName + " を開けません。";
        ::MessageBoxA(AfxGetMainWnd() ? AfxGetMainWnd()->m_hWnd : nullptr, text.c_str(),
                      AfxGetApp() ? AfxGetApp()->m_strAppName.c_str() : "", MB_OK);
        return FALSE;
    }
    std::fclose(f);
    DeleteContents();
    return TRUE;
}

void CDocument::OnCloseDocument()
{
    // Destroying a frame destroys its view, which leaves the list: take a copy first.
    std::vector<CView*> views = m_viewList;
    for (CView* view : views) {
        if (CFrameWnd* frame = view->GetParentFrame())
            frame->DestroyWindow();
    }
    DeleteContents();
    delete this;
}

void CDocument::SetPathName(const char* lpszPathName)
{
    char full[MAX_PATH];
    DWORD n = ::GetFullPathNameA(lpszPathName, MAX_PATH, full, nullptr);
    m_strPathName = (n > 0 && n < MAX_PATH) ? std::string(full, n) : std::string(lpszPathName);
    if (CWinApp* app = AfxGetApp())
        app->AddToRecentFileList(m_strPathName.c_str());
}

void CDocument::AddView(CView* pView)
{
    m_viewList.push_back(pView);
    pView->m_pDocument = this;
}

void CDocument::RemoveView(CView* pView)
{
    m_viewList.erase(std::remove(m_viewList.begin(), m_viewList.end(), pView), m_viewList.end());
    pView->m_pDocument = nullptr;
}

// ---- view -----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

CView::~CView()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

BOOL CView::Create(CFrameWnd* pParent, CCreateContext* pContext)
{
    RegisterFrameworkClass(kViewClass, nullptr);
    RECT rc;
    pParent->GetClientRect(&rc);
    return CreateEx(WS_EX_CLIENTEDGE, kViewClass, "", WS_CHILD | WS_VISIBLE, 0, 0, rc.right, rc.bottom, pParent->m_hWnd,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(AFX_IDW_PANE_FIRST)), pContext);
}

int CView::OnCreate(LPCREATESTRUCTA lpcs)
{
    auto* context = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    if (context && context->m_pCurrentDoc)
        context->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnInitialUpdate() { Invalidate(TRUE); }

BOOL CView::OnCmdMsg(UINT nID, UINT nCode)
{
    if (CWnd::OnCmdMsg(nID, nCode))
        return TRUE;
    return m_pDocument != nullptr && m_pDocument->OnCmdMsg(nID, nCode);
}

// ---- frame ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_CLOSE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CCreateContext* pContext)
{
    HINSTANCE inst = AfxGetInstanceHandle();
    std::string title = LoadResString(nIDResource);
    title = title.substr(0, title.find('\n'));
    RegisterFrameworkClass(kFrameClass, ::LoadIconA(inst, MAKEINTRESOURCEA(nIDResource)));
    m_hMenuDefault = ::LoadMenuA(inst, MAKEINTRESOURCEA(nIDResource));

    if (!CreateEx(0, kFrameClass, title.c_str(), dwDefaultStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                  CW_USEDEFAULT, nullptr, m_hMenuDefault, pContext))
        return FALSE;
    m_hAccelTable = ::LoadAcceleratorsA(inst, MAKEINTRESOURCEA(nIDResource));
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCTA lpcs)
{
    auto* context = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    if (context == nullptr || context->m_pNewViewClass == nullptr)
        return 0;
    auto* view = dynamic_cast<CView*>(context->m_pNewViewClass->CreateObject());
    if (view == nullptr)
        return -1;
    if (!view->Create(this, context))
        return -1;   // the view has deleted itself
    m_pViewActive = view;
    return 0;
}

void CFrameWnd::OnSize(UINT, int cx, int cy)
{
    if (m_pViewActive && m_pViewActive->m_hWnd)
        ::MoveWindow(m_pViewActive->m_hWnd, 0, 0, cx, cy, TRUE);
}

void CFrameWnd::OnClose()
{
    CDocument* doc = GetActiveDocument();
    if (doc != nullptr)
        doc->OnCloseDocument();   // destroys this frame
    else
        DestroyWindow();
}

void CFrameWnd::OnDestroy()
{
    if (m_hMenuDefault && ::GetMenu(m_hWnd) != m_hMenuDefault)
        ::DestroyMenu(m_hMenuDefault);   // a menu still set is destroyed with the window
    m_hMenuDefault = nullptr;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
        ::PostQuitMessage(0);
    }
}

CDocument* CFrameWnd::GetActiveDocument() const { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }

void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL bMakeVisible)
{
    if (m_pViewActive)
        m_pViewActive->OnInitialUpdate();
    if (!bMakeVisible)
        return;
    // The first show follows the program's show command; a frame that is already visible keeps
    // its state (a frame that maximised itself stays maximised).
    CWinApp* app = AfxGetApp();
    if (!::IsWindowVisible(m_hWnd))
        ShowWindow(app && app->m_pMainWnd == this ? app->m_nCmdShow : SW_SHOWNORMAL);
    ::SetForegroundWindow(m_hWnd);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    if (m_hAccelTable == nullptr || pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST)
        return FALSE;
    if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd))
        return FALSE;
    return ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg) != 0;
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, UINT nCode)
{
    if (m_pViewActive && m_pViewActive->OnCmdMsg(nID, nCode))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode))
        return TRUE;
    return AfxGetApp() != nullptr && AfxGetApp()->OnCmdMsg(nID, nCode);
}

// ---- single-document template ---------------------------------------------------------------

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                                       const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass)
{}

CSingleDocTemplate::~CSingleDocTemplate()
{
    if (m_pOnlyDoc) {
        m_pOnlyDoc->m_pDocTemplate = nullptr;
        delete m_pOnlyDoc;
    }
}

std::string CSingleDocTemplate::GetDocString(int index) const
{
    std::string all = LoadResString(m_nIDResource);
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        size_t nl = all.find('\n', start);
        if (nl == std::string::npos)
            return std::string();
        start = nl + 1;
    }
    return all.substr(start, all.find('\n', start) - start);
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const char* lpszPathName, BOOL bMakeVisible)
{
    CDocument* doc = m_pOnlyDoc;
    CFrameWnd* frame = nullptr;
    bool created = false;
    if (doc != nullptr) {
        if (CView* view = doc->GetFirstView())
            frame = view->GetParentFrame();
    } else {
        doc = dynamic_cast<CDocument*>(m_pDocClass->CreateObject());
        if (doc == nullptr)
            return nullptr;
        doc->m_pDocTemplate = this;
        m_pOnlyDoc = doc;
        created = true;
    }

    if (frame == nullptr) {
        frame = dynamic_cast<CFrameWnd*>(m_pFrameClass->CreateObject());
        CCreateContext context{m_pViewClass, doc};
        if (frame == nullptr || !frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW, &context)) {
            if (created)
                delete doc;   // the frame has deleted itself
            return nullptr;
        }
    }

    BOOL ok = lpszPathName == nullptr ? doc->OnNewDocument() : doc->OnOpenDocument(lpszPathName);
    if (!ok) {
        if (created) {
            frame->DestroyWindow();   // frame and view delete themselves
            delete doc;
        }
        return nullptr;
    }
    if (lpszPathName != nullptr)
        doc->SetPathName(lpszPathName);

    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == nullptr)
        app->m_pMainWnd = frame;
    frame->InitialUpdateFrame(doc, bMakeVisible);
    return doc;
}

void CSingleDocTemplate::CloseAllDocuments()
{
    if (m_pOnlyDoc)
        m_pOnlyDoc->OnCloseDocument();
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc)
{
    if (m_pOnlyDoc == pDoc)
        m_pOnlyDoc = nullptr;
}
