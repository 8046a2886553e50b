# vemra_add_test(NAME SOURCES src... LIBS lib... [OFFSCREEN] [DISPLAY] [ENV k=v...] [TIMEOUT s]
#                [PREFIX p])
#   A GoogleTest executable registered with CTest, one CTest test per case.
#   Every case gets private XDG folders and TMPDIR of its own while it runs
#   (tests/scratch.cpp); the program's XDG_CONFIG_HOME in the build tree
#   serves what runs before the first case, so no test touches the real home. OFFSCREEN runs on Qt's offscreen platform; DISPLAY
#   needs the X server that scripts/test provides (xvfb-run) and uses xcb.
#   PREFIX goes in front of the CTest names, for a second build of the same
#   test sources.
function(vemra_add_test name)
  cmake_parse_arguments(T "OFFSCREEN;DISPLAY" "TIMEOUT;PREFIX" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/scratch.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(env "XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/${name}.config"
          "VEMRA_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "VEMRA_BINARY_DIR=${PROJECT_BINARY_DIR}"
          ${T_ENV})
  set(labels logic)
  if(T_OFFSCREEN)
    list(APPEND env QT_QPA_PLATFORM=offscreen)
    set(labels widget)
  endif()
  if(T_DISPLAY)
    list(APPEND env QT_QPA_PLATFORM=xcb)
    set(labels display)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # The environment travels as a launcher (cmake -E env) rather than as the
  # ENVIRONMENT property, whose list gtest_discover_tests would flatten; the
  # launcher also covers the discovery run.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;${env}")
  set(lock)
  if(T_DISPLAY)
    # One X server for all: keys sent to it go to whichever window has focus.
    set(lock RESOURCE_LOCK xdisplay)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_PREFIX "${T_PREFIX}"
    PROPERTIES LABELS "${labels}" TIMEOUT ${T_TIMEOUT} ${lock})
  # Every widget test program also runs whole under each font set
  # (tests/CMakeLists.txt), so that none holds only for this machine's fonts.
  if(T_OFFSCREEN AND COMMAND vemra_font_tests)
    vemra_font_tests(${name} ${T_ENV})
  endif()
endfunction()

# vemra_add_subdirs(dir...) adds the subfolders that exist.
macro(vemra_add_subdirs)
  foreach(d ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/CMakeLists.txt)
      add_subdirectory(${d})
    endif()
  endforeach()
endmacro()

# Where things are installed (GNUInstallDirs): the games library in a folder
# of its own below the library folder, which the programs' run path names
# relative to their own folder; the test romset below the data folder.
include(GNUInstallDirs)
set(VEMRA_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/vemra)
set(VEMRA_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/vemra)
set(VEMRA_INSTALL_ROMSDIR ${VEMRA_INSTALL_DATADIR}/roms)
# The same as absolute paths, which the programs are built with
# (host/installdirs.h).
set(VEMRA_FULL_DATADIR ${CMAKE_INSTALL_FULL_DATADIR}/vemra)
set(VEMRA_FULL_ROMSDIR ${VEMRA_FULL_DATADIR}/roms)
file(RELATIVE_PATH vemra_bintolib ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_FULL_LIBDIR}/vemra)
set(VEMRA_INSTALL_RPATH "$ORIGIN/${vemra_bintolib}")
