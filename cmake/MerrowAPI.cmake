# One way to declare every library and test of the tree, so that warnings,
# visibility, position-independent code and sanitizers are applied alike.
#
#   merrow_add_library(Name [SHARED EXPORTS file.map] SOURCES a.cpp ...
#                      [DEPENDS lib ...] [PRIVATE_DEPENDS lib ...]
#                      [INCLUDES dir ...] [HEADER_FOLDER dir HEADER_PREFIX Prefix])
#   merrow_add_test(Name SOURCES a.cpp ... [DEPENDS lib ...] [LABELS l ...])
#   merrow_add_fuzzer(Name SOURCES a.cpp ... [DEPENDS lib ...] [INCLUDES dir ...])
#   merrow_add_slow_cases(Name SUFFIX Suffix FILTER pattern)
#
# Every include of a library's header names the library: "Platform/String.h",
# "Engine/WishRecord.h", <CoreFoundation/CFString.h>. A library whose headers
# sit in a folder of their own (Mac/Platform/src) publishes that folder under
# its prefix with HEADER_FOLDER and HEADER_PREFIX: the build tree holds a link
# include/<Name>/<Prefix> to the folder, and only that include root is public.
# Sources are globbed (CONFIGURE_DEPENDS) by the caller in every library.
# Libraries are static; SHARED makes one shared library, for code of which a
# process must hold exactly one copy (the CoreFoundation stand-in, whose
# objects cross into loaded libraries). It exports only the interface its
# EXPORTS version script names; everything else binds inside the library,
# so that the loader resolves and relocates no more than the interface.
#
# An argument the wrappers do not know stops the configuration, so that a
# misspelt keyword cannot be ignored.
# Fuzz targets are built only with MERROW_FUZZ (a clang build, see the
# "fuzz" preset and tools/fuzz); their corpora are replayed by normal tests,
# and the sanitized tree compiles their sources.

add_library(merrow_compile_options INTERFACE)
target_compile_options(merrow_compile_options INTERFACE
  -Wall -Wextra -Wno-multichar -Wnon-virtual-dtor -Woverloaded-virtual
  $<$<BOOL:${MERROW_WERROR}>:-Werror>)

