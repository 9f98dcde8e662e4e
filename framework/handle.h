// One owning handle for every kind of Windows handle the program and its library hold: the handle is
// closed exactly once, when its owner goes out of scope or is given another handle. Move only: a copy
// would close the same handle twice.
//
// A kind is a small traits struct: the handle type, its "no handle" value and its closer.
//   UniqueHandle<FileCloser> file(CreateFileA(...));
//   if (!file) ...;                   // INVALID_HANDLE_VALUE
//   ReadFile(file.get(), ...);
//   bool ok = file.close();           // when the close itself must be checked (a written file)
#pragma once
#include <windows.h>

#include <utility>

template <typename Kind>
class UniqueHandle {
public:
    using Type = typename Kind::Type;

    UniqueHandle() = default;
    explicit UniqueHandle(Type handle) : handle_(handle) {}
    ~UniqueHandle() { close(); }

    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }

    Type get() const { return handle_; }
    explicit operator bool() const { return handle_ != Kind::None(); }

    // Gives the handle up without closing it.
    Type release() { return std::exchange(handle_, Kind::None()); }
    // Closes the handle held (if any) and takes another.
    void reset(Type handle = Kind::None())
    {
        Type old = std::exchange(handle_, handle);
        if (old != Kind::None())
            Kind::Close(old);
    }
    // Closes the handle now; false when there was none or the closer failed.
    bool close()
    {
        Type old = release();
        return old != Kind::None() && Kind::Close(old);
    }
    // For APIs that return a handle through a pointer (RegOpenKeyExA): closes the one held first.
    Type* receive()
    {
        reset();
        return &handle_;
    }

private:
    Type handle_ = Kind::None();
};

// Files, opened by CreateFileA.
struct FileCloser {
    using Type = HANDLE;
    static Type None() { return INVALID_HANDLE_VALUE; }
    static bool Close(Type h) { return CloseHandle(h) != 0; }
};
// Searches, opened by FindFirstFileA.
struct FindCloser {
    using Type = HANDLE;
    static Type None() { return INVALID_HANDLE_VALUE; }
    static bool Close(Type h) { return FindClose(h) != 0; }
};
// Registry keys, opened by RegOpenKeyExA or RegCreateKeyExA.
struct RegKeyCloser {
    using Type = HKEY;
    static Type None() { return nullptr; }
    static bool Close(Type h) { return RegCloseKey(h) == ERROR_SUCCESS; }
};
// Loaded libraries.
struct ModuleCloser {
    using Type = HMODULE;
    static Type None() { return nullptr; }
    static bool Close(Type h) { return FreeLibrary(h) != 0; }
};
// Global memory blocks (GlobalAlloc).
struct GlobalCloser {
    using Type = HGLOBAL;
    static Type None() { return nullptr; }
    static bool Close(Type h) { return GlobalFree(h) == nullptr; }
};
// Local memory blocks (LocalAlloc).
struct LocalCloser {
    using Type = HLOCAL;
    static Type None() { return nullptr; }
    static bool Close(Type h) { return LocalFree(h) == nullptr; }
};
// GDI objects of one type (palettes, bitmaps, fonts, brushes). Stock objects must not be held.
template <typename T>
struct GdiCloser {
    using Type = T;
    static Type None() { return nullptr; }
    static bool Close(Type h) { return DeleteObject(h) != 0; }
};

using UniqueFile = UniqueHandle<FileCloser>;
using UniqueFind = UniqueHandle<FindCloser>;
using UniqueRegKey = UniqueHandle<RegKeyCloser>;
using UniqueModule = UniqueHandle<ModuleCloser>;
using UniqueGlobal = UniqueHandle<GlobalCloser>;
using UniqueLocal = UniqueHandle<LocalCloser>;
template <typename T>
using UniqueGdi = UniqueHandle<GdiCloser<T>>;
