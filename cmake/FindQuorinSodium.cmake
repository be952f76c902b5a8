# Finds libsodium (Debian's libsodium-dev) as the imported target
# quorin::sodium. Used by the build and by the installed package's config
# file, so the exported targets name the target, not a path of the build
# machine.
if(TARGET quorin::sodium)
  set(QuorinSodium_FOUND TRUE)
  return()
endif()
find_path(QUORIN_SODIUM_INCLUDE_DIR sodium.h)
find_library(QUORIN_SODIUM_LIBRARY sodium)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(QuorinSodium REQUIRED_VARS QUORIN_SODIUM_LIBRARY QUORIN_SODIUM_INCLUDE_DIR)
if(QuorinSodium_FOUND)
  add_library(quorin::sodium UNKNOWN IMPORTED)
  set_target_properties(quorin::sodium PROPERTIES
    IMPORTED_LOCATION "${QUORIN_SODIUM_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${QUORIN_SODIUM_INCLUDE_DIR}")
endif()
