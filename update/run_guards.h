// What the update run holds for its whole length: the hourglass, and its owner window's frame
// disabled. Every way out of the run gives them back.
#pragma once
#include <windows.h>

#include "framework/framework.h"

// The application's hourglass for the whole run.
class RunWaitCursor : private CCmdTarget {
public:
    RunWaitCursor() { BeginWaitCursor(); }
    ~RunWaitCursor() { EndWaitCursor(); }
    RunWaitCursor(const RunWaitCursor&) = delete;
    RunWaitCursor& operator=(const RunWaitCursor&) = delete;
    // A message box shows the arrow; the run goes on with the hourglass afterwards.
    void Restore()
    {
        EndWaitCursor();
        BeginWaitCursor();
    }
};

// The frame takes no input while the run works (the run lets messages through for repainting).
class FrameDisabled {
public:
    explicit FrameDisabled(HWND owner) : frame_(owner ? ::GetAncestor(owner, GA_ROOT) : nullptr)
    {
        if (frame_ && ::IsWindowEnabled(frame_))
            ::EnableWindow(frame_, FALSE);
        else
            frame_ = nullptr;
    }
    ~FrameDisabled()
    {
        if (frame_)
            ::EnableWindow(frame_, TRUE);
    }
    FrameDisabled(const FrameDisabled&) = delete;
    FrameDisabled& operator=(const FrameDisabled&) = delete;

private:
    HWND frame_;
};
