# Shared by the mingw-w64 toolchain files; TARVIK_MINGW_TRIPLET is set by the caller.
# The -posix compilers: the default -win32 thread model has no std::thread/std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${TARVIK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARVIK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TARVIK_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${TARVIK_MINGW_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${TARVIK_MINGW_TRIPLET}-ranlib CACHE FILEPATH "")

# The dependencies built by scripts/windows-deps.sh: one folder per library and
# version under TARVIK_WINDOWS_DEPS (the variable or the environment).
if(NOT TARVIK_WINDOWS_DEPS AND DEFINED ENV{TARVIK_WINDOWS_DEPS})
  set(TARVIK_WINDOWS_DEPS $ENV{TARVIK_WINDOWS_DEPS})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARVIK_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/${TARVIK_MINGW_TRIPLET})
if(TARVIK_WINDOWS_DEPS)
  file(GLOB tarvik_dep_prefixes LIST_DIRECTORIES true ${TARVIK_WINDOWS_DEPS}/*)
  list(APPEND CMAKE_FIND_ROOT_PATH ${tarvik_dep_prefixes})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static runtime: the programs need only system DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
