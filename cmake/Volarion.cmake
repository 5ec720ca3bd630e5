# Helpers shared by every folder of the project.

set(VL_WARNINGS -Wall -Wextra -Wno-unused-parameter)
# CI builds with warnings as errors (scripts/setup.sh sets it when CI=true), so none come back.
option(VOLARION_WERROR "Treat compiler warnings as errors" OFF)
if(VOLARION_WERROR)
  list(APPEND VL_WARNINGS -Werror)
endif()

# Folder of the suite's private PostgreSQL server (scripts/pgtest.sh): below /tmp, short enough
# for its socket and reached by the server's unprivileged user; the server's data go to TMPDIR
# where that user may write.
string(MD5 vl_build_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${vl_build_hash}" 0 12 vl_build_hash)
set(VL_PG_TEST_DIR /tmp/vlpg-${vl_build_hash})

# Qt headers that nearly every unit includes. The Widgets headers cost a unit 3-4 s to parse:
# one precompiled header of them, built once by vl_pch, serves every target that uses Qt
# Widgets (vl_library WIDGETS, vl_app, vl_use_pch). GCC takes a precompiled header only in a
# unit that defines every macro it was built with, alike; vl_pch has Qt Widgets' and nothing
# else, which each such target has too. The other libraries precompile the Qt Core headers
# alone when they are large: in a target of one or two unity batches, which parse the headers
# once or twice anyway, building the header costs more than it saves.
set(VL_PCH_HEADERS <QString> <QStringList> <QVariant> <QDate> <QDateTime> <QList>
    <QHash> <QMap> <QObject> <memory> <functional> <vector>)
set(VL_WIDGETS_PCH_HEADERS ${VL_PCH_HEADERS} <QApplication> <QDialog> <QPushButton> <QLabel>
    <QLineEdit> <QCheckBox> <QGroupBox> <QFrame> <QHeaderView> <QVBoxLayout> <QHBoxLayout>
    <QGridLayout> <QAction> <QDir> <QFile> <QFileInfo>)
set(VL_PCH_MIN_SOURCES 33)

set(vl_pch_source ${CMAKE_BINARY_DIR}/vl_pch.cpp)
if(NOT EXISTS ${vl_pch_source})
  file(WRITE ${vl_pch_source} "// the Qt Widgets targets' precompiled header\n")
endif()
add_library(vl_pch OBJECT ${vl_pch_source})
target_link_libraries(vl_pch PRIVATE Qt6::Widgets)
target_precompile_headers(vl_pch PRIVATE ${VL_WIDGETS_PCH_HEADERS})
set_target_properties(vl_pch PROPERTIES AUTOMOC OFF)

function(vl_use_pch name)
  target_precompile_headers(${name} REUSE_FROM vl_pch)
endfunction()

function(vl_precompile name)
  get_target_property(srcs ${name} SOURCES)
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  list(LENGTH srcs n)
  if(n GREATER_EQUAL VL_PCH_MIN_SOURCES OR NOT VOLARION_UNITY_BUILD)
    target_precompile_headers(${name} PRIVATE ${ARGN})
  endif()
endfunction()

# vl_library(NAME DIR [WIDGETS] [DEPS ...]): a static library of every source in DIR;
# WIDGETS: it uses Qt Widgets.
function(vl_library name dir)
  cmake_parse_arguments(A "WIDGETS" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  if(NOT srcs)
    # A layer with no code yet: an interface target keeps the link graph whole.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE Qt6::Core ${A_DEPS})
    return()
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VL_WARNINGS})
  target_link_libraries(${name} PUBLIC Qt6::Core ${A_DEPS})
  if(A_WIDGETS)
    target_link_libraries(${name} PUBLIC Qt6::Widgets)
    vl_use_pch(${name})
  else()
    vl_precompile(${name} ${VL_PCH_HEADERS})
  endif()
endfunction()

# The test programs (and their support library) are compiled without optimisation: their
# code is mostly calls into the libraries, which stay optimised. -O0 compiles a test unit
# in 40 % of the CPU time of -O3. They share one precompiled header of the Qt and GoogleTest
# headers (vl_testpch, tests/CMakeLists.txt).
set(VL_TEST_OPTIMIZE -O0)
# Window suites run a second time under a window manager where one can be started.
find_program(VL_XVFB Xvfb)
find_program(VL_OPENBOX openbox)
set(VL_WM_RUNNER "")
if(VL_XVFB AND VL_OPENBOX)
  set(VL_WM_RUNNER ${CMAKE_SOURCE_DIR}/scripts/under-window-manager.sh)
endif()
set(VL_TEST_PCH_HEADERS ${VL_WIDGETS_PCH_HEADERS} <gtest/gtest.h> <QTimer> <QProcess> <QTest>)

# vl_test(NAME DIR [LIBS ...]): one GoogleTest program of every source below DIR.
function(vl_test name dir)
  cmake_parse_arguments(A "" "PREFIX" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  add_executable(${name} ${srcs})
  # In a unity batch every source is an included file, so GCC takes a test fixture in an
  # anonymous namespace for one declared in a header.
  target_compile_options(${name} PRIVATE ${VL_WARNINGS} -Wno-subobject-linkage ${VL_TEST_OPTIMIZE})
  target_link_libraries(${name} PRIVATE ${A_LIBS} vl_testsupport GTest::gtest GTest::gmock)
  target_precompile_headers(${name} REUSE_FROM vl_testpch)
  # One CTest test per suite, listed once the program is linked.
  set(suites ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${name}> -D OUT=${suites}
      -D PREFIX=${A_PREFIX} -D WORKDIR=${CMAKE_BINARY_DIR} -D BIN=${CMAKE_BINARY_DIR}
      -D PG=${VL_PG_TEST_DIR} -D SRC=${CMAKE_SOURCE_DIR} -D WM=${VL_WM_RUNNER} -P ${CMAKE_SOURCE_DIR}/cmake/VlTestSuites.cmake
    BYPRODUCTS ${suites} VERBATIM)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS [==[${suites}]==])\n  include([==[${suites}]==])\nelse()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

