# Runs vgadraw headless with --snap and checks the snapshot taken at its
# prompt. Called as cmake -DDRAW=path -DCHECK=path -DWORK=dir -P run_draw.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${DRAW} --headless --snap ${WORK}/snap RESULT_VARIABLE status
                ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "vgadraw ended with status ${status}\n${err}")
endif()
if(NOT EXISTS ${WORK}/snap/0001.png)
  message(FATAL_ERROR "no snapshot at the prompt (${WORK}/snap/0001.png)")
endif()
execute_process(COMMAND ${CHECK} ${WORK}/snap/0001.png RESULT_VARIABLE bad ERROR_VARIABLE why)
if(bad)
  message(FATAL_ERROR "snapshot 0001.png does not show the drawing:\n${why}")
endif()
