# How the shipped program carries gRPC, protobuf, abseil and re2.
#
# Loaded as shared libraries (about sixty), these bound tens of thousands of
# symbols when the application library was opened, each lookup passing the
# whole Qt stack first. The shipped program takes them from Debian's static
# archives instead, so that the calls between them bind when it is linked:
#   - gRPC's own archives (gpr, upb, c-ares, address_sorting) are
#     position-independent and go into the application library;
#   - abseil, protobuf and re2 are not (local-exec thread-local storage,
#     code built for executables) and go into the executable, which exports
#     to the library exactly the symbols the library lacks
#     (cmake/HostImports.cmake writes that list from the built library).
# Tests, benchmarks and development tools link the shared libraries as
# before.

foreach(name grpc++ grpc address_sorting upb cares gpr)
  string(MAKE_C_IDENTIFIER ${name} id)
  find_library(QUILLANE_STATIC_${id} NAMES lib${name}.a REQUIRED)
  list(APPEND QUILLANE_LIBRARY_ARCHIVES ${QUILLANE_STATIC_${id}})
endforeach()
foreach(name protobuf re2)
  find_library(QUILLANE_STATIC_${name} NAMES lib${name}.a REQUIRED)
  list(APPEND QUILLANE_HOST_ARCHIVES ${QUILLANE_STATIC_${name}})
endforeach()
get_filename_component(_quillane_archive_dir ${QUILLANE_STATIC_protobuf} DIRECTORY)
file(GLOB _quillane_absl_archives ${_quillane_archive_dir}/libabsl_*.a)
if(NOT _quillane_absl_archives)
  message(FATAL_ERROR "abseil's static archives (libabsl-dev) are missing")
endif()
list(APPEND QUILLANE_HOST_ARCHIVES ${_quillane_absl_archives})

# What code using gRPC and protobuf links: the shared libraries, except in a
# target whose QUILLANE_RPC_FROM_HOST property is set (the application
# library), which links gRPC's archives and leaves the rest to the executable.
set(_quillane_from_host "$<BOOL:$<TARGET_PROPERTY:QUILLANE_RPC_FROM_HOST>>")
add_library(quillane_rpc_libraries INTERFACE)
target_link_libraries(quillane_rpc_libraries INTERFACE
  "$<$<NOT:${_quillane_from_host}>:gRPC::grpc++>"
  "$<$<NOT:${_quillane_from_host}>:protobuf::libprotobuf>")

# quillane_link_rpc_into_library(<library>): gRPC's archives and the shared
# libraries they call that stay shared (OpenSSL, zlib).
function(quillane_link_rpc_into_library target)
  set_property(TARGET ${target} PROPERTY QUILLANE_RPC_FROM_HOST ON)
  list(JOIN QUILLANE_LIBRARY_ARCHIVES "," archives)
  target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${archives}>"
    OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS} m rt)
endfunction()

# quillane_link_rpc_into_host(<executable> <library>): the members of
# abseil's, protobuf's and re2's archives that <library> calls, exported to
# it. The build fails if <library> calls a symbol that neither these
# archives nor its own shared libraries define.
function(quillane_link_rpc_into_host target library)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_imports)
  set(script ${dir}/imports.ld)
  set(exports ${dir}/exports.list)
  # Lists go to the script with "|" between items, as a command line splits
  # at ";".
  string(REPLACE ";" "|" archives "${QUILLANE_HOST_ARCHIVES}")
  string(REPLACE ";" "|" lib_dirs "${CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES}")
  add_custom_command(OUTPUT ${script} ${exports}
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${library}> -DARCHIVES=${archives} -DLIB_DIRS=${lib_dirs}
      -DNM=${CMAKE_NM} -DREADELF=${CMAKE_READELF} -DSCRIPT=${script} -DEXPORTS=${exports}
      -P ${PROJECT_SOURCE_DIR}/cmake/HostImports.cmake
    DEPENDS ${library} ${PROJECT_SOURCE_DIR}/cmake/HostImports.cmake
    COMMENT "Symbols the executable gives ${library}"
    VERBATIM)
  add_custom_target(${target}_imports DEPENDS ${script} ${exports})
  add_dependencies(${target} ${target}_imports)
  list(JOIN QUILLANE_HOST_ARCHIVES "," archives)
  target_link_options(${target} PRIVATE ${script} -Wl,--dynamic-list=${exports})
  target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${archives}>" ZLIB::ZLIB Threads::Threads)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script} ${exports})
endfunction()
