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
  set(pch_owner "")
  foreach(source ${test_sources})
    get_filename_component(stem ${source} NAME_WE)
    set(target ${ARG_PREFIX}_${stem})
    add_executable(${target} ${source})
    add_dependencies(veltrim_tests ${target})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} veltrim_testing)
    # A test's own code runs for moments against optimised libraries, and optimising it cost a
    # third of its compile; it is compiled as written (and so without the fortified calls).
    target_compile_options(${target} PRIVATE -O0 -U_FORTIFY_SOURCE)
    # Where the test keeps its golden images, and where it may write what it produced.
    target_compile_definitions(${target} PRIVATE
      VELTRIM_TEST_SOURCE_DIR="${ARG_DIR}" VELTRIM_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/Testing")
    # The folder's tests share one precompiled gtest (and, for widget tests, Qt): they are
    # built with the same flags, and parsing those headers is most of each test's compile.
    if(VELTRIM_PRECOMPILED_HEADERS)
      if(pch_owner)
        target_precompile_headers(${target} REUSE_FROM ${pch_owner})
      else()
        set(pch_owner ${target})
        target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <string> <vector> <map> <memory> <functional>)
        if("ui" IN_LIST ARG_LABELS)
          target_precompile_headers(${target} PRIVATE <QtWidgets/QWidget> <QtWidgets/QApplication> <QtCore/QString>)
        endif()
      endif()
    endif()
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
    set_tests_properties(${target} PROPERTIES
      LABELS "${ARG_LABELS}" TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()
endfunction()
