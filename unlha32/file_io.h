// The archive core's byte sink on a Win32 file handle (not owned: the caller keeps it open while
// the core works); the source is framework/handle_source.h.
#pragma once
#include <windows.h>

#include <cstdint>

#include "framework/handle_source.h"
#include "lha/io.h"
#include "progress.h"

namespace unlha {

// Writes decoded data to an open file and tells the progress window (if any) how far it got.
class HandleSink : public lha::Sink {
 public:
  HandleSink(HANDLE h, ProgressWindow* progress) : h_(h), progress_(progress) {}
  bool write(const uint8_t* data, size_t size) override {
    while (size > 0) {
      DWORD chunk = static_cast<DWORD>(size > (1u << 20) ? (1u << 20) : size), done = 0;
      if (!WriteFile(h_, data, chunk, &done, nullptr) || done != chunk) return false;
      if (progress_) progress_->advance(chunk);
      data += chunk;
      size -= chunk;
    }
    return true;
  }

 private:
  HANDLE h_;
  ProgressWindow* progress_;
};

}  // namespace unlha
