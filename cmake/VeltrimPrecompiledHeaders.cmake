# Precompiled Qt headers for the Qt-heavy libraries. They halve a cold build of such a library,
# but a compiler cache can share a precompiled header neither between build folders nor
# between work trees; so they are on only when no compiler cache serves the build (none
# installed, or CCACHE_DISABLE set when the build is configured).
if(NOT CCACHE_PROGRAM OR "$ENV{CCACHE_DISABLE}")
  set(veltrim_pch_default ON)
else()
  set(veltrim_pch_default OFF)
endif()
option(VELTRIM_PRECOMPILED_HEADERS "Precompile the Qt headers of the Qt-heavy libraries" ${veltrim_pch_default})

# veltrim_precompile_qt_headers(target): the Qt Widgets and standard headers most of its
# files include.
function(veltrim_precompile_qt_headers target)
  if(VELTRIM_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE
      <QtWidgets/QWidget> <QtWidgets/QApplication> <QtGui/QPainter> <QtCore/QString>
      <string> <vector> <map> <memory> <functional>)
  endif()
endfunction()
