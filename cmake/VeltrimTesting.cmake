# veltrim_add_tests(PREFIX name DIR folder LABELS l1 l2 LIBS lib1 lib2)
# Every *_test.cpp in DIR becomes its own test executable (PREFIX_<file>), linked with
# LIBS and the shared test support, its GoogleTest cases registered with CTest under LABELS.
function(veltrim_add_tests)
  cmake_parse_arguments(ARG "" "PREFIX;DIR" "LABELS;LIBS" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${ARG_DIR}/*_test.cpp)
  foreach(source ${test_sources})
    get_filename_component(stem ${source} NAME_WE)
    set(target ${ARG_PREFIX}_${stem})
    add_executable(${target} ${source})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} veltrim_testing)
    gtest_discover_tests(${target}
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 120)
  endforeach()
endfunction()
