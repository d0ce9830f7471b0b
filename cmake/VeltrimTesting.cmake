# VELTRIM_TEST_SCOPE: a regular expression over the test folders' prefixes (platform_win,
# engine_core, app_radio, ...) and, for a folder it does not name, over its tests' names
# (app_logs_kml_convert_test): a folder's tests all, or those named. Empty: every folder's tests.
# Otherwise only the matching tests are made and registered; the sanitizer presets set it and
# build the target veltrim_tests, so they compile only what their tests link.
set(VELTRIM_TEST_SCOPE "" CACHE STRING "Regular expression of the test prefixes to build (empty: all)")
add_custom_target(veltrim_tests)

# veltrim_test_in_scope(prefix result): whether tests under that prefix are in scope.
function(veltrim_test_in_scope prefix result)
  if(NOT VELTRIM_TEST_SCOPE OR prefix MATCHES "${VELTRIM_TEST_SCOPE}")
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

# A test's own code runs for moments against optimised libraries, and optimising it cost a third
# of its compile: tests are compiled as written (and so without the fortified calls) in every
# preset, while the code under test keeps the preset's flags. With precompiled headers
# (VELTRIM_PRECOMPILED_HEADERS, cmake/VeltrimPrecompiledHeaders.cmake), every test shares one
# precompiled gtest (and a test that uses widgets, one with Qt as well): a precompiled header per
# folder cost more to build than it saved. Each is made by a target of its own compiled as a test
# is (veltrim_test_headers), and the tests are then compiled as position-independent code, as Qt
# asks of its users.
#   veltrim_compile_as_test_code(target PCH plain|qt)
function(veltrim_compile_as_test_code target)
  cmake_parse_arguments(ARG "" "PCH" "" ${ARGN})
  target_compile_options(${target} PRIVATE -O0 -U_FORTIFY_SOURCE)
  # The undefined-behaviour checks are for the code under test, which keeps them: on a test's own
  # code they took some 30 % of its compile (an engine test program: 33 s against 23). The
  # address checks stay on both.
  if(VELTRIM_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined,float-cast-overflow)
  endif()
  if(VELTRIM_PRECOMPILED_HEADERS AND ARG_PCH)
    target_compile_options(${target} PRIVATE -fPIC)
    # The header's target is defined in testing/, after the first tests that use it.
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]]
                              CALL target_precompile_headers [[${target}]] REUSE_FROM veltrim_test_headers_${ARG_PCH})")
    add_dependencies(${target} veltrim_test_headers_${ARG_PCH}_checksum)
  endif()
endfunction()

# veltrim_test_headers(plain|qt): the target veltrim_test_headers_<kind>, which makes the tests'
# precompiled gtest (qt: with Qt Widgets) when they have one.
function(veltrim_test_headers kind)
  if(NOT VELTRIM_PRECOMPILED_HEADERS)
    return()
  endif()
  set(target veltrim_test_headers_${kind})
  set(source ${CMAKE_BINARY_DIR}/${target}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The tests' precompiled headers (cmake/VeltrimTesting.cmake).\n")
  add_library(${target} OBJECT ${source})
  target_link_libraries(${target} PRIVATE GTest::gtest)
  veltrim_compile_as_test_code(${target})
  target_compile_options(${target} PRIVATE -fPIC)
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <string> <vector> <map> <memory> <functional>)
  if(kind STREQUAL "qt")
    target_link_libraries(${target} PRIVATE Qt5::Core Qt5::Gui Qt5::Widgets)
    target_precompile_headers(${target} PRIVATE <QtWidgets/QWidget> <QtWidgets/QApplication> <QtCore/QString>)
  endif()
  veltrim_pch_checksum(${target})
endfunction()

# Test files per test program. Each test file is compiled with its folder's others, a few at a
# time, into one program: the headers they share (gtest, Qt, the engine, the fixtures) are most
# of a test's compile and are then parsed and instantiated once per batch. 1: a program per file.
# 12 rather than 6 took a quarter off the release build's test compiles and links from an empty
# cache, and 24 rather than 12 another third (the engine's and the radio window's tests: 64 CPU
# seconds against 100); a test still runs its own file's tests only, in a process of its own.
set(VELTRIM_TEST_BATCH 24 CACHE STRING "Test files compiled together into one test program")
set(veltrim_test_batch_script ${CMAKE_CURRENT_LIST_DIR}/VeltrimTestBatch.cmake)

