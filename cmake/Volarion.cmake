# Helpers shared by every folder of the project.

set(VL_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# Folder of the suite's private PostgreSQL server (scripts/pgtest.sh): below /tmp, since the
# server's unprivileged user may not reach the build tree.
string(MD5 vl_build_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${vl_build_hash}" 0 12 vl_build_hash)
set(VL_PG_TEST_DIR /tmp/vlpg-${vl_build_hash})

# Qt headers that nearly every unit includes; compiled once per target.
set(VL_PCH_HEADERS <QString> <QStringList> <QVariant> <QDate> <QDateTime> <QList>
    <QHash> <QMap> <QObject> <memory> <functional> <vector>)

# vl_library(NAME DIR [DEPS ...]): a static library of every source in DIR.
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
  target_precompile_headers(${name} PRIVATE ${VL_PCH_HEADERS})
endfunction()

# vl_test(NAME DIR [LIBS ...]): one GoogleTest program of every source below DIR.
function(vl_test name dir)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  add_executable(${name} ${srcs})
  # In a unity batch every source is an included file, so GCC takes a test fixture in an
  # anonymous namespace for one declared in a header.
  target_compile_options(${name} PRIVATE ${VL_WARNINGS} -Wno-subobject-linkage)
  target_link_libraries(${name} PRIVATE ${A_LIBS} vl_testsupport GTest::gtest GTest::gmock)
  target_precompile_headers(${name} PRIVATE ${VL_PCH_HEADERS} <gtest/gtest.h>)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VOLARION_TEST_BIN=${CMAKE_BINARY_DIR};VOLARION_TEST_PG=${VL_PG_TEST_DIR}"
      FIXTURES_REQUIRED pg
    DISCOVERY_TIMEOUT 60)
endfunction()
