/*
 * Plays the user for message boxes: one thread, started in the constructor and joined in the
 * destructor, polls this process's top-level windows every 20 ms, waits for a box's caption and
 * text, records them under lock_ and answers with a posted button click. lock_ is initialized
 * before the thread starts and deleted only after the join, since Run and Seen both use it.
 */
#include "message_box_user.h"

namespace {

struct Found {
    DWORD pid;
    HWND box;
};

BOOL CALLBACK FindBox(HWND hwnd, LPARAM lp)
{
    auto* f = reinterpret_cast<Found*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    char cls[32] = {};
    GetClassNameA(hwnd, cls, sizeof cls);
    // A box is a visible window of the dialog class "#32770" with a child of id 0xFFFF, whose text
    // Run reads; returning FALSE ends the search at the first one.
    if (pid == f->pid && IsWindowVisible(hwnd) && strcmp(cls, "#32770") == 0 && GetDlgItem(hwnd, 0xFFFF)) {
        f->box = hwnd;
        return FALSE;
    }
    return TRUE;
}

std::string TextOf(HWND hwnd)
{
    char buf[4096] = {};
    GetWindowTextA(hwnd, buf, sizeof buf);
    return buf;
}

}   // namespace

MessageBoxUser::MessageBoxUser(Script script) : script_(std::move(script))
{
    InitializeCriticalSection(&lock_);
    thread_ = std::thread([this] { Run(); });
}

MessageBoxUser::~MessageBoxUser()
{
    stop_ = true;
    thread_.join();
    DeleteCriticalSection(&lock_);
}

std::vector<std::string> MessageBoxUser::Seen()
{
    EnterCriticalSection(&lock_);
    auto copy = seen_;
    LeaveCriticalSection(&lock_);
    return copy;
}

void MessageBoxUser::Run()
{
    while (!stop_) {
        Found f{GetCurrentProcessId(), nullptr};
        EnumWindows(FindBox, reinterpret_cast<LPARAM>(&f));
        if (!f.box) {
            Sleep(20);
            continue;
        }
        // A box may be visible a moment before its text is in place.
        std::string caption, text;
        for (int i = 0; i < 100 && (text.empty() || caption.empty()); ++i) {
            Sleep(i == 0 ? 0 : 10);
            caption = TextOf(f.box);
            text = TextOf(GetDlgItem(f.box, 0xFFFF));
        }
        EnterCriticalSection(&lock_);
        seen_.push_back(caption + ": " + text);
        LeaveCriticalSection(&lock_);
        int button = script_ ? script_(caption, text) : IDOK;
        PostMessageA(f.box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        // Waits up to 5 s (500 × 10 ms) for the box to close, so the same box is not answered
        // twice.
        for (int i = 0; i < 500 && IsWindow(f.box) && !stop_; ++i)
            Sleep(10);
    }
}
