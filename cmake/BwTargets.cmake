# bw_native_path(out path): the path as the test programs see it; under Wine the Linux root
# is drive Z:.
function(bw_native_path out path)
  if(WIN32)
    string(REPLACE "/" "\\" path "${path}")
    set(path "Z:${path}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# ctest's bound on one test program, in seconds, where it runs at its usual speed (a guard
# against a hang, not a measure). A build whose tests run far slower than usual (under an
# emulator) is configured with a patience above 1: its tests get it as BW_TEST_PATIENCE, which
# stretches their own bounds on waiting, and ctest's bound is stretched alike.
set(BW_TEST_TIMEOUT 900)
set(BW_TEST_PATIENCE 1 CACHE STRING "How many times the usual bounds on waiting the tests allow")

# bw_add_test(name SOURCES ... [LIBS ...] [HOST_ONLY | WIN32_ONLY] [GUI])
#   One test executable and one ctest entry (every process start costs time under Wine).
#   HOST_ONLY / WIN32_ONLY restrict it to one preset. GUI marks tests that create windows: under
#   Wine each runs in a prefix and on an Xvfb display of its own (tools/gui-test), so the test
#   script runs them side by side.
#   Tests find the assembled program root (win32) in the environment variable BW_DIST and the
#   source tree in BW_SOURCE, both as native paths (Z:\\... under Wine).
function(bw_add_test name)
  cmake_parse_arguments(T "HOST_ONLY;WIN32_ONLY;GUI" "" "SOURCES;LIBS" ${ARGN})
  if((T_HOST_ONLY AND WIN32) OR (T_WIN32_ONLY AND NOT WIN32))
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  bw_native_path(dist ${CMAKE_BINARY_DIR}/dist)
  bw_native_path(source ${CMAKE_SOURCE_DIR})
  math(EXPR timeout "${BW_TEST_TIMEOUT} * ${BW_TEST_PATIENCE}")
  set_tests_properties(${name} PROPERTIES
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    TIMEOUT ${timeout}
    ENVIRONMENT "BW_DIST=${dist};BW_SOURCE=${source}")
  if(BW_TEST_SET STREQUAL "emulated")
    _bw_emulated_test(${name})
  elseif(BW_TEST_PATIENCE GREATER 1)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "BW_TEST_PATIENCE=${BW_TEST_PATIENCE}")
  endif()
  if(T_GUI)
    set_property(TEST ${name} APPEND PROPERTY LABELS gui)
    if(WIN32)
      set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/tools/gui-test;${BW_WINE_KIND}")
    endif()
  endif()
endfunction()

# A test of the emulated set (cmake/EmulatedTests.cmake) is built and labelled "emulated", with
# its GoogleTest filter and a bound that allows for the emulation; the others are left unbuilt.
# The set's order is the order to start them in, the longest first.
function(_bw_emulated_test name)
  list(LENGTH BW_EMULATED_TESTS cost)
  foreach(entry IN LISTS BW_EMULATED_TESTS)
    math(EXPR cost "${cost} - 1")
    string(REPLACE "=" ";" parts "${entry}")
    list(GET parts 0 chosen)
    if(NOT chosen STREQUAL name)
      continue()
    endif()
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL FALSE)
    # The test's own bounds on waiting are stretched by the patience: so is ctest's on the whole.
    math(EXPR timeout "${BW_TEST_TIMEOUT} * ${BW_EMULATED_PATIENCE}")
    set_tests_properties(${name} PROPERTIES LABELS emulated TIMEOUT ${timeout} COST ${cost})
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "BW_TEST_PATIENCE=${BW_EMULATED_PATIENCE}")
    list(LENGTH parts n)
    if(n GREATER 1)
      list(GET parts 1 filter)
      set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=${filter}")
    endif()
    return()
  endforeach()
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
function(bw_install_binary target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BW_DIST_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${target}> ${BW_DIST_DIR}/)
endfunction()
