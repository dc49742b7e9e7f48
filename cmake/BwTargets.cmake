# bw_native_path(out path): the path as the test programs see it; under Wine the Linux root
# is drive Z:.
function(bw_native_path out path)
  if(WIN32)
    string(REPLACE "/" "\\" path "${path}")
    set(path "Z:${path}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# Under Wine a test that needs real Unix links (which a Windows program cannot make there) gets
# them from a shell script run first as a fixture of its own: the script makes them below a
# folder beside the test's build folder (written @FIXTURE@ in the script, emptied first), and the
# test finds that folder's Windows path in the environment variable env.
function(bw_unix_link_fixture test folder env script)
  set(fixture ${CMAKE_CURRENT_BINARY_DIR}/${folder})
  string(REPLACE "@FIXTURE@" "${fixture}" script "${script}")
  add_test(NAME ${test}_link_setup COMMAND sh -c "rm -rf '${fixture}' && ${script}")
  set_tests_properties(${test}_link_setup PROPERTIES FIXTURES_SETUP ${test}_links)
  bw_native_path(native_fixture ${fixture})
  set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED ${test}_links)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "${env}=${native_fixture}")
endfunction()

# Under Wine a test that needs links made while it runs (a folder swapped for one between a check
# and an act, a folder linked or moved after a crash) gets them from a host process beside it,
# which makes them when asked (tools/with-link-helper, tests/util/HostLinks.h): the test runs
# through the helper, in front of its usual runner (tools/wine-run, or tools/gui-test for a test
# with windows).
function(bw_with_link_helper test runner)
  set(requests ${CMAKE_CURRENT_BINARY_DIR}/link-requests)
  set_target_properties(${test} PROPERTIES CROSSCOMPILING_EMULATOR
    "${CMAKE_SOURCE_DIR}/tools/with-link-helper;${requests};${CMAKE_SOURCE_DIR}/tools/${runner};${BW_WINE_KIND}")
  bw_native_path(native_requests ${requests})
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "BW_LINK_HELPER=${native_requests}")
endfunction()

# ctest's bound on one test program, in seconds, where it runs at its usual speed (a guard
# against a hang, not a measure). The tests' own waits follow the progress of what they wait for
# (tests/Patience.h), so a busy machine stretches a run well past its time at rest: this bound
# leaves room for that. A build whose tests run far slower than usual (under an
# emulator) is configured with a patience above 1: its tests get it as BW_TEST_PATIENCE, which
# stretches their own bounds on waiting, and ctest's bound is stretched alike.
set(BW_TEST_TIMEOUT 2400)
# A hang still ends well inside a test run's hour and a half, however slow the run: a program
# that needs longer under the emulator runs as shards (cmake/EmulatedTests.cmake).
set(BW_TEST_TIMEOUT_LIMIT 3000)
set(BW_TEST_PATIENCE 1 CACHE STRING "How many times the usual bounds on waiting the tests allow")

# bw_test_timeout(out patience): ctest's bound on one entry whose own bounds on waiting are
# stretched by patience: stretched alike, up to the limit.
function(bw_test_timeout out patience)
  math(EXPR timeout "${BW_TEST_TIMEOUT} * ${patience}")
  if(timeout GREATER BW_TEST_TIMEOUT_LIMIT)
    set(timeout ${BW_TEST_TIMEOUT_LIMIT})
  endif()
  set(${out} ${timeout} PARENT_SCOPE)
endfunction()

# Every ctest entry is bounded and has a home of its own: one added by add_test anywhere in the
# tree gets the usual bound
# (stretched by the emulated set's patience) at once; a folder may set a shorter one after. So
# no entry can hang a run (tests/tools/test-bounds-check checks the whole list).
function(add_test)
  _add_test(${ARGV})
  if(ARGV0 STREQUAL "NAME")
    set(test ${ARGV1})
  else()
    set(test ${ARGV0})
  endif()
  set(patience ${BW_TEST_PATIENCE})
  if(BW_TEST_SET STREQUAL "emulated")
    set(patience ${BW_EMULATED_PATIENCE})
  endif()
  bw_test_timeout(timeout ${patience})
  set_tests_properties(${test} PROPERTIES TIMEOUT ${timeout})
  # And a home of its own (below: BW_TEST_HOMES_DIR, emptied by the entry test_homes).
  set(home ${BW_TEST_HOMES_DIR}/${test})
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION
    "HOME=set:${home}" "TMPDIR=set:${home}/tmp" "BARWRIGHT_CACHE=set:${BW_CACHE_FOR_TESTS}"
    "XDG_DATA_HOME=unset:" "XDG_CONFIG_HOME=unset:" "XDG_CACHE_HOME=unset:" "XDG_STATE_HOME=unset:")
  set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED bw_test_homes)
  set_property(GLOBAL APPEND PROPERTY BW_TEST_HOMES ${test})
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/TestShards.cmake)
# The times each case of a split program took, by which its cases are dealt to the shards.
set(BW_CASE_TIMES ${CMAKE_SOURCE_DIR}/tests/case-times.txt)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${BW_CASE_TIMES})

