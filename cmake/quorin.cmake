# quorin_add_test(NAME SOURCES... LIBS...): a GoogleTest binary under build/tests,
# registered with CTest test by test. Tests run in the build folder of their
# subsystem; they find their fixtures under QUORIN_SOURCE_DIR (the source tree)
# and write scratch files under QUORIN_BINARY_DIR (the build tree).
function(quorin_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    QUORIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QUORIN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()

# quorin_add_bench(NAME SOURCES... LIBS...): a Google Benchmark binary under build/bench.
# Benchmarks are never part of the test run.
function(quorin_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endfunction()
