// The main frame: a full-screen window with a caption, no menu and no system menu, titled with
// plan line 1.
#pragma once
#include "framework/framework.h"

class CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)

protected:
    // The creation style becomes WS_VISIBLE alone.
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    // Removes the menu, maximises through the window placement, posts ID_FRAME_TITLE.
    int OnCreate(LPCREATESTRUCTA lpcs);
    // ID_FRAME_TITLE: the window title becomes the first line of the plan file.
    void OnFrameTitle();
    // WM_CLOSE from outside (task bar, task manager, log-off): while the update runs it is ignored;
    // while a page is open the page ends and the program ends as 取消 would end it; otherwise the
    // standard close.
    void OnClose();
    // WM_QUERYENDSESSION: no while the update runs.
    BOOL OnQueryEndSession();

    DECLARE_MESSAGE_MAP()
};
