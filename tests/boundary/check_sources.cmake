# Every C and C++ source file of the tree is compiled by the build: each
# folder names its files in its CMakeLists.txt, so a file that none names
# would otherwise be left out without a word. Run as
#   cmake -DROOT=<source tree> -DBUILD=<build tree> -DBENCH=ON|OFF -P check_sources.cmake
# The benchmarks are built only with QSK_BENCH, the web page's front only by
# the web build (build/web), and the boundary test's own fixture is a tree of
# samples, never built.
set(folders bench compiler examples front hanlib music pc player screen story tests tools)
set(sources)
foreach(folder ${folders})
  file(GLOB_RECURSE found RELATIVE ${ROOT} ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.c)
  list(APPEND sources ${found})
endforeach()
list(FILTER sources EXCLUDE REGEX "^tests/boundary/fixture/")
if(NOT BENCH)
  list(FILTER sources EXCLUDE REGEX "^bench/")
endif()

file(READ ${BUILD}/compile_commands.json compiled)
if(EXISTS ${BUILD}/web/compile_commands.json)
  file(READ ${BUILD}/web/compile_commands.json web)
  string(APPEND compiled "${web}")
else()
  list(REMOVE_ITEM sources front/web/web.cpp)
endif()

set(missing)
foreach(source ${sources})
  string(FIND "${compiled}" "\"file\": \"${ROOT}/${source}\"" at)
  if(at EQUAL -1)
    list(APPEND missing ${source})
  endif()
endforeach()
if(missing)
  list(JOIN missing "\n  " lines)
  message(FATAL_ERROR "compiled by no target (name each in its folder's CMakeLists.txt):\n  ${lines}")
endif()
