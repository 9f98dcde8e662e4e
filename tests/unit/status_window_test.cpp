#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "update/status_window.h"

namespace {

const char kDiskText[] = "ディスク 2 / 3　MASTER.LZH を展開しています（4 / 7）";
const char kMasterText[] = "材料マスタを変換しています（12 / 154）";

int g_ownerPosts = 0;   // WM_APP messages the owner received

LRESULT CALLBACK OwnerProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP)
        ++g_ownerPosts;
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

// A top-level window as the program's frame, with a child as its view; the status window is given
// the view.
class StatusWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &OwnerProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "StatusWindowTestOwner";
        RegisterClassA(&wc);
        frame_ = CreateWindowExA(0, wc.lpszClassName, "frame", WS_POPUP | WS_CAPTION | WS_VISIBLE, 120, 90, 640, 420,
                                 nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(nullptr, frame_);
        view_ = CreateWindowExA(0, wc.lpszClassName, "", WS_CHILD | WS_VISIBLE, 0, 0, 600, 380, frame_, nullptr,
                                wc.hInstance, nullptr);
        ASSERT_NE(nullptr, view_);
        SetForegroundWindow(frame_);
        SetFocus(view_);
        g_ownerPosts = 0;
    }
    void TearDown() override
    {
        if (frame_)
            DestroyWindow(frame_);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {}
    }

    HWND frame_ = nullptr;
    HWND view_ = nullptr;
};

// The status window's child of the class (the text line, the bar), or null.
HWND ChildOfClass(HWND parent, const char* className)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char name[64] = {};
        GetClassNameA(child, name, sizeof name);
        if (lstrcmpiA(name, className) == 0)
            return child;
    }
    return nullptr;
}

std::string TextOf(HWND window)
{
    char buf[256] = {};
    GetWindowTextA(window, buf, sizeof buf);
    return buf;
}

int Position(HWND bar) { return static_cast<int>(SendMessageA(bar, PBM_GETPOS, 0, 0)); }

PBRANGE Range(HWND bar)
{
    PBRANGE range{-1, -1};
    SendMessageA(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    return range;
}

TEST_F(StatusWindowTest, StandsCentredOverTheFrameWithoutTakingFocus)
{
    CStatusWindow status;
    ASSERT_TRUE(status.Show(view_));
    HWND window = status.Handle();
    ASSERT_NE(nullptr, window);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(frame_, GetWindow(window, GW_OWNER));

    RECT frame, own;
    GetWindowRect(frame_, &frame);
    GetWindowRect(window, &own);
    EXPECT_NEAR((frame.left + frame.right) / 2, (own.left + own.right) / 2, 3);
    EXPECT_NEAR((frame.top + frame.bottom) / 2, (own.top + own.bottom) / 2, 3);

    EXPECT_NE(window, GetForegroundWindow());
    EXPECT_NE(window, GetActiveWindow());
    HWND focus = GetFocus();
    EXPECT_TRUE(focus == nullptr || (focus != window && !IsChild(window, focus)));
    EXPECT_EQ(view_, focus);

    // A caption, no close box, no buttons; it does not activate.
    EXPECT_EQ("更新中", TextOf(window));
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    EXPECT_EQ(WS_CAPTION, style & WS_CAPTION);
    EXPECT_EQ(0, style & WS_SYSMENU);
    EXPECT_EQ(0, style & WS_CHILD);
    EXPECT_NE(0, GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
    EXPECT_EQ(nullptr, ChildOfClass(window, "Button"));
}

TEST_F(StatusWindowTest, ShowsTheTextOfTheStepOnOneLineWideEnough)
{
    CStatusWindow status;
    ASSERT_TRUE(status.Show(view_));
    HWND text = ChildOfClass(status.Handle(), "Static");
    ASSERT_NE(nullptr, text);
    EXPECT_EQ("", TextOf(text));
    for (const char* step : {kDiskText, kMasterText, "ソフト\\表 & 能"}) {
        status.SetText(step);
        EXPECT_EQ(step, TextOf(text));

        HDC dc = GetDC(text);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(text, WM_GETFONT, 0, 0)));
        SIZE extent{};
        GetTextExtentPoint32A(dc, step, lstrlenA(step), &extent);
        SelectObject(dc, old);
        ReleaseDC(text, dc);
        RECT client;
        GetClientRect(text, &client);
        EXPECT_LE(extent.cx, client.right) << step;
        EXPECT_LE(extent.cy, client.bottom) << step;
    }
}

