# Compiler settings shared by every target, and the helpers that turn the
# folders of src/, tests/ and bench/ into targets.

find_program(ORVL_CCACHE ccache)
if(ORVL_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${ORVL_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ORVL_CCACHE})
endif()

# Results must agree bit for bit between x86_64 and AArch64: no implicit fused multiply-adds.
add_compile_options(-ffp-contract=off)

if(ORVL_ASSERTS)
  foreach(cfg RELEASE RELWITHDEBINFO MINSIZEREL)
    string(REPLACE "-DNDEBUG" "" CMAKE_C_FLAGS_${cfg} "${CMAKE_C_FLAGS_${cfg}}")
    string(REPLACE "-DNDEBUG" "" CMAKE_CXX_FLAGS_${cfg} "${CMAKE_CXX_FLAGS_${cfg}}")
  endforeach()
endif()

if(ORVL_SANITIZE)
  string(REPLACE ";" "," _orvl_san "${ORVL_SANITIZE}")
  add_compile_options(-fsanitize=${_orvl_san} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_orvl_san})
endif()

if(ORVL_FUZZ)
  # Coverage instrumentation for everything the fuzz targets reach.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

set(ORVL_WARNINGS -Wall -Wextra)
# The GCC sanitizer builds compile at -O1 with instrumentation, where GCC 12's
# bounds, size, use-after-free and "may be used uninitialized" analyses
# report false positives inside libstdc++ and Eigen (string concatenation,
# aligned_free); the optimised and the AArch64 builds keep those warnings.
if(ORVL_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND ORVL_WARNINGS -Wno-array-bounds -Wno-stringop-overflow -Wno-maybe-uninitialized -Wno-use-after-free)
endif()

# Test programs' own code is glue around the libraries they test, and most of
# its compile time goes to optimising GoogleTest's macros: in the optimised
# builds it compiles at -O1, as the sanitizer builds compile everything; the
# libraries under test keep their full optimisation. At -O1 GCC 12 reports
# bounds and size warnings inside libstdc++ for plain string concatenation and
# vector resizes (false positives its -O2 analysis does not make): those two
# are off there (the GCC sanitizer builds leave them out everywhere, above).
set(ORVL_TEST_OPTIONS "$<$<CONFIG:Release>:-O1;-Wno-array-bounds;-Wno-stringop-overflow>")

# The machine this build's programs and fixture plug-ins are for: aarch64 for
# the unit (cross build), x86_64 for the build machines. Tests see it as the
# string macro ORVL_TARGET_MACHINE.
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" _orvl_cpu)
if(_orvl_cpu MATCHES "^(aarch64|arm64)$")
  set(ORVL_TARGET_MACHINE aarch64)
elseif(_orvl_cpu MATCHES "^(x86_64|amd64)$")
  set(ORVL_TARGET_MACHINE x86_64)
else()
  message(FATAL_ERROR "Unsupported target machine: ${CMAKE_SYSTEM_PROCESSOR}")
endif()
set(ORVL_FIXTURE_PLUGIN_DIR ${CMAKE_BINARY_DIR}/fixture-plugins)

option(ORVL_PCH "Precompile the headers that most translation units include" ON)