# Every program and shared library: hash tables built for fast lookup, no
# dependency on a library none of its symbols come from, and relative
# relocations packed where the linker can (fewer bytes for the loader to
# walk at every start).
include(CheckLinkerFlag)
add_link_options(-Wl,-O1 -Wl,--as-needed)
if(MERROW_SANITIZE)
  # The sanitized build links about a hundred large test programs: lld does
  # it several times faster than the default linker, in a fraction of the
  # system time. Its programs are for testing, so the start-up packing below
  # does not matter there.
  check_linker_flag(CXX "-fuse-ld=lld" MERROW_LINKER_LLD)
  if(MERROW_LINKER_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
else()
  check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" MERROW_LINKER_PACKS_RELOCATIONS)
  if(MERROW_LINKER_PACKS_RELOCATIONS)
    add_link_options(-Wl,-z,pack-relative-relocs)
  endif()
endif()

if(MERROW_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  # The sanitizers' tables make every test program large; compressing the
  # debug sections at link time keeps a whole build tree within a small disk
  # (the sanitizers' reports still name files and lines).
  add_link_options(-fsanitize=address,undefined -Wl,--compress-debug-sections=zlib)
endif()

# Debian builds its packages with these (dpkg-buildflags with
# hardening=+all on Debian 12; position-independent executables are the
# compiler's default there): checked buffer sizes in the C library's
# fortified functions, stack guards, format strings checked, and the
# relocations bound at start and made read-only.
if(MERROW_HARDEN)
  add_compile_options(-D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat
                      -Werror=format-security)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()

# The file names the code records (__FILE__ and std::source_location in
# error reports, the debugging information) are written relative to the
# source tree and the build tree, so that no program names the folder it
# was built in (tools/check-install fails a package that does). A compiler
# cache with a base folder makes the names relative too, but only inside
# that folder: without it, or with no cache, the compiler writes what CMake
# passes it, absolute paths. The sanitized builds are left as they are:
# the address sanitizer's tables name each source as it was compiled
# whatever the map says, and those builds are never installed.
# The test RecordedPathsTest configures a release tree and compiles a probe
# with the options that tree compiles the programs with, without the cache,
# so that a build that would name its folders fails CI.
set(MERROW_PATH_MAP_OPTIONS -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                            -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
if(NOT (MERROW_SANITIZE OR MERROW_THREAD_SANITIZE OR MERROW_FUZZ))
  add_compile_options(${MERROW_PATH_MAP_OPTIONS})
endif()

if(MERROW_THREAD_SANITIZE)
  if(MERROW_SANITIZE)
    message(FATAL_ERROR "MERROW_THREAD_SANITIZE and MERROW_SANITIZE exclude each other")
  endif()
  # Boost.Asio orders its queue with atomic fences, which the sanitizer
  # does not follow; GCC says so for every use.
  add_compile_options(-fsanitize=thread -Wno-tsan)
  add_link_options(-fsanitize=thread)
endif()

if(MERROW_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "MERROW_FUZZ needs clang (libFuzzer)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

function(merrow_reject_unparsed function_name)
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${function_name}: unknown arguments: ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(ARG_KEYWORDS_MISSING_VALUES)
    message(FATAL_ERROR "${function_name}: no value for ${ARG_KEYWORDS_MISSING_VALUES}")
  endif()
endfunction()

function(merrow_add_library name)
  cmake_parse_arguments(ARG "SHARED" "HEADER_FOLDER;HEADER_PREFIX;EXPORTS" "SOURCES;DEPENDS;PRIVATE_DEPENDS;INCLUDES" ${ARGN})
  merrow_reject_unparsed(merrow_add_library)
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "merrow_add_library(${name}): no SOURCES")
  endif()
  if(ARG_SHARED AND NOT ARG_EXPORTS)
    message(FATAL_ERROR "merrow_add_library(${name}): a SHARED library names its EXPORTS")
  endif()
  if(ARG_SHARED)
    add_library(${name} SHARED ${ARG_SOURCES})
    set(exports ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_EXPORTS})
    target_link_options(${name} PRIVATE -Wl,--version-script=${exports})
    set_target_properties(${name} PROPERTIES LINK_DEPENDS ${exports})
    # Calls between the library's own functions go straight to them.
    target_compile_options(${name} PRIVATE -fno-semantic-interposition)
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES
      CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON)
  endif()
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  if(ARG_HEADER_FOLDER OR ARG_HEADER_PREFIX)
    if(NOT (ARG_HEADER_FOLDER AND ARG_HEADER_PREFIX))
      message(FATAL_ERROR "merrow_add_library(${name}): HEADER_FOLDER and HEADER_PREFIX go together")
    endif()
    set(root ${PROJECT_BINARY_DIR}/include/${name})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_HEADER_FOLDER} ${root}/${ARG_HEADER_PREFIX} SYMBOLIC)
    list(APPEND ARG_INCLUDES ${root})
  endif()
  if(NOT ARG_INCLUDES)
    message(FATAL_ERROR "merrow_add_library(${name}): no INCLUDES or HEADER_FOLDER")
  endif()
  target_include_directories(${name} PUBLIC ${ARG_INCLUDES})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE merrow_compile_options ${ARG_PRIVATE_DEPENDS})
  merrow_library_precompiled_header(${name})
endfunction()

# Precompiled headers, only in the builds that optimize nothing (the dev and
# asan presets, which CI builds): with optimization, GCC 12 warns of
# out-of-bounds copies inside std::string in sources compiled so
# (-Warray-bounds, a false finding), and the optimized builds are not the
# ones whose time counts.
if(CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT MERROW_THREAD_SANITIZE)
  set(MERROW_PRECOMPILED_HEADERS ON)
else()
  set(MERROW_PRECOMPILED_HEADERS OFF)
endif()

# The standard library's headers that most of the tree includes. A source
# of a hundred lines brings in some 50,000 lines of them (C++20's
# <algorithm> and <memory> alone are most of it), and parsing them took
# most of the time of compiling a library's source in the sanitized build.
# Each library parses them once, into a precompiled header of its own made
# with its own options. A source still includes what it uses: clang-tidy
# (tools/check-tidy) and the optimized builds read it without the header.
set(MERROW_STANDARD_HEADERS
  <algorithm> <array> <atomic> <bit> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib>
  <cstring> <deque> <exception> <filesystem> <functional> <iterator> <limits> <list> <map>
  <memory> <mutex> <optional> <set> <span> <sstream> <stdexcept> <string> <string_view>
  <system_error> <tuple> <type_traits> <unordered_map> <unordered_set> <utility> <vector>)

# Gives the target the precompiled header of the standard library's
# headers. A library of fewer than 16 sources gains nothing from it: making
# the header cost about what it saved there (measured side by side in the
# sanitized build, where the toolbox's and the stand-ins' sources spend
# most of their time generating code).
function(merrow_library_precompiled_header target)
  if(NOT MERROW_PRECOMPILED_HEADERS)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
  list(LENGTH sources count)
  if(count GREATER_EQUAL 16)
    target_precompile_headers(${target} PRIVATE ${MERROW_STANDARD_HEADERS})
  endif()
