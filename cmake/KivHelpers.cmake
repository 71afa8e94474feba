# kiv_library(<target> [DEPS <targets/libs>...] [PUBLIC_DEPS ...])
# One library per source folder: every .cpp below the calling folder.
function(kiv_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;PUBLIC_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    # A folder whose units are still to come links as an empty library.
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${empty} "")
    set(sources ${empty})
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
endfunction()

# kiv_test(<target> LABEL <label> [DEPS ...] [TIMEOUT seconds] [SOURCES ...])
# One GoogleTest executable per test folder; each test runs in its own process
# and its own KIV_ROOT (see tests/Support/KivTest.h). SERIAL runs its tests
# alone: tests that steer another X client by time-outs must not share a busy
# machine with the rest of the suite.
function(kiv_test target)
  cmake_parse_arguments(ARG "SERIAL" "LABEL;TIMEOUT" "DEPS;SOURCES" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT ARG_SOURCES)
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} kiv_test_support GTest::gmock GTest::gtest_main)
  set(serial FALSE)
  if(ARG_SERIAL)
    set(serial TRUE)
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} RUN_SERIAL ${serial})
endfunction()

# kiv_bench(<target> [DEPS ...]): a Google Benchmark program of the bench/ folder.
function(kiv_bench target)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()

# kiv_fuzz(<target> SOURCES ... DEPS ...): a fuzz target of the fuzz/ folder.
# With KIV_FUZZ it is the libFuzzer program. In the test build it is
# <target>_replay, the same entry point under a plain main (fuzz/ReplayMain.cpp)
# that the CTest Fuzz.<Name>Corpus runs over every file of fuzz/corpus/<Name>/,
# Name being the first source's file name without extension.
function(kiv_fuzz target)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  if(KIV_FUZZ)
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    return()
  endif()
  list(GET ARG_SOURCES 0 first)
  get_filename_component(name ${first} NAME_WE)
  add_executable(${target}_replay ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
  target_link_libraries(${target}_replay PRIVATE ${ARG_DEPS})
  add_test(NAME Fuzz.${name}Corpus COMMAND ${target}_replay ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
  set_tests_properties(Fuzz.${name}Corpus PROPERTIES LABELS Fuzz TIMEOUT 300)
endfunction()
