# The labels of the suite: every test is "quick" or "slow". The slow ones take
# about a second or more of their own (mpirun, lintian, Blender, Chromium, the
# programs run hundreds of times), or start an X server and the editor's window;
# `ctest -L quick` is the inner loop without them, `ctest` runs all.
# QUORIN_SLOW_TESTS matches the names of the slow GoogleTest cases; the other
# tests set their label where they are added.
set(QUORIN_SLOW_TESTS [=[^(MpiRun\.|Package\.|Window(KeepsWork|SessionTest|SettingsFile)\.|ZebInterrupted\.|ZebRace\.|SaveCrashSafety\.Killed|StarmapBoundedMemory\.|RealModels\.Every|DrawingOrder\.|ChartFiles\.Html|CagedImportLimits\.TheDefaults)]=])

# quorin_add_test(NAME SOURCES... LIBS...): a GoogleTest binary under build/tests,
# registered with CTest test by test. Tests run in the build folder of their
# subsystem; they find their fixtures under QUORIN_SOURCE_DIR (the source tree)
# and write scratch files under QUORIN_BINARY_DIR (the build tree). Each case is
# labelled quick, or slow when QUORIN_SLOW_TESTS matches its name: the label is
# set when CTest reads the cases the binary lists (the list exists only then).
function(quorin_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    QUORIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QUORIN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
  set(labels ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${labels}
    "foreach(test IN LISTS ${name}_TESTS)\n"
    "  set(label quick)\n"
    "  if(test MATCHES [=[${QUORIN_SLOW_TESTS}]=])\n"
    "    set(label slow)\n"
    "  endif()\n"
    "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \${label})\n"
    "endforeach()\n")
  # Read after the binary's own list (gtest_discover_tests put it first).
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels})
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
