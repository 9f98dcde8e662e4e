// The archive core's byte source and sink on Win32 file handles (not owned: the caller keeps
// them open while the core works).
#pragma once
#include <windows.h>

#include <cstdint>

#include "lha/io.h"
#include "progress.h"

namespace unlha {

// Reads at any offset of an open file, in pieces of at most 1 MiB.
class HandleSource : public lha::Source {
 public:
  HandleSource(HANDLE h, uint64_t size) : h_(h), size_(size) {}
  uint64_t size() const override { return size_; }
  long long read_at(uint64_t offset, void* buffer, size_t size) override {
    if (offset >= size_) return 0;
    if (size > size_ - offset) size = static_cast<size_t>(size_ - offset);
    size_t done = 0;
    while (done < size) {
      OVERLAPPED ov = {};
      uint64_t at = offset + done;
      ov.Offset = static_cast<DWORD>(at);
      ov.OffsetHigh = static_cast<DWORD>(at >> 32);
      DWORD want = static_cast<DWORD>(size - done > (1u << 20) ? (1u << 20) : size - done), got = 0;
      if (!ReadFile(h_, static_cast<char*>(buffer) + done, want, &got, &ov)) {
        if (GetLastError() == ERROR_HANDLE_EOF) break;
        return -1;
      }
      if (got == 0) break;
      done += got;
    }
    return static_cast<long long>(done);
  }

 private:
  HANDLE h_;
  uint64_t size_;
};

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
