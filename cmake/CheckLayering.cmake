# cmake -DROOT=<source dir> -DGRAPH=<file> -P CheckLayering.cmake
#
# Checks the `#include` lines of src/, tests/ and bench/ against the libraries
# each folder links, as the build configured them (GRAPH, written by
# orvl_layering_test):
# - a folder of src/ includes only itself, what it lists in DEPS and what it
#   lists in HEADERS, and lists nothing it does not include;
# - the DEPS graph has no cycle;
# - a HEADERS library is used through its headers alone: the folder's library
#   needs none of that library's symbols at link time;
# - tests/<folder> and bench/<folder> include only what their folder's library
#   reaches, plus what their own programs link besides it.
# An include maps to a library by the longest folder of the layout it starts
# with (files/legacy/X.h is orvl_files_legacy, plugins/clap/X.h orvl_plugins);
# a few outside libraries are known by their header names.

cmake_minimum_required(VERSION 3.25)
include(${GRAPH})

set(problems "")
macro(problem text)
  list(APPEND problems "${text}")
endmacro()

# Outside libraries known by their headers: regex on the include, target.
set(outside_headers
  "^nlohmann/" nlohmann_json::nlohmann_json
  "^zlib\\.h$" ZLIB::ZLIB
  "^tinyxml2\\.h$" tinyxml2::tinyxml2
  "^Eigen/" Eigen3::Eigen
  "^unsupported/Eigen/" Eigen3::Eigen
  "^alsa/" ALSA::ALSA
  "^juce_" orvl_juce)

# Longest folders first, so files/legacy wins over files.
set(folders_by_length "")
foreach(f ${ORVL_FOLDERS})
  string(LENGTH "${f}" n)
  math(EXPR n "1000 - ${n}")
  list(APPEND folders_by_length "${n}|${f}")
endforeach()
list(SORT folders_by_length)
list(TRANSFORM folders_by_length REPLACE "^[0-9]+\\|" "")

