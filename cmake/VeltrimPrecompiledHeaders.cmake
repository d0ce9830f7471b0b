# Precompiled Qt and gtest headers. They halve a cold build of a Qt-heavy library, but a
# compiler cache serves files that use them only with the sloppiness pch_defines,time_macros (as
# scripts/test sets; the header then comes from the cache byte for byte, and so do the files
# using it); without it every such file would miss. So they are on when no compiler cache
# serves the build (none installed, or CCACHE_DISABLE set when the build is configured) or the
# cache's sloppiness allows for them.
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
