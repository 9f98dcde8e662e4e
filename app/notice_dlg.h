// The notice page (dialog 132): the cautions of this update, with 開始 and 取消.
#pragma once
#include <string>

#include "framework/framework.h"
#include "res/resource.h"

class CNoticeDlg : public CDialog {
public:
    enum { IDD = IDD_NOTICE };
    explicit CNoticeDlg(CWnd* pParent = nullptr) : CDialog(IDD, pParent) {}

    std::string NoticeText;         // plan line 26, shown in edit 1006
    std::string PictureFile;        // the picture of plan line 23 (its full path), painted into frame 1007
    std::string MasterAdjustFlag;   // plan line 18: 0 (as atoi reads it) makes the caption アップデート

protected:
    BOOL OnInitDialog() override;
    void OnPaint();

    DECLARE_MESSAGE_MAP()
};