endfunction()

# The compile options of every test program's own sources. With the
# precompiled header they are all position-independent code, as Qt asks of
# the programs that link it, so that the one header serves them all.
function(merrow_test_compile_options target)
  if(MERROW_PRECOMPILED_HEADERS)
    target_compile_options(${target} PRIVATE -fPIC)
  endif()
  if(MERROW_SANITIZE)
    # The code under test keeps both sanitizers. A test's own sources, mostly
    # GoogleTest's macros, are checked for errors on the heap and in globals
    # only: the undefined-behaviour checks and the guards around every
    # temporary of a test's body cost a third of the test programs'
    # build time and guard no code the program ships.
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined --param=asan-stack=0)
  endif()
endfunction()

# GoogleTest's headers and the standard library's that most tests include
# are parsed once, into one precompiled header that every test program
# uses: parsing them took most of the time of compiling a test's source.
# The header is made with the test programs' own options, so that the
# compiler accepts it for each of them (-Winvalid-pch, an error here).
function(merrow_test_precompiled_header target)
  if(NOT MERROW_PRECOMPILED_HEADERS)
    return()
  endif()
  if(NOT TARGET MerrowTestHeaders)
    file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/MerrowTestHeaders.cpp
         CONTENT "// The precompiled header of the test programs is made from this source.\n")
    add_library(MerrowTestHeaders OBJECT ${PROJECT_BINARY_DIR}/MerrowTestHeaders.cpp)
    target_link_libraries(MerrowTestHeaders PRIVATE GTest::gtest GTest::gmock
                                                    merrow_compile_options Threads::Threads)
    merrow_test_compile_options(MerrowTestHeaders)
    target_precompile_headers(MerrowTestHeaders PRIVATE
      <gtest/gtest.h> <gmock/gmock.h> ${MERROW_STANDARD_HEADERS} <fstream> <thread>)
  endif()
  target_precompile_headers(${target} REUSE_FROM MerrowTestHeaders)
endfunction()

function(merrow_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;LABELS" ${ARGN})
  merrow_reject_unparsed(merrow_add_test)
  add_executable(${name} ${ARG_SOURCES})
  # Every test program may keep pictures for a person (tests/Support/TestPictures.h).
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock GTest::gtest_main
                                        TestPictures merrow_compile_options Threads::Threads)
  merrow_test_compile_options(${name})
  merrow_test_precompiled_header(${name})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  # The layer's label, from the test's folder, so that "ctest -L engine" runs
  # one layer: system, platform, engine, storage, interface.
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  if(folder MATCHES "^System/")
    list(APPEND ARG_LABELS system)
  elseif(folder MATCHES "^(Mac/Platform|VantXML|Common)")
    list(APPEND ARG_LABELS platform)
  elseif(folder MATCHES "^planner/(Engine|STL|Desktop|support)")
    list(APPEND ARG_LABELS engine)
  elseif(folder MATCHES "^planner/(storage|network)")
    list(APPEND ARG_LABELS storage)
  elseif(folder MATCHES "^Mac/")
    list(APPEND ARG_LABELS interface)
  else()
    list(APPEND ARG_LABELS application)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;MERROW_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data")
endfunction()

# Registers a test that runs the command on a virtual screen (xvfb-run) with
# a window manager, openbox, as a person's desktop has one
# (tests/Support/with-window-manager); only where xvfb-run and openbox are
# found. LABELS, TIMEOUT and ENVIRONMENT are the test's properties.
function(merrow_add_window_manager_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT;SCREEN" "COMMAND;LABELS;ENVIRONMENT" ${ARGN})
  merrow_reject_unparsed(merrow_add_window_manager_test)
  find_program(MERROW_XVFB_RUN xvfb-run)
  find_program(MERROW_OPENBOX openbox)
  if(NOT (MERROW_XVFB_RUN AND MERROW_OPENBOX))
    return()
  endif()
  if(NOT ARG_SCREEN)
    set(ARG_SCREEN 1280x800x24)
  endif()
  add_test(NAME ${name}
    COMMAND ${PROJECT_SOURCE_DIR}/tests/Support/on-virtual-screen ${ARG_SCREEN}
            ${PROJECT_SOURCE_DIR}/tests/Support/with-window-manager ${ARG_COMMAND})
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT}
                                          ENVIRONMENT "${ARG_ENVIRONMENT}")
