#include "progress.h"

#include <commctrl.h>

#include <algorithm>

#include "framework/sjis_text.h"
#include "messages.h"

namespace unlha {
namespace {

constexpr DWORD kPumpEveryMs = 50;   // messages flow at least this often while work goes on
constexpr DWORD kShowEveryMs = 150;  // texts and bar change at most this often
constexpr int kBarRange = 1000;
// Sizes in pixels at 96 DPI, scaled to the screen's DPI (a DPI-aware program sees its real DPI).
constexpr int kClientWidth = 400, kMargin = 12, kLineHeight = 18, kBarHeight = 18, kBarGap = 8;
constexpr int kPointSize = 9;

int screen_dpi() {
  int dpi = 96;
  if (HDC screen = GetDC(nullptr)) {
    dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
  }
  return dpi > 0 ? dpi : 96;
}

// The window's sizes at the screen's DPI; a line is at least as high as a line of the font.
struct Layout {
  int client_width, margin, line_height, bar_height, bar_gap;
};

Layout layout_for(HFONT font, int dpi) {
  int font_height = 0;
  if (HDC screen = GetDC(nullptr)) {
    HGDIOBJ old = SelectObject(screen, font);
    TEXTMETRICA metrics;
    if (GetTextMetricsA(screen, &metrics)) font_height = metrics.tmHeight;
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
  }
  return {MulDiv(kClientWidth, dpi, 96), MulDiv(kMargin, dpi, 96),
          std::max(font_height + 2, MulDiv(kLineHeight, dpi, 96)), MulDiv(kBarHeight, dpi, 96),
          MulDiv(kBarGap, dpi, 96)};
}

HINSTANCE this_module() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&this_module), &module);
  return module;
}

LRESULT CALLBACK progress_proc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_CLOSE: return 0;                      // it goes when the command is done
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;  // a click does not take activation either
  }
  return DefWindowProcA(window, message, wp, lp);
}

HWND make_text(HWND parent, HINSTANCE module, HFONT font, const Layout& at, const std::string& text, int y,
               DWORD ellipsis) {
  HWND child =
      CreateWindowExA(0, "STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | ellipsis, at.margin, y,
                      at.client_width - 2 * at.margin, at.line_height, parent, nullptr, module, nullptr);
  if (child && font) SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return child;
}

}  // namespace

ProgressWindow::ProgressWindow(HWND owner, const std::string& archive_path, uint64_t total_bytes)
    : total_(total_bytes) {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  const HINSTANCE module = this_module();
  WNDCLASSA wc = {};
  wc.lpfnWndProc = progress_proc;
  wc.hInstance = module;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kProgressWindowClass;
  RegisterClassA(&wc);  // fails harmlessly when an earlier command registered it

  // Under Wine the prefix maps this face to a Japanese font; the stock GUI font is the fallback.
  const int dpi = screen_dpi();
  font_.reset(CreateFontA(-MulDiv(kPointSize, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                          "ＭＳ Ｐゴシック"));
  HFONT font = font_ ? font_.get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  const Layout at = layout_for(font, dpi);

  const HWND root = owner && IsWindow(owner) ? GetAncestor(owner, GA_ROOT) : nullptr;
  const DWORD style = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;  // no system menu: no close box
  const DWORD ex_style = WS_EX_DLGMODALFRAME | WS_EX_NOACTIVATE;
  RECT frame = {0, 0, at.client_width, 2 * at.margin + 2 * at.line_height + at.bar_gap + at.bar_height};
  AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  RECT around;
  if (!root || !GetWindowRect(root, &around)) SystemParametersInfoA(SPI_GETWORKAREA, 0, &around, 0);
  const int x = around.left + (around.right - around.left - width) / 2;
  const int y = around.top + (around.bottom - around.top - height) / 2;
  window_ = CreateWindowExA(ex_style, kProgressWindowClass, "書庫を展開しています", style, x, y, width, height, root,
                            nullptr, module, nullptr);
  if (!window_) return;  // the extraction goes on without it
  make_text(window_, module, font, at, "書庫: " + printable(FileNameOf(archive_path)), at.margin, SS_ENDELLIPSIS);
  member_text_ = make_text(window_, module, font, at, "", at.margin + at.line_height, SS_PATHELLIPSIS);
  bar_ = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, at.margin,
                         at.margin + 2 * at.line_height + at.bar_gap, at.client_width - 2 * at.margin, at.bar_height,
                         window_, nullptr, module, nullptr);
  SendMessageA(bar_, PBM_SETRANGE, 0, MAKELPARAM(0, kBarRange));

  // As under a modal dialog: the caller's window takes no input until the command returns.
  if (root && IsWindowEnabled(root)) {
    was_active_ = GetActiveWindow();
    EnableWindow(root, FALSE);
    disabled_ = root;
  }
  ShowWindow(window_, SW_SHOWNOACTIVATE);
  UpdateWindow(window_);
  const DWORD now = GetTickCount();
  last_show_ = now;
  pump(now);
}

ProgressWindow::~ProgressWindow() {
  // Hidden first, so that it never shows beside an enabled owner; then the owner, so that it is
  // enabled when this window goes and activation returns to it.
  if (window_) ShowWindow(window_, SW_HIDE);
  if (disabled_) {
    EnableWindow(disabled_, TRUE);
    if (was_active_ && IsWindow(was_active_)) SetActiveWindow(was_active_);
  }
  if (window_) DestroyWindow(window_);
  UnregisterClassA(kProgressWindowClass, this_module());
}

void ProgressWindow::member(const std::string& name) {
  member_ = printable(name);
  member_changed_ = true;
  advance(0);
}

void ProgressWindow::advance(uint64_t bytes) {
  done_ += bytes;
  if (!window_) return;
  const DWORD now = GetTickCount();
  if (now - last_show_ >= kShowEveryMs) show(now);
  if (now - last_pump_ >= kPumpEveryMs) pump(now);
}

void ProgressWindow::finish() {
  done_ = total_;
  if (!window_) return;
  const DWORD now = GetTickCount();
  show(now);
  pump(now);
}

void ProgressWindow::show(DWORD now) {
  if (member_changed_) {
    SetWindowTextA(member_text_, member_.c_str());
    member_changed_ = false;
  }
  const uint64_t shown = total_ == 0 || done_ >= total_ ? kBarRange : done_ * kBarRange / total_;
  SendMessageA(bar_, PBM_SETPOS, static_cast<WPARAM>(shown), 0);
  last_show_ = now;
}

// Dispatches what the thread's windows have waiting (paints, timers, sent messages), as a modal
// loop would. A quit request is put back for the caller's own loop.
void ProgressWindow::pump(DWORD now) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  last_pump_ = now;
}

}  // namespace unlha
