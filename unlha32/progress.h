// The progress window a command shows while it extracts, unless it runs quiet.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "framework/handle.h"

namespace unlha {

// Class name of the window, for callers and tests that look for it.
constexpr char kProgressWindowClass[] = "UNLHA32Progress";

// A small window, owned by the command's window (centred on it; with no owner, on the screen):
// the archive's file name, the member being written and a progress bar over the bytes to write.
// While it shows, the owner's top-level window is disabled as under a modal dialog, so no input
// reaches the caller mid-extraction; the window itself never takes activation or focus. Its
// texts and bar follow the work at most a few times a second, and the thread's messages keep
// flowing between pieces of work so that every window of the caller repaints. Destroying it
// re-enables and re-activates the owner.
class ProgressWindow {
 public:
  ProgressWindow(HWND owner, const std::string& archive_path, uint64_t total_bytes);
  ~ProgressWindow();
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  // The member being written from now on.
  void member(const std::string& name);
  // `bytes` more of the total are written.
  void advance(uint64_t bytes);
  // Everything is written: shows 100% at once.
  void finish();

 private:
  void pump(DWORD now);
  void show(DWORD now);

  HWND window_ = nullptr;
  HWND member_text_ = nullptr;
  HWND bar_ = nullptr;
  HWND disabled_ = nullptr;  // the owner's top-level window, while this one disables it
  HWND was_active_ = nullptr;
  UniqueGdi<HFONT> font_;
  uint64_t total_ = 0, done_ = 0;
  std::string member_;
  bool member_changed_ = false;
  DWORD last_pump_ = 0, last_show_ = 0;
};

}  // namespace unlha