endfunction()

# A test program that drives programs on a screen keeps what a failed case
# leaves (tests/Support/FailedRun.h: a grab of the screen, the case's scratch
# folder) in the build tree's failed-runs folder.
function(merrow_keep_failed_runs target)
  add_dependencies(${target} ScreenGrab)
  target_compile_definitions(${target} PRIVATE
    MERROW_FAILED_RUNS_FOLDER="${PROJECT_BINARY_DIR}/failed-runs"
    MERROW_SCREEN_GRAB_PROGRAM="$<TARGET_FILE:ScreenGrab>")
endfunction()

# Runs the test program's cases that match the GoogleTest filter pattern as a
# CTest entry of their own, Name<Suffix>, and leaves them out of the
# program's main entry: every case still runs exactly once. With SLOW the
# entry is labelled slow, so that "ctest -LE slow" skips the long ones;
# without it the cases only share out a program whose one entry would take
# too long on a small, busy machine. Call it after the main entry's
# properties are set; the new entry copies its environment, labels and time
# limit.
function(merrow_split_cases name)
  cmake_parse_arguments(ARG "SLOW" "SUFFIX;FILTER" "" ${ARGN})
  merrow_reject_unparsed(merrow_split_cases)
  if(NOT (ARG_SUFFIX AND ARG_FILTER))
    message(FATAL_ERROR "merrow_split_cases(${name}): SUFFIX and FILTER are needed")
  endif()
  get_test_property(${name} ENVIRONMENT environment)
  # The main entry's filter of the cases taken out before is its own.
  list(FILTER environment EXCLUDE REGEX "^GTEST_FILTER=")
  get_test_property(${name} LABELS labels)
  set(part ${name}${ARG_SUFFIX})
  add_test(NAME ${part} COMMAND ${name} --gtest_filter=${ARG_FILTER})
  if(ARG_SLOW)
    list(APPEND labels slow)
    list(REMOVE_DUPLICATES labels)
  endif()
  # Started first: on a machine with few cores, a sweep started last would
  # leave the others idle while it ends alone. CTest uses the cost until it
  # has timed the tests itself.
  set_tests_properties(${part} PROPERTIES LABELS "${labels}" ENVIRONMENT "${environment}"
                                          COST 1000)
  get_test_property(${name} TIMEOUT timeout)
  if(timeout)
    set_tests_properties(${part} PROPERTIES TIMEOUT ${timeout})
  endif()
  # GoogleTest reads the filter from the environment when the command line
  # has none; the main entry's command has none. It leaves out the cases of
  # every entry made for it.
  get_property(excluded TEST ${name} PROPERTY MERROW_SLOW_CASES)
  if(excluded)
    string(APPEND excluded ":")
  endif()
  string(APPEND excluded "${ARG_FILTER}")
  set_property(TEST ${name} PROPERTY MERROW_SLOW_CASES "${excluded}")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment};GTEST_FILTER=-${excluded}")
endfunction()

# The long cases (sweeps, walks, fault injection): an entry of their own,
# labelled slow.
function(merrow_add_slow_cases name)
  merrow_split_cases(${name} SLOW ${ARGN})
endfunction()

function(merrow_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;INCLUDES" ${ARGN})
  merrow_reject_unparsed(merrow_add_fuzzer)
  if(NOT MERROW_FUZZ)
    # The sanitized tree, which CI builds, compiles the target's sources (the
    # compiler's own, without the sanitizers) and links nothing, so that a
    # fuzz target that no longer compiles fails CI.
    if(MERROW_SANITIZE)
      add_library(${name}Compiled OBJECT ${ARG_SOURCES})
      target_include_directories(${name}Compiled PRIVATE ${ARG_INCLUDES})
      target_link_libraries(${name}Compiled PRIVATE ${ARG_DEPENDS} merrow_compile_options)
      target_compile_options(${name}Compiled PRIVATE -fno-sanitize=all -g0)
    endif()
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${ARG_INCLUDES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} merrow_compile_options)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# Stops the configuration when a target reaches a forbidden library through
# its link interface, directly or through another target:
#   merrow_forbid_links(PlannerStorage SystemCarbon)
function(merrow_forbid_links target)
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    get_target_property(type ${current} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(private_links ${current} LINK_LIBRARIES)
      list(APPEND links ${private_links})
    endif()
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(link IN_LIST ARGN)
        message(FATAL_ERROR "${target} links ${link} (through ${current})")
      endif()
      if(TARGET ${link})
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
endfunction()
