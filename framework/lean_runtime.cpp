// The two programs on floppy disk 1 (Tovrin.exe and UNLHA32.dll) link this file, and only they.
// It stands in for two parts of the C++ runtime that are there only for faults a sound run never
// meets, and that would otherwise cost a fifth of the disk's room for the programs:
//  - the diagnostic terminate handler, which brings the whole symbol-name demangler with it;
//  - the standard library's error classes (length_error, out_of_range, ...), which bring a second,
//    reference-counted string implementation with them.
// Should the library need any other of its throwing helpers, the link fails with a duplicate
// definition instead of silently taking the heavy copy.
#include <bits/functexcept.h>

#include <cstdlib>
#include <exception>
#include <new>

namespace {

// A fault of the program itself, where the library would throw one of its logic errors (an index
// past the end, a call of an empty function object). Callers that catch std::exception treat it
// as any other failure.
class ProgramFault : public std::exception {
public:
    explicit ProgramFault(const char* what) : what_(what) {}
    const char* what() const noexcept override { return what_; }

private:
    const char* what_;
};

}   // namespace

namespace __gnu_cxx {

// An exception that nothing catches ends the program as abort() does, without the diagnostic
// text (a program without a console has nowhere to show it).
void __verbose_terminate_handler() { std::abort(); }

}   // namespace __gnu_cxx

namespace std {

void __throw_bad_alloc() { throw bad_alloc(); }

// More elements than memory could ever hold: to the caller the same as memory running out.
void __throw_length_error(const char*) { throw bad_alloc(); }

void __throw_bad_array_new_length() { throw bad_alloc(); }

void __throw_logic_error(const char* what) { throw ProgramFault(what); }

void __throw_out_of_range(const char* what) { throw ProgramFault(what); }

void __throw_out_of_range_fmt(const char* what, ...) { throw ProgramFault(what); }

void __throw_invalid_argument(const char* what) { throw ProgramFault(what); }

void __throw_bad_function_call() { throw ProgramFault("call of an empty function object"); }

}   // namespace std
