// The core of the framework: run-time classes, message maps, command targets, windows,
// device contexts and the list box control.
#pragma once
#include <windows.h>

#include <string>

#include "framework/ids.h"

class CObject {
public:
    virtual ~CObject() = default;
};

// ---- run-time classes ---------------------------------------------------------------------
// The document template creates the document, the frame and the view from their classes:
//   in the class:       DECLARE_DYNCREATE(CMainFrame)
//   in its .cpp file:   IMPLEMENT_DYNCREATE(CMainFrame)
//   where it is used:   RUNTIME_CLASS(CMainFrame)->CreateObject()   (a new object on the heap)
struct CRuntimeClass {
    const char* m_lpszClassName;
    CObject* (*m_pfnCreateObject)();
    CObject* CreateObject() const { return m_pfnCreateObject(); }
};

#define DECLARE_DYNCREATE(class_name)             \
public:                                           \
    static const CRuntimeClass class##class_name; \
    static CObject* CreateObject();

#define IMPLEMENT_DYNCREATE(class_name)                            \
    CObject* class_name::CreateObject() { return new class_name; } \
    const CRuntimeClass class_name::class##class_name = {#class_name, &class_name::CreateObject};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

// ---- message maps -------------------------------------------------------------------------
// Each class that handles messages has a static table of entries and a link to its base class's
// table. The window procedure looks a message up from the most derived table to the root and
// calls the first entry that matches.
class CCmdTarget;

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;   // WM_CREATE, WM_PAINT, WM_COMMAND, ...
    UINT nCode;      // WM_COMMAND only: notification code; 0 for commands (menu, accelerator,
                     // posted) and for button clicks (BN_CLICKED is 0)
    UINT nID;        // WM_COMMAND only: command id or control id
    LRESULT (*pfnCall)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);   // calls the handler
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();   // null at the root
    const AFX_MSGMAP_ENTRY* lpEntries;      // ends with an entry whose pfnCall is null
};

// How an entry calls its handler: one small function per handler signature.
namespace afx {
template <class T, auto F>
LRESULT CallVoid(CCmdTarget* t, WPARAM, LPARAM)
{
    (static_cast<T*>(t)->*F)();
    return 0;
}
template <class T, auto F>
LRESULT CallCreate(CCmdTarget* t, WPARAM, LPARAM lParam)
{
    return (static_cast<T*>(t)->*F)(reinterpret_cast<LPCREATESTRUCTA>(lParam));
}
template <class T, auto F>
LRESULT CallBool(CCmdTarget* t, WPARAM, LPARAM)
{
    return (static_cast<T*>(t)->*F)() ? TRUE : FALSE;
}
template <class T, auto F>
LRESULT CallSize(CCmdTarget* t, WPARAM wParam, LPARAM lParam)
{
    (static_cast<T*>(t)->*F)(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
    return 0;
}
}   // namespace afx

// In the class declaration.
#define DECLARE_MESSAGE_MAP()                     \
protected:                                        \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

// In the .cpp file: BEGIN_MESSAGE_MAP(CTovrinView, CView) ... entries ... END_MESSAGE_MAP()
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                   \
    {                                                                                 \
        typedef theClass ThisClass;                                                   \
        typedef baseClass TheBaseClass;                                               \
        static const AFX_MSGMAP_ENTRY entries[] = {

#define END_MESSAGE_MAP()                                                      \
    {                                                                          \
        0, 0, 0, nullptr                                                       \
    }                                                                          \
    }                                                                          \
    ;                                                                          \
    static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries}; \
    return &map;                                                               \
    }

// int OnCreate(LPCREATESTRUCTA)
#define ON_WM_CREATE() {WM_CREATE, 0, 0, &afx::CallCreate<ThisClass, &ThisClass::OnCreate>},
// void OnPaint()
#define ON_WM_PAINT() {WM_PAINT, 0, 0, &afx::CallVoid<ThisClass, &ThisClass::OnPaint>},
// void OnClose()
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, &afx::CallVoid<ThisClass, &ThisClass::OnClose>},
// BOOL OnQueryEndSession(): FALSE keeps the session (and the program) going
#define ON_WM_QUERYENDSESSION() {WM_QUERYENDSESSION, 0, 0, &afx::CallBool<ThisClass, &ThisClass::OnQueryEndSession>},
// void OnDestroy()
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, &afx::CallVoid<ThisClass, &ThisClass::OnDestroy>},
// void OnSize(UINT type, int cx, int cy)
#define ON_WM_SIZE() {WM_SIZE, 0, 0, &afx::CallSize<ThisClass, &ThisClass::OnSize>},
// void handler(): a command (posted, menu, accelerator) or a button click with this id
#define ON_COMMAND(id, memberFxn) \
    {WM_COMMAND, 0, static_cast<UINT>(id), &afx::CallVoid<ThisClass, &ThisClass::memberFxn>},
