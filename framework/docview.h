// Document, view, frame and the single-document template that makes one of each.
#pragma once
#include <string>
#include <vector>

#include "framework/wnd.h"

class CDocument;
class CView;
class CFrameWnd;
class CSingleDocTemplate;

// Handed from the template through the frame's creation to the view's creation.
struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass;   // the view the frame makes
    CDocument* m_pCurrentDoc;               // the document the view joins
};

// ---- document -------------------------------------------------------------------------------
// Carries no data of its own in this program; it ties the views to the template.
class CDocument : public CCmdTarget {
public:
    ~CDocument() override;

    // A new, empty document: DeleteContents, no path.
    virtual BOOL OnNewDocument();
    // A document opened from a file: the file must open for reading; nothing is read from it.
    virtual BOOL OnOpenDocument(const char* lpszPathName);
    virtual void DeleteContents() {}
    // Closing: destroys the frames of its views, then deletes the document.
    virtual void OnCloseDocument();

    const std::string& GetPathName() const { return m_strPathName; }
    // Sets the path and puts it at the top of the application's recent-file list.
    void SetPathName(const char* lpszPathName);

    void AddView(CView* pView);
    void RemoveView(CView* pView);
    CView* GetFirstView() const { return m_viewList.empty() ? nullptr : m_viewList.front(); }

    CSingleDocTemplate* m_pDocTemplate = nullptr;

protected:
    std::string m_strPathName;
    std::vector<CView*> m_viewList;
};

// ---- view -----------------------------------------------------------------------------------
// A child window that fills the frame's client area and belongs to a document.
class CView : public CWnd {
public:
    ~CView() override;
    CDocument* GetDocument() const { return m_pDocument; }
    // Creates the view's window inside the frame (id AFX_IDW_PANE_FIRST, sunken edge).
    BOOL Create(CFrameWnd* pParent, CCreateContext* pContext);
    // After the document was made new or opened: repaints the view.
    virtual void OnInitialUpdate();
    // Commands: the view's own map, then the document's.
    BOOL OnCmdMsg(UINT nID, UINT nCode) override;

protected:
    // WM_CREATE: joins the document of the creation context.
    int OnCreate(LPCREATESTRUCTA lpcs);
    void PostNcDestroy() override { delete this; }

    CDocument* m_pDocument = nullptr;
    friend class CDocument;

    DECLARE_MESSAGE_MAP()
};

// ---- frame ----------------------------------------------------------------------------------
// The main window: title, icon, menu and accelerators from one resource id; holds the view.
class CFrameWnd : public CWnd {
public:
    // Creates the frame: title = the first part of string nIDResource, menu, icon and accelerator
    // table nIDResource. The view named by the context is created on WM_CREATE.
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW, CCreateContext* pContext = nullptr);

    CView* GetActiveView() const { return m_pViewActive; }
    CDocument* GetActiveDocument() const;
    // Tells the view that its document is ready, and shows the frame the first time.
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    // Translates the frame's accelerators for messages to the frame or its children.
    BOOL PreTranslateMessage(MSG* pMsg);
    // Commands: the active view (and its document), the frame's own map, then the application.
    BOOL OnCmdMsg(UINT nID, UINT nCode) override;

    HACCEL m_hAccelTable = nullptr;

protected:
    // WM_CREATE: creates the view; -1 when that fails.
    int OnCreate(LPCREATESTRUCTA lpcs);
    // WM_SIZE: the view fills the client area.
    void OnSize(UINT nType, int cx, int cy);
    // WM_CLOSE: the standard close: the document closes, which destroys this frame.
    void OnClose();
    // WM_DESTROY: the main window's end ends the message loop.
    void OnDestroy();
    void PostNcDestroy() override { delete this; }

    CView* m_pViewActive = nullptr;
    HMENU m_hMenuDefault = nullptr;   // the menu of the resource, also after it is removed

    DECLARE_MESSAGE_MAP()
};

// ---- single-document template ---------------------------------------------------------------
// Makes the one document, its frame and its view from their run-time classes, and re-uses
// them for every later new or opened document.
class CSingleDocTemplate : public CCmdTarget {
public:
    // nIDResource: the resources of the frame and the template string
    // ("window title\ndocument name\nnew-file name\nfilter name\nfilter extension\n
    //   file type id\nfile type name").
    CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                       const CRuntimeClass* pViewClass);
    ~CSingleDocTemplate() override;

    // lpszPathName null: a new document; otherwise the document opened from that file.
    // Creates document, frame and view the first time. Null when it fails.
    CDocument* OpenDocumentFile(const char* lpszPathName, BOOL bMakeVisible = TRUE);
    void CloseAllDocuments();
    void RemoveDocument(CDocument* pDoc);
    // Part index (0 = window title) of the template string.
    std::string GetDocString(int index) const;
    UINT GetResourceID() const { return m_nIDResource; }

private:
    UINT m_nIDResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
    std::string m_strDocStrings;
    CDocument* m_pOnlyDoc = nullptr;
};
