# Makes the sample data directory OUT with the tool TOOL from SOURCES
# (quiz sources separated by '|') and copies GUIDE (GW.DOC) into it when
# given. Run as: cmake -DTOOL=... -DOUT=... -DSOURCES=... -DGUIDE=... -P this
set(work "${OUT}.new")
file(REMOVE_RECURSE "${work}")

function(run_tool)
  execute_process(COMMAND "${TOOL}" ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    file(REMOVE_RECURSE "${work}")
    string(JOIN " " words ${ARGN})
    message(FATAL_ERROR "gridwit-quiz ${words} failed; ${OUT} is unchanged")
  endif()
endfunction()

run_tool(new "${work}")
string(REPLACE "|" ";" sources "${SOURCES}")
foreach(source IN LISTS sources)
  if(source)
    run_tool(add "${work}" "${source}")
  endif()
endforeach()
if(GUIDE)
  file(COPY "${GUIDE}" DESTINATION "${work}")
endif()
file(REMOVE_RECURSE "${OUT}")
file(RENAME "${work}" "${OUT}")
