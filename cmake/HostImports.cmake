# cmake -DLIBRARY=<shared library> -DARCHIVES=<archive|archive|...>
#       -DLIB_DIRS=<dir|dir|...> -DNM=<nm> -DREADELF=<readelf>
#       -DSCRIPT=<out> -DEXPORTS=<out> -P HostImports.cmake
#
# What the executable links and exports for the application library, which
# leaves abseil's, protobuf's and re2's symbols to it (see ShippedRpc.cmake):
#   SCRIPT   a linker script naming every symbol that LIBRARY leaves
#            undefined and ARCHIVES define, so that the linker takes those
#            members from the archives;
#   EXPORTS  a dynamic list exporting the same symbols to the library.
# Fails when LIBRARY needs a symbol that neither ARCHIVES nor the shared
# libraries it names (found in LIB_DIRS) define: the loader would otherwise
# find it missing only when the console first calls it.

function(_run out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    message(FATAL_ERROR "failed: ${ARGN}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The symbol names in `nm` output whose type is one of `types`, without
# their version.
function(_symbols out text types)
  string(REGEX MATCHALL "[ \n]+[${types}] [^ \n@]+" found "${text}")
  list(TRANSFORM found REPLACE "^[ \n]+[${types}] " "")
  list(REMOVE_DUPLICATES found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

string(REPLACE "|" ";" ARCHIVES "${ARCHIVES}")
string(REPLACE "|" ";" LIB_DIRS "${LIB_DIRS}")

_run(text ${NM} -D --undefined-only ${LIBRARY})
_symbols(needed "${text}" "U")
_run(text ${NM} -g --defined-only ${ARCHIVES})
_symbols(archived "${text}" "A-Za-z")

set(missing ${needed})
if(archived)
  list(REMOVE_ITEM missing ${archived})
endif()
set(imports ${needed})
if(missing)
  list(REMOVE_ITEM imports ${missing})
endif()

# What the library's own shared libraries define.
_run(text ${READELF} -d ${LIBRARY})
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" names "${text}")
list(TRANSFORM names REPLACE "Shared library: \\[([^]]+)\\]" "\\1")
foreach(name ${names})
  find_file(path ${name} PATHS ${LIB_DIRS} NO_DEFAULT_PATH NO_CACHE)
  if(NOT path)
    message(FATAL_ERROR "${LIBRARY} needs ${name}, which is not in ${LIB_DIRS}")
  endif()
  _run(text ${NM} -D --defined-only ${path})
  _symbols(defined "${text}" "A-Za-z")
  if(defined AND missing)
    list(REMOVE_ITEM missing ${defined})
  endif()
  unset(path)
endforeach()
if(missing)
  list(JOIN missing "\n  " missing)
  message(FATAL_ERROR "${LIBRARY} needs symbols that nothing linked defines:\n  ${missing}")
endif()

set(script "/* Made by HostImports.cmake: the members the application library calls. */\nEXTERN(\n")
set(exports "/* Made by HostImports.cmake: what the executable exports to the application library. */\n{\n")
foreach(symbol ${imports})
  string(APPEND script "  ${symbol}\n")
  string(APPEND exports "  ${symbol};\n")
endforeach()
file(WRITE ${SCRIPT} "${script})\n")
file(WRITE ${EXPORTS} "${exports}};\n")
