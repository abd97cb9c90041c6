# Finds the Debian packages the system is built on and gives each one a target name.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_package(Boost 1.74 REQUIRED COMPONENTS filesystem system thread date_time)
find_package(XercesC REQUIRED)
find_package(GDAL REQUIRED)

set(HDF5_PREFER_PARALLEL OFF)
find_package(HDF5 REQUIRED COMPONENTS C CXX)

pkg_check_modules(SIGCXX REQUIRED IMPORTED_TARGET sigc++-2.0)
pkg_check_modules(CTEMPLATE REQUIRED IMPORTED_TARGET libctemplate)
pkg_check_modules(SHAPELIB REQUIRED IMPORTED_TARGET shapelib)
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
pkg_check_modules(LIBR REQUIRED libR)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
find_package(CURL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)

add_library(Landweave::sigcpp ALIAS PkgConfig::SIGCXX)
add_library(Landweave::ctemplate ALIAS PkgConfig::CTEMPLATE)
add_library(Landweave::shapelib ALIAS PkgConfig::SHAPELIB)
add_library(Landweave::xlsxwriter ALIAS PkgConfig::XLSXWRITER)
add_library(Landweave::xxhash ALIAS PkgConfig::XXHASH)
# R's headers only: libR.so is loaded at run time, never linked (its link line would export the
# program's symbols and pull OpenMP in).
add_library(Landweave::RHeaders INTERFACE IMPORTED)
set_target_properties(Landweave::RHeaders PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${LIBR_INCLUDE_DIRS}")

# Loki ships neither a CMake package nor a pkg-config file. Only its header-only parts are used
# (SingletonHolder with the single-threaded policy): the threaded policies do not compile with g++ 12.
find_path(LOKI_INCLUDE_DIR loki/Singleton.h REQUIRED)
add_library(Landweave::loki INTERFACE IMPORTED)
set_target_properties(Landweave::loki PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${LOKI_INCLUDE_DIR})

# CMake 3.25 has no imported wxWidgets target: wrap the variables of FindwxWidgets in one of ours.
# Only the user-interface libraries link it; the core and the framework never do. Found without
# REQUIRED so that the message below can name the package to install.
find_package(wxWidgets COMPONENTS core base aui propgrid html xml)
if(NOT wxWidgets_FOUND)
  message(FATAL_ERROR "wxWidgets 3.2 (GTK 3) was not found; the user-interface library needs it. "
                      "Install the Debian package libwxgtk3.2-dev (scripts/setup.sh does).")
else()
  add_library(Landweave::wx INTERFACE IMPORTED)
  set_target_properties(Landweave::wx PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${wxWidgets_INCLUDE_DIRS}"
    INTERFACE_COMPILE_DEFINITIONS "${wxWidgets_DEFINITIONS}"
    INTERFACE_COMPILE_OPTIONS "${wxWidgets_CXX_FLAGS}"
    INTERFACE_LINK_LIBRARIES "${wxWidgets_LIBRARIES}")
endif()
