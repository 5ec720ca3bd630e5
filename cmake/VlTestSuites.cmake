# Run after a test program is linked: lists its test suites and writes one CTest test per
# suite (a process per suite, not per test: starting a program costs more than most tests).
#   -D EXE=program -D OUT=file.cmake -D PREFIX=layer -D WORKDIR=dir -D BIN=dir -D PG=dir -D SRC=dir
#   [-D WM=scripts/under-window-manager.sh]
# Suites named SmallScreen... run on one screen of 1366×768 with window frames
# (tests/support/SmallScreen.json), WideScreen... on one of 1920×1080 (WideScreen.json). With WM, those and WindowPlacement run once more on a
# screen of that size under a real window manager (test name .../WindowManager).
execute_process(COMMAND "${EXE}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${rc}):\n${errors}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
# The longest suites start first where CTest has no record of earlier runs (a fresh clone): on a
# two-core machine the last one started sets the end. Seconds on two cores, roughly.
set(long_suites PageSweep=160 YearClose=45 SchemaPageFixer=40 FlightsFixer=25 Backup=20 Fixer=15
  ParaBookTest=15 WindowWalkTest=14 Storages/CounterTest=13 OnTheServer=12 GliderBookTest=12 OwnServerTest=12)
set(content "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    set(name "${PREFIX}/${suite}")
    set(env "QT_QPA_PLATFORM=offscreen;VOLARION_TEST_BIN=${BIN};VOLARION_TEST_PG=${PG}")
    if(suite MATCHES "^SmallScreen")
      set(env "QT_QPA_PLATFORM=offscreen:configfile=${SRC}/tests/support/SmallScreen.json;VOLARION_TEST_BIN=${BIN};VOLARION_TEST_PG=${PG}")
    elseif(suite MATCHES "^WideScreen")
      set(env "QT_QPA_PLATFORM=offscreen:configfile=${SRC}/tests/support/WideScreen.json;VOLARION_TEST_BIN=${BIN};VOLARION_TEST_PG=${PG}")
    endif()
    set(cost "")
    foreach(entry IN LISTS long_suites)
      string(REGEX REPLACE "=.*" "" long "${entry}")
      if(long STREQUAL suite)
        string(REGEX REPLACE ".*=" " COST " cost "${entry}")
      endif()
    endforeach()
    string(APPEND content
      "add_test([==[${name}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==]"
      " ENVIRONMENT [==[${env}]==] FIXTURES_REQUIRED pg TIMEOUT 1200${cost})\n")
    if(WM AND suite MATCHES "^(SmallScreen|WindowPlacement)")
      string(APPEND content
        "add_test([==[${name}/WindowManager]==] [==[${WM}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${name}/WindowManager]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==]"
        " ENVIRONMENT [==[VOLARION_TEST_BIN=${BIN};VOLARION_TEST_PG=${PG}]==] FIXTURES_REQUIRED pg TIMEOUT 1200)\n")
    endif()
  endif()
endforeach()
file(WRITE "${OUT}" "${content}")
