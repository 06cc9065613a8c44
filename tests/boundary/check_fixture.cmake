# The boundary check run on a small tree of its own: it must fail, naming each
# refused include by file and line, and let the allowed ones through.
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -P ${CHECK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a tree that crosses the boundary:\n${out}${err}")
endif()
set(refused
    "hanlib/egadrv.cpp:4: #include ../pc/machine.h"
    "hanlib/egadrv.cpp:7: #include pc/vga.h"
    "hanlib/egadrv.cpp:8: #include SDL.h"
    "screen/box.cpp:2: #include pc/bgi.h"
    "music/synth.cpp:2: #include fluidsynth.h"
    "music/synth.cpp:4: #include sndfile.h"
    "player/main.cpp:3: #include front/host/front.h: system code includes nothing of front/"
    "player/main.cpp:2: #include ../front/reader/reader.h: system code includes nothing of front/"
    "pc/vga.cpp:6: #include front/host/front.h: the machine includes nothing of front/"
    "pc/vga.cpp:7: #include ../front/window/window.h: the machine includes nothing of front/"
    "pc/vga.cpp:8: #include SDL2/SDL.h: a host library header"
    "11 include(s) cross the boundary")
foreach(r IN LISTS refused)
  string(FIND "${err}" "${r}" at)
  if(at LESS 0)
    message(FATAL_ERROR "not refused: ${r}\n--- the check said:\n${err}")
  endif()
endforeach()
foreach(allowed "bgihan.h" "egaregs.h:" "egadrv.cpp:5" "egadrv.cpp:6" "stripview" "front/window/window.cpp" "fontstats" "pc/vga.cpp:3" "pc/vga.cpp:4")
  string(FIND "${err}" "${allowed}" at)
  if(at GREATER_EQUAL 0)
    message(FATAL_ERROR "refused what is allowed (${allowed}):\n${err}")
  endif()
endforeach()
