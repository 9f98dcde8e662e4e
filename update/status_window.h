// The status window of the update run: a small modeless window over the program's window that tells
// what the run is doing ("ディスク 2 / 3　MASTER.LZH を展開しています（4 / 7）") and, while a step has
// a count, shows a progress bar ("材料マスタを変換しています（12 / 154）").
//
// It never takes the keyboard focus and never becomes the active window. While the run keeps the
// thread busy, SetText and SetProgress let pending messages through (Pump), so that this window and
// its owner repaint and the program is never taken for hung. Input to the owner is the caller's
// business: disable it for the run.
#pragma once
#include <windows.h>

#include <string>

#include "framework/handle.h"

class CStatusWindow {
public:
    // The bar is repainted at most this often while it moves (milliseconds).
    static const DWORD kRepaintInterval = 150;

    CStatusWindow() = default;
    ~CStatusWindow();   // destroys the window if it is shown
    CStatusWindow(const CStatusWindow&) = delete;
    CStatusWindow& operator=(const CStatusWindow&) = delete;

    // Creates the window, owned by owner's top-level window and centred on it, with no text and no
    // bar, and shows it without activating it. A window already shown is replaced. False when it
    // cannot be created.
    bool Show(HWND owner);
    // Shows the text at once (a new step): the window is repainted and messages are let through.
    void SetText(const std::string& text);
    // The bar: done of total; total > 0 shows it, otherwise it is hidden. Repainted (and messages
    // let through) when it appears, disappears or gets another total, when done reaches total, and
    // otherwise at most every kRepaintInterval: a call in between only records the numbers.
    void SetProgress(int done, int total);
    // The bar and the text that tells its count ("（12 / 154）"), shown together when the bar is
    // repainted (and at once at a count of 0); in between neither changes.
    void SetProgress(int done, int total, const std::string& text);
    // Lets pending messages of the thread through (PeekMessage, TranslateMessage, DispatchMessage).
    // A WM_QUIT taken on the way is posted again and ends the pumping.
    void Pump();
    // Destroys the window.
    void Hide();
    HWND Handle() const { return window_; }

private:
    void SetProgress(int done, int total, const std::string* text);
    void ShowProgress();
    void Repaint();

    HWND window_ = nullptr;
    HWND text_ = nullptr;
    HWND bar_ = nullptr;
    UniqueGdi<HFONT> font_;
    int done_ = 0;
    int total_ = 0;         // the numbers last given
    int shownTotal_ = 0;    // the total the bar shows (0: hidden)
    DWORD lastPaint_ = 0;   // GetTickCount of the last repaint
};
