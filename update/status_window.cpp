// The status window of the update run: a caption, one line of text and a progress bar.
#include "update/status_window.h"

#include <commctrl.h>

#include <algorithm>

namespace {

const char kClassName[] = "TovrinStatus";
const char kCaption[] = "更新中";
const char kFaceName[] = "ＭＳ Ｐゴシック";
const int kPointSize = 9;
// The widest text the run shows: the window is made wide enough for it.
const char kWidestText[] = "ディスク 99 / 99　WWWWWWWW.LZH を展開しています（999 / 999）";

// Sizes in pixels at 96 DPI; the window scales them to the screen's DPI (the program is DPI aware).
const int kMargin = 16;   // around the text and the bar
const int kGap = 10;      // between them
const int kBarHeight = 18;
const int kMinTextWidth = 320;

const DWORD kStyle = WS_POPUP | WS_CAPTION;   // no system menu: no close box
const DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_NOACTIVATE;

// No message may arrive that makes the pumping endless; this many is more than a step brings.
const int kMaxPumpedMessages = 1000;

LRESULT CALLBACK StatusWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;   // a click does not activate it
    case WM_CLOSE:
        return 0;   // the run ends it, nobody else (Alt+F4 never reaches it anyway)
    default:
        return DefWindowProcA(hWnd, message, wParam, lParam);
    }
}

bool RegisterStatusClass(HINSTANCE instance)
{
    WNDCLASSA wc{};
    if (GetClassInfoA(instance, kClassName, &wc))
        return true;
    wc.lpfnWndProc = &StatusWndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_WAIT);   // shown only while the run works
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    return RegisterClassA(&wc) != 0;
}

bool InitProgressControl()
{
    static const bool ok = [] {
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_PROGRESS_CLASS};
        return InitCommonControlsEx(&icc) != FALSE;
    }();
    return ok;
}

// The text's size in the font: width of kWidestText (at least minWidth), height of one line.
SIZE TextSize(HFONT font, int minWidth)
{
    SIZE size{minWidth, 16};
    HDC dc = GetDC(nullptr);
    if (!dc)
        return size;
    HGDIOBJ old = SelectObject(dc, font);
    SIZE extent;
    if (GetTextExtentPoint32A(dc, kWidestText, static_cast<int>(sizeof kWidestText - 1), &extent))
        size = {std::max<LONG>(extent.cx, minWidth), extent.cy};
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size;
}

// The rect of a window of this size centred on the owner's window (or on the work area without
// one), kept inside the work area.
RECT CentredOn(HWND owner, int width, int height)
{
    RECT work;
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
        work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT around = work;
    if (owner)
        GetWindowRect(owner, &around);
    LONG x = around.left + (around.right - around.left - width) / 2;
    LONG y = around.top + (around.bottom - around.top - height) / 2;
    x = std::max(work.left, std::min(x, work.right - width));
    y = std::max(work.top, std::min(y, work.bottom - height));
    return {x, y, x + width, y + height};
}

}   // namespace

CStatusWindow::~CStatusWindow() { Hide(); }

bool CStatusWindow::Show(HWND owner)
{
    Hide();
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!RegisterStatusClass(instance) || !InitProgressControl())
        return false;
    HWND topLevel = owner ? GetAncestor(owner, GA_ROOT) : nullptr;

    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    font_.reset(CreateFontA(-MulDiv(kPointSize, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                            kFaceName));
    HFONT font = font_ ? font_.get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));

    const int margin = MulDiv(kMargin, dpi, 96), gap = MulDiv(kGap, dpi, 96), barHeight = MulDiv(kBarHeight, dpi, 96);
    const SIZE text = TextSize(font, MulDiv(kMinTextWidth, dpi, 96));
    const int lineHeight = text.cy + 2;
    RECT frame = {0, 0, margin + text.cx + margin, margin + lineHeight + gap + barHeight + margin};
    AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
    const RECT at = CentredOn(topLevel, frame.right - frame.left, frame.bottom - frame.top);

    window_ = CreateWindowExA(kExStyle, kClassName, kCaption, kStyle, at.left, at.top, at.right - at.left,
                              at.bottom - at.top, topLevel, nullptr, instance, nullptr);
    if (!window_) {
        font_.reset();
        return false;
    }
    text_ = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, margin, margin,
                            text.cx, lineHeight, window_, nullptr, instance, nullptr);
    bar_ = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | PBS_SMOOTH, margin, margin + lineHeight + gap, text.cx,
                           barHeight, window_, nullptr, instance, nullptr);
    if (!text_ || !bar_) {
        Hide();
        return false;
    }
    SendMessageA(text_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    done_ = total_ = shownTotal_ = 0;
    ShowWindow(window_, SW_SHOWNOACTIVATE);
    Repaint();
    return true;
}

void CStatusWindow::SetText(const std::string& text)
{
    if (!window_)
        return;
    SetWindowTextA(text_, text.c_str());
    ShowProgress();   // a bar that waited for its repaint comes along
    Repaint();
}

void CStatusWindow::SetProgress(int done, int total) { SetProgress(done, total, nullptr); }

void CStatusWindow::SetProgress(int done, int total, const std::string& text) { SetProgress(done, total, &text); }

void CStatusWindow::SetProgress(int done, int total, const std::string* text)
{
    if (!window_)
        return;
    total_ = std::max(total, 0);
    done_ = std::max(0, std::min(done, total_));
    // A count that starts (again) shows its text at once.
    const bool now = total_ != shownTotal_ || done_ == total_ || (text && done_ == 0);
    if (!now && GetTickCount() - lastPaint_ < kRepaintInterval)
        return;
    if (text)
        SetWindowTextA(text_, text->c_str());
    ShowProgress();
    Repaint();
}

void CStatusWindow::ShowProgress()
{
    if (total_ > 0) {
        if (total_ != shownTotal_)
            SendMessageA(bar_, PBM_SETRANGE32, 0, total_);
        SendMessageA(bar_, PBM_SETPOS, done_, 0);
        if (shownTotal_ == 0)
            ShowWindow(bar_, SW_SHOWNA);
    } else if (shownTotal_ > 0) {
        ShowWindow(bar_, SW_HIDE);
    }
    shownTotal_ = total_;
}

void CStatusWindow::Repaint()
{
    RedrawWindow(window_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    lastPaint_ = GetTickCount();
    Pump();
}

void CStatusWindow::Pump()
{
    MSG msg;
    for (int n = 0; n < kMaxPumpedMessages && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));   // for the message loop it was meant for
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void CStatusWindow::Hide()
{
    // The window is gone already when its owner was destroyed first.
    if (window_ && IsWindow(window_))
        DestroyWindow(window_);
    window_ = text_ = bar_ = nullptr;
    font_.reset();
}
