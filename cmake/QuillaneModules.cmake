# Every module is an object library whose sources are the .cpp files of its
# folder; all of them are linked into the one application library.
add_library(quillane_common INTERFACE)
target_include_directories(quillane_common INTERFACE
  ${PROJECT_SOURCE_DIR}/src
  ${PROJECT_BINARY_DIR}/generated)
target_compile_options(quillane_common INTERFACE -Wall -Wextra -Wno-unused-parameter)
target_compile_definitions(quillane_common INTERFACE
  QT_NO_CAST_FROM_BYTEARRAY)
target_link_libraries(quillane_common INTERFACE
  Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network
  QCoro6::Core QCoro6::Network
  qt6keychain
  gRPC::grpc++ protobuf::libprotobuf
  OpenSSL::SSL OpenSSL::Crypto
  LibArchive::LibArchive
  nlohmann_json::nlohmann_json
  Threads::Threads)

set(QUILLANE_MODULES "" CACHE INTERNAL "")

# quillane_module(<name> <folder> [RECURSE])
function(quillane_module name folder)
  cmake_parse_arguments(ARG "RECURSE" "" "" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
  endif()
  if(NOT sources)
    return()
  endif()
  add_library(${name} OBJECT ${sources})
  target_link_libraries(${name} PUBLIC quillane_common)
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
