#include "core/LazyLibrary.h"

#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>

namespace quillon {

void* LazyLibrary::Symbol(const char* name) {
    std::call_once(once_, [this] {
        // RTLD_LOCAL: the library's functions are reached only through Symbol,
        // never bound by name into other objects.
        void* handle = ::dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
        if (!handle) Fail(::dlerror());
        handle_.store(handle);
    });
    ::dlerror();
    void* address = ::dlsym(handle_.load(), name);
    if (!address) {
        const char* why = ::dlerror();
        Fail(why ? why : name);
    }
    return address;
}

bool LazyLibrary::Loaded() const { return handle_.load() != nullptr; }

void LazyLibrary::Fail(const char* what) const {
    std::fprintf(stderr, "error while loading shared library %s: %s\n", soname_, what ? what : "");
    std::fflush(stderr);
    std::_Exit(127);
}

} // namespace quillon
