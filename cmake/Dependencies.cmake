# Every library comes from a Debian package (scripts/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(JPEG REQUIRED)

pkg_check_modules(MICROHTTPD REQUIRED IMPORTED_TARGET libmicrohttpd)
# An HTTP client for the tests and benchmarks.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo cairo-pdf cairo-png)
pkg_check_modules(GMIME REQUIRED IMPORTED_TARGET gmime-3.0)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
find_library(CUPS_LIBRARY cups REQUIRED)
find_library(FBCLIENT_LIBRARY fbclient REQUIRED)

find_path(SOCI_INCLUDE_DIR soci/soci.h REQUIRED)
find_library(SOCI_CORE_LIBRARY soci_core REQUIRED)
# The static archive of the Firebird backend: its shared library does not export the
# transaction handle accessor that the data module needs to start the ERP's transaction
# (read committed, record version, no wait).
find_library(SOCI_FIREBIRD_ARCHIVE NAMES libsoci_firebird.a REQUIRED)
add_library(soci_firebird_backend INTERFACE)
target_include_directories(soci_firebird_backend INTERFACE ${SOCI_INCLUDE_DIR})
target_link_libraries(soci_firebird_backend INTERFACE
  ${SOCI_FIREBIRD_ARCHIVE} ${SOCI_CORE_LIBRARY} ${FBCLIENT_LIBRARY} ${CMAKE_DL_LIBS})

find_path(ZINT_INCLUDE_DIR zint.h REQUIRED)
find_library(ZINT_LIBRARY zint REQUIRED)
add_library(zint_barcode INTERFACE)
target_include_directories(zint_barcode INTERFACE ${ZINT_INCLUDE_DIR})
target_link_libraries(zint_barcode INTERFACE ${ZINT_LIBRARY})
