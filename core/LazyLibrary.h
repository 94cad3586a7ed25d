#pragma once
// A shared library that is loaded when its first function is wanted rather
// than when the program starts. Libraries that only some commands need (the
// network client, the XML parser) bring long chains of dependencies whose
// loading and relocation would otherwise cost every start, also of commands
// that never use them.
//
// The library is opened once, by the file name the dynamic loader knows it
// under (its SONAME); a library or function that cannot be found is as fatal
// as it is to the dynamic loader at start: a message on stderr and exit code
// 127. Safe to use from any thread.
#include <atomic>
#include <mutex>

namespace quillon {

class LazyLibrary {
public:
    explicit LazyLibrary(const char* soname) : soname_(soname) {}
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // The address of the library's function name, the library being loaded
    // first if it is not yet.
    void* Symbol(const char* name);

    // Symbol, as a pointer of the function's own type.
    template <class Function>
    Function Get(const char* name) {
        return reinterpret_cast<Function>(Symbol(name));
    }

    // True once the library has been loaded by this object.
    bool Loaded() const;

private:
    [[noreturn]] void Fail(const char* what) const;

    const char* soname_;
    std::once_flag once_;
    std::atomic<void*> handle_{nullptr};
};

} // namespace quillon

// For the files that define a library's functions and forward them to it:
// QUILLON_LAZY_LIBRARY(Accessor, soname) defines Accessor(), the library's
// one LazyLibrary; QUILLON_LAZY_REAL(Accessor(), name), inside the function
// of that name, defines `real`, the library's own function, looked up once.
#define QUILLON_LAZY_LIBRARY(accessor, soname)       \
    quillon::LazyLibrary& accessor() {               \
        static quillon::LazyLibrary library(soname); \
        return library;                              \
    }
#define QUILLON_LAZY_REAL(library, name) static const auto real = (library).Get<decltype(&name)>(#name)
