# Unity (jumbo) builds of the libraries: most of a library file's compile is parsing the same Qt,
# standard and project headers, so the files are compiled in batches, each batch one translation
# unit. A batch misses the compiler cache when any of its files changes, so an edit recompiles
# its batch-mates as well: CI turns this on (a cold build is its cost), a developer may too.
# Test files are batched their own way (veltrim_add_tests, cmake/VeltrimTesting.cmake). The
# tests' support library stays one object per file: a test links only the emulators it uses,
# and a batch would bring its neighbours' dependencies along. A file that cannot share a unit
# with others (a macro it defines for its own use, a file-level using-declaration that would
# change a neighbour's meaning, a file a static link must leave out unless it is referred to)
# is marked SKIP_UNITY_BUILD_INCLUSION with its reason beside it.
option(VELTRIM_UNITY_BUILD "Compile the libraries' files in batches (unity build)" OFF)
set(VELTRIM_UNITY_BATCH_SIZE 12 CACHE STRING "Files per unity batch")

# veltrim_unity_build(target...): compile these libraries in batches when the option is on.
function(veltrim_unity_build)
  if(NOT VELTRIM_UNITY_BUILD)
    return()
  endif()
  foreach(target ${ARGN})
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                                               UNITY_BUILD_BATCH_SIZE ${VELTRIM_UNITY_BATCH_SIZE})
  endforeach()
endfunction()
