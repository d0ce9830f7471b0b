# Fails when a source of Engine's core or drivers includes a Qt header or a header of a layer
# above the Win32-shaped primitives (core library, framework, toolkit, widgets).
#   cmake -DSOURCES=<file;file...> -DSTAMP=<file> -P CheckEngineLayering.cmake
set(forbidden "#[ \t]*include[ \t]*[<\"](Q[A-Za-z]|qt|dravik/|mfc/|toolkit/|instruments/|grid/)")
set(faults)
foreach(source IN LISTS SOURCES)
  file(STRINGS ${source} lines REGEX "${forbidden}")
  foreach(line IN LISTS lines)
    list(APPEND faults "${source}: ${line}")
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " listed)
  message(FATAL_ERROR "Engine's core and drivers use only platform/win, never Qt or the layers above:\n  ${listed}")
endif()
file(TOUCH ${STAMP})
