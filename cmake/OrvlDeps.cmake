# Dependencies, all from Debian's packages (scripts/install-deps.sh).

if(CMAKE_CROSSCOMPILING)
  # Debian keeps JUCE's CMake files in the build machine's multiarch folder
  # only; the modules are sources and its helper tool runs on the build machine.
  find_package(JUCE CONFIG REQUIRED PATHS /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake)
else()
  find_package(JUCE CONFIG REQUIRED)
endif()
# orvl_juce below leans on JUCE 7's internal _juce_initialise_target (JUCE's
# version file asks for an exact match, so the major version is checked here).
if(NOT JUCE_VERSION VERSION_GREATER_EQUAL 7 OR NOT JUCE_VERSION VERSION_LESS 8 OR NOT COMMAND _juce_initialise_target)
  message(FATAL_ERROR "JUCE 7 is needed (found ${JUCE_VERSION}); orvl_juce uses its _juce_initialise_target")
endif()
# src/files/ProjectJsonText.cpp uses the library's detail printer; it checks
# the version it was written against.
find_package(nlohmann_json 3.11 REQUIRED)
find_package(tinyxml2 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Eigen3 3.3 REQUIRED NO_MODULE)
find_package(ALSA REQUIRED)
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBDRM REQUIRED IMPORTED_TARGET libdrm)
pkg_check_modules(LIBINPUT REQUIRED IMPORTED_TARGET libinput)
pkg_check_modules(LIBUDEV REQUIRED IMPORTED_TARGET libudev)
if(ORVL_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(ORVL_BENCH)
  find_package(benchmark REQUIRED)
endif()

# JUCE's module targets are interface libraries that would compile the module
# sources into every target linking them. Compile them once, into orvl_juce,
# and pass their definitions and include folders on to everything else.
add_library(orvl_juce STATIC)
_juce_initialise_target(orvl_juce VERSION ${PROJECT_VERSION})
target_link_libraries(orvl_juce PRIVATE juce::juce_core juce::juce_events juce::juce_graphics)
target_compile_definitions(orvl_juce PUBLIC
  JUCE_USE_CURL=0
  JUCE_WEB_BROWSER=0
  JUCE_STANDALONE_APPLICATION=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_CHECK_MEMORY_LEAKS=0
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1)
target_compile_definitions(orvl_juce INTERFACE $<TARGET_PROPERTY:orvl_juce,COMPILE_DEFINITIONS>)
target_include_directories(orvl_juce SYSTEM INTERFACE $<TARGET_PROPERTY:orvl_juce,INCLUDE_DIRECTORIES>)
# JUCE's own sources are not ours to keep warning-free.
target_compile_options(orvl_juce PRIVATE -w)
