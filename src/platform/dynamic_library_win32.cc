#include <windows.h>

#include <filesystem>

#include "platform/dynamic_library.h"
#include "platform/wide_text_win32.h"

namespace tarvik::platform {

std::unique_ptr<DynamicLibrary> DynamicLibrary::Open(const std::string& path, std::string* error) {
  // A path with a folder also searches that folder for the library's own DLLs (vendor
  // libraries ship theirs beside them); that search takes a full path.
  std::filesystem::path file(Utf16(path));
  const bool bare = !file.has_parent_path();
  std::error_code ignored;
  std::wstring wide =
      bare ? file.wstring() : std::filesystem::absolute(file, ignored).make_preferred().wstring();
  DWORD flags = bare ? 0 : LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
  HMODULE handle = LoadLibraryExW(wide.c_str(), nullptr, flags);
  if (!handle) {
    if (error) *error = SystemMessage(GetLastError());
    return nullptr;
  }
  return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

DynamicLibrary::~DynamicLibrary() { FreeLibrary(static_cast<HMODULE>(handle_)); }

void* DynamicLibrary::Symbol(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void* DynamicLibrary::StdcallSymbol(const char* name, std::size_t argument_bytes) const {
  if (void* plain = Symbol(name)) return plain;
  std::string decorated = std::string(name) + "@" + std::to_string(argument_bytes);
  if (void* symbol = Symbol(decorated.c_str())) return symbol;
  return Symbol(("_" + decorated).c_str());
}

}  // namespace tarvik::platform
