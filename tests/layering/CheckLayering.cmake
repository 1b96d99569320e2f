# Checks that the build keeps the module layering: compiled with the real
# flags of each module (from compile_commands.json), a probe can reach the
# headers of the modules below it and of nothing else, and an include the
# wrong way (for a section of the screens, another section's header) fails
# to compile.
#
# cmake -DCOMMANDS=<build>/compile_commands.json -DMODULES=<build>/layers/modules.cmake
#       -DSOURCE=<source dir> -DWORK=<scratch dir> -P CheckLayering.cmake
#
# MODULES is the module table that CMake writes from src/CMakeLists.txt at
# configure time; it sets `layers`, one row a module, bottom up:
# name|folder under src|RECURSE or FLAT|the modules it may include,
# comma-separated (everything below it, directly or not).
cmake_minimum_required(VERSION 3.25)

if(NOT EXISTS "${MODULES}")
  message(FATAL_ERROR "No module table at '${MODULES}': configure the build first")
endif()
include(${MODULES})

set(src ${SOURCE}/src)
file(MAKE_DIRECTORY ${WORK})
file(READ ${COMMANDS} json)
string(JSON count LENGTH "${json}")
math(EXPR last "${count} - 1")

set(failures "")
macro(fail text)
  list(APPEND failures "${text}")
endmacro()

# Reads one entry of `layers` into name, folder, mode and allowed (a list).
macro(read_layer entry)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 folder)
  list(GET fields 2 mode)
  list(LENGTH fields n)
  set(allowed "")
  if(n GREATER 3)
    list(GET fields 3 allowed)
    string(REPLACE "," ";" allowed "${allowed}")
  endif()
endmacro()

# The modules' names, and one header of each module to probe for.
set(names "")
foreach(layer ${layers})
  read_layer("${layer}")
  list(APPEND names ${name})
  set(allowed_${name} "${allowed}")
  if(mode STREQUAL "RECURSE")
    file(GLOB_RECURSE headers RELATIVE ${src} ${src}/${folder}/*.h)
  else()
    file(GLOB headers RELATIVE ${src} ${src}/${folder}/*.h)
  endif()
  list(SORT headers)
  if(headers)
    list(GET headers 0 header_${name})
  endif()
endforeach()

foreach(layer ${layers})
  read_layer("${layer}")

  # The compile command of one of the module's own sources.
  if(mode STREQUAL "RECURSE")
    set(pattern "^${src}/${folder}/.+\\.cpp$")
  else()
    set(pattern "^${src}/${folder}/[^/]+\\.cpp$")
  endif()
  set(command "")
  foreach(i RANGE ${last})
    string(JSON file GET "${json}" ${i} file)
    if(file MATCHES "${pattern}")
      string(JSON command GET "${json}" ${i} command)
      break()
    endif()
  endforeach()
  if(NOT command)
    continue() # a module without sources of its own (yet)
  endif()
  separate_arguments(args UNIX_COMMAND "${command}")
  set(flags "")
  set(skip FALSE)
  foreach(arg ${args})
    if(skip)
      set(skip FALSE)
    elseif(arg MATCHES "^-(o|c|MF|MT|MQ)$")
      set(skip TRUE)
    elseif(NOT arg MATCHES "^-MD$")
      list(APPEND flags "${arg}")
    endif()
  endforeach()

  # Which module headers can this module reach? The wrong include tried
  # below is a sibling's (a module on the same modules, such as another
  # section of the screens) where there is one.
  set(probe ${WORK}/${name}_reach.cpp)
  set(text "")
  set(wrong "")
  set(sibling "")
  foreach(other_name ${names})
    if(other_name STREQUAL name OR NOT DEFINED header_${other_name})
      continue()
    endif()
    set(header ${header_${other_name}})
    if(other_name IN_LIST allowed)
      string(APPEND text "#if !__has_include(\"${header}\")\n#error ${name} cannot reach ${other_name} (${header})\n#endif\n")
    else()
      string(APPEND text "#if __has_include(\"${header}\")\n#error ${name} reaches ${other_name} (${header}) against the layering\n#endif\n")
      if(NOT wrong)
        set(wrong ${header})
      endif()
      if(NOT sibling AND "${allowed_${other_name}}" STREQUAL "${allowed}")
        set(sibling ${header})
      endif()
    endif()
  endforeach()
  file(WRITE ${probe} "${text}")
  execute_process(COMMAND ${flags} -fsyntax-only ${probe}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    fail("${name}: ${out}")
  endif()

  # A real include the wrong way must not compile.
  if(sibling)
    set(wrong ${sibling})
  endif()
  if(wrong)
    set(probe ${WORK}/${name}_wrong.cpp)
    file(WRITE ${probe} "#include \"${wrong}\"\n")
    execute_process(COMMAND ${flags} -fsyntax-only ${probe}
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(rc EQUAL 0 OR NOT out MATCHES "No such file or directory")
      fail("${name}: including ${wrong} compiled (${rc}): ${out}")
    else()
      message(STATUS "${name}: #include \"${wrong}\" fails as it should")
    endif()
  endif()
endforeach()

# No module reaches around its include path with a relative include.
file(GLOB_RECURSE sources ${src}/*.cpp ${src}/*.h)
foreach(source ${sources})
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"\\.\\./")
  if(lines)
    fail("${source} includes by a relative path: ${lines}")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "The module layering holds")
