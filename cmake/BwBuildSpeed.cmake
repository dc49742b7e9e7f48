# Precompiled headers. Every Windows library and program reuses one header of the Windows
# headers and the standard library (bw_pch); every test program reuses one that adds GoogleTest
# (bw_test_pch), on every preset. All targets share the preset's compile flags, so one header per
# kind serves them all; a target whose flags differed would still compile, parsing the headers
# again (-Winvalid-pch says so).
# Only system headers: CMake marks a precompiled header as one, and whatever it includes would
# have its warnings hidden; the framework's headers are ours and stay out.
set(BW_PCH_STD <algorithm> <cmath> <cstdio> <cstring> <functional> <map> <memory> <string> <vector>)
set(BW_PCH_WIN <windows.h> <commctrl.h>)
# Portable sources that never include <windows.h> and use a name it declares globally: they are
# compiled on their own, without the precompiled headers.
set(BW_PCH_SKIP tests/vector/CoverageFillerTest.cpp)
# So are sources that use Winsock 2: its header must come before <windows.h>, which (as the
# precompiled headers include it, in full) brings the Winsock 1 header otherwise.
list(APPEND BW_PCH_SKIP tests/app/StartupServicesTest.cpp)
# Test programs are compiled once and run once per build, and their assertion macros make them
# the most expensive sources to optimise; the code they test keeps the preset's level. On the
# Windows presets -O1 halves their compile time; the sanitised host build (-O1 throughout)
# compiles them unoptimised, which costs its tests little run time since their time is spent in
# the code under test. Every preset keeps line tables only (-g1), all that a backtrace or a
# sanitizer report needs.
if(WIN32)
  set(BW_TEST_OPTIMISE -O1)
else()
  set(BW_TEST_OPTIMISE -O0)
endif()
# Test programs are built in batches of sources (unity builds): each batch reads the precompiled
# header once instead of once per source.
# Test sources that give a file-local helper the name another source of their program uses: they
# are compiled on their own instead of in a batch with the others.
set(BW_UNITY_SKIP tests/bitmap/ResamplerTest.cpp tests/bitmap/ImageExporterTest.cpp tests/navbar/NavBarFilesTest.cpp
    tests/navbar/NavBarSaveFaultTest.cpp tests/raster/TessroTintSpansTest.cpp)

# The libraries, modules and the program are built in batches too. On the Windows presets every
# source reads the precompiled header (over 100 MB) first, which costs about as much processor
# time as compiling a small source; a batch reads it once. On these and the sanitised host preset
# a batch also parses the headers its sources share once, and generates the inline functions and
# template instances they all use once instead of once per source: the sanitised host build's
# utility library took 40% less processor time in batches. The optimised host preset (bench)
# keeps one object per source, so that its figures compare with the ones taken before; so does
# the fuzz preset, whose coverage instrumentation is per source.
if(WIN32 OR BW_SANITIZE)
  set(BW_UNITY_LIBRARIES ON)
else()
  set(BW_UNITY_LIBRARIES OFF)
endif()
# Batches of BW_UNITY_BATCH sources; a target named in BW_UNITY_BATCH_SIZES as NAME=SIZE has a
# size of its own, 1 for one compiled source by source.
set(BW_UNITY_BATCH 16)
set(BW_UNITY_BATCH_SIZES
  # The rasterizer: most of its time is the code generation of span loops instantiated per pixel
  # format, which a batch does not share, and its sources give file-local helpers the same names.
  bw_raster=1)