# The GUI test programs that start the program or its main dialog case after case take minutes
# under Wine, far longer than the rest: they run as shards, side by side, so that the GUI tests
# do not wait on one long program; their cases are dealt by cost (cmake/TestShards.cmake). The
# emulated set has its own, finer split (cmake/EmulatedTests.cmake). Shards of one program run at
# once, in one working folder unless the program is listed in BW_SHARD_OWN_FOLDER.
set(BW_TEST_SHARDS
  e2e_tests=4
  managers_tests=2)
# The split programs whose cases share files made relative to the working folder (managers_tests'
# cases share one copy of the program root, which each process makes afresh): each shard runs in a
# folder of its own, NAME.K-of-N beside the program. The other split programs keep the program's
# folder, where the saved-site checks find what their cases saved.
set(BW_SHARD_OWN_FOLDER managers_tests)
# The longest window programs that cannot be split, as NAME=COST: started last, as their numbers
# had them, they ran alone at the end of the window tests, natively and emulated. They start after
# the shards (whose COST is 1000), longest first.
set(BW_TEST_FIRST
  editors_tests=900 texture_tests=800 integration_tests=700 autogen_tests=650
  app_startup_tests=600 app_tests=500)

# _bw_listed_number(out name NAME=NUMBER...): the number listed for name, or nothing.
function(_bw_listed_number out name)
  set(number "")
  foreach(entry IN LISTS ARGN)
    if(entry MATCHES "^${name}=([0-9]+)$")
      set(number ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(${out} "${number}" PARENT_SCOPE)
endfunction()

# bw_add_test(name SOURCES ... [LIBS ...] [HOST_ONLY | WIN32_ONLY] [GUI])
#   One test executable and one ctest entry (every process start costs time under Wine).
#   HOST_ONLY / WIN32_ONLY restrict it to one preset. GUI marks tests that create windows or change
#   their prefix's registrations: under Wine each runs in a prefix and on an Xvfb display of its own
#   (tools/gui-test), so the test script runs them side by side.
#   Tests find the assembled program root (win32) in the environment variable BW_DIST and the
#   source tree in BW_SOURCE, both as native paths (Z:\\... under Wine). In the emulated set
#   (cmake/EmulatedTests.cmake) the bounds are longer and a long program runs as shards.
function(bw_add_test name)
  cmake_parse_arguments(T "HOST_ONLY;WIN32_ONLY;GUI" "" "SOURCES;LIBS" ${ARGN})
  if((T_HOST_ONLY AND WIN32) OR (T_WIN32_ONLY AND NOT WIN32))
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} bw_test_seams GTest::gmock GTest::gtest_main)
  bw_native_path(dist ${CMAKE_BINARY_DIR}/dist)
  bw_native_path(source ${CMAKE_SOURCE_DIR})
  # A wait on another process that gives up keeps a screenshot of the display beside ctest's log.
  bw_native_path(screenshots ${CMAKE_BINARY_DIR}/Testing/Temporary)
  set(environment "BW_DIST=${dist};BW_SOURCE=${source};BW_TEST_SCREENSHOTS=${screenshots}")
  set(patience ${BW_TEST_PATIENCE})
  set(shards 1)
  set(shard_list ${BW_TEST_SHARDS})
  if(BW_TEST_SET STREQUAL "emulated")
    set(patience ${BW_EMULATED_PATIENCE})
    set(shard_list ${BW_EMULATED_SHARDS})
  endif()
  set(cost "")
  if(WIN32)
    _bw_listed_number(listed ${name} ${shard_list})
    if(listed)
      set(shards ${listed})
    endif()
    _bw_listed_number(cost ${name} ${BW_TEST_FIRST})
  endif()
  set(left_out "")
  if(BW_TEST_SET STREQUAL "emulated")
    foreach(entry IN LISTS BW_EMULATED_LEFT_OUT)
      if(entry MATCHES "^${name}:(.+)$")
        string(APPEND left_out "${left_out_separator}${CMAKE_MATCH_1}")
        set(left_out_separator ":")
      endif()
    endforeach()
  endif()
  # A split program's cases dealt by their recorded times; without any, by GoogleTest's index.
  set(filters "")
  if(shards GREATER 1)
    set(times_set native)
    if(BW_TEST_SET STREQUAL "emulated")
      set(times_set emulated)
    endif()
    bw_recorded_case_times(times ${BW_CASE_TIMES} ${times_set} ${name})
    if(NOT times STREQUAL "")
      bw_deal_cases(filters loads ${shards} "${left_out}" ${times})
    endif()
  endif()
  if(NOT left_out STREQUAL "" AND filters STREQUAL "")
    list(APPEND environment "GTEST_FILTER=-${left_out}")
  endif()
  if(patience GREATER 1)
    list(APPEND environment "BW_TEST_PATIENCE=${patience}")
  endif()
  bw_test_timeout(timeout ${patience})
  if(T_GUI AND WIN32)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/tools/gui-test;${BW_WINE_KIND}")
    # A message box no test answers ends the program with its text, not at ctest's bound.
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/StrayBoxGuard.cpp)
  endif()
  # One ctest entry, or one a shard: NAME.1-of-N ... NAME.N-of-N (BW_TEST_SHARD=K).
  foreach(shard RANGE 1 ${shards})
    set(test ${name})
    set(test_environment ${environment})
    if(shards GREATER 1)
      set(test ${name}.${shard}-of-${shards})
      math(EXPR index "${shard} - 1")
      list(APPEND test_environment "BW_TEST_SHARD=${shard}")
      if(NOT filters STREQUAL "")
        list(GET filters ${index} filter)
        list(APPEND test_environment "GTEST_FILTER=${filter}")
      else()
        list(APPEND test_environment "GTEST_TOTAL_SHARDS=${shards}" "GTEST_SHARD_INDEX=${index}")
      endif()
    endif()
    set(folder ${CMAKE_CURRENT_BINARY_DIR})
    if(shards GREATER 1 AND name IN_LIST BW_SHARD_OWN_FOLDER)
      set(folder ${CMAKE_CURRENT_BINARY_DIR}/${test})
      file(MAKE_DIRECTORY ${folder})
    endif()
    add_test(NAME ${test} COMMAND ${name})
    set_tests_properties(${test} PROPERTIES
      WORKING_DIRECTORY ${folder}
      TIMEOUT ${timeout}
      ENVIRONMENT "${test_environment}")
    # The longest programs start first, before ctest has timed a run of them.
    if(shards GREATER 1)
      set_tests_properties(${test} PROPERTIES COST 1000)
    elseif(cost)
      set_tests_properties(${test} PROPERTIES COST ${cost})
    endif()
    if(T_GUI)
      set_property(TEST ${test} APPEND PROPERTY LABELS gui)
    endif()
  endforeach()