# orvl_precompile(<target> <kind>)
# Most of a translation unit's compile time here goes to the standard library,
# JUCE and GoogleTest headers. Each kind of target (libraries or programs, with
# or without JUCE, tests, benchmarks) parses them once, in a small host target
# of that kind whose flags match its users', and the others reuse its
# precompiled header. C sources keep their plain compile.
#   lib, libjuce: static libraries; test, testjuce: test programs; bench, benchjuce.
function(orvl_precompile target kind)
  if(NOT ORVL_PCH)
    return()
  endif()
  set(host orvl_pch_${kind})
  if(NOT TARGET ${host})
    set(headers <algorithm> <array> <atomic> <cmath> <cstdint> <cstdio> <cstring> <filesystem>
                <functional> <map> <memory> <mutex> <optional> <string> <thread> <utility> <vector>)
    set(links "")
    if(kind MATCHES "juce$")
      list(APPEND headers <juce_core/juce_core.h> <juce_events/juce_events.h> <juce_graphics/juce_graphics.h>)
      list(APPEND links orvl_juce)
    endif()
    if(kind MATCHES "^test")
      list(APPEND headers <gtest/gtest.h> <gmock/gmock.h>)
      list(APPEND links GTest::gtest GTest::gmock)
    elseif(kind MATCHES "^bench")
      list(APPEND headers <benchmark/benchmark.h>)
      list(APPEND links benchmark::benchmark)
    endif()
    # Position-independent code differs between libraries and programs, and a
    # precompiled header serves only the one it was made for.
    # A C source too, for the users with C files.
    # Written only when their text changes: a new time stamp at every
    # configure would rebuild the hosts each time.
    set(source ${CMAKE_BINARY_DIR}/pch/${kind}.cpp)
    set(csource ${CMAKE_BINARY_DIR}/pch/${kind}_c.c)
    file(CONFIGURE OUTPUT ${csource} CONTENT "int orvl_pch_${kind}_c;\n")
    if(kind MATCHES "^lib")
      file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled header's host.\n")
      add_library(${host} STATIC ${source} ${csource})
    else()
      file(CONFIGURE OUTPUT ${source} CONTENT "int main() { return 0; }\n")
      add_executable(${host} ${source} ${csource})
      set_target_properties(${host} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    endif()
    target_link_libraries(${host} PRIVATE ${links})
    if(kind MATCHES "^test")
      target_compile_options(${host} PRIVATE ${ORVL_TEST_OPTIONS})
    endif()
    list(TRANSFORM headers REPLACE "^<(.*)>$" "$<$<COMPILE_LANGUAGE:CXX>:<\\1$<ANGLE-R>>")
    # C users reuse a header of their own, small but not empty.
    list(APPEND headers "$<$<COMPILE_LANGUAGE:C>:<stddef.h$<ANGLE-R>>")
    target_precompile_headers(${host} PRIVATE ${headers})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${host})
endfunction()

# orvl_library(<folder> [JUCE] [DEPS <targets>...] [HEADERS <targets>...] [SUBFOLDERS <names>...])
# One library per folder of src/. Its sources are the folder's own .cpp files
# and those of the SUBFOLDERS named (source folders of this library, not in
# ORVL_FOLDERS; other sub-folders are libraries of their own); a folder that
# has only headers so far becomes an interface library. DEPS are the libraries it includes and
# calls; HEADERS those it includes but whose code it needs none of (their
# headers are all it uses), so they may call back into it without a cycle.
# JUCE links the JUCE modules. The `layering` test holds each list to the
# folder's #include lines and refuses a cycle among the DEPS.
function(orvl_library folder)
  cmake_parse_arguments(ARG "JUCE" "" "DEPS;HEADERS;SUBFOLDERS" ${ARGN})
  string(REPLACE "/" "_" name "${folder}")
  set(target orvl_${name})
  set(deps ${ARG_DEPS})
  if(ARG_JUCE)
    list(APPEND deps orvl_juce)
  endif()
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(sub ${ARG_SUBFOLDERS})
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.c)
  endforeach()
  # Whether it links JUCE, itself or through a library below it: JUCE's
  # definitions reach everything that does, precompiled headers included.
  set(juce ${ARG_JUCE})
  foreach(d ${ARG_DEPS})
    if(TARGET ${d})
      get_property(dj TARGET ${d} PROPERTY ORVL_JUCE)
      if(dj)
        set(juce TRUE)
      endif()
    endif()
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_compile_options(${target} PRIVATE ${ORVL_WARNINGS})
    if(juce)
      orvl_precompile(${target} libjuce)
    else()
      orvl_precompile(${target} lib)
    endif()
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${deps})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${deps})
  endif()
  set_property(TARGET ${target} PROPERTY ORVL_HEADERS ${ARG_HEADERS})
  set_property(TARGET ${target} PROPERTY ORVL_JUCE ${juce})
  set_property(GLOBAL APPEND PROPERTY ORVL_LIBRARIES ${target})
endfunction()

