// Modal pages from dialog templates, and binding of control objects to their controls.
#pragma once
#include <vector>

#include "framework/wnd.h"

class CDialog;

// What DoDataExchange works with: the page, and the direction (this program only binds controls).
struct CDataExchange {
    CDialog* m_pDlgWnd;
    BOOL m_bSaveAndValidate;   // TRUE: controls to members; FALSE: members to controls
};

// Binds a control object (a CListBox, say) to the page's control with this id, the first time
// the exchange runs. The object is unbound again when the page closes.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

// A page: a modal dialog made from a dialog template of the program's resources.
//   CNoticeDlg page;  page.NoticeText = ...;  INT_PTR result = page.DoModal();
class CDialog : public CWnd {
public:
    // A page constructed without a parent gets the application's main window as its owner: the
    // owner is disabled while the page is open.
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

    // Runs the page until it ends: the result given to EndDialog, or -1 when the page could not
    // be made.
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);

    // Runs DoDataExchange in the direction given.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // Used by DDX_Control.
    void BindControl(int nIDC, CWnd& rControl);

protected:
    // WM_INITDIALOG: the base binds the controls (UpdateData(FALSE)) and returns TRUE, so that the
    // dialog manager puts the focus on the first control of the tab order.
    virtual BOOL OnInitDialog();
    // IDOK (button or Enter): UpdateData(TRUE), then EndDialog(IDOK).
    virtual void OnOK();
    // IDCANCEL (button or Esc): EndDialog(IDCANCEL).
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* pDX);

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

    DECLARE_MESSAGE_MAP()

private:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    std::vector<CWnd*> m_boundControls;
};
