# Shared build settings and helpers for every target of the project.

# Find modules of our own (FindStb.cmake).
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})

# Warnings and sanitizers for one target.
function(fallbeat_target_settings target)
  # -Woverloaded-virtual is in clang's -Wall but not in GCC 12's: on for both, so a GCC build
  # already shows what would stop a clang one.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Woverloaded-virtual)
  if(FALLBEAT_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# The same floating-point results on every target: no fused multiply-add unless the code asks
# for one (clang fuses within an expression by default, and ARM has the instruction), so the
# analysis and the charts it makes do not depend on the compiler or the processor.
add_compile_options(-ffp-contract=off)

# 64-bit time_t and file offsets on 32-bit glibc targets (armhf, i386): without them std::time,
# localtime_r and mktime fail from 2038-01-19 on, which would break the life refill clock.
# glibc 2.34 and later honour _TIME_BITS; the C libraries of other systems ignore both macros.
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT ANDROID)
  add_compile_definitions(_FILE_OFFSET_BITS=64 _TIME_BITS=64)
endif()

if(FALLBEAT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer: the data races of the threads the desktop uses (the background music scan, the
# audio device's callback, the analysis). The tests' environment names tests/tsan.supp.
if(FALLBEAT_TSAN)
  if(FALLBEAT_SANITIZE)
    message(FATAL_ERROR "FALLBEAT_TSAN and FALLBEAT_SANITIZE cannot be used together")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Fuzzing: every library gets libFuzzer's coverage instrumentation; the targets link the fuzzer.
if(FALLBEAT_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Adds a folder when it has a CMakeLists.txt (layers arrive one by one).
macro(fallbeat_add_subdirectory dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endmacro()

# fallbeat_library(NAME DIRS dir... [EXCLUDE dir...] [DEPS target...] [PRIVATE_DEPS target...])
# A static library of every .cpp below the given folders (relative to the calling folder), less
# those below the EXCLUDE folders (sub-folders that are libraries of their own).
# Includes are rooted at the repository, e.g. #include "engine/base/Log.h".
function(fallbeat_library name)
  cmake_parse_arguments(A "" "" "DIRS;EXCLUDE;DEPS;PRIVATE_DEPS" ${ARGN})
  set(srcs)
  foreach(d IN LISTS A_DIRS)
    # Normalised, so that DIRS . lists paths the EXCLUDE folders match.
    cmake_path(APPEND CMAKE_CURRENT_SOURCE_DIR ${d} OUTPUT_VARIABLE base)
    cmake_path(NORMAL_PATH base)
    string(REGEX REPLACE "/$" "" base "${base}")
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${base}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  foreach(d IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${d}/")
  endforeach()
  if(NOT srcs)
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${empty} "// ${name} has no sources yet.\n")
    set(srcs ${empty})
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  fallbeat_target_settings(${name})
endfunction()

# fallbeat_test(NAME DIR dir [DEPS target...])
# One GoogleTest executable of every .cpp in a test folder, registered with CTest.
function(fallbeat_test name)
  cmake_parse_arguments(A "" "DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gmock GTest::gtest_main)
  fallbeat_target_settings(${name})
  # The sanitizers' __tls_get_addr hook (GCC 12, LLVM before 17) can take a block of dynamic TLS
  # (Mesa's, under EGL) for an old glibc's and make LeakSanitizer's exit scan crash, by chance of
  # where malloc put it: off for the tests and the programs they run.
  set(properties ENVIRONMENT "FALLBEAT_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(FALLBEAT_SANITIZE)
    list(APPEND properties ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=set:intercept_tls_get_addr=0")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${properties})
endfunction()
