#pragma once
// The sound libraries are opened at run time, by their sonames: the game
// starts without waiting for them, and plays silent where one is missing.

#include <dlfcn.h>

namespace plindor {

inline void* openLibrary(const char* soname) { return dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

// Points `fn` at the function `name` of `library`; false when it has none.
template <class Function>
bool findFunction(void* library, Function& fn, const char* name) {
    fn = reinterpret_cast<Function>(dlsym(library, name));
    return fn != nullptr;
}

}  // namespace plindor