// void handler(): a notification of the control with this id
#define ON_CONTROL(code, id, memberFxn) \
    {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), &afx::CallVoid<ThisClass, &ThisClass::memberFxn>},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)

// ---- command targets ------------------------------------------------------------------------
class CCmdTarget : public CObject {
public:
    // Calls the handler of WM_COMMAND with this id and code, if this object's map has one.
    // Windows, documents and the application route further (see their overrides).
    virtual BOOL OnCmdMsg(UINT nID, UINT nCode);

    // The application's wait cursor (an hourglass until the matching EndWaitCursor).
    void BeginWaitCursor();
    void EndWaitCursor();

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
    // The first entry for this message (and id and code for WM_COMMAND), or null.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const;
};

// ---- windows --------------------------------------------------------------------------------
class CFrameWnd;

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    // Wraps a window that the framework does not manage (a control of a page, say).
    explicit CWnd(HWND hWnd) : m_hWnd(hWnd) {}

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The framework object of a window that the framework created, or null.
    static CWnd* FromHandlePermanent(HWND hWnd);

    // Creation: PreCreateWindow may change the creation structure; the window procedure is the
    // framework's, so the message map receives WM_CREATE already. hMenuOrId: the menu of a
    // top-level window or the id of a child window. When the window cannot be made, the object
    // gets its PostNcDestroy all the same (a frame or view has deleted itself on FALSE).
    virtual BOOL PreCreateWindow(CREATESTRUCTA& cs);
    BOOL CreateEx(DWORD dwExStyle, const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle, int x, int y,
                  int cx, int cy, HWND hWndParent, HMENU hMenuOrId, void* lpParam);
    BOOL DestroyWindow();

    // Thin wrappers of the Windows calls the program makes.
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;
    void SetDlgItemText(int nID, const std::string& text);
    std::string GetDlgItemText(int nID) const;
    CWnd GetDlgItem(int nID) const;
    void GetClientRect(RECT* rect) const;
    BOOL ShowWindow(int nCmdShow);
    void UpdateWindow();
    void Invalidate(BOOL bErase = TRUE);
    void InvalidateRect(const RECT* rect, BOOL bErase = TRUE);
    BOOL IsWindowEnabled() const;
    CFrameWnd* GetParentFrame() const;   // the nearest frame window above this one, or null
    int MessageBox(const char* text, const char* caption, UINT type = MB_OK);

protected:
    // Every message of a framework window arrives here: WM_COMMAND goes to OnCommand, other
    // messages to their map entry, anything left to DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // WM_COMMAND: a command (no control, any code) is routed through OnCmdMsg with code 0; a
    // control's notification with its code. TRUE when some handler took it.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // After the last message of the window (WM_NCDESTROY); frames and views delete themselves.
    virtual void PostNcDestroy() {}

    // Default handlers that derived classes call as "the base's".
    int OnCreate(LPCREATESTRUCTA) { return 0; }

    void Attach(HWND hWnd);
    void Detach();

public:
    // The window procedure of the framework's window classes.
    static LRESULT CALLBACK StdWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
};

// ---- device contexts ------------------------------------------------------------------------
class CDC {
public:
    HDC m_hDC = nullptr;
    operator HDC() const { return m_hDC; }
    CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
};

// The paint context of a window, for a WM_PAINT handler (BeginPaint ... EndPaint).
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC();
    PAINTSTRUCT m_ps{};

private:
    HWND m_hWnd;
};

// A device context of a window's client area (GetDC ... ReleaseDC).
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC();

private:
    HWND m_hWnd;
};

// ---- controls -------------------------------------------------------------------------------
// A list box of a page, bound to its control with DDX_Control.
class CListBox : public CWnd {
public:
    int GetCount() const;
    int GetCurSel() const;   // LB_ERR (-1) when nothing is selected
    int SetCurSel(int index);
    int GetText(int index, std::string& text) const;   // the length, or LB_ERR
    int AddString(const std::string& text);
    void ResetContent();
};
