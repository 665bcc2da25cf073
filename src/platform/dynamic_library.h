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
  // The address of a __stdcall function: by its plain name, then by the names that
  // 32-bit Windows compilers decorate it with (`Name@N`, `_Name@N`; N being
  // `argument_bytes`).
  void* StdcallSymbol(const char* name, std::size_t argument_bytes) const;

 private:
  explicit DynamicLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace tarvik::platform
