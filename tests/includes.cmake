# Dependencies point one way: fails when a source file includes from a folder
# of its own layer or of one above it. A file may include from its own folder
# and from any folder of a lower layer; front ends never include each other,
# nor do the tests, the benchmarks and the fuzz targets. A file's folder is
# its top one.
#
#   cmake -DROOT=<source tree> -P tests/includes.cmake
set(layer_cpu 0)
set(layer_platform 0)
set(layer_games 1)
set(layer_video 1)
set(layer_host 2)
# The debugger's logic, which every front end uses.
set(layer_debug 3)
set(layer_ui 4)
set(layer_headless 4)
set(layer_libretro 4)
set(layer_testsupport 5)
set(layer_bench 6)
set(layer_fuzz 6)
set(layer_tests 6)
set(layer_tools 6)
set(layer_testroms 6)
set(layer_resources 6)
# The host's own part of the application object (host/internal.h) is not the
# front ends': no folder of their layer includes it.
set(frontendlayer 4)

# place(VAR PATH): the top folder of PATH.
function(place var path)
  string(REGEX MATCH "^[^/]+" one "${path}")
  set(${var} ${one} PARENT_SCOPE)
endfunction()

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P includes.cmake")
endif()

set(faults 0)
set(checked 0)
file(GLOB tops RELATIVE ${ROOT} LIST_DIRECTORIES true ${ROOT}/*)
foreach(top ${tops})
  if(NOT IS_DIRECTORY ${ROOT}/${top} OR top MATCHES "^(build|\\.)")
    continue()
  endif()
  file(GLOB_RECURSE files RELATIVE ${ROOT}
    ${ROOT}/${top}/*.cpp ${ROOT}/${top}/*.cc ${ROOT}/${top}/*.c ${ROOT}/${top}/*.h
    ${ROOT}/${top}/*.hpp ${ROOT}/${top}/*.h.in)
  if(files AND NOT DEFINED layer_${top})
    message("${top}/: holds sources but has no layer in tests/includes.cmake")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  foreach(file ${files})
    math(EXPR checked "${checked} + 1")
    place(from ${file})
    file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" path "${line}")
      place(to ${path})
      if(to STREQUAL from)
        continue()
      endif()
      if(NOT DEFINED layer_${to})
        # A library's own folder ("minizip/unzip.h", "libretro-common/...").
        continue()
      endif()
      if(NOT layer_${to} LESS layer_${from})
        message("${file}: ${line}: ${to}/ is not below ${from}/")
        math(EXPR faults "${faults} + 1")
      elseif(path STREQUAL "host/internal.h" AND layer_${from} EQUAL frontendlayer)
        message("${file}: ${line}: the host's own fields are no front end's")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no sources found under ${ROOT}")
endif()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) against the layers")
endif()
message("${checked} files include only downward")
