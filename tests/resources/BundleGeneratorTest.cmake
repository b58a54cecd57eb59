# cmake -DSOURCE=<src/resources> -DWORK=<scratch folder> -P BundleGeneratorTest.cmake
# The bundle generator as the build runs it: the resource-name rule, the hash,
# a table written for a good list, and the refusals of clashing lists.
include(${SOURCE}/BundleNames.cmake)

set(failures 0)
macro(expect what got want)
  if(NOT "${got}" STREQUAL "${want}")
    message(SEND_ERROR "${what}: got \"${got}\", want \"${want}\"")
    math(EXPR failures "${failures} + 1")
  endif()
endmacro()

foreach(row
    "logo-control.svg|logocontrol_svg"
    "ch01-introduction.html|ch01introduction_html"
    "ChivoMono-Light.ttf|ChivoMonoLight_ttf"
    "add_pgm_1_main.png|add_pgm_1_main_png"
    "search-index.js|searchindex_js"
    "a b+c.d.e|abc_d_e"
    "README|README"
    "été.txt|t_txt")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 file)
  list(GET row 1 want)
  orvl_resource_name("${file}" got)
  expect("name of ${file}" "${got}" "${want}")
endforeach()

# Wrapping values worked out by hand (h = 31 h + b mod 2^32).
foreach(row "a|97" "ab|3105" "index_html|746801912" "logocontrol_svg|3191991799"
            "ch01introduction_html|3821079626" "Aa_x|2032697" "BB_x|2032697")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 name)
  list(GET row 1 want)
  orvl_resource_hash("${name}" got)
  expect("hash of ${name}" "${got}" "${want}")
endforeach()

# One run of the table writer over a list of files; its result and output.
function(table case out_rc out_text)
  file(MAKE_DIRECTORY ${WORK}/${case})
  set(list "")
  foreach(f ${ARGN})
    file(WRITE ${WORK}/${case}/${f} "x")
    string(APPEND list "${WORK}/${case}/${f}\n")
  endforeach()
  file(WRITE ${WORK}/${case}.files "${list}")
  file(REMOVE ${WORK}/${case}.cpp)
  execute_process(COMMAND ${CMAKE_COMMAND} -DNAMESPACE=Test -DHEADER=Test.h -DLIST=${WORK}/${case}.files
                          -DOUTPUT=${WORK}/${case}.cpp -P ${SOURCE}/BundleTable.cmake
                  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  set(${out_rc} ${rc} PARENT_SCOPE)
  set(${out_text} "${err}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
table(good rc err "logo-control.svg" "index.html" "Aa.x")
expect("a good list" "${rc}" "0")
file(READ ${WORK}/good.cpp text)
foreach(line "\"logocontrol_svg\",\n    \"index_html\",\n    \"Aa_x\"," "\"logo-control.svg\",\n    \"index.html\",\n    \"Aa.x\","
             "case 746801912u:\n        size = index_htmlSize;" "const int namedResourceListSize = 3;")
  string(FIND "${text}" "${line}" at)
  if(at EQUAL -1)
    message(SEND_ERROR "the table lacks: ${line}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

foreach(row
    "same name|same resource name xy_txt|x-y.txt|xy.txt"
    "same hash|same hash 2032697|Aa.x|BB.x"
    "empty name|empty resource name|a.txt|+++"
    "same file twice|same resource name a_txt|a.txt|a.txt")
  string(REPLACE "|" ";" row "${row}")
  list(POP_FRONT row what message)
  string(REPLACE " " "_" case "${what}")
  table(${case} rc err ${row})
  if(rc EQUAL 0 OR EXISTS ${WORK}/${case}.cpp)
    message(SEND_ERROR "${what}: the table was written")
    math(EXPR failures "${failures} + 1")
  endif()
  string(FIND "${err}" "${message}" at)
  if(at EQUAL -1)
    message(SEND_ERROR "${what}: the error does not say \"${message}\": ${err}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} failures")
endif()
message(STATUS "bundle generator: all cases pass")
