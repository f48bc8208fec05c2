# How a folder becomes a library, a test program or a benchmark.

include(GoogleTest)

# velmora_library(<name> [DEPS <target>...] [TEST_DEPS <target>...] [TEST_PROPERTIES <property> <value>...])
#
# Builds the calling folder's *.cpp as the library `velmora_<name>`, and its *_test.cpp as the GoogleTest program
# `<name>_test`. DEPS is the layering: a library links only what it names there.
function(velmora_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEPS;TEST_DEPS;TEST_PROPERTIES")
  file(GLOB sources CONFIGURE_DEPENDS *.cpp)
  file(GLOB tests CONFIGURE_DEPENDS *_test.cpp)
  list(FILTER sources EXCLUDE REGEX "(_test|/main)\\.cpp$")

  add_library(velmora_${name} STATIC ${sources})
  target_include_directories(velmora_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(velmora_${name} PUBLIC ${arg_DEPS})

  if(tests)
    velmora_test(${name} SOURCES ${tests} DEPS velmora_${name} ${arg_TEST_DEPS} PROPERTIES ${arg_TEST_PROPERTIES})
  endif()
endfunction()

# velmora_test(<name> SOURCES <file>... [DEPS <target>...] [PROPERTIES <property> <value>...])
#
# CTest runs every test case in a process of its own, as `<name>.<Suite>.<Case>`.
function(velmora_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;DEPS;PROPERTIES")
  add_executable(${name}_test ${arg_SOURCES})
  target_compile_options(${name}_test PRIVATE -O0) # test bodies gain nothing from the optimiser's time
  target_link_libraries(${name}_test PRIVATE ${arg_DEPS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}_test TEST_PREFIX ${name}. DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 180 ${arg_PROPERTIES})
endfunction()

# velmora_benchmark(<name> [DEPS <target>...]): builds <name>_bench.cpp as the program `<name>_bench`.
function(velmora_benchmark name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEPS")
  add_executable(${name}_bench ${name}_bench.cpp)
  target_include_directories(${name}_bench PRIVATE ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(${name}_bench PRIVATE ${arg_DEPS})
endfunction()
