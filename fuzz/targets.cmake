# The fuzz targets: their sources and libraries. Shared by fuzz/CMakeLists.txt
# (libFuzzer builds) and tests/reliability (the same bodies replaying their
# seeds and regression inputs in the ordinary test run). FUZZ_DIR is this
# folder. A target whose libraries are not in this build is left out.

# The test-support library (testsupport/: scratch folder, zip writer,
# reference renderer; the fakes come with it). The repository's build has it
# already; the standalone fuzz build makes it here.
set(TESTSUPPORT_DIR ${FUZZ_DIR}/../testsupport)
macro(vemra_fuzz_support)
  if(NOT TARGET testsupport)
    add_library(renderreference STATIC ${TESTSUPPORT_DIR}/renderreference.cpp)
    add_library(testsupport STATIC ${TESTSUPPORT_DIR}/support.cpp)
    target_link_libraries(testsupport PUBLIC renderreference games platformcore platformfake
      videofake PkgConfig::MINIZIP ZLIB::ZLIB)
  endif()
endmacro()

set(VEMRA_FUZZ_NAMES loader loaderpair settings settingssave cmdline board render debugfield state
  viewerfield)

set(VEMRA_FUZZ_SOURCES_loader ${FUZZ_DIR}/loader.cpp)
set(VEMRA_FUZZ_LIBS_loader host testsupport)
set(VEMRA_FUZZ_SOURCES_loaderpair ${FUZZ_DIR}/loaderpair.cpp)
set(VEMRA_FUZZ_LIBS_loaderpair host testsupport)
set(VEMRA_FUZZ_SOURCES_settings ${FUZZ_DIR}/settings.cpp ${TESTSUPPORT_DIR}/settingsfile.cpp)
set(VEMRA_FUZZ_LIBS_settings host platformqt platformfake testsupport Qt6::Core)
set(VEMRA_FUZZ_SOURCES_settingssave ${FUZZ_DIR}/settingssave.cpp ${TESTSUPPORT_DIR}/settingsfile.cpp)
set(VEMRA_FUZZ_LIBS_settingssave host platformqt platformfake testsupport Qt6::Core)
set(VEMRA_FUZZ_SOURCES_cmdline ${FUZZ_DIR}/cmdline.cpp)
set(VEMRA_FUZZ_LIBS_cmdline host platformfake testsupport)
set(VEMRA_FUZZ_SOURCES_board ${FUZZ_DIR}/board.cpp)
set(VEMRA_FUZZ_LIBS_board host platformfake testsupport)
set(VEMRA_FUZZ_SOURCES_render ${FUZZ_DIR}/render.cpp)
set(VEMRA_FUZZ_LIBS_render testsupport)
set(VEMRA_FUZZ_SOURCES_debugfield ${FUZZ_DIR}/debugfield.cpp)
set(VEMRA_FUZZ_LIBS_debugfield debugcore host platformfake testsupport)
set(VEMRA_FUZZ_SOURCES_viewerfield ${FUZZ_DIR}/viewerfield.cpp)
set(VEMRA_FUZZ_LIBS_viewerfield debugcore host platformfake testsupport)
set(VEMRA_FUZZ_SOURCES_state ${FUZZ_DIR}/state.cpp ${FUZZ_DIR}/statemachine.cpp)
set(VEMRA_FUZZ_LIBS_state host platformfake testsupport)

foreach(name ${VEMRA_FUZZ_NAMES})
  set(VEMRA_FUZZ_READY_${name} ON)
  foreach(lib ${VEMRA_FUZZ_LIBS_${name}})
    if(NOT lib STREQUAL "testsupport" AND NOT TARGET ${lib})
      set(VEMRA_FUZZ_READY_${name} OFF)
    endif()
  endforeach()
endforeach()
