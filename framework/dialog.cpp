/*
 * Runs modal dialogs through the dialog manager. DoModal passes the object as DialogBoxParamA's
 * parameter, and DialogProc attaches it at WM_INITDIALOG and routes later messages to WindowProc.
 * WindowProc hands commands to OnCommand and other messages to the message map. Controls bound by
 * DDX_Control get their handles at the first data exchange and lose them when DoModal returns, so
 * the same dialog object can be shown again.
 */
#include "framework/framework.h"

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // Only a control without a handle is bound, so later UpdateData calls neither rebind it nor
    // list it twice.
    if (rControl.m_hWnd == nullptr)
        pDX->m_pDlgWnd->BindControl(nIDC, rControl);
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

INT_PTR CDialog::DoModal()
{
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    INT_PTR result =
        ::DialogBoxParamA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(m_nIDTemplate), owner ? owner->m_hWnd : nullptr,
                          &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    // The dialog's windows are gone once DialogBoxParamA returns; clearing the handles lets the
    // next DoModal bind the controls anew.
    for (CWnd* control : m_boundControls)
        control->m_hWnd = nullptr;
    m_boundControls.clear();
    return result;
}

void CDialog::EndDialog(int nResult) { ::EndDialog(m_hWnd, nResult); }

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx{this, bSaveAndValidate};
    DoDataExchange(&dx);
    return TRUE;
}

void CDialog::BindControl(int nIDC, CWnd& rControl)
{
    rControl.m_hWnd = ::GetDlgItem(m_hWnd, nIDC);
    m_boundControls.push_back(&rControl);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange*) {}

// A page's messages come through the dialog manager: a handled message returns TRUE, anything
// else FALSE, and the dialog manager does its default.
INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* dlg = reinterpret_cast<CDialog*>(lParam);
        dlg->Attach(hWnd);
        return dlg->OnInitDialog();
    }
    auto* dlg = static_cast<CDialog*>(FromHandlePermanent(hWnd));
    if (dlg == nullptr)
        return FALSE;   // messages before WM_INITDIALOG (WM_SETFONT)
    LRESULT handled = dlg->WindowProc(message, wParam, lParam);
    // Detaching after the handler lets WM_NCDESTROY still reach the object, while later messages
    // for the dead handle find none.
    if (message == WM_NCDESTROY)
        dlg->Detach();
    return handled;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
        return OnCommand(wParam, lParam);
    if (const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message, 0, 0)) {
        e->pfnCall(this, wParam, lParam);
        return TRUE;
    }
    return FALSE;
}
