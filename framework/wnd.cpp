/*
 * Implements message routing and the window wrappers. A message is looked up in the message maps
 * from the most derived class's map to the root; WM_COMMAND entries must also match the code and
 * id. CreateEx parks its object in g_creating, and the first message that StdWndProc gets for the
 * new window attaches the object through a window property; every later message finds it by that
 * property. WindowProc hands commands to OnCommand and then OnCmdMsg, keeps the wait cursor, and
 * otherwise uses the map or DefWindowProc. The device-context classes acquire in their
 * constructors and release in their destructors.
 */
#include "framework/framework.h"

#include <vector>

// ---- command targets ------------------------------------------------------------------------

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // The root map has only the terminating entry and no base, so every lookup in FindMessageEntry
    // stops here.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const
{
    // A derived class's entry for a message is found before, and so hides, any base entry for the
    // same message.
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfnCall != nullptr; ++e) {
            if (e->nMessage != nMessage)
                continue;
            // For messages other than WM_COMMAND only the message must match; code and id are not
            // compared.
            if (nMessage != WM_COMMAND || (e->nCode == nCode && e->nID == nID))
                return e;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, UINT nCode)
{
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_COMMAND, nCode, nID);
    if (e == nullptr)
        return FALSE;
    // The ON_COMMAND call helpers ignore both parameters; wParam is rebuilt only to keep the usual
    // WM_COMMAND layout.
    e->pfnCall(this, MAKEWPARAM(nID, nCode), 0);
    return TRUE;
}

void CCmdTarget::BeginWaitCursor()
{
    // Without an application object the call does nothing; otherwise +1 here and -1 in
    // EndWaitCursor go to DoWaitCursor, and WindowProc shows the hourglass while
    // m_nWaitCursorCount is above zero.
    if (CWinApp* app = AfxGetApp())
        app->DoWaitCursor(1);
}

void CCmdTarget::EndWaitCursor()
{
    if (CWinApp* app = AfxGetApp())
        app->DoWaitCursor(-1);
}

// ---- windows --------------------------------------------------------------------------------

namespace {

// The window property that ties a window to its framework object.
const char kObjectProp[] = "Tovrin.CWnd";

// The object whose window CreateEx is creating: the first message of the new window ties them.
CWnd* g_creating = nullptr;

}   // namespace

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    // A window that was never attached has no property, so this also yields null.
    return hWnd ? static_cast<CWnd*>(::GetPropA(hWnd, kObjectProp)) : nullptr;
}

void CWnd::Attach(HWND hWnd)
{
    // The property is what lets StdWndProc find this object again for each later message.
    m_hWnd = hWnd;
    ::SetPropA(hWnd, kObjectProp, this);
}

void CWnd::Detach()
{
    // Removing the property before clearing the handle means messages after Detach no longer reach
    // this object.
    if (m_hWnd)
        ::RemovePropA(m_hWnd, kObjectProp);
    m_hWnd = nullptr;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTA&) { return TRUE; }

