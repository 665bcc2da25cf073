# The Windows build's libraries: static, cross-built by scripts/windows-deps.sh into the
# folders the toolchain file puts on the search path. Targets carry the names the Linux
# build gives them, so the code's CMake files need no second form.
find_package(Threads REQUIRED)

# Finds header `header` and the static library `library`; makes target `name` of them.
function(tarvik_windows_library name header library)
  cmake_parse_arguments(ARG "" "" "DEFINES;SYSTEM_LIBS;INCLUDE_SUFFIX" ${ARGN})
  string(MAKE_C_IDENTIFIER ${name} id)
  find_path(${id}_INCLUDE ${header} PATH_SUFFIXES ${ARG_INCLUDE_SUFFIX} REQUIRED)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${${id}_INCLUDE})
  if(library)
    find_library(${id}_LIBRARY NAMES ${library} REQUIRED)
    set_property(TARGET ${name} PROPERTY INTERFACE_LINK_LIBRARIES ${${id}_LIBRARY} ${ARG_SYSTEM_LIBS})
  endif()
  if(ARG_DEFINES)
    set_property(TARGET ${name} PROPERTY INTERFACE_COMPILE_DEFINITIONS ${ARG_DEFINES})
  endif()
endfunction()

set(OPENSSL_USE_STATIC_LIBS TRUE)
find_package(OpenSSL REQUIRED)
set_property(TARGET OpenSSL::Crypto APPEND PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 crypt32)
tarvik_windows_library(PkgConfig::LIBXML2 libxml/parser.h xml2 INCLUDE_SUFFIX libxml2
  DEFINES LIBXML_STATIC SYSTEM_LIBS ws2_32 bcrypt)
# The SAT emulator names its own.
add_library(PkgConfig::SATEMU_LIBXML2 ALIAS PkgConfig::LIBXML2)

if(TARVIK_SAT_WORKER_ONLY)
  return()
endif()

tarvik_windows_library(nlohmann_json::nlohmann_json nlohmann/json.hpp "")
tarvik_windows_library(PkgConfig::HTTPLIB httplib.h "" SYSTEM_LIBS ws2_32)
tarvik_windows_library(PkgConfig::MICROHTTPD microhttpd.h microhttpd SYSTEM_LIBS ws2_32)
tarvik_windows_library(CURL::libcurl curl/curl.h curl DEFINES CURL_STATICLIB
  SYSTEM_LIBS bcrypt crypt32 secur32 ws2_32 normaliz advapi32)
tarvik_windows_library(PkgConfig::SQLITE3 sqlite3.h sqlite3)
find_path(SOCI_INCLUDE_DIR soci/soci.h REQUIRED)
find_library(SOCI_CORE_LIBRARY NAMES soci_core_4_0 soci_core REQUIRED)
find_library(SOCI_FIREBIRD_ARCHIVE NAMES soci_firebird_4_0 soci_firebird REQUIRED)
find_library(FBCLIENT_LIBRARY NAMES fbclient.dll fbclient REQUIRED)
find_path(FBCLIENT_INCLUDE_DIR ibase.h REQUIRED)
add_library(soci_firebird_backend INTERFACE)
target_include_directories(soci_firebird_backend INTERFACE ${SOCI_INCLUDE_DIR} ${FBCLIENT_INCLUDE_DIR})
target_link_libraries(soci_firebird_backend INTERFACE
  ${SOCI_FIREBIRD_ARCHIVE} ${SOCI_CORE_LIBRARY} ${FBCLIENT_LIBRARY})
# The receipt renderer and the mail composer are not built for Windows yet (their
# *_win32.cc stand-ins answer an error): these stay empty.
foreach(target PkgConfig::QRENCODE PkgConfig::PANGOCAIRO PkgConfig::GMIME JPEG::JPEG
               zint_barcode)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
endforeach()
set(CUPS_LIBRARY "")
