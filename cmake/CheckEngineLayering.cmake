# Fails when a source of Engine's core or drivers includes a header of a layer above it: the
# core and the drivers include only Engine's public headers (engine/), the core (core/), the
# drivers (drivers/) and the Win32-shaped primitives (win/); the GPIB link alone also the GPIB
# layer (gpib/). Qt, the configuration (config/), the core library and the framework are out.
#   cmake -DSOURCES=<file;file...> -DSTAMP=<file> -P CheckEngineLayering.cmake
set(any_include "#[ \t]*include[ \t]*[<\"]")
set(quoted "#[ \t]*include[ \t]*\"")
set(allowed "(engine|core|drivers|win)/")
set(faults)
foreach(source IN LISTS SOURCES)
  file(STRINGS ${source} lines REGEX "${any_include}")
  get_filename_component(name ${source} NAME_WE)
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*<(Q[A-Za-z]|qt)")
      list(APPEND faults "${source}: ${line}")
    elseif(line MATCHES "${quoted}")
      if(line MATCHES "${quoted}${allowed}")
        continue()
      endif()
      if(name STREQUAL "gpib_link" AND line MATCHES "${quoted}gpib/")
        continue()
      endif()
      list(APPEND faults "${source}: ${line}")
    endif()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " listed)
  message(FATAL_ERROR "Engine's core and drivers include only engine/, core/, drivers/ and win/ "
                      "(and gpib/ in the GPIB link), never Qt or the layers above:\n  ${listed}")
endif()
file(TOUCH ${STAMP})
