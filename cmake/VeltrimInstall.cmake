# Install layout: <prefix>/bin/tovrin, the libraries in <prefix>/<libdir>/veltrim (Engine loads
# Halvex from its own folder, so they stay together), and the program folder
# <prefix>/share/veltrim with the samples and the help pages. Each binary finds the libraries
# through a relative run path, so an installed copy runs from anywhere, without the source tree.
#
# The binaries are built with that same run path. Otherwise CMake pads the build tree's run path
# with empty entries to make room for the installed one, and an empty entry means "the current
# folder": a program started from a folder holding a planted library would load it. The build
# tree gets the installed layout's library folder as a link to its own library folder.
set(veltrim_install_libdir ${CMAKE_INSTALL_LIBDIR}/veltrim)
file(RELATIVE_PATH veltrim_bin_to_lib /${CMAKE_INSTALL_BINDIR} /${veltrim_install_libdir})
set(veltrim_build_libdir_link ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${veltrim_bin_to_lib})
cmake_path(NORMAL_PATH veltrim_build_libdir_link)
cmake_path(GET veltrim_build_libdir_link PARENT_PATH veltrim_build_libdir_link_parent)
if(NOT veltrim_build_libdir_link STREQUAL "${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/"
   AND NOT EXISTS ${veltrim_build_libdir_link})
  file(MAKE_DIRECTORY ${veltrim_build_libdir_link_parent})
  file(CREATE_LINK ${CMAKE_LIBRARY_OUTPUT_DIRECTORY} ${veltrim_build_libdir_link} SYMBOLIC)
endif()

set(veltrim_installed_libraries)
foreach(library platform_win platform_gpib platform_dravik platform_mfc platform_dravik_ui platform_toolkit
                platform_instruments platform_grid engine halvex)
  if(TARGET ${library})
    get_target_property(kind ${library} TYPE)
    if(kind STREQUAL "SHARED_LIBRARY")
      set_target_properties(${library} PROPERTIES INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
      list(APPEND veltrim_installed_libraries ${library})
    endif()
  endif()
endforeach()
if(veltrim_installed_libraries)
  install(TARGETS ${veltrim_installed_libraries} LIBRARY DESTINATION ${veltrim_install_libdir})
endif()

if(TARGET tovrin)
  set_target_properties(tovrin PROPERTIES INSTALL_RPATH "$ORIGIN/${veltrim_bin_to_lib}" BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS tovrin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The program folder.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/samples DESTINATION ${CMAKE_INSTALL_DATADIR}/veltrim)
if(EXISTS ${CMAKE_SOURCE_DIR}/help)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/help DESTINATION ${CMAKE_INSTALL_DATADIR}/veltrim)
endif()
