# Shared helpers for the subsystem and test folders.

# korvex_subsystem(<target> [DIRS subdir...])
# The static library of one subsystem folder: every .cpp of the folder (and of
# the named subfolders) except main.cpp. Headers are included relative to the
# project root (#include "runtime/RuntimeString.h"). The subsystems call each
# other freely, so they are linked together as one group through korvex_all.
function(korvex_subsystem target)
  cmake_parse_arguments(K "" "" "DIRS" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(d ${K_DIRS})
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.c)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT sources)
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC PkgConfig::SDL PkgConfig::SDLMIXER PkgConfig::LZO PNG::PNG ZLIB::ZLIB)
  set_property(GLOBAL APPEND PROPERTY KORVEX_LIBS ${target})
endfunction()

# korvex_partial_program(<name> SOURCES ... SUBSYSTEMS <folder>...)
# A program linked with the named subsystems' libraries only (as one group),
# for the tools and checks that leave the engine out: stand-ins among its
# sources (tools/fuzz/*_stand_in.cpp) come before the libraries, so a
# library's object joins only for what is still missing, and a stand-in
# that no longer covers what the code calls fails the link.
function(korvex_partial_program name)
  cmake_parse_arguments(K "" "" "SOURCES;SUBSYSTEMS" ${ARGN})
  add_executable(${name} ${K_SOURCES})
  list(TRANSFORM K_SUBSYSTEMS PREPEND korvex_)
  target_link_libraries(${name} PRIVATE "$<LINK_GROUP:RESCAN,${K_SUBSYSTEMS}>" Threads::Threads)
  # The libraries the subsystems bring that the objects taken do not call.
  target_link_options(${name} PRIVATE -Wl,--as-needed)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
endfunction()

# korvex_test(<name> SOURCES ... [LIBS ...])
# A GoogleTest program registered with CTest. Tests run with the console
# stand-in headless and a private host root unless they set their own. A test
# passes only when GoogleTest finished it: one that ends the program on the
# way fails whatever the exit status (gtest-finished.sh).
function(korvex_test name)
  cmake_parse_arguments(K "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${K_SOURCES})
  target_link_libraries(${name} PRIVATE ${K_LIBS} korvex_all GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR sh ${PROJECT_SOURCE_DIR}/cmake/gtest-finished.sh)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "KORVEX_HEADLESS=1" ENVIRONMENT_MODIFICATION "SDL_AUDIODRIVER=set:dummy")
endfunction()

# korvex_program_test(<test> <test source> <program> <program source> <define>)
# A test that runs a program of its own, whose path it gets as the compile
# definition <define>.
function(korvex_program_test test test_source program program_source define)
  add_executable(${program} ${program_source})
  target_link_libraries(${program} PRIVATE korvex_all)
  target_include_directories(${program} PRIVATE ${PROJECT_SOURCE_DIR})
  korvex_test(${test} SOURCES ${test_source})
  target_compile_definitions(${test} PRIVATE ${define}="$<TARGET_FILE:${program}>")
  add_dependencies(${test} ${program})
endfunction()

# korvex_benchmark(<name> SOURCES ... [LIBS ...])
function(korvex_benchmark name)
  cmake_parse_arguments(K "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT KORVEX_BUILD_BENCHMARKS)
    return()
  endif()
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    message(STATUS "Google Benchmark not found: ${name} not built")
    return()
  endif()
  add_executable(${name} ${K_SOURCES})
  target_link_libraries(${name} PRIVATE ${K_LIBS} korvex_all benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
endfunction()
