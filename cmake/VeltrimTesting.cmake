# VELTRIM_TEST_SCOPE: a regular expression over the test folders' prefixes (platform_win,
# engine_core, app_radio, ...). Empty: every folder's tests. Otherwise only the matching folders'
# tests are made and registered; the sanitizer presets set it and build the target veltrim_tests,
# so they compile only what their tests link.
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
# preset, while the code under test keeps the preset's flags. With precompiled headers, every test
# shares one precompiled gtest (and a test that uses widgets, one with Qt as well): parsing those
# headers is most of a test's compile, and a precompiled header per folder cost more to build than
# it saved. Each is made by a target of its own compiled as a test is (veltrim_test_headers), and
# the tests are then compiled as position-independent code, as Qt asks of its users.
#   veltrim_compile_as_test_code(target PCH plain|qt)
function(veltrim_compile_as_test_code target)
  cmake_parse_arguments(ARG "" "PCH" "" ${ARGN})
  target_compile_options(${target} PRIVATE -O0 -U_FORTIFY_SOURCE)
  if(VELTRIM_PRECOMPILED_HEADERS AND ARG_PCH)
    target_compile_options(${target} PRIVATE -fPIC)
    # The header's target is defined in testing/, after the first tests that use it.
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]]
                              CALL target_precompile_headers [[${target}]] REUSE_FROM veltrim_test_headers_${ARG_PCH})")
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
endfunction()

# veltrim_add_tests(PREFIX name DIR folder LABELS l1 l2 LIBS lib1 lib2)
# Every *_test.cpp in DIR becomes its own test executable (PREFIX_<file>), linked with
# LIBS and the shared test support, and registered with CTest as one test under LABELS.
# Each knows its source folder (VELTRIM_TEST_SOURCE_DIR: goldens) and the build's test output
# folder (VELTRIM_TEST_OUTPUT_DIR).
# (One CTest test per executable: gtest_discover_tests cannot carry more than one label.)
function(veltrim_add_tests)
  cmake_parse_arguments(ARG "" "PREFIX;DIR" "LABELS;LIBS" ${ARGN})
  veltrim_test_in_scope(${ARG_PREFIX} in_scope)
  if(NOT in_scope)
    return()
  endif()
  file(GLOB test_sources CONFIGURE_DEPENDS ${ARG_DIR}/*_test.cpp)
  foreach(source ${test_sources})
    get_filename_component(stem ${source} NAME_WE)
    set(target ${ARG_PREFIX}_${stem})
    add_executable(${target} ${source})
    add_dependencies(veltrim_tests ${target})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} veltrim_testing)
    # Where the test keeps its golden images, and where it may write what it produced.
    target_compile_definitions(${target} PRIVATE
      VELTRIM_TEST_SOURCE_DIR="${ARG_DIR}" VELTRIM_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/Testing")
    # A test that uses widgets takes the precompiled header with Qt.
    if(VELTRIM_WITH_DESKTOP AND ("ui" IN_LIST ARG_LABELS OR ARG_PREFIX MATCHES "^app_"))
      veltrim_compile_as_test_code(${target} PCH qt)
    else()
      veltrim_compile_as_test_code(${target} PCH plain)
    endif()
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
    set_tests_properties(${target} PROPERTIES
      LABELS "${ARG_LABELS}" TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()
endfunction()