# More entries from the configure line (tools/mutate-file-layer builds the utility library source
# by source, so that each change of one line recompiles one source).
list(APPEND BW_UNITY_BATCH_SIZES ${BW_EXTRA_BATCH_SIZES})
# Library sources that give a file-local helper the name another source of their target uses, as
# the tests above: compiled on their own.
list(APPEND BW_UNITY_SKIP
  # Message and error ids of their own in unnamed enums, and the engine's message helpers.
  document/TemplateHandler.cpp
  # The cursor resource and the colour input preference ids, each also named in another source.
  app/shell/LoadDlg.cpp editors/HSVColourDlg.cpp
  # Rounding and shadow helpers named as in the resampler and the pixel code.
  bitmap/SoftShadow.cpp bitmap/DropShadowRenderer.cpp
  # The main dialog and command line as the application adapters each find them.
  app/adapters/PanelServiceAdapter.cpp
  # Size rounding, the bar script's alt text and the output pages' control lists.
  editors/TemplateSizeDlg.cpp navbar/MenuScript.cpp output/ExportGIFDlg.cpp
  # The bar's default menu colours, also defined in the bar's strings.
  navbar/NavBarStrings.cpp)

function(_bw_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _bw_targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(bw_speed_up_targets)
  set(win)
  if(WIN32)
    set(win ${BW_PCH_WIN})
    # Libraries with C sources need a C header to reuse as well: an empty one, which their C
    # sources skip.
    # (A closing angle bracket inside a generator expression is written $<ANGLE-R>.)
    string(REPLACE ">" "$<ANGLE-R>" cxx "${win};${BW_PCH_STD}")
    add_library(bw_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/PrecompiledHeader.cpp ${CMAKE_SOURCE_DIR}/cmake/PrecompiledHeader.c)
    target_precompile_headers(bw_pch PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${cxx}>" "$<$<COMPILE_LANGUAGE:C>:<stddef.h$<ANGLE-R>>")
  endif()
  if(BW_TESTS)
    add_library(bw_test_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/PrecompiledHeader.cpp)
    target_link_libraries(bw_test_pch PRIVATE GTest::gtest)
    target_precompile_headers(bw_test_pch PRIVATE <gtest/gtest.h> ${win} ${BW_PCH_STD})
    target_compile_options(bw_test_pch PRIVATE ${BW_TEST_OPTIMISE})
  endif()

  # GoogleTest itself serves only the test programs: it is compiled as they are.
  if(BW_TESTS)
    foreach(target gtest gtest_main gmock gmock_main)
      if(TARGET ${target})
        target_compile_options(${target} PRIVATE ${BW_TEST_OPTIMISE})
      endif()
    endforeach()
  endif()

  # The project's own targets; GoogleTest's are built from another source folder.
  _bw_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(dir ${target} SOURCE_DIR)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
       OR target MATCHES "^bw(_test)?_pch$" OR NOT dir MATCHES "^${CMAKE_SOURCE_DIR}(/|$)")
      continue()
    endif()
    get_target_property(libs ${target} LINK_LIBRARIES)
    if(BW_TESTS AND "${libs}" MATCHES "GTest::")
      set(pch bw_test_pch)
      target_compile_options(${target} PRIVATE ${BW_TEST_OPTIMISE})
      # (gcc takes a source included into a batch for a header, and a test fixture in an
      # anonymous namespace then looks as if every includer saw it: it is seen by one.)
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    elseif(BW_UNITY_LIBRARIES)
      set(pch "")
      if(WIN32)
        set(pch bw_pch)
      endif()
      set(batch ${BW_UNITY_BATCH})
      foreach(entry IN LISTS BW_UNITY_BATCH_SIZES)
        if(entry MATCHES "^${target}=([0-9]+)$")
          set(batch ${CMAKE_MATCH_1})
        endif()
      endforeach()
      if(batch GREATER 1)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
      endif()
    else()
      continue()
    endif()
    if(pch)
      target_precompile_headers(${target} REUSE_FROM ${pch})
    endif()
    # The headers are C++: C sources compile without them.
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      get_filename_component(absolute ${source} ABSOLUTE BASE_DIR ${dir})
      file(RELATIVE_PATH path ${CMAKE_SOURCE_DIR} ${absolute})
      if(source MATCHES "\\.c$" OR path IN_LIST BW_PCH_SKIP)
        set_source_files_properties(${absolute} TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
      if(path IN_LIST BW_UNITY_SKIP OR path IN_LIST BW_PCH_SKIP)
        set_source_files_properties(${absolute} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endfunction()
