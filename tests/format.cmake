# The sources follow .clang-format: fails when clang-format would change any
# tracked .cpp or .h file, and names each one. Outside a git checkout every
# .cpp and .h below the source folders counts.
#
#   cmake -DROOT=<source tree> -DCLANG_FORMAT=<program> -P tests/format.cmake
find_program(GIT git)
set(files)
if(GIT AND EXISTS ${ROOT}/.git)
  execute_process(COMMAND ${GIT} -C ${ROOT} ls-files -- "*.cpp" "*.h"
    OUTPUT_VARIABLE listed RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "git ls-files failed in ${ROOT}")
  endif()
  string(REPLACE "\n" ";" files "${listed}")
else()
  foreach(folder bench cpu debug fuzz games headless host libretro platform resources tests
                 testsupport tools ui video)
    file(GLOB_RECURSE found RELATIVE ${ROOT} ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.h)
    list(APPEND files ${found})
  endforeach()
endif()
list(LENGTH files count)
if(count EQUAL 0)
  message(FATAL_ERROR "no sources found in ${ROOT}")
endif()
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${files}
  WORKING_DIRECTORY ${ROOT} RESULT_VARIABLE status ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  string(REGEX MATCHALL "[^\n]*: error: code should be clang-formatted" lines "${out}")
  set(named)
  foreach(line ${lines})
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error: code should be clang-formatted" "" file "${line}")
    list(APPEND named ${file})
  endforeach()
  list(REMOVE_DUPLICATES named)
  list(JOIN named "\n  " text)
  message(FATAL_ERROR "not formatted as .clang-format says (clang-format -i FILE):\n  ${text}")
endif()
message(STATUS "${count} sources formatted")