function(folder_of path out) # path relative to src/, e.g. files/legacy/X.h
  foreach(f ${folders_by_length})
    string(LENGTH "${f}/" n)
    string(SUBSTRING "${path}" 0 ${n} head)
    if(head STREQUAL "${f}/")
      set(${out} "${f}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

function(target_of folder out)
  string(REPLACE "/" "_" name "${folder}")
  set(${out} orvl_${name} PARENT_SCOPE)
endfunction()

# The library an include line names, or empty for a header of the standard
# library, the system or the including file's own test folder.
function(include_target line out)
  set(${out} "" PARENT_SCOPE)
  if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
    set(path "${CMAKE_MATCH_1}")
    if(NOT path MATCHES "/" OR NOT EXISTS "${ROOT}/src/${path}")
      return()
    endif()
    folder_of("${path}" folder)
    if(folder STREQUAL "")
      set(${out} "?src/${path}" PARENT_SCOPE)
      return()
    endif()
    target_of("${folder}" t)
    set(${out} ${t} PARENT_SCOPE)
  elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
    set(path "${CMAKE_MATCH_1}")
    set(pairs ${outside_headers})
    while(pairs)
      list(POP_FRONT pairs re t)
      if(path MATCHES "${re}")
        set(${out} ${t} PARENT_SCOPE)
        return()
      endif()
    endwhile()
  endif()
endfunction()

# Every library a set of libraries reaches through DEPS and HEADERS.
function(reach out)
  set(seen "")
  set(todo ${ARGN})
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    list(APPEND todo ${LINKS_${t}} ${HEADERS_${t}})
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The libraries of src/, in the order of the layout.
set(libraries "")
foreach(f ${ORVL_FOLDERS})
  target_of("${f}" t)
  if(t IN_LIST LIBRARIES)
    list(APPEND libraries ${t})
  endif()
endforeach()

# --- src/ ---
file(GLOB_RECURSE src_files RELATIVE "${ROOT}" "${ROOT}/src/*.h" "${ROOT}/src/*.hpp"
     "${ROOT}/src/*.c" "${ROOT}/src/*.cpp")
foreach(file ${src_files})
  string(REGEX REPLACE "^src/" "" rel "${file}")
  if(NOT rel MATCHES "/")
    continue() # the program's entry: it may include anything
  endif()
  folder_of("${rel}" folder)
  target_of("${folder}" own)
  if(folder STREQUAL "" OR NOT own IN_LIST libraries)
    problem("${file} is in no folder with a library")
    continue()
  endif()
  file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    include_target("${line}" t)
    if(t STREQUAL "" OR t STREQUAL own)
      continue()
    endif()
    if(t MATCHES "^\\?")
      string(SUBSTRING "${t}" 1 -1 where)
      problem("${file}: ${line}: ${where} is in no folder of the layout")
    elseif(t IN_LIST LINKS_${own} OR t IN_LIST HEADERS_${own})
      list(APPEND USED_${own} ${t})
    elseif(t STREQUAL "orvl_juce")
      problem("${file}: ${line}: ${folder} uses JUCE but its orvl_library() does not say JUCE")
    else()
      problem("${file}: ${line}: ${folder} does not list ${t} in its DEPS")
    endif()
  endforeach()
endforeach()

set(known_outside "")
set(pairs ${outside_headers})
while(pairs)
  list(POP_FRONT pairs re t)
  list(APPEND known_outside ${t})
endwhile()
foreach(own ${libraries})
  foreach(t ${LINKS_${own}} ${HEADERS_${own}})
    if(t IN_LIST USED_${own} OR (NOT t IN_LIST libraries AND NOT t IN_LIST known_outside))
      continue()
    endif()
    if(t STREQUAL "orvl_juce")
      problem("${own} says JUCE but includes nothing of it")
    else()
      problem("${own} lists ${t} but includes nothing of it")
    endif()
  endforeach()
endforeach()

# --- cycles among the DEPS of src/ ---
# Peel off libraries whose DEPS are all peeled; what stays is on a cycle or
# leads into one.
set(left ${libraries})
set(peeled TRUE)
while(peeled)
  set(peeled FALSE)
  foreach(t ${left})
    set(ready TRUE)
    foreach(d ${LINKS_${t}})
      if(d IN_LIST left)
        set(ready FALSE)
        break()
      endif()
    endforeach()
    if(ready)
      list(REMOVE_ITEM left ${t})
      set(peeled TRUE)
    endif()
  endforeach()
endwhile()
if(left)
  # Walk from a library that stays until one repeats: that loop is a cycle.
  list(GET left 0 t)
  set(path "")
  while(NOT t IN_LIST path)
    list(APPEND path ${t})
    foreach(d ${LINKS_${t}})
      if(d IN_LIST left)
        set(t ${d})
        break()
      endif()
    endforeach()
  endwhile()
  list(FIND path ${t} at)
  list(SUBLIST path ${at} -1 loop)
  list(APPEND loop ${t})
  list(JOIN loop " -> " loop)
  problem("the DEPS form a cycle: ${loop}")
endif()

# --- HEADERS are header-only: no symbol of theirs is needed at link time ---
function(nm_symbols file mode out)
  execute_process(COMMAND ${NM} -P -g ${mode} "${file}" OUTPUT_VARIABLE text RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${file}")
  endif()
  string(REGEX MATCHALL "[^\n]+" rows "${text}")
  set(symbols "")
  foreach(row ${rows})
    # "name type [value size]"; archives also list "member.o:" rows.
    if(row MATCHES "^([^ ]+) ([A-Za-z])")
      set(name "${CMAKE_MATCH_1}")
      set(kind "${CMAKE_MATCH_2}")
      if(mode STREQUAL "--undefined-only" OR kind MATCHES "^[TDBRGS]$")
        list(APPEND symbols "${name}")
      endif()
    endif()
  endforeach()
  set(${out} ${symbols} PARENT_SCOPE)
endfunction()

foreach(own ${libraries})
  if(NOT HEADERS_${own} OR NOT FILE_${own})
    continue()
  endif()
  if(NOT EXISTS "${FILE_${own}}")
    problem("${FILE_${own}} is not built: build before running this check")
    continue()
  endif()
  nm_symbols("${FILE_${own}}" --undefined-only needed)
  foreach(h ${HEADERS_${own}})
    if(NOT FILE_${h})
      continue() # a library of headers only
    endif()
    if(NOT EXISTS "${FILE_${h}}")
      problem("${FILE_${h}} is not built: build before running this check")
      continue()
    endif()
    nm_symbols("${FILE_${h}}" --defined-only defined)
    foreach(s ${defined})
      set(DEF_${s} 1)
    endforeach()
    foreach(s ${needed})
      if(DEFINED DEF_${s})
        problem("${own} needs ${s} from ${h}, which it lists as HEADERS only")
      endif()
    endforeach()
    foreach(s ${defined})
      unset(DEF_${s})
    endforeach()
  endforeach()
endforeach()

# --- tests/ and bench/ ---
# A test or benchmark folder may include what its folder's library reaches and
# what its own programs link besides (EXTRA_<side>_<folder>). Files in a
# sub-folder that is no folder of the layout (fuzz/) belong to the folder above.
foreach(side tests bench)
  file(GLOB_RECURSE files RELATIVE "${ROOT}/${side}" "${ROOT}/${side}/*.h" "${ROOT}/${side}/*.hpp"
       "${ROOT}/${side}/*.c" "${ROOT}/${side}/*.cpp")
  foreach(rel ${files})
    folder_of("${rel}" f)
    if(f STREQUAL "")
      string(REGEX MATCH "^[^/]+/" f "${rel}")
      string(REPLACE "/" "" f "${f}")
    endif()
    string(REPLACE "/" "_" key "${side}_${f}")
    if(NOT DEFINED ALLOWED_${key})
      set(start ${EXTRA_${key}})
      target_of("${f}" own)
      if(own IN_LIST libraries)
        list(APPEND start ${own})
      endif()
      reach(ALLOWED_${key} ${start})
    endif()
    file(STRINGS "${ROOT}/${side}/${rel}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
      include_target("${line}" t)
      if(t STREQUAL "")
        continue()
      elseif(t MATCHES "^\\?")
        string(SUBSTRING "${t}" 1 -1 where)
        problem("${side}/${rel}: ${line}: ${where} is in no folder of the layout")
      elseif(NOT t IN_LIST ALLOWED_${key})
        problem("${side}/${rel}: ${line}: ${side}/${f} neither reaches nor links ${t}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  list(LENGTH problems n)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "layering: ${n} problem(s):\n  ${text}")
endif()
list(LENGTH libraries n)
message(STATUS "layering: ${n} libraries, their includes, DEPS and HEADERS agree; no cycle")
