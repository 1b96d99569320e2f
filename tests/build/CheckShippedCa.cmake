# Checks which certificate authority a Release build ships: the one given
# in QUILLANE_PILOT_CA, byte for byte, and never a development CA made in a
# build tree; without either setting, a Release build does not configure,
# nor with a QUILLANE_PILOT_CA that holds anything but certificates.
#
# cmake -DSOURCE=<source dir> -DWORK=<scratch dir> -DGENERATOR=<generator>
#       -DDEV_CA=<a build tree's development CA> -P CheckShippedCa.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
find_program(OPENSSL openssl REQUIRED)

set(failures "")
macro(fail text)
  list(APPEND failures "${text}")
endmacro()

# A pilot CA of this check's own.
set(pilot ${WORK}/pilot-ca.crt)
execute_process(
  COMMAND ${OPENSSL} genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out ${WORK}/pilot-ca.key
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND ${OPENSSL} req -x509 -key ${WORK}/pilot-ca.key -out ${pilot} -days 1 -subj "/CN=Pilot CA"
  COMMAND_ERROR_IS_FATAL ANY)

# Configures a Release build of the product alone in <WORK>/<name>.
function(configure_release name)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/${name} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Release
      -DQUILLANE_TESTS=OFF -DQUILLANE_BENCH=OFF ${ARGN}
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE errors)
  set(configured ${rc} PARENT_SCOPE)
  set(configure_errors "${errors}" PARENT_SCOPE)
endfunction()

# Neither setting: refused, naming both ways out, however the build type is
# spelt (a later -D wins).
foreach(type Release release RELEASE minsizerel)
  configure_release(unset-${type} -DCMAKE_BUILD_TYPE=${type})
  if(configured EQUAL 0)
    fail("a ${type} build without QUILLANE_PILOT_CA or QUILLANE_DEV_CA configured")
  elseif(NOT configure_errors MATCHES "QUILLANE_PILOT_CA is not set" OR NOT configure_errors MATCHES "QUILLANE_DEV_CA=ON")
    fail("the refusal of a ${type} build does not name QUILLANE_PILOT_CA and QUILLANE_DEV_CA:\n${configure_errors}")
  endif()
endforeach()

# A pilot CA that is anything but certificates: refused before it could be
# copied into the bundle.
file(READ ${pilot} pilot_text)
file(READ ${WORK}/pilot-ca.key key_text)
file(WRITE ${WORK}/ca-then-key.crt "${pilot_text}${key_text}")
file(WRITE ${WORK}/empty.crt "")
file(MAKE_DIRECTORY ${WORK}/folder.crt)
foreach(case pilot-ca.key ca-then-key.crt empty.crt folder.crt)
  configure_release(refused-${case} -DQUILLANE_PILOT_CA=${WORK}/${case})
  if(configured EQUAL 0)
    fail("a Release build configured with the pilot CA ${case}")
  elseif(NOT configure_errors MATCHES "QUILLANE_PILOT_CA must name a file of one or more PEM certificates")
    fail("the refusal of the pilot CA ${case} does not say what it must be:\n${configure_errors}")
  endif()
endforeach()

# The development CA asked for by name: configures.
configure_release(dev -DQUILLANE_DEV_CA=ON)
if(NOT configured EQUAL 0)
  fail("a Release build with QUILLANE_DEV_CA=ON did not configure:\n${configure_errors}")
endif()

# The pilot CA: shipped byte for byte, and no development CA is made.
configure_release(pilot -DQUILLANE_PILOT_CA=${pilot})
if(NOT configured EQUAL 0)
  fail("a Release build with QUILLANE_PILOT_CA did not configure:\n${configure_errors}")
else()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/pilot --target quillane_ca_asset
    RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(shipped ${WORK}/pilot/Quillane.app/Contents/Resources/assets/velmora-ca.crt)
  if(NOT rc EQUAL 0)
    fail("the CA asset of the pilot build did not build:\n${output}")
  elseif(NOT EXISTS ${shipped})
    fail("the pilot build ships no CA")
  else()
    file(SHA256 ${shipped} shipped_digest)
    file(SHA256 ${pilot} pilot_digest)
    file(SHA256 ${DEV_CA} dev_digest)
    if(NOT shipped_digest STREQUAL pilot_digest)
      fail("the pilot build ships another CA than QUILLANE_PILOT_CA")
    endif()
    if(shipped_digest STREQUAL dev_digest)
      fail("the pilot build ships the development CA of the build tree")
    endif()
  endif()
  if(EXISTS ${WORK}/pilot/dev-pki)
    fail("the pilot build made a development CA")
  endif()
endif()

file(REMOVE_RECURSE ${WORK})
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "The shipped CA follows the build settings")
