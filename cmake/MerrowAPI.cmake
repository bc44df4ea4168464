# One way to declare every library and test of the tree, so that warnings,
# visibility, position-independent code and sanitizers are applied alike.
#
#   merrow_add_library(Name SOURCES a.cpp ... [DEPENDS lib ...]
#                      [PRIVATE_DEPENDS lib ...] [INCLUDES dir ...])
#   merrow_add_test(Name SOURCES a.cpp ... [DEPENDS lib ...] [LABELS l ...])
#   merrow_add_fuzzer(Name SOURCES a.cpp ... [DEPENDS lib ...])
#
# Fuzz targets are built only with MERROW_FUZZ (a clang build, see the
# "fuzz" preset and tools/fuzz); their corpora are replayed by normal tests.

add_library(merrow_compile_options INTERFACE)
target_compile_options(merrow_compile_options INTERFACE
  -Wall -Wextra -Wno-multichar -Wnon-virtual-dtor -Woverloaded-virtual
  $<$<BOOL:${MERROW_WERROR}>:-Werror>)

if(MERROW_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(MERROW_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "MERROW_FUZZ needs clang (libFuzzer)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

function(merrow_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS;INCLUDES" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(NOT ARG_INCLUDES)
    set(ARG_INCLUDES ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  target_include_directories(${name} PUBLIC ${ARG_INCLUDES})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE merrow_compile_options ${ARG_PRIVATE_DEPENDS})
endfunction()

function(merrow_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock GTest::gtest_main
                                        merrow_compile_options Threads::Threads)
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;MERROW_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data")
endfunction()

function(merrow_add_fuzzer name)
  if(NOT MERROW_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} merrow_compile_options)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
