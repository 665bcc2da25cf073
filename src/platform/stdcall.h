// The __stdcall calling convention, which vendors' libraries on Windows often use.
#pragma once

// It differs from the C default on 32-bit Windows only; elsewhere it is the default.
#if defined(_WIN32)
#define TARVIK_STDCALL __stdcall
#else
#define TARVIK_STDCALL
#endif
