# Precompiled headers. Most of a desktop file's compile is parsing the same standard and Qt headers
# (a file of app/radio: some 130,000 of its 150,000 lines), so those are compiled once: every file
# of a library that calls veltrim_precompile_qt_headers starts with #include "mfc/precompiled.h"
# (checked by cmake/check_precompiled_first.sh), and the compiler takes the precompiled copy of that
# header in its place. The file then sees the same declarations in the same order with or without
# the copy, so a file that compiles here compiles on its own too. The tests share a precompiled
# gtest (cmake/VeltrimTesting.cmake). The presets turn them on (CMakePresets.json).
#
# A compiler cache serves the files that use a precompiled header only with the sloppiness
# pch_defines,time_macros (the launcher sets it, CMakeLists.txt), and only while the header itself
# comes from the cache: GCC writes a different header on every compile, so a header precompiled
# again makes all its users miss. The cache would read the whole header (over 100 MB) for each of
# its users, which cost as much as the header saved: it reads the header's checksum instead
# (<header>.gch.sum, pch_external_checksum), written once the header is made and before any user
# is compiled (veltrim_pch_checksum).
option(VELTRIM_PRECOMPILED_HEADERS "Precompile the standard and Qt headers of the desktop libraries and the tests" ON)
set(veltrim_precompiled_header "mfc/precompiled.h")

# veltrim_precompile_qt_headers(target): its files start with mfc/precompiled.h, which the
# libraries share precompiled: they are compiled with the same flags, and a header of their own
# each cost more than it saved. It is made by a target of its own, which defines no macro of a
# library (a shared library's <name>_EXPORTS would keep the others from using it). The target's
# files are listed for the check that each starts with the header, with or without the option.
function(veltrim_precompile_qt_headers target)
  set_property(GLOBAL APPEND PROPERTY veltrim_precompiled_targets ${target})
  if(NOT VELTRIM_PRECOMPILED_HEADERS)
    return()
  endif()
  if(NOT TARGET veltrim_qt_headers)
    set(source ${CMAKE_BINARY_DIR}/veltrim_qt_headers.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled headers of the desktop libraries (cmake/VeltrimPrecompiledHeaders.cmake).\n")
    add_library(veltrim_qt_headers OBJECT ${source})
    target_link_libraries(veltrim_qt_headers PRIVATE Qt5::Core Qt5::Gui Qt5::Widgets)
    target_include_directories(veltrim_qt_headers PRIVATE ${CMAKE_SOURCE_DIR}/platform)
    # Named as the files name it, so the header's text names no checkout.
    target_precompile_headers(veltrim_qt_headers PRIVATE "\"${veltrim_precompiled_header}\"")
    veltrim_pch_checksum(veltrim_qt_headers)
  endif()
  target_precompile_headers(${target} REUSE_FROM veltrim_qt_headers)
  add_dependencies(${target} veltrim_qt_headers_checksum)
endfunction()

# veltrim_pch_checksum(target): the target <target>_checksum, which writes the checksum of the
# target's precompiled header (where CMake puts it) each time the header is made again. The
# header's users depend on it, so none is compiled while the checksum is missing or old; the
# target that makes the header must be one of its own (a user of its own header would wait for
# itself).
function(veltrim_pch_checksum target)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(header ${binary_dir}/CMakeFiles/${target}.dir/cmake_pch.hxx.gch)
  add_custom_command(OUTPUT ${header}.sum
    COMMAND ${CMAKE_COMMAND} -DHEADER=${header} -P ${veltrim_pch_checksum_script}
    DEPENDS ${header} ${veltrim_pch_checksum_script} VERBATIM)
  add_custom_target(${target}_checksum DEPENDS ${header}.sum)
endfunction()
set(veltrim_pch_checksum_script ${CMAKE_CURRENT_LIST_DIR}/VeltrimPchChecksum.cmake)

# veltrim_precompiled_sources_list(): writes precompiled_sources.txt in the build folder, the
# files that must start with the shared header. Called once every library is declared. The files
# the build writes (the batches of a build in batches, cmake/VeltrimUnityBuild.cmake) are left out:
# their members are the sources.
function(veltrim_precompiled_sources_list)
  get_property(targets GLOBAL PROPERTY veltrim_precompiled_targets)
  set(lines "")
  foreach(target ${targets})
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source ${sources})
      if(source MATCHES "\\.cpp$")
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
        get_source_file_property(generated ${path} GENERATED)
        cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${path}" NORMALIZE written)
        if(NOT generated AND NOT written)
          string(APPEND lines "${path}\n")
        endif()
      endif()
    endforeach()
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/precompiled_sources.txt CONTENT "${lines}")
endfunction()
