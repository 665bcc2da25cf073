// A shared library loaded into the process, released when the object goes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace tarvik::platform {

class DynamicLibrary {
 public:
  // Loads the library at `path`; a bare name follows the system search rules.
  // Gives null and the system's reason in `error` when it cannot be loaded.
  static std::unique_ptr<DynamicLibrary> Open(const std::string& path, std::string* error);

  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // The address of the exported symbol of exactly this name, or null.
  void* Symbol(const char* name) const;
  // The address of a function exported with the system's calling convention for
  // libraries (__stdcall on 32-bit Windows, whose compilers may decorate its name as
  // `Name@N` or `_Name@N`, N being `argument_bytes`): the plain name first.
  void* LibrarySymbol(const char* name, std::size_t argument_bytes) const;

 private:
  explicit DynamicLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace tarvik::platform
