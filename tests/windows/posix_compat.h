// Forced into every test source of the Windows build: the few POSIX calls the tests
// make to set the environment of the libraries they load, on the C runtime's own.
#pragma once
#include <stdlib.h>

inline int setenv(const char* name, const char* value, int) { return _putenv_s(name, value); }
inline int unsetenv(const char* name) { return _putenv_s(name, ""); }
