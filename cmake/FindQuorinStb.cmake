# Finds the stb image library (Debian's libstb-dev) as the imported target
# quorin::stb. Used by the build and by the installed package's config file,
# so the exported targets name the target, not a path of the build machine.
if(TARGET quorin::stb)
  set(QuorinStb_FOUND TRUE)
  return()
endif()
find_path(QUORIN_STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb)
find_library(QUORIN_STB_LIBRARY stb)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(QuorinStb REQUIRED_VARS QUORIN_STB_LIBRARY QUORIN_STB_INCLUDE_DIR)
if(QuorinStb_FOUND)
  add_library(quorin::stb UNKNOWN IMPORTED)
  set_target_properties(quorin::stb PROPERTIES
    IMPORTED_LOCATION "${QUORIN_STB_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${QUORIN_STB_INCLUDE_DIR}")
endif()
