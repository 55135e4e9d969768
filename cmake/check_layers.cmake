# cmake -DMAP=<layer_map.cmake> -DSOURCE_DIR=<tree> -P check_layers.cmake
#
# Checks every #include "..." of the tree's include/, src/ and tools/ against the
# layer map of the build: a file may include the headers of its own layer
# and of the layers it may use (and what those use in turn). Every include
# of a header above that is named with its file and line, and the check
# fails.
cmake_minimum_required(VERSION 3.20)
include(${MAP})

# The layer of a path relative to the tree: the one of the longest folder
# that holds it.
function(layer_of path out)
  set(found "")
  set(found_length 0)
  foreach(layer ${GRIDWIT_LAYERS})
    foreach(folder ${GRIDWIT_LAYER_${layer}_FOLDERS})
      string(LENGTH "${folder}/" length)
      string(SUBSTRING "${path}" 0 ${length} head)
      if(head STREQUAL "${folder}/" AND length GREATER found_length)
        set(found ${layer})
        set(found_length ${length})
      endif()
    endforeach()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# What each layer may use, with what those use in turn.
foreach(layer ${GRIDWIT_LAYERS})
  set(reach ${layer})
  set(todo ${GRIDWIT_LAYER_${layer}_USES})
  while(todo)
    list(POP_FRONT todo next)
    if(NOT next IN_LIST reach)
      list(APPEND reach ${next})
      list(APPEND todo ${GRIDWIT_LAYER_${next}_USES})
    endif()
  endwhile()
  set(reach_${layer} ${reach})
endforeach()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/include/*.h ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/tools/*.h ${SOURCE_DIR}/tools/*.cpp)
list(SORT files)
set(offences "")
set(checked 0)
foreach(file ${files})
  layer_of(${file} layer)
  if(NOT layer)
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  file(STRINGS ${SOURCE_DIR}/${file} lines)
  set(line_number 0)
  foreach(line IN LISTS lines)
    math(EXPR line_number "${line_number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      continue()
    endif()
    set(header ${CMAKE_MATCH_1})
    layer_of(src/${header} header_layer)
    if(header_layer AND NOT header_layer IN_LIST reach_${layer})
      string(APPEND offences
             "  ${file}:${line_number}: includes \"${header}\" of ${header_layer}, which ${layer} may not use\n")
    endif()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "No file of ${SOURCE_DIR} lies in a layer of the map")
endif()
if(offences)
  message(FATAL_ERROR "Includes of a higher layer:\n${offences}")
endif()
message(STATUS "${checked} files, no include of a higher layer")
