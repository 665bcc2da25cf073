// Forced into every test source of the Windows build: the few POSIX calls the tests
// make to set the environment of the libraries they load, on the C runtime's own.
#pragma once
#include <stdlib.h>

// The C runtime drops a variable set empty; the system keeps it, as POSIX does.
extern "C" __declspec(dllimport) int __stdcall SetEnvironmentVariableA(const char*, const char*);
inline int setenv(const char* name, const char* value, int) {
  if (*value) return _putenv_s(name, value);
  _putenv_s(name, "");
  return SetEnvironmentVariableA(name, "") ? 0 : -1;
}
inline int unsetenv(const char* name) { return _putenv_s(name, ""); }
