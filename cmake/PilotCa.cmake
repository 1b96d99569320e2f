# quillane_check_pilot_ca(<file>): stops the configure unless <file> holds
# one or more PEM certificates and nothing else (blank lines aside). The file
# is copied into every bundle as it is: a private key, or a certificate
# followed by its key, would ship in every installed copy.
function(quillane_check_pilot_ca file)
  set(refusal "QUILLANE_PILOT_CA must name a file of one or more PEM certificates and nothing else:")
  if(NOT EXISTS "${file}" OR IS_DIRECTORY "${file}")
    message(FATAL_ERROR "${refusal} ${file} is no file.")
  endif()
  # A later change to the file configures again, and so checks it again.
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  # The text is matched up to its first NUL byte only, so a file with one is
  # refused.
  file(READ "${file}" bytes HEX)
  string(REGEX MATCHALL ".." bytes "${bytes}")
  file(READ "${file}" pem)
  set(block "-----BEGIN CERTIFICATE-----[ \t\r]*\n([A-Za-z0-9+/= \t\r]*\n)+-----END CERTIFICATE-----")
  string(REGEX MATCHALL "${block}" certificates "${pem}")
  string(REGEX REPLACE "${block}" "" rest "${pem}")
  if(NOT certificates)
    message(FATAL_ERROR "${refusal} ${file} holds no certificate.")
  endif()
  if("00" IN_LIST bytes OR NOT rest MATCHES "^[ \t\r\n]*$")
    message(FATAL_ERROR "${refusal} ${file} holds something else as well (a private key, say).")
  endif()
  # Each block must also decode as a certificate.
  find_program(QUILLANE_OPENSSL openssl REQUIRED)
  execute_process(COMMAND ${QUILLANE_OPENSSL} crl2pkcs7 -nocrl -certfile ${file}
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${refusal} a certificate in ${file} cannot be decoded.")
  endif()
endfunction()
