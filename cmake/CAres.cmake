# c-ares, for gRPC's package, found quietly before it. gRPC's own find
# module first looks for a c-ares package file, which Debian does not ship,
# and reports "Could NOT find c-ares" before it finds the library by its
# header and name. Found here the same two ways, it is not looked for again.
find_package(c-ares CONFIG QUIET)
if(NOT c-ares_FOUND)
  find_path(QUILLANE_CARES_INCLUDE_DIR NAMES ares.h)
  find_library(QUILLANE_CARES_LIBRARY NAMES cares)
  if(QUILLANE_CARES_INCLUDE_DIR AND QUILLANE_CARES_LIBRARY)
    add_library(c-ares::cares UNKNOWN IMPORTED)
    set_target_properties(c-ares::cares PROPERTIES
      IMPORTED_LOCATION ${QUILLANE_CARES_LIBRARY}
      INTERFACE_INCLUDE_DIRECTORIES ${QUILLANE_CARES_INCLUDE_DIR})
    set(c-ares_FOUND TRUE)
  endif()
endif()
