# FindStb: the stb single-file headers (stb_image.h, stb_image_write.h). We compile the
# implementations we use ourselves, so only the include folder is taken, never the package's
# library. Looks through pkg-config's "stb" (Debian's libstb-dev ships stb.pc), then for
# stb_image.h under the usual prefixes (directly or in an "stb" folder); set Stb_INCLUDE_DIR to
# point at another copy.
# Result: Stb_FOUND, Stb_INCLUDE_DIR and the target Stb::Stb (include folder only, as system).
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(PC_STB QUIET stb)
endif()
find_path(Stb_INCLUDE_DIR stb_image.h HINTS ${PC_STB_INCLUDE_DIRS} PATH_SUFFIXES stb)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Stb REQUIRED_VARS Stb_INCLUDE_DIR
  REASON_FAILURE_MESSAGE
  "stb_image.h not found: install Debian's libstb-dev, or set Stb_INCLUDE_DIR to its folder")

if(Stb_FOUND AND NOT TARGET Stb::Stb)
  add_library(Stb::Stb INTERFACE IMPORTED)
  set_target_properties(Stb::Stb PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${Stb_INCLUDE_DIR}")
endif()
mark_as_advanced(Stb_INCLUDE_DIR)
