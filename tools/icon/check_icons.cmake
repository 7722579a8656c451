# Draws the icons into OUTPUT with TOOL and fails unless each equals, byte for byte, the file of
# the same name in COMMITTED: the committed icons are what the tool draws today.
file(REMOVE_RECURSE "${OUTPUT}")
file(MAKE_DIRECTORY "${OUTPUT}")
execute_process(COMMAND "${TOOL}" "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "icon-tool failed: ${status}")
endif()
file(GLOB drawn RELATIVE "${OUTPUT}" "${OUTPUT}/*")
file(GLOB committed RELATIVE "${COMMITTED}" "${COMMITTED}/*")
if(NOT drawn STREQUAL committed)
  message(FATAL_ERROR "icon-tool draws [${drawn}] but ${COMMITTED} holds [${committed}]")
endif()
foreach(name IN LISTS drawn)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUTPUT}/${name}"
                          "${COMMITTED}/${name}" RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "${COMMITTED}/${name} is not what icon-tool draws (${OUTPUT}/${name}); "
                        "regenerate with: icon-tool ${COMMITTED}")
  endif()
endforeach()
message(STATUS "${drawn}: as committed")
