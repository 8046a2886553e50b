cmake_minimum_required(VERSION 3.25)
# Fails unless LIBRARY defines exactly the fifteen exports of the games library
# as functions, besides the linker's own section markers.
set(wanted checkgamememory dipsettings drawgfxitem getdipbanks getdipswitches getmemregions getromsets
  loaddips loadgamememory
  loadgamestate redrawgame savedips savegamememory savegamestate setgameinfo)
set(linker _init _fini _edata _end __bss_start)

execute_process(COMMAND nm -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()

set(functions "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]* ([A-Za-z]) (.+)$")
    set(type ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    if(name IN_LIST linker)
      continue()
    endif()
    if(NOT name IN_LIST wanted)
      message(SEND_ERROR "unexpected export: ${name} (${type})")
    elseif(NOT type STREQUAL "T")
      message(SEND_ERROR "${name} is exported as ${type}, not as a function")
    else()
      list(APPEND functions ${name})
    endif()
  endif()
endforeach()

list(SORT functions)
if(NOT functions STREQUAL wanted)
  message(FATAL_ERROR "exports are '${functions}', want '${wanted}'")
endif()
