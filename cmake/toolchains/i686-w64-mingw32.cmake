# 32-bit Windows: the SAT worker (vendor libraries are mostly 32-bit) and the
# emulator library. Nothing 32-bit runs on the build machine.
set(TARVIK_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR X86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
