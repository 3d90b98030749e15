# Helpers shared by every subsystem folder.

# Off by default: a packager's newer compiler may warn where ours does not, and
# that must not fail their build. The presets that scripts/test builds turn it
# on, so that a warning fails our own builds.
option(BRENWICK_WERROR "Make compiler warnings in this tree's own targets errors" OFF)

# Warnings and platform definitions for every target of ours. Third-party code
# built here (GoogleTest's sources) is not held to them.
function(brenwick_target_options target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wformat=2 -Wno-format-nonliteral)
    if(BRENWICK_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
  if(WIN32)
    # C99 printf on Windows, so every "%f" prints the digits it prints on Linux.
    target_compile_definitions(${target} PUBLIC __USE_MINGW_ANSI_STDIO=1 WIN32_LEAN_AND_MEAN NOMINMAX)
  endif()
endfunction()

# brenwick_library(name SOURCES ... [LINKS ...])
# One static library per subsystem folder; src/ is the include root.
function(brenwick_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  brenwick_target_options(${name})
endfunction()

# brenwick_unit_test(name SOURCES ... LINKS ...)
# A GoogleTest binary whose cases CTest discovers at test time (natively) or
# that CTest runs whole (cross builds, through the emulator).
function(brenwick_unit_test name)
  if(NOT BRENWICK_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} gmock brenwick_unit_test_main)
  brenwick_target_options(${name})
  if(CMAKE_CROSSCOMPILING)
    # Under an emulator every process start is dear (Wine: 0.1-0.3 s): one
    # CTest test per binary rather than one per case. A binary passes only
    # when it says so at its end: one that dies quietly halfway through (an
    # emulator may end it with status 0) must not count as passed.
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
      PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [0-9]+ tests?\\."
      FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "BRENWICK_REGISTRY=${CMAKE_CURRENT_BINARY_DIR}/${name}-registry.db")
  endif()
endfunction()

# brenwick_fuzzer(name SOURCES ... LINKS ...)
# A libFuzzer target (fuzz preset). Run it as build/fuzz/fuzz/<name> CORPUS_DIR.
function(brenwick_fuzzer name)
  if(NOT BRENWICK_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  brenwick_target_options(${name})
endfunction()

# brenwick_benchmark(name SOURCES ... LINKS ...)
# A Google Benchmark binary (bench preset).
function(brenwick_benchmark name)
  if(NOT BRENWICK_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} benchmark::benchmark)
  brenwick_target_options(${name})
endfunction()
