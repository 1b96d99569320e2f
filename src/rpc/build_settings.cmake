# Build-time settings of the server connections. The defaults describe a
# local development set-up; a release build sets all of them, including the
# certificate authority to ship.
set(QUILLANE_CONSOLE_HOST "127.0.0.1" CACHE STRING "Host name of the console server")
set(QUILLANE_CONSOLE_PORT "9300" CACHE STRING "Port of the console server")
set(QUILLANE_CONSOLE_TLS_NAME "console.quillane.test" CACHE STRING
  "Name that the console server's certificate must carry")
set(QUILLANE_IDENTITY_HOST "127.0.0.1" CACHE STRING "Host name of the identity service")
set(QUILLANE_IDENTITY_PORT "9500" CACHE STRING "Port of the identity service")
set(QUILLANE_IDENTITY_TLS_NAME "identity.quillane.test" CACHE STRING
  "Name that the identity service's certificate must carry")
set(QUILLANE_PILOT_CA "" CACHE FILEPATH
  "PEM certificate authority to ship; empty makes a development CA in the build tree")
option(QUILLANE_DEV_CA
  "Ship a development CA made in the build tree in a Release build (local development only)" OFF)

if(TARGET quillane_rpc)
  target_compile_definitions(quillane_rpc PRIVATE
    QUILLANE_CONSOLE_HOST="${QUILLANE_CONSOLE_HOST}"
    QUILLANE_CONSOLE_PORT=${QUILLANE_CONSOLE_PORT}
    QUILLANE_CONSOLE_TLS_NAME="${QUILLANE_CONSOLE_TLS_NAME}"
    QUILLANE_IDENTITY_HOST="${QUILLANE_IDENTITY_HOST}"
    QUILLANE_IDENTITY_PORT=${QUILLANE_IDENTITY_PORT}
    QUILLANE_IDENTITY_TLS_NAME="${QUILLANE_IDENTITY_TLS_NAME}")
endif()

# The certificate authority asset of the bundle. Without a shipped one, a
# development CA is made at build time; its private key stays in
# <build>/dev-pki (for signing local test servers) and never enters the
# bundle or the source tree.
set(QUILLANE_CA_ASSET ${QUILLANE_CONTENTS_DIR}/Resources/assets/velmora-ca.crt)
# A Release-type build is one that may be handed out: it ships the servers'
# CA, or the development CA only when that is asked for by name.
# Build types are names without case, as CMake picks their flags.
set(quillane_distribution_types RELEASE RELWITHDEBINFO MINSIZEREL)
string(TOUPPER "${CMAKE_BUILD_TYPE}" quillane_build_type)
if(QUILLANE_PILOT_CA AND QUILLANE_DEV_CA)
  message(FATAL_ERROR "QUILLANE_PILOT_CA and QUILLANE_DEV_CA are both set: ship one certificate authority.")
endif()
if(QUILLANE_PILOT_CA)
  include(${PROJECT_SOURCE_DIR}/cmake/PilotCa.cmake)
  quillane_check_pilot_ca(${QUILLANE_PILOT_CA})
  set(quillane_ca_source ${QUILLANE_PILOT_CA})
else()
  if(quillane_build_type IN_LIST quillane_distribution_types AND NOT QUILLANE_DEV_CA)
    message(FATAL_ERROR
      "QUILLANE_PILOT_CA is not set: this ${CMAKE_BUILD_TYPE} build would ship a DEVELOPMENT certificate "
      "authority made in the build tree, which trusts only local development servers. A release sets "
      "QUILLANE_PILOT_CA (the servers' CA), QUILLANE_MANIFEST_URL and QUILLANE_UPDATE_KEY_APPS_1, and "
      "the server host and TLS name settings. For a local build against the development server, "
      "ask for the development CA with -DQUILLANE_DEV_CA=ON.")
  endif()
  find_program(QUILLANE_OPENSSL openssl REQUIRED)
  set(quillane_dev_pki ${CMAKE_BINARY_DIR}/dev-pki)
  set(quillane_ca_source ${quillane_dev_pki}/velmora-ca.crt)
  add_custom_command(OUTPUT ${quillane_ca_source}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${quillane_dev_pki}
    # The key is made on its own: generating it inside "req" prints a bare
    # "-----" line into the build output.
    COMMAND ${QUILLANE_OPENSSL} genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256
      -out ${quillane_dev_pki}/velmora-ca.key
    COMMAND ${QUILLANE_OPENSSL} req -x509 -key ${quillane_dev_pki}/velmora-ca.key
      -out ${quillane_ca_source} -days 3650 -subj "/CN=Quillane Development CA"
    COMMENT "Making the development certificate authority"
    VERBATIM)
endif()
add_custom_command(OUTPUT ${QUILLANE_CA_ASSET}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${quillane_ca_source} ${QUILLANE_CA_ASSET}
  DEPENDS ${quillane_ca_source}
  COMMENT "Copying the certificate authority into the bundle"
  VERBATIM)
add_custom_target(quillane_ca_asset ALL DEPENDS ${QUILLANE_CA_ASSET})
if(TARGET quillane_rpc)
  add_dependencies(quillane_rpc quillane_ca_asset)
endif()
