# cmake -DROOT=<source tree> -DWORK=<scratch dir> -DGENERATOR=<generator> -DCC=<C compiler> -DCXX=<C++ compiler>
#       [-DTOOLCHAIN=<toolchain file>] -P ReconfigureCase.cmake
#
# A small project on the build's own helpers, built, configured again and
# asked what it would build: nothing, as nothing changed (scripts/dev run
# configures before every start).

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/src/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(reconfigure LANGUAGES C CXX)
set(CMAKE_CXX_STANDARD 20)
include(\"${ROOT}/cmake/OrvlBuild.cmake\")
add_library(small STATIC small.cpp)
orvl_precompile(small lib)
")
file(WRITE "${WORK}/src/small.cpp" "#include <vector>\nint smallSize() { return static_cast<int>(std::vector<int>(3).size()); }\n")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${out}${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

set(configure ${CMAKE_COMMAND} -S "${WORK}/src" -B "${WORK}/build" -G "${GENERATOR}" -DCMAKE_BUILD_TYPE=Release
              "-DCMAKE_C_COMPILER=${CC}" "-DCMAKE_CXX_COMPILER=${CXX}")
if(TOOLCHAIN)
  list(APPEND configure "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
endif()
run("the first configure" ${configure})
run("the build" ${CMAKE_COMMAND} --build "${WORK}/build")
run("the second configure" ${configure})
run("the dry run" ${CMAKE_COMMAND} --build "${WORK}/build" -- -n)
if(NOT output MATCHES "no work to do")
  message(FATAL_ERROR "configuring again left work to do:\n${output}")
endif()
file(REMOVE_RECURSE "${WORK}")
message(STATUS "reconfigure: nothing to build after a second configure")
