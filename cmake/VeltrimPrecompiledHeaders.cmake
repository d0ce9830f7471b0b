# Precompiled Qt and gtest headers. A compiler cache serves the files that use one only with the
# sloppiness pch_defines,time_macros, and only while the header itself comes from the cache: GCC
# writes a different header on every build, so a header precompiled again makes all its users miss.
# With the libraries compiled in batches (VeltrimUnityBuild.cmake) and the tests several files to
# a program they save little even from an empty cache (about 5% of a release build, all in the
# tests). So by default they are on only when no compiler cache serves the build (none installed,
# or CCACHE_DISABLE set when the build is configured) or its sloppiness allows for them;
# scripts/test and CI turn them off.
if(NOT CCACHE_PROGRAM OR "$ENV{CCACHE_DISABLE}" OR "$ENV{CCACHE_SLOPPINESS}" MATCHES "pch_defines")
  set(veltrim_pch_default ON)
else()
  set(veltrim_pch_default OFF)
endif()
option(VELTRIM_PRECOMPILED_HEADERS "Precompile the Qt headers of the Qt-heavy libraries" ${veltrim_pch_default})

# veltrim_precompile_qt_headers(target): the Qt Widgets and standard headers most of its
# files include. The libraries share one precompiled header: they are compiled with the same
# flags, and a header of their own each cost more than it saved. It is made by a target of its
# own, which defines no macro of a library (a shared library's <name>_EXPORTS would keep the
# others from using it).
function(veltrim_precompile_qt_headers target)
  if(NOT VELTRIM_PRECOMPILED_HEADERS)
    return()
  endif()
  if(NOT TARGET veltrim_qt_headers)
    set(source ${CMAKE_BINARY_DIR}/veltrim_qt_headers.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled Qt headers of the libraries (cmake/VeltrimPrecompiledHeaders.cmake).\n")
    add_library(veltrim_qt_headers OBJECT ${source})
    target_link_libraries(veltrim_qt_headers PRIVATE Qt5::Core Qt5::Gui Qt5::Widgets)
    target_precompile_headers(veltrim_qt_headers PRIVATE
      <QtWidgets/QWidget> <QtWidgets/QApplication> <QtGui/QPainter> <QtCore/QString>
      <string> <vector> <map> <memory> <functional>)
  endif()
  target_precompile_headers(${target} REUSE_FROM veltrim_qt_headers)
endfunction()
