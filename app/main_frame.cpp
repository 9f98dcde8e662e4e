#include "app/main_frame.h"

#include <cstdio>

#include "app/plan.h"
#include "app/switches.h"
#include "app/tovrin_view.h"
#include "res/resource.h"

IMPLEMENT_DYNCREATE(CMainFrame)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_WM_CREATE()
ON_COMMAND(ID_FRAME_TITLE, OnFrameTitle)
ON_WM_CLOSE()
ON_WM_QUERYENDSESSION()
END_MESSAGE_MAP()

void CMainFrame::OnClose()
{
    auto* view = dynamic_cast<CTovrinView*>(m_pViewActive);
    if (view == nullptr || view->MayCloseNow())
        CFrameWnd::OnClose();
}

BOOL CMainFrame::OnQueryEndSession()
{
    auto* view = dynamic_cast<CTovrinView*>(m_pViewActive);
    return view == nullptr || !view->IsRunning();
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCTA& cs)
{
    // /VERYSILENT: the frame exists (it owns the run) but is never shown.
    cs.style = ProgramSwitches.Mode == RunMode::VerySilent ? 0 : WS_VISIBLE;
    return CFrameWnd::PreCreateWindow(cs);
}

int CMainFrame::OnCreate(LPCREATESTRUCTA lpcs)
{
    if (CFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    ::SetMenu(m_hWnd, nullptr);
    if (ProgramSwitches.Mode == RunMode::VerySilent) {
        PostMessage(WM_COMMAND, ID_FRAME_TITLE);
        return 0;   // a maximised placement would show it
    }

    WINDOWPLACEMENT placement;
    placement.length = sizeof placement;   // 44
    ::GetWindowPlacement(m_hWnd, &placement);
    placement.showCmd = SW_SHOWMAXIMIZED;
    placement.ptMaxPosition.x = 0;
    placement.ptMaxPosition.y = 0;
    ::SetWindowPlacement(m_hWnd, &placement);

    PostMessage(WM_COMMAND, ID_FRAME_TITLE);
    return 0;
}

void CMainFrame::OnFrameTitle()
{
    std::string title;
    std::string path = SourceDir + "info.txt";
    if (FILE* f = std::fopen(path.c_str(), "rt")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, f)) {
            title += buf;
            if (!title.empty() && title.back() == '\n') {
                title.pop_back();
                break;
            }
        }
        std::fclose(f);
    }
    SetWindowText(title);
}
