# 64-bit Windows: the service, the tool and the tests. CTest runs them under wine64.
set(TARVIK_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
find_program(TARVIK_WINE64 wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(TARVIK_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TARVIK_WINE64})
endif()
