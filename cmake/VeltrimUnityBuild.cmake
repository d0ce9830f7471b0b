# Unity (jumbo) builds of the libraries: most of a library file's compile is parsing the same Qt,
# standard and project headers, so the files may be compiled in batches, each batch one
# translation unit. A batch misses the compiler cache when any of its files changes, so an edit
# recompiles its batch-mates as well. The presets choose (CMakePresets.json): the release and
# debug builds, the README's, compile every file on its own, so a file that leans on a
# batch-mate's include fails there; the sanitizer builds, CI's alone, compile in batches.
# Test files are batched their own way (veltrim_add_tests, cmake/VeltrimTesting.cmake). In the
# tests' support library a test links whole batches, so a file that needs a library its
# batch-mates' users may not link stays on its own (testing/CMakeLists.txt). A file that cannot
# share a unit with others (a macro it defines for its own use, a file-level using-declaration
# that would change a neighbour's meaning, a file a static link must leave out unless it is referred to)
# is marked SKIP_UNITY_BUILD_INCLUSION with its reason beside it.
option(VELTRIM_UNITY_BUILD "Compile the libraries' files in batches (unity build)" OFF)
# Larger batches compiled no faster from an empty cache (20 files: the address-sanitizer build's
# libraries 648 CPU-s against 624), and would put more files' local names side by side.
set(VELTRIM_UNITY_BATCH_SIZE 12 CACHE STRING "Files per unity batch")

# veltrim_unity_build(target...): compile these libraries in batches when the option is on.
# The batch files include their members by paths relative to themselves (CMake's own unity
# files name them by absolute path), so two checkouts at different places share the compiler
# cache for them too. Like CMake's unity builds, a file with compile settings of its own, a
# generated file and a file marked SKIP_UNITY_BUILD_INCLUSION compile on their own. The batches
# are made when the calling folder's list file ends, so that files added and properties set
# after the call count. With the option off or on, <target>_unity/members.txt lists the files a
# batch may hold, for the check that no file-local name repeats among them
# (cmake/check_unity_local_names.sh), which a build without batches runs too.
function(veltrim_unity_build)
  foreach(target ${ARGN})
    # A deferred call's arguments are read when it runs: the name goes in as text now.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL veltrim_unity_batches [[${target}]])")
  endforeach()
endfunction()

function(veltrim_unity_batches)
  foreach(target ${ARGN})
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(batch_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity)
    set(members "")
    foreach(source ${sources})
      if(NOT source MATCHES "\\.cpp$")
        continue()
      endif()
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
      set(own FALSE)
      foreach(property SKIP_UNITY_BUILD_INCLUSION GENERATED COMPILE_OPTIONS COMPILE_DEFINITIONS
                       COMPILE_FLAGS INCLUDE_DIRECTORIES)
        get_source_file_property(value ${path} ${property})
        if(value)
          set(own TRUE)
        endif()
      endforeach()
      if(NOT own)
        list(APPEND members ${path})
      endif()
    endforeach()
    list(JOIN members "\n" member_lines)
    file(CONFIGURE OUTPUT ${batch_dir}/members.txt CONTENT "${member_lines}\n")
    if(NOT VELTRIM_UNITY_BUILD)
      continue()
    endif()
    list(LENGTH members count)
    set(index 0)
    set(batch 0)
    set(content "")
    set(batch_files "")
    foreach(path ${members})
      file(RELATIVE_PATH relative ${batch_dir} ${path})
      string(APPEND content "#include \"${relative}\"\n")
      math(EXPR index "${index} + 1")
      math(EXPR remainder "${index} % ${VELTRIM_UNITY_BATCH_SIZE}")
      if(remainder EQUAL 0 OR index EQUAL count)
        set(batch_file ${batch_dir}/batch_${batch}.cpp)
        file(CONFIGURE OUTPUT ${batch_file} CONTENT "// Generated: a unity batch (cmake/VeltrimUnityBuild.cmake).\n${content}")
        list(APPEND batch_files ${batch_file})
        math(EXPR batch "${batch} + 1")
        set(content "")
      endif()
    endforeach()
    if(batch_files)
      set_source_files_properties(${members} PROPERTIES HEADER_FILE_ONLY ON)
      target_sources(${target} PRIVATE ${batch_files})
    endif()
  endforeach()
endfunction()