endfunction()

# Every ctest entry runs with a home of its own, build/<preset>/test-home/ENTRY, emptied at the
# start of each ctest run (by the entry test_homes, which every entry requires): its HOME, its
# temporary folder (TMPDIR) and so the user's data folder, where the program keeps its key and its
# logs (~/.local/share, made by the program as on a fresh account: the XDG folders are unset).
# No test reads or writes the profile of whoever runs it, and each finds what a fresh machine
# would. (Under Wine the Windows profile is the prefix's: each GUI test has a prefix of its own,
# the windowless ones share their run's, both under build/.) The caches a test needs are passed
# by their own paths: the Wine prefix templates (BARWRIGHT_CACHE, as this configure found it).
# add_test itself gives each entry its home, whoever adds it; bw_test_homes, once every test is
# added, adds the entry that empties them.
if(DEFINED ENV{BARWRIGHT_CACHE} AND NOT "$ENV{BARWRIGHT_CACHE}" STREQUAL "")
  set(BW_CACHE_FOR_TESTS "$ENV{BARWRIGHT_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(BW_CACHE_FOR_TESTS "$ENV{XDG_CACHE_HOME}/barwright")
else()
  set(BW_CACHE_FOR_TESTS "$ENV{HOME}/.cache/barwright")
endif()
set(BW_TEST_HOMES_DIR ${CMAKE_BINARY_DIR}/test-home)
set_property(GLOBAL PROPERTY BW_TEST_HOMES "")
# (add_test itself, above, gives each entry its home.)

function(bw_test_homes)
  get_property(tests GLOBAL PROPERTY BW_TEST_HOMES)
  set(list_file ${CMAKE_BINARY_DIR}/test-homes.txt)
  list(JOIN tests "\n" text)
  file(WRITE ${list_file} "${text}\n")
  _add_test(NAME test_homes COMMAND ${CMAKE_COMMAND} -DHOMES=${BW_TEST_HOMES_DIR} -DLIST=${list_file}
                                    -P ${CMAKE_SOURCE_DIR}/cmake/TestHomes.cmake)
  set_tests_properties(test_homes PROPERTIES FIXTURES_SETUP bw_test_homes TIMEOUT 600)
endfunction()

# bw_portable_library(name SOURCES ... [LIBS ...]): a static library of the portable core,
# built on both presets.
function(bw_portable_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
endfunction()

# The installed program root: build/<preset>/dist.
set(BW_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
# The program root's files alone (no binaries), assembled by the target root_files for tests
# that run on the source tree's content: build/<preset>/root.
set(BW_ROOT_FILES_DIR ${CMAKE_BINARY_DIR}/root)
function(bw_install_binary target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BW_DIST_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${target}> ${BW_DIST_DIR}/)
endfunction()

# bw_delay_load(target dll...): the program target loads these system DLLs at its first call of
# one of their functions instead of before its first line runs. Each builtin DLL Wine loads (and
# the ones it imports in turn) costs time at every start; the file dialogs', the network's and the
# video drawing's are not needed before the main window. The target links the same names as
# before: a folder of delay-load import libraries of the same names, searched before the
# toolchain's, takes them for this target alone, so the libraries' links and the other binaries
# (libraries, tests) stay as they are. A delay-loaded DLL that cannot be loaded raises exception
# 0xC06D007E at that first call instead of failing the program's start; in a window procedure Wine,
# as 64-bit Windows, drops it with the message being handled (Wine logs it as an error), and the
# call's work is silently not done. So only system DLLs that every Windows and Wine has belong on
# the list.
function(bw_delay_load target)
  if(NOT WIN32)
    return()
  endif()
  # A folder of its own for each list, so that a DLL taken off the list is no longer found there
  # and the changed search path links the target again.
  string(MD5 list_hash "${ARGN}")
  string(SUBSTRING ${list_hash} 0 8 list_hash)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}-delayload-${list_hash})
  set(stdcall OFF)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(stdcall ON)
  endif()
  set(libs "")
  foreach(dll IN LISTS ARGN)
    string(TOLOWER ${dll} name)
    find_library(BW_IMPORT_LIB_${name} NAMES lib${name}.a NO_CACHE REQUIRED)
    set(lib ${dir}/lib${name}.a)
    # 32-bit x86: the linker script that keeps every stub's loader (see DelayImportLib.cmake).
    set(keep "")
    set(outputs ${lib})
    if(stdcall)
      set(keep ${dir}/lib${name}-keep.ld)
      list(APPEND outputs ${keep})
      target_link_libraries(${target} PRIVATE ${keep})
    endif()
    add_custom_command(OUTPUT ${outputs}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DDLLTOOL=${CMAKE_DLLTOOL}
        -DIMPORT_LIB=${BW_IMPORT_LIB_${name}} -DDLL=${name}.dll -DOUT=${lib} -DSTDCALL=${stdcall} -DKEEP=${keep}
        -P ${CMAKE_SOURCE_DIR}/cmake/DelayImportLib.cmake
      DEPENDS ${BW_IMPORT_LIB_${name}} ${CMAKE_SOURCE_DIR}/cmake/DelayImportLib.cmake
      COMMENT "Delay-load import library of ${name}.dll"
      VERBATIM)
    list(APPEND libs ${outputs})
  endforeach()
  add_custom_target(${target}_delayload DEPENDS ${libs})
  add_dependencies(${target} ${target}_delayload)
  target_link_directories(${target} BEFORE PRIVATE ${dir})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${libs})
endfunction()
