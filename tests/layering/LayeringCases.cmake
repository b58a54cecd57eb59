# cmake -DCHECK=<CheckLayering.cmake> -DWORK=<scratch dir> -P LayeringCases.cmake
#
# Runs the layering check on small made-up trees: a sound one must pass, and
# each planted fault must fail with its own message.

cmake_minimum_required(VERSION 3.25)

# A tree of three folders: low <- mid <- top, and low/deep of its own in
# low's layer.
function(write_tree root)
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/src/low/Low.h" "#pragma once\n#include <vector>\n")
  file(WRITE "${root}/src/low/deep/Deep.h" "#pragma once\n")
  file(WRITE "${root}/src/mid/Mid.h" "#pragma once\n#include \"low/Low.h\"\n")
  file(WRITE "${root}/src/mid/Mid.cpp" "#include \"mid/Mid.h\"\n#include <zlib.h>\n")
  file(WRITE "${root}/src/top/Top.cpp" "#include \"mid/Mid.h\"\n#include \"low/deep/Deep.h\"\n")
  file(WRITE "${root}/tests/mid/MidTest.cpp" "#include \"mid/Mid.h\"\n#include \"low/Low.h\"\n#include \"Local.h\"\n")
  file(WRITE "${root}/tests/mid/fuzz/MidFuzz.cpp" "#include \"mid/Mid.h\"\n")
endfunction()

set(graph_head [=[
set(ORVL_FOLDERS low low/deep mid top)
set(ORVL_LAYERS "low low/deep" mid top)
set(LIBRARIES orvl_low orvl_low_deep orvl_mid orvl_top)
set(LINKS_orvl_low "")
set(LINKS_orvl_low_deep "")
set(LINKS_orvl_mid orvl_low ZLIB::ZLIB)
set(LINKS_orvl_top orvl_mid orvl_low_deep)
]=])

# The cycle cases put every folder in one layer, so only the cycle shows.
set(one_layer "set(ORVL_LAYERS \"low low/deep mid top\")")

# name | extra source line "path|text" (empty: none) | extra graph text | expected: "pass" or a message regex
set(cases
  "sound||||pass"
  "unlisted include|src/low/Low.cpp|#include \"mid/Mid.h\"||low does not list orvl_mid"
  "nested folder counts as its own|src/mid/Deep.cpp|#include \"low/deep/Deep.h\"||mid does not list orvl_low_deep"
  "listed but unused|||set(LINKS_orvl_top orvl_mid orvl_low_deep orvl_low)|orvl_top lists orvl_low but includes nothing"
  "outside library unlisted|src/top/Z.cpp|#include <zlib.h>||top does not list ZLIB::ZLIB"
  "JUCE unsaid|src/low/J.cpp|#include <juce_core/juce_core.h>||low uses JUCE but"
  "JUCE said but unused|||set(LINKS_orvl_low orvl_juce)|orvl_low says JUCE but includes nothing"
  "cycle|src/low/Back.cpp|#include \"top/Top.h\"|${one_layer}\nset(LINKS_orvl_low orvl_top)|cycle: orvl_low -> orvl_top -> orvl_mid -> orvl_low"
  "headers only keep out of the cycle|src/low/Back.cpp|#include \"top/Top.h\"|${one_layer}\nset(HEADERS_orvl_low orvl_top)|pass"
  "test reaches beyond its folder|tests/low/LowTest.cpp|#include \"mid/Mid.h\"||tests/low neither reaches nor links orvl_mid"
  "fuzz folder belongs to its folder|tests/mid/fuzz/F.cpp|#include \"low/deep/Deep.h\"||tests/mid neither reaches nor links orvl_low_deep"
  "test program's own links count|tests/low/LowTest.cpp|#include \"mid/Mid.h\"|list(APPEND EXTRA_tests_low orvl_mid)|pass"
  "folder without a library|src/other/O.h|#pragma once||src/other/O.h is in no folder with a library"
  "upward include|src/low/Up.h|#include \"top/Top.h\"|set(HEADERS_orvl_low orvl_top)|low (layer 0) includes top, a higher layer (2)"
  "upward include from a nested folder|src/low/deep/Up.h|#include \"mid/Mid.h\"|set(HEADERS_orvl_low_deep orvl_mid)|low/deep (layer 0) includes mid, a higher layer (1)"
  "upward list|||set(HEADERS_orvl_low orvl_mid)|orvl_low lists orvl_mid of a higher layer"
  "include within a layer|src/low/deep/Side.h|#include \"low/Low.h\"|set(LINKS_orvl_low_deep orvl_low)|pass"
  "folder in no layer|||set(ORVL_LAYERS \"low low/deep\" mid)|top is in no layer"
  "folder in two layers|||set(ORVL_LAYERS \"low low/deep\" mid \"top mid\")|mid is in two layers"
  "layer of an unknown folder|||set(ORVL_LAYERS \"low low/deep\" mid top other)|layer 3 names other, which is no folder"
  "bare ticks of a quarter|src/mid/Tempo.cpp|double perSecond(double bpm) { return bpm / 60.0 * 960.0 }||src/mid/Tempo.cpp: a bare 960"
  "bare ticks in integer code|src/low/deep/Beat.h|auto beats = ticks / 960||src/low/deep/Beat.h: a bare 960"
  "960 in a comment or a longer number|src/mid/Ok.cpp|int rate = 96000 + 9600 + x960 // 960 a quarter||pass"
  "bare ticks of a bar|src/mid/Bar.cpp|auto bars = ticks / 3840||src/mid/Bar.cpp: a bare 3840"
  "bare bar with a suffix|src/low/Bars.h|auto most = 999ull * 3840ull||src/low/Bars.h: a bare 3840"
  "3840 in a comment or a longer number|src/mid/Ok.cpp|int rate = 38400 + x3840 + 3840.5 // 3840 a bar||pass")

set(failures 0)
foreach(c ${cases})
  string(REPLACE "|" ";" fields "${c}")
  list(LENGTH fields n)
  if(NOT n EQUAL 5)
    message(FATAL_ERROR "bad case: ${c}")
  endif()
  list(GET fields 0 name)
  list(GET fields 1 path)
  list(GET fields 2 text)
  list(GET fields 3 extra)
  list(GET fields 4 want)
  set(root "${WORK}/case")
  write_tree("${root}")
  if(path)
    file(WRITE "${root}/${path}" "${text}\n")
  endif()
  if(path MATCHES "^src/low/(Back.cpp|Up.h)$")
    file(WRITE "${root}/src/top/Top.h" "#pragma once\n")
  endif()
  file(WRITE "${root}/graph.cmake" "${graph_head}${extra}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DGRAPH=${root}/graph.cmake -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \n]+" " " err "${err}")
  if(want STREQUAL "pass")
    if(NOT rc EQUAL 0)
      message(SEND_ERROR "${name}: should pass, failed with: ${err}")
      math(EXPR failures "${failures} + 1")
    endif()
  else()
    string(FIND "${err}" "${want}" at)
    if(rc EQUAL 0 OR at EQUAL -1)
      message(SEND_ERROR "${name}: should fail with \"${want}\", got (exit ${rc}): ${err}")
      math(EXPR failures "${failures} + 1")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}/case")
list(LENGTH cases n)
if(failures)
  message(FATAL_ERROR "${failures} of ${n} layering cases failed")
endif()
message(STATUS "${n} layering cases behave")