# orvl_test_folder(<folder> [JUCE] [SUBFOLDERS <names>...])
# Every *Test.cpp of tests/<folder> (and of the SUBFOLDERS named, the tests of
# the library's source folders) goes into one test program linked with the
# library of src/<folder>. Files ending in ThreadsTest.cpp form a second program
# labelled "threads" (also run under ThreadSanitizer); files ending in
# NoEmuTest.cpp a third, labelled "noemu" (timing-sensitive or too slow under
# emulation). Each GoogleTest case is one ctest test. JUCE marks a folder
# whose tests draw: its programs link the JUCE modules and the drawing
# support, whose main sets fonts, pixel mode and theme for every test, and
# ctest also runs each of them whole once in a shuffled order
# (<program>_shuffled; ORVL_SHUFFLE_SEED, 0 for a seed from the clock, which
# the run prints), so a picture or a test that leans on what ran before it
# fails there.
function(orvl_test_folder folder)
  cmake_parse_arguments(ARG "JUCE" "" "SUBFOLDERS" ${ARGN})
  string(REPLACE "/" "_" name "${folder}")
  set(lib orvl_${name})
  if(NOT TARGET ${lib})
    set(lib "") # a test folder of the build itself, with no library of its own
  endif()
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  foreach(sub ${ARG_SUBFOLDERS})
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*Test.cpp)
  endforeach()
  file(GLOB all CONFIGURE_DEPENDS ${patterns})
  set(plain "")
  set(threads "")
  set(noemu "")
  foreach(f ${all})
    if(f MATCHES "ThreadsTest\\.cpp$")
      list(APPEND threads ${f})
    elseif(f MATCHES "NoEmuTest\\.cpp$")
      list(APPEND noemu ${f})
    else()
      list(APPEND plain ${f})
    endif()
  endforeach()
  foreach(kind plain threads noemu)
    if(NOT ${kind} OR NOT kind IN_LIST ORVL_TEST_KINDS)
      continue()
    endif()
    if(kind STREQUAL "plain")
      set(exe orvl_test_${name})
      set(labels "unit;${name}")
    else()
      set(exe orvl_test_${name}_${kind})
      set(labels "${kind};${name}")
    endif()
    add_executable(${exe} ${${kind}})
    target_compile_options(${exe} PRIVATE ${ORVL_WARNINGS} ${ORVL_TEST_OPTIONS})
    if(ARG_JUCE)
      set(main orvl_testsupport_gfx orvl_juce)
    else()
      set(main GTest::gtest_main)
    endif()
    target_link_libraries(${exe} PRIVATE ${lib} orvl_testsupport GTest::gtest GTest::gmock ${main})
    set(juce ${ARG_JUCE})
    if(lib)
      get_property(libjuce TARGET ${lib} PROPERTY ORVL_JUCE)
      if(libjuce)
        set(juce TRUE)
      endif()
    endif()
    if(juce)
      orvl_precompile(${exe} testjuce)
    else()
      orvl_precompile(${exe} test)
    endif()
    target_compile_definitions(${exe} PRIVATE
      ORVL_TARGET_MACHINE="${ORVL_TARGET_MACHINE}" ORVL_FIXTURE_PLUGIN_DIR="${ORVL_FIXTURE_PLUGIN_DIR}")
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
    # gtest_discover_tests' PROPERTIES cannot carry a list (of labels: it kept
    # the first and dropped the rest with the timeout), so the discovered tests
    # get theirs from a script ctest reads after the discovery's.
    set(props ${CMAKE_CURRENT_BINARY_DIR}/${exe}_properties.cmake)
    file(WRITE ${props}
      "if(${exe}_TESTS)\n"
      "  set_tests_properties(\${${exe}_TESTS} PROPERTIES LABELS \"${labels}\" TIMEOUT 600)\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props})
    if(ARG_JUCE)
      add_test(NAME ${exe}_shuffled COMMAND ${exe} --gtest_shuffle --gtest_random_seed=${ORVL_SHUFFLE_SEED})
      # A whole program's run is one of the longest tests: started first, it
      # runs beside the others instead of at the end. The timing-sensitive
      # (noemu) and thread programs' runs go alone, so their cases do not
      # compete with their own single runs; the plain ones run under emulation
      # too, so nothing in them leans on time.
      set_tests_properties(${exe}_shuffled PROPERTIES LABELS "${labels};shuffled" TIMEOUT 1800)
      if(kind STREQUAL "plain")
        set_tests_properties(${exe}_shuffled PROPERTIES COST 10000)
      else()
        set_tests_properties(${exe}_shuffled PROPERTIES RUN_SERIAL TRUE)
      endif()
    endif()
    if(kind STREQUAL "threads")
      set_property(GLOBAL APPEND PROPERTY ORVL_THREAD_TESTS ${exe})
    endif()
    set_property(GLOBAL APPEND PROPERTY ORVL_ALL_TESTS ${exe})
    set_property(GLOBAL APPEND PROPERTY ORVL_SIDE_PROGRAMS "tests_${name}|${exe}")
  endforeach()
endfunction()

# orvl_fixture_plugin(<target> SOURCES <files>... [SUFFIX <suffix>] [DEPS <targets>...])
# A plug-in for tests to load: a shared library built, like everything else,
# for ORVL_TARGET_MACHINE (a cross build makes it for the unit), written to
# ORVL_FIXTURE_PLUGIN_DIR as <target><suffix> (".so" by default). Tests find
# it there through the ORVL_FIXTURE_PLUGIN_DIR macro; every test program
# depends on the fixtures, so they are in place when ctest runs.
function(orvl_fixture_plugin target)
  cmake_parse_arguments(ARG "" "SUFFIX" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SUFFIX)
    set(ARG_SUFFIX .so)
  endif()
  add_library(${target} MODULE ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${ORVL_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX "${ARG_SUFFIX}"
    LIBRARY_OUTPUT_DIRECTORY ${ORVL_FIXTURE_PLUGIN_DIR}
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden)
  set_property(GLOBAL APPEND PROPERTY ORVL_FIXTURE_PLUGINS ${target})
endfunction()

# orvl_fuzz_folder(<folder>)
# Every *Fuzz.cpp of tests/<folder>/fuzz is a libFuzzer target (clang builds
# with ORVL_FUZZ only). Seeds come from a folder of the same stem ending in
# ".seeds" when present; ctest runs each target for ORVL_FUZZ_SECONDS.
function(orvl_fuzz_folder folder)
  if(NOT ORVL_FUZZ)
    return()
  endif()
  string(REPLACE "/" "_" name "${folder}")
  file(GLOB targets CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*Fuzz.cpp)
  foreach(f ${targets})
    get_filename_component(stem ${f} NAME_WE)
    set(exe orvl_fuzz_${name}_${stem})
    add_executable(${exe} ${f})
    target_compile_options(${exe} PRIVATE ${ORVL_WARNINGS} -fsanitize=fuzzer)
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${exe} PRIVATE orvl_${name})
    target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    set(corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${exe})
    set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${stem}.seeds)
    add_test(NAME ${exe}
      COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:${exe}> -DCORPUS=${corpus} -DSEEDS=${seeds}
              -DSECONDS=${ORVL_FUZZ_SECONDS} -P ${PROJECT_SOURCE_DIR}/cmake/RunFuzz.cmake)
    set_tests_properties(${exe} PROPERTIES LABELS "fuzz;${name}" TIMEOUT 3600)
    set_property(GLOBAL APPEND PROPERTY ORVL_SIDE_PROGRAMS "tests_${name}|${exe}")
    set_property(GLOBAL APPEND PROPERTY ORVL_FUZZ_TARGETS ${exe})
  endforeach()
