# gRPC inside the shipped application library.
#
# Loaded from its shared libraries, gRPC binds thousands of symbols across
# gpr, upb, c-ares and address_sorting when the application library is
# opened, each lookup passing the whole Qt stack first. Debian's static
# archives of these are position-independent, so the application library
# takes them in and the calls between them bind when it is linked.
# abseil, protobuf and re2 stay shared: their archives use local-exec
# thread-local storage or code that is not position-independent, which a
# shared library cannot hold.
set(_quillane_grpc_archives "")
foreach(name grpc++ grpc address_sorting upb cares gpr)
  string(MAKE_C_IDENTIFIER ${name} id)
  find_library(QUILLANE_STATIC_${id} NAMES lib${name}.a REQUIRED)
  list(APPEND _quillane_grpc_archives ${QUILLANE_STATIC_${id}})
endforeach()

# quillane_link_grpc_statically(<target>): the archives ahead of gRPC's own
# link interface, which still brings what stays shared. The target must link
# with --as-needed: it then records none of gRPC's shared libraries, whose
# symbols the archives already define.
function(quillane_link_grpc_statically target)
  list(JOIN _quillane_grpc_archives "," archives)
  target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${archives}>" gRPC::grpc++)
endfunction()
