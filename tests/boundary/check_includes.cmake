# The boundaries between the system's code, the PC it runs on and the host
# side, checked on the include lines of every source file:
#
#   cmake -DROOT=DIR -P check_includes.cmake
#
# System code (the folders in system_dirs) reaches pc/ through pc/dos.h alone;
# the display library's tools build (hanlib/bgihan*) and the image tools also
# use the host graphics calls of pc/bgi.h. System code includes nothing of
# the host side, front/, and the PC below it includes nothing of front/
# either: the fronts call down into the machine, never the other way. No
# system or pc/ file includes the host libraries the fronts are built on.
# Each violation is one line on stderr (file:line: the include and why it is
# refused) and the script fails.
if(NOT DEFINED ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=DIR -P check_includes.cmake")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

set(system_dirs hanlib screen music player compiler tools story)

# Headers of the host libraries: only front/ may include them.
set(host_library_regex
    "^(SDL2?/|SDL[._]|SDL\\.h$|fluidsynth|png\\.h$|pngconf\\.h$|libpng|sndfile|libimagequant)")

# pc/bgi.h: the tools' build of the display library and the image tools.
set(bgi_users_regex "^(hanlib/bgihan[^/]*|tools/.*)$")

# Named exceptions, one a line: FILE|HEADER|why. Nothing else is let through.
set(exceptions
    "hanlib/fonts/fontstats.cpp|png.h|the font-measuring program runs at build time on the host and writes PNG renderings, and is no part of any program of the kit"
    "tools/picconv/picconv.cpp|front/picture/picture.h|picconv is the kit's own host-side tool: reading the PNG and choosing its colours is the host's picture service, so libpng and libimagequant stay in front/")

set(violations 0)

function(refuse file line header why)
  message(NOTICE "${file}:${line}: #include ${header}: ${why}")
  math(EXPR n "${violations} + 1")
  set(violations ${n} PARENT_SCOPE)
endfunction()

function(excepted file name out)
  set(${out} FALSE PARENT_SCOPE)
  foreach(e IN LISTS exceptions)
    string(REPLACE "|" ";" parts "${e}")
    list(GET parts 0 e_file)
    list(GET parts 1 e_header)
    if(file STREQUAL e_file AND name STREQUAL e_header)
      set(${out} TRUE PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# The file of pc/ or front/ an include names, as a path relative to ROOT;
# empty when it lies elsewhere. A quoted include is the file beside the
# including one when that exists (or when the name says it is relative,
# "../"), else the file from the root, the one include folder of the build.
function(resolve file name quoted out)
  set(${out} "" PARENT_SCOPE)
  get_filename_component(dir "${file}" DIRECTORY)
  set(c "${ROOT}/${name}")
  if(quoted AND (EXISTS "${ROOT}/${dir}/${name}" OR name MATCHES "^\\.\\.?/"))
    set(c "${ROOT}/${dir}/${name}")
  endif()
  get_filename_component(c "${c}" ABSOLUTE)
  file(RELATIVE_PATH rel "${ROOT}" "${c}")
  if(rel MATCHES "^(pc|front)/")
    set(${out} "${rel}" PARENT_SCOPE)
  endif()
endfunction()

set(patterns)
foreach(d IN LISTS system_dirs ITEMS pc)
  foreach(ext c cc cpp h hh hpp)
    list(APPEND patterns "${ROOT}/${d}/*.${ext}")
  endforeach()
endforeach()
file(GLOB_RECURSE files RELATIVE "${ROOT}" ${patterns})
list(SORT files)

foreach(file IN LISTS files)
  file(READ "${ROOT}/${file}" text)
  # One list element a line; empty lines stay elements so that numbers hold.
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    set(name "${CMAKE_MATCH_2}")
    set(quoted FALSE)
    if(CMAKE_MATCH_1 STREQUAL "\"")
      set(quoted TRUE)
    endif()
    excepted("${file}" "${name}" ok)
    if(ok)
      continue()
    endif()
    if(name MATCHES "${host_library_regex}")
      refuse("${file}" ${number} "${name}" "a host library header; only front/ may include it")
      continue()
    endif()
    resolve("${file}" "${name}" ${quoted} target)
    if(file MATCHES "^pc/")
      if(target MATCHES "^front/")
        refuse("${file}" ${number} "${name}" "the machine includes nothing of front/")
      endif()
      continue()
    endif()
    if(target MATCHES "^front/")
      refuse("${file}" ${number} "${name}" "system code includes nothing of front/")
      continue()
    endif()
    if(target STREQUAL "" OR target STREQUAL "pc/dos.h")
      continue()
    endif()
    if(target STREQUAL "pc/bgi.h" AND file MATCHES "${bgi_users_regex}")
      continue()
    endif()
    if(target STREQUAL "pc/bgi.h")
      refuse("${file}" ${number} "${name}" "pc/bgi.h is for the display library's tools build and the image tools only")
    else()
      refuse("${file}" ${number} "${name}" "system code reaches pc/ through pc/dos.h alone")
    endif()
  endforeach()
endforeach()

list(LENGTH files checked)
if(violations GREATER 0)
  message(FATAL_ERROR "${violations} include(s) cross the boundary (${checked} files checked)")
endif()
message(STATUS "boundary kept: ${checked} files checked")
