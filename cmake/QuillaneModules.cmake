# Every module is an object library whose sources are the .cpp files of its
# folder; all of them are linked into the one application library.
#
# Layering: a module sees only its own headers and those of the modules it
# declares (and theirs, transitively). Each module's headers are published
# under <build>/layers/<module>/ with their usual path ("console/api/...",
# "kit/..."), and a module's include path lists only its own and its
# dependencies' folders there, so an include against the layering does not
# compile. The source tree itself is not on a module's include path.

# Warnings, definitions and libraries of every module.
add_library(quillane_flags INTERFACE)
target_compile_options(quillane_flags INTERFACE -Wall -Wextra -Wno-unused-parameter)
# CI builds (scripts/test) turn every warning into an error.
option(QUILLANE_WERROR "Treat compiler warnings as errors" OFF)
if(QUILLANE_WERROR)
  target_compile_options(quillane_flags INTERFACE -Werror)
endif()
target_compile_definitions(quillane_flags INTERFACE
  QT_NO_CAST_FROM_BYTEARRAY)
target_link_libraries(quillane_flags INTERFACE
  Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network
  QCoro6::Core QCoro6::Network
  qt6keychain
  quillane_rpc_libraries
  OpenSSL::SSL OpenSSL::Crypto
  LibArchive::LibArchive
  nlohmann_json::nlohmann_json
  Threads::Threads)

# Headers made at configure time (the build's version).
set(QUILLANE_CONFIGURED_DIR ${PROJECT_BINARY_DIR}/configured)

# What users of the whole library (tests, benchmarks, development tools)
# get: every header of the tree and the generated messages.
add_library(quillane_common INTERFACE)
target_include_directories(quillane_common INTERFACE
  ${PROJECT_SOURCE_DIR}/src
  ${QUILLANE_CONFIGURED_DIR}
  ${PROJECT_BINARY_DIR}/generated)
target_link_libraries(quillane_common INTERFACE quillane_flags)

set(QUILLANE_MODULES "" CACHE INTERNAL "")
set(QUILLANE_LAYERS_DIR ${PROJECT_BINARY_DIR}/layers)
# The module table that the layering check reads (see
# quillane_write_module_table).
set(QUILLANE_MODULE_TABLE ${QUILLANE_LAYERS_DIR}/modules.cmake)
set_property(GLOBAL PROPERTY QUILLANE_MODULE_ROWS "")

# Publishes the headers of `folder` as <layers>/<name>/<path of folder under
# src>. A RECURSE module's folder is linked whole; otherwise each header is
# linked on its own, so that a parent folder ("console") does not expose
# the modules below it.
function(_quillane_publish_headers name folder recurse)
  set(root ${QUILLANE_LAYERS_DIR}/${name})
  file(REMOVE_RECURSE ${root})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/src ${folder})
  if(recurse)
    get_filename_component(parent ${root}/${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${folder} ${root}/${rel} SYMBOLIC)
  else()
    file(MAKE_DIRECTORY ${root}/${rel})
    file(GLOB headers CONFIGURE_DEPENDS ${folder}/*.h)
    foreach(header ${headers})
      get_filename_component(leaf ${header} NAME)
      file(CREATE_LINK ${header} ${root}/${rel}/${leaf} SYMBOLIC)
    endforeach()
  endif()
endfunction()

# The short name of a module in the layering check: "quillane_api" is "api".
function(_quillane_short_name name out)
  string(REGEX REPLACE "^quillane_" "" short ${name})
  set(${out} ${short} PARENT_SCOPE)
endfunction()

# Adds the row of module `name` to the module table: its short name, its
# folder under src, RECURSE or FLAT, and every module it may include
# (those it depends on and theirs, transitively), comma-separated.
function(_quillane_add_module_row name folder recurse depends)
  set(allowed "")
  foreach(dep ${depends})
    _quillane_short_name(${dep} short)
    get_property(dep_allowed GLOBAL PROPERTY QUILLANE_ALLOWED_${dep})
    list(APPEND allowed ${dep_allowed} ${short})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY QUILLANE_ALLOWED_${name} ${allowed})
  _quillane_short_name(${name} short)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/src ${folder})
  if(recurse)
    set(mode RECURSE)
  else()
    set(mode FLAT)
  endif()
  list(JOIN allowed "," allowed)
  set_property(GLOBAL APPEND PROPERTY QUILLANE_MODULE_ROWS "${short}|${rel}|${mode}|${allowed}")
endfunction()

# Writes the table of the modules declared so far, bottom up, to
# QUILLANE_MODULE_TABLE: the layering check reads the module list from
# there, so that it is written only in src/CMakeLists.txt.
function(quillane_write_module_table)
  get_property(rows GLOBAL PROPERTY QUILLANE_MODULE_ROWS)
  set(text "# Made by CMake from src/CMakeLists.txt. One row a module, bottom up:\n")
  string(APPEND text "# name|folder under src|RECURSE or FLAT|the modules it may include\n")
  string(APPEND text "set(layers\n")
  foreach(row ${rows})
    string(APPEND text "  \"${row}\"\n")
  endforeach()
  string(APPEND text ")\n")
  file(CONFIGURE OUTPUT ${QUILLANE_MODULE_TABLE} CONTENT "${text}" @ONLY)
endfunction()

# quillane_module(<name> <folder> [RECURSE] [DEPENDS <module>...]
#                 [INCLUDES <extra include folder>...])
# DEPENDS names the modules whose headers this one may include; a module
# must be declared after the modules it depends on.
function(quillane_module name folder)
  cmake_parse_arguments(ARG "RECURSE" "" "DEPENDS;INCLUDES" ${ARGN})
  _quillane_publish_headers(${name} ${folder} "${ARG_RECURSE}")

  # The include folders of this module: its own, its extra ones, and those
  # of everything it depends on.
  set(dirs ${QUILLANE_LAYERS_DIR}/${name} ${ARG_INCLUDES})
  foreach(dep ${ARG_DEPENDS})
    get_property(known GLOBAL PROPERTY QUILLANE_LAYER_${dep} SET)
    if(NOT known)
      message(FATAL_ERROR "${name} depends on ${dep}, which is not declared before it")
    endif()
    get_property(dep_dirs GLOBAL PROPERTY QUILLANE_LAYER_${dep})
    list(APPEND dirs ${dep_dirs})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  set_property(GLOBAL PROPERTY QUILLANE_LAYER_${name} ${dirs})
  _quillane_add_module_row(${name} ${folder} "${ARG_RECURSE}" "${ARG_DEPENDS}")

  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
  endif()
  if(NOT sources)
    return()
  endif()
  add_library(${name} OBJECT ${sources})
  target_include_directories(${name} PRIVATE ${dirs})
  target_link_libraries(${name} PRIVATE quillane_flags)
  add_dependencies(${name} quillane_wire_gen)
  set(QUILLANE_MODULES ${QUILLANE_MODULES} ${name} CACHE INTERNAL "")
endfunction()

# quillane_test(<name> <folder>): one test program per test folder, linked
# against the application library and the shared test support.
function(quillane_test name folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE quillane_test_support)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUILLANE_TEST_FONT=${PROJECT_SOURCE_DIR}/tests/support/fonts/DejaVuSans.ttf"
    TIMEOUT 600)
endfunction()