BOOL CWnd::CreateEx(DWORD dwExStyle, const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle, int x, int y,
                    int cx, int cy, HWND hWndParent, HMENU hMenuOrId, void* lpParam)
{
    CREATESTRUCTA cs{};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = static_cast<LONG>(dwStyle);
    cs.x = x;
    cs.y = y;
    cs.cx = cx;
    cs.cy = cy;
    cs.hwndParent = hWndParent;
    cs.hMenu = hMenuOrId;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    if (!PreCreateWindow(cs))
        return FALSE;

    // Set just before the call, because the window's first message arrives inside CreateWindowExA;
    // StdWndProc takes the object and resets the pointer to null.
    g_creating = this;
    HWND hWnd = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y, cs.cx, cs.cy,
                                  cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    // Still equal to this means no message of the new window reached StdWndProc, so the object was
    // never attached and never got WM_NCDESTROY.
    bool neverAttached = g_creating == this;
    g_creating = nullptr;
    if (hWnd == nullptr && neverAttached)
        PostNcDestroy();   // no window ever existed; one that did had its WM_NCDESTROY
    return hWnd != nullptr;
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

LRESULT CALLBACK CWnd::StdWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = FromHandlePermanent(hWnd);
    // Only an unknown window's first message during a CreateEx attaches; later ones find the
    // property.
    if (wnd == nullptr && g_creating != nullptr) {
        wnd = g_creating;
        g_creating = nullptr;
        wnd->Attach(hWnd);
    }
    if (wnd == nullptr)
        return ::DefWindowProcA(hWnd, message, wParam, lParam);

    LRESULT result = wnd->WindowProc(message, wParam, lParam);
    // Detach comes before PostNcDestroy because PostNcDestroy may delete wnd, which must not be
    // touched afterwards; the result was taken before that.
    if (message == WM_NCDESTROY) {
        wnd->Detach();
        wnd->PostNcDestroy();   // may delete the object
    }
    return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam))
            return 0;
        return DefWindowProc(message, wParam, lParam);
    }
    // While the application shows its wait cursor, every framework window keeps it.
    if (message == WM_SETCURSOR && AfxGetApp() && AfxGetApp()->m_nWaitCursorCount > 0) {
        ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
        return TRUE;
    }
    // Non-command messages are matched by message alone, so code and id are passed as 0.
    if (const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message, 0, 0))
        return e->pfnCall(this, wParam, lParam);
    return DefWindowProc(message, wParam, lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT nID = LOWORD(wParam);
    // Example: an accelerator sends MAKEWPARAM(ID, 1) with lParam 0, so nCode becomes 0 and
    // matches ON_COMMAND(ID); a button click carries its handle in lParam and keeps BN_CLICKED.
    UINT nCode = lParam == 0 ? 0 : HIWORD(wParam);   // menu and accelerator (code 1) are commands
    return OnCmdMsg(nID, nCode);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

void CWnd::SetWindowText(const std::string& text) { ::SetWindowTextA(m_hWnd, text.c_str()); }

namespace {

std::string WindowText(HWND hWnd)
{
    int length = ::GetWindowTextLengthA(hWnd);
    // One extra byte leaves room for the terminator that GetWindowTextA writes.
    std::vector<char> buf(static_cast<size_t>(length) + 1, '\0');
    int n = ::GetWindowTextA(hWnd, buf.data(), length + 1);
    // The count actually copied sets the string length, not the earlier length; a failed read
    // gives an empty string.
    return std::string(buf.data(), n > 0 ? static_cast<size_t>(n) : 0);
}

}   // namespace

std::string CWnd::GetWindowText() const { return WindowText(m_hWnd); }

void CWnd::SetDlgItemText(int nID, const std::string& text) { ::SetDlgItemTextA(m_hWnd, nID, text.c_str()); }

std::string CWnd::GetDlgItemText(int nID) const { return WindowText(::GetDlgItem(m_hWnd, nID)); }

// The returned wrapper gets no window property, so FromHandlePermanent still gives null for that
// control.
CWnd CWnd::GetDlgItem(int nID) const { return CWnd(::GetDlgItem(m_hWnd, nID)); }

void CWnd::GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }

BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }

void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }

void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }

void CWnd::InvalidateRect(const RECT* rect, BOOL bErase) { ::InvalidateRect(m_hWnd, rect, bErase); }

BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }

CFrameWnd* CWnd::GetParentFrame() const
{
    for (HWND h = ::GetParent(m_hWnd); h != nullptr; h = ::GetParent(h)) {
        // Parents not created by the framework, or that are not frames, give null here and are
        // passed over.
        if (auto* frame = dynamic_cast<CFrameWnd*>(FromHandlePermanent(h)))
            return frame;
    }
    return nullptr;
}

int CWnd::MessageBox(const char* text, const char* caption, UINT type)
{
    return ::MessageBoxA(m_hWnd, text, caption, type);
}

// ---- device contexts ------------------------------------------------------------------------

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd->m_hWnd) { m_hDC = ::BeginPaint(m_hWnd, &m_ps); }
// EndPaint needs the same window and PAINTSTRUCT that BeginPaint filled, which is why the handle
// is kept.
CPaintDC::~CPaintDC() { ::EndPaint(m_hWnd, &m_ps); }

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd->m_hWnd) { m_hDC = ::GetDC(m_hWnd); }
CClientDC::~CClientDC()
{
    // GetDC can return null; only a context that was obtained is released.
    if (m_hDC)
        ::ReleaseDC(m_hWnd, m_hDC);
}

// ---- controls -------------------------------------------------------------------------------

int CListBox::GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
int CListBox::GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
int CListBox::SetCurSel(int index) { return static_cast<int>(SendMessage(LB_SETCURSEL, index)); }

int CListBox::GetText(int index, std::string& text) const
{
    int length = static_cast<int>(SendMessage(LB_GETTEXTLEN, index));
    // An index outside the list gives LB_ERR before any buffer is made.
    if (length == LB_ERR)
        return LB_ERR;
    std::vector<char> buf(static_cast<size_t>(length) + 1, '\0');
    int n = static_cast<int>(SendMessage(LB_GETTEXT, index, reinterpret_cast<LPARAM>(buf.data())));
    if (n == LB_ERR)
        return LB_ERR;
    // The length LB_GETTEXT reports, not the terminator, ends the text.
    text.assign(buf.data(), static_cast<size_t>(n));
    return n;
}

int CListBox::AddString(const std::string& text)
{
    return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
}

void CListBox::ResetContent() { SendMessage(LB_RESETCONTENT); }
