// The confirmation page (dialog 133): the folder to update, with 更新 and 戻る.
#pragma once
#include <string>

#include "framework/framework.h"
#include "res/resource.h"

class CConfirmDlg : public CDialog {
public:
    enum { IDD = IDD_CONFIRM };
    explicit CConfirmDlg(CWnd* pParent = nullptr) : CDialog(IDD, pParent) {}

    std::string Folder;        // the view's TargetFolder, shown in static 1006
    std::string PictureFile;   // the picture of plan line 25 (its full path), painted into frame 1007

protected:
    BOOL OnInitDialog() override;
    // 戻る and Esc end the page with IDCANCEL (CDialog::OnCancel).
    void OnPaint();

    DECLARE_MESSAGE_MAP()
};