endfunction()

# orvl_bench_folder(<folder> [SUBFOLDERS <names>...])
# Every *Bench.cpp of bench/<folder> (and of the SUBFOLDERS named) goes into
# one Google Benchmark program.
# ctest runs it once for a moment (label "bench"), so a broken benchmark fails
# the run; the figures come from running the program by hand.
function(orvl_bench_folder folder)
  cmake_parse_arguments(ARG "" "" "SUBFOLDERS" ${ARGN})
  string(REPLACE "/" "_" name "${folder}")
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*Bench.cpp)
  foreach(sub ${ARG_SUBFOLDERS})
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*Bench.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  if(NOT sources)
    return()
  endif()
  set(exe orvl_bench_${name})
  add_executable(${exe} ${sources})
  target_compile_options(${exe} PRIVATE ${ORVL_WARNINGS})
  target_link_libraries(${exe} PRIVATE orvl_${name} orvl_benchsupport benchmark::benchmark benchmark::benchmark_main)
  get_property(juce TARGET orvl_${name} PROPERTY ORVL_JUCE)
  if(juce)
    orvl_precompile(${exe} benchjuce)
  else()
    orvl_precompile(${exe} bench)
  endif()
  set_property(GLOBAL APPEND PROPERTY ORVL_SIDE_PROGRAMS "bench_${name}|${exe}")
  if(ORVL_TESTS)
    # Google Benchmark 1.7 takes the time as plain seconds (no "s" suffix).
    add_test(NAME ${exe} COMMAND ${exe} --benchmark_min_time=0.01)
    set_tests_properties(${exe} PROPERTIES LABELS "bench;${name}" TIMEOUT 600)
  endif()
