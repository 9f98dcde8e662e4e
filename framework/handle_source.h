// The archive core's byte source (lha/io.h) over an open Win32 file handle, for the program and its
// archive library alike (header only). The handle is not owned: its owner keeps it open while the
// core reads.
#pragma once
#include <windows.h>

#include <cstdint>

#include "lha/io.h"

// Reads at any offset of an open file, in pieces of at most 1 MiB.
class HandleSource : public lha::Source {
public:
    HandleSource(HANDLE file, uint64_t size) : file_(file), size_(size) {}
    uint64_t size() const override { return size_; }
    long long read_at(uint64_t offset, void* buffer, size_t size) override
    {
        if (offset >= size_)
            return 0;
        if (size > size_ - offset)
            size = static_cast<size_t>(size_ - offset);
        size_t done = 0;
        while (done < size) {
            OVERLAPPED at = {};
            at.Offset = static_cast<DWORD>(offset + done);
            at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
            const DWORD want = static_cast<DWORD>(size - done > (1u << 20) ? (1u << 20) : size - done);
            DWORD got = 0;
            if (!ReadFile(file_, static_cast<char*>(buffer) + done, want, &got, &at)) {
                if (GetLastError() == ERROR_HANDLE_EOF)
                    break;
                return -1;
            }
            if (got == 0)
                break;
            done += got;
        }
        return static_cast<long long>(done);
    }

private:
    HANDLE file_;
    uint64_t size_;
};