TEST_F(StatusWindowTest, TheBarShowsTheProgressGivenAndHidesWithoutOne)
{
    CStatusWindow status;
    ASSERT_TRUE(status.Show(view_));
    HWND bar = ChildOfClass(status.Handle(), PROGRESS_CLASSA);
    ASSERT_NE(nullptr, bar);
    EXPECT_FALSE(IsWindowVisible(bar));

    status.SetProgress(12, 154);
    EXPECT_TRUE(IsWindowVisible(bar));
    EXPECT_EQ(12, Position(bar));
    EXPECT_EQ(0, Range(bar).iLow);
    EXPECT_EQ(154, Range(bar).iHigh);

    // Another total (the next folder of masters) and the last step show at once.
    status.SetProgress(1, 20);
    EXPECT_EQ(1, Position(bar));
    EXPECT_EQ(20, Range(bar).iHigh);
    status.SetProgress(20, 20);
    EXPECT_EQ(20, Position(bar));

    // A new step's text brings a bar that waited along.
    status.SetProgress(3, 7);
    status.SetProgress(4, 7);
    status.SetText(kDiskText);
    EXPECT_EQ(4, Position(bar));

    status.SetProgress(0, 0);
    EXPECT_FALSE(IsWindowVisible(bar));
}

TEST_F(StatusWindowTest, TheBarRepaintsAtMostEveryIntervalWhileItMoves)
{
    CStatusWindow status;
    ASSERT_TRUE(status.Show(view_));
    HWND bar = ChildOfClass(status.Handle(), PROGRESS_CLASSA);
    const int total = 30000;
    int changes = 0, last = -1;
    const DWORD start = GetTickCount();
    for (int done = 0; done < total; ++done) {
        status.SetProgress(done, total);
        const int pos = Position(bar);
        changes += pos != last;
        last = pos;
    }
    const DWORD elapsed = GetTickCount() - start;
    // The first step shows at once; then one change per interval at most.
    EXPECT_LE(changes, 2 + static_cast<int>(elapsed / CStatusWindow::kRepaintInterval)) << elapsed << " ms";
    status.SetProgress(total, total);
    EXPECT_EQ(total, Position(bar));
}

// Bar positions set on this thread while the hook below is in place.
int g_positionsSet = 0;

LRESULT CALLBACK CountPositions(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && reinterpret_cast<const CWPSTRUCT*>(lParam)->message == PBM_SETPOS)
        ++g_positionsSet;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A master set of 100,000 files: the bar moves a few times a second, not once a file, and ends on
// the last one.
TEST_F(StatusWindowTest, AHundredThousandStepsMoveTheBarAFewTimesASecond)
{
    CStatusWindow status;
    ASSERT_TRUE(status.Show(view_));
    g_positionsSet = 0;
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, CountPositions, nullptr, GetCurrentThreadId());
    ASSERT_NE(nullptr, hook);
    const DWORD start = GetTickCount();
    for (int done = 0; done <= 100000; ++done)
        status.SetProgress(done, 100000);
    const DWORD elapsed = GetTickCount() - start;
    UnhookWindowsHookEx(hook);
    // The first step, one for each interval that passed, and the last.
    EXPECT_GE(g_positionsSet, 2);
    EXPECT_LE(g_positionsSet, static_cast<int>(elapsed / CStatusWindow::kRepaintInterval) + 3);
    EXPECT_EQ(100000, Position(ChildOfClass(status.Handle(), PROGRESS_CLASSA)));
}

TEST_F(StatusWindowTest, LetsTheOwnersMessagesThroughAndKeepsAQuitForItsLoop)
{
    CStatusWindow status;
    ASSERT_TRUE(status.Show(view_));
    PostMessageA(frame_, WM_APP, 0, 0);
    status.SetText(kMasterText);
    EXPECT_EQ(1, g_ownerPosts);

    PostMessageA(frame_, WM_APP, 0, 0);
    PostQuitMessage(7);
    status.Pump();
    EXPECT_EQ(2, g_ownerPosts);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(static_cast<UINT>(WM_QUIT), msg.message);
    EXPECT_EQ(7u, msg.wParam);
}

TEST_F(StatusWindowTest, HideAndTheDestructorDestroyTheWindow)
{
    HWND window;
    {
        CStatusWindow status;
        ASSERT_TRUE(status.Show(view_));
        window = status.Handle();
        status.Hide();
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(nullptr, status.Handle());
        status.SetText(kDiskText);   // nothing shown: nothing happens

        ASSERT_TRUE(status.Show(view_));
        window = status.Handle();
        // Showing again replaces the window.
        ASSERT_TRUE(status.Show(view_));
        EXPECT_FALSE(IsWindow(window));
        window = status.Handle();
    }
    EXPECT_FALSE(IsWindow(window));

    // An owner destroyed first takes the window with it; Hide then has nothing left to do.
    CStatusWindow status;
    ASSERT_TRUE(status.Show(view_));
    window = status.Handle();
    DestroyWindow(frame_);
    frame_ = nullptr;
    EXPECT_FALSE(IsWindow(window));
    status.Hide();
    EXPECT_EQ(nullptr, status.Handle());
}

}   // namespace