endfunction()

# orvl_layering_test()
# Registers the `layering` test (cmake/CheckLayering.cmake) with the link
# lists of every library and test or benchmark program as configured. Called
# once, after every folder is added.
function(orvl_layering_test)
  set(text "set(ORVL_FOLDERS ${ORVL_FOLDERS})\nset(ORVL_LAYERS \"${ORVL_LAYERS}\")\nset(NM \"${CMAKE_NM}\")\n")
  get_property(libraries GLOBAL PROPERTY ORVL_LIBRARIES)
  foreach(t ${libraries} orvl_testsupport orvl_testsupport_gfx orvl_benchsupport)
    if(NOT TARGET ${t})
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${t} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${t} LINK_LIBRARIES)
      string(APPEND text "set(FILE_${t} \"$<TARGET_FILE:${t}>\")\n")
    endif()
    get_target_property(headers ${t} ORVL_HEADERS)
    foreach(v links headers)
      if(NOT ${v})
        set(${v} "")
      endif()
    endforeach()
    string(APPEND text "list(APPEND LIBRARIES ${t})\nset(LINKS_${t} ${links})\nset(HEADERS_${t} ${headers})\n")
  endforeach()
  # What a test or benchmark program links besides its folder's library and
  # the shared support and frameworks.
  set(text_support "set(EXTRA_tests_support orvl_testsupport orvl_testsupport_gfx)\nset(EXTRA_bench_support orvl_benchsupport)\n")
  string(APPEND text "${text_support}")
  # Without benchmark programs their folders have no link lists to check against.
  if(ORVL_BENCH)
    string(APPEND text "set(SIDES tests bench)\n")
  else()
    string(APPEND text "set(SIDES tests)\n")
  endif()
  get_property(programs GLOBAL PROPERTY ORVL_SIDE_PROGRAMS)
  foreach(entry ${programs})
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 key)
    list(GET entry 1 exe)
    get_target_property(links ${exe} LINK_LIBRARIES)
    list(FILTER links EXCLUDE REGEX "^(orvl_testsupport|orvl_benchsupport|GTest::.*|benchmark::.*)$")
    string(APPEND text "list(APPEND EXTRA_${key} ${links})\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/layering-graph.cmake CONTENT "${text}")
  add_test(NAME layering
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DGRAPH=${CMAKE_BINARY_DIR}/layering-graph.cmake
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayering.cmake)
  set_tests_properties(layering PROPERTIES LABELS "layering")
  # The check itself, on small trees with planted faults.
  add_test(NAME layering_cases
    COMMAND ${CMAKE_COMMAND} -DCHECK=${PROJECT_SOURCE_DIR}/cmake/CheckLayering.cmake
            -DWORK=${CMAKE_BINARY_DIR}/layering-cases -P ${PROJECT_SOURCE_DIR}/tests/layering/LayeringCases.cmake)
  set_tests_properties(layering_cases PROPERTIES LABELS "layering")
endfunction()
