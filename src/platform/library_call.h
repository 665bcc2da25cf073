// The calling convention of the functions a vendor's library exports.
#pragma once

// __stdcall on Windows (it matters on 32-bit Windows only; 64-bit has one convention),
// the C default elsewhere.
#if defined(_WIN32)
#define TARVIK_CHAMADA_BIBLIOTECA __stdcall
#else
#define TARVIK_CHAMADA_BIBLIOTECA
#endif
