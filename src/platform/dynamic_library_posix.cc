/*
 * Wraps dlopen, dlsym and dlclose; the object owns the handle Open returns.
 */
#include <dlfcn.h>

#include "platform/dynamic_library.h"

namespace tarvik::platform {

std::unique_ptr<DynamicLibrary> DynamicLibrary::Open(const std::string& path, std::string* error) {
  // RTLD_NOW resolves every symbol at load, so unresolved dependencies fail here rather than at a
  // call.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (error) {
      const char* reason = dlerror();
      *error = reason ? reason : "dlopen";
    }
    return nullptr;
  }
  return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

DynamicLibrary::~DynamicLibrary() { dlclose(handle_); }

void* DynamicLibrary::Symbol(const char* name) const {
  // Clears any earlier error so dlerror afterwards speaks only of this lookup.
  dlerror();
  return dlsym(handle_, name);
}

// The argument size is ignored; only the plain name is looked up.
void* DynamicLibrary::StdcallSymbol(const char* name, std::size_t) const { return Symbol(name); }

}  // namespace tarvik::platform