# The long tests' seconds (cmake/slow_tests.txt), which CTest takes as their COST: it starts the
# costliest first, and a new build folder has no timings of its own.
set(veltrim_slow_tests_file ${CMAKE_CURRENT_LIST_DIR}/slow_tests.txt)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${veltrim_slow_tests_file})
file(STRINGS ${veltrim_slow_tests_file} veltrim_slow_tests REGEX "^[A-Za-z0-9_]+ +[0-9]+$")
foreach(line ${veltrim_slow_tests})
  string(REGEX MATCH "^([A-Za-z0-9_]+) +([0-9]+)$" matched "${line}")
  set_property(GLOBAL PROPERTY veltrim_test_cost_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
endforeach()

# veltrim_test_target(test result): the target of the program that runs the CTest test named
# test (empty when it is not built): a folder's test files share programs.
function(veltrim_test_target test result)
  get_property(target GLOBAL PROPERTY veltrim_test_target_${test})
  set(${result} "${target}" PARENT_SCOPE)
endfunction()

# veltrim_add_tests(PREFIX name DIR folder LABELS l1 l2 LIBS lib1 lib2)
# Every *_test.cpp in DIR becomes the CTest test PREFIX_<file> under LABELS. The files are
# compiled in batches of VELTRIM_TEST_BATCH into programs linked with LIBS and the shared test
# support; the test of one file runs that file's tests alone, in a process of its own
# (--veltrim_test_file, testing/test_main.cpp). A file that sets up the whole program (a global
# test environment, sanitizer options, its own main) or defines a C function (an engine call's
# stand-in: C names ignore the namespaces that keep batched files apart) has a program to itself, and two files that
# share a test suite's name or register a runtime class of the same name go to different batches.
# Only the test files are read, not their headers, and what a header sets up reaches every file
# of its batch: a fixture header's global environment starts nothing until a test needs it, and
# the resources that a folder's tests register have ids of their own.
# Each program knows its files' folder relative to the checkout (VELTRIM_TEST_FOLDER: goldens),
# which testing/checkout_paths.h resolves when the test runs; no absolute path is compiled in, so
# the compiler cache serves the tests of one clone to another at any path.
# (One CTest test per file: gtest_discover_tests cannot carry more than one label.)
function(veltrim_add_tests)
  cmake_parse_arguments(ARG "" "PREFIX;DIR" "LABELS;LIBS" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${ARG_DIR}/*_test.cpp)
  veltrim_test_in_scope(${ARG_PREFIX} in_scope)
  if(NOT in_scope)
    # The tests the scope names one by one.
    set(named "")
    foreach(source ${test_sources})
      get_filename_component(stem ${source} NAME_WE)
      if("${ARG_PREFIX}_${stem}" MATCHES "${VELTRIM_TEST_SCOPE}")
        list(APPEND named ${source})
      endif()
    endforeach()
    if(NOT named)
      return()
    endif()
    set(test_sources ${named})
  endif()
  # The folder of every file, so of every batch.
  file(RELATIVE_PATH test_folder ${CMAKE_SOURCE_DIR} ${ARG_DIR})
  # Batches: alphabetical, so a new file moves few others.
  set(batches 0)
  foreach(source ${test_sources})
    file(READ ${source} text)
    if(VELTRIM_TEST_BATCH LESS_EQUAL 1 OR text MATCHES "AddGlobalTestEnvironment|_default_options|[ \n]main[ ]*\\(|extern \"C\"")
      math(EXPR batches "${batches} + 1")
      set(batch_${batches}_sources ${source})
      set(batch_${batches}_keys "")
      set(batch_${batches}_full TRUE)
      continue()
    endif()
    string(REGEX MATCHALL "(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P|TYPED_TEST_SUITE)\\([ ]*[A-Za-z0-9_]+"
           suites "${text}")
    string(REGEX MATCHALL "IMPLEMENT_[A-Z]+\\([ ]*[A-Za-z0-9_]+" classes "${text}")
    set(keys "")
    foreach(key ${suites} ${classes})
      string(REGEX REPLACE "^[A-Z_]+\\([ ]*" "" key "${key}")
      list(APPEND keys ${key})
    endforeach()
    list(REMOVE_DUPLICATES keys)
    set(chosen 0)
    set(batch 0)
    while(batch LESS batches)
      math(EXPR batch "${batch} + 1")
      if(batch_${batch}_full)
        continue()
      endif()
      set(shared ${keys})
      list(REMOVE_ITEM shared "" ${batch_${batch}_keys})
      list(LENGTH keys all)
      list(LENGTH shared unshared)
      if(all EQUAL unshared)
        set(chosen ${batch})
        break()
      endif()
    endwhile()
    if(chosen EQUAL 0)
      math(EXPR batches "${batches} + 1")
      set(chosen ${batches})
      set(batch_${chosen}_sources "")
      set(batch_${chosen}_keys "")
      set(batch_${chosen}_full FALSE)
    endif()
    list(APPEND batch_${chosen}_sources ${source})
    list(APPEND batch_${chosen}_keys ${keys})
    list(LENGTH batch_${chosen}_sources count)
    if(count GREATER_EQUAL VELTRIM_TEST_BATCH)
      set(batch_${chosen}_full TRUE)
    endif()
  endforeach()
  if(batches EQUAL 0)
    return()
  endif()

  foreach(batch RANGE 1 ${batches})
    set(sources ${batch_${batch}_sources})
    list(GET sources 0 first)
    get_filename_component(stem ${first} NAME_WE)
    list(LENGTH sources count)
    if(count EQUAL 1)
      set(target ${ARG_PREFIX}_${stem})
      add_executable(${target} ${first})
    else()
      # Named after its first file; its source is rewritten when one of its files changes (the
      # headers they include come first in it).
      set(target ${ARG_PREFIX}_${stem}_batch)
      set(batch_source ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
      set(relative "")
      foreach(source ${sources})
        file(RELATIVE_PATH path ${CMAKE_SOURCE_DIR} ${source})
        list(APPEND relative ${path})
      endforeach()
      string(REPLACE ";" "," relative_arg "${relative}")
      add_custom_command(OUTPUT ${batch_source}
        COMMAND ${CMAKE_COMMAND} -DOUTPUT=${batch_source} -DROOT=${CMAKE_SOURCE_DIR} "-DSOURCES=${relative_arg}"
                -P ${veltrim_test_batch_script}
        DEPENDS ${sources} ${veltrim_test_batch_script}
        COMMENT "Batching the tests of ${target}" VERBATIM)
      add_executable(${target} ${batch_source})
    endif()
    add_dependencies(veltrim_tests ${target})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} veltrim_testing)
    # Where the test keeps its golden images.
    target_compile_definitions(${target} PRIVATE VELTRIM_TEST_FOLDER="${test_folder}")
    # A test that uses widgets takes the precompiled header with Qt.
    if(VELTRIM_WITH_DESKTOP AND ("ui" IN_LIST ARG_LABELS OR ARG_PREFIX MATCHES "^app_"))
      veltrim_compile_as_test_code(${target} PCH qt)
    else()
      veltrim_compile_as_test_code(${target} PCH plain)
    endif()
    foreach(source ${sources})
      get_filename_component(stem ${source} NAME_WE)
      get_filename_component(name ${source} NAME)
      set(test ${ARG_PREFIX}_${stem})
      set_property(GLOBAL PROPERTY veltrim_test_target_${test} ${target})
      if(count EQUAL 1)
        add_test(NAME ${test} COMMAND ${target} --gtest_brief=1)
      else()
        add_test(NAME ${test} COMMAND ${target} --gtest_brief=1 --veltrim_test_file=${name})
      endif()
      set_tests_properties(${test} PROPERTIES
        LABELS "${ARG_LABELS}" TIMEOUT 300
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
      get_property(cost GLOBAL PROPERTY veltrim_test_cost_${test})
      if(cost)
        set_tests_properties(${test} PROPERTIES COST ${cost})
      endif()
    endforeach()
  endforeach()
endfunction()

# veltrim_test_uses_built_file(test MACRO target): the program that runs the CTest test named
# test (veltrim_test_target), or the program named test (a benchmark), gets MACRO, naming
# target's file relative to the build folder (BuildPath() of testing/checkout_paths.h makes it
# absolute when the program runs), and is built after it; nothing when it is not built. A
# relative path keeps the compile command the same in every clone.
function(veltrim_test_uses_built_file test macro target)
  veltrim_test_target(${test} program)
  if(NOT program AND TARGET ${test})
    set(program ${test})
  endif()
  if(NOT program)
    return()
  endif()
  target_compile_definitions(${program} PRIVATE
    ${macro}="$<PATH:RELATIVE_PATH,$<TARGET_FILE:${target}>,${CMAKE_BINARY_DIR}>")
  add_dependencies(${program} ${target})
endfunction()
