# Shared build settings for every target of the project.

set(HVMB_WARNINGS -Wall -Wextra)
# GCC 12's optimiser reports standard-library copies (a string joined to a literal, a vector grown
# from a fixed header) as overlapping or out of bounds; the sanitizer build checks those copies for
# real.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND HVMB_WARNINGS -Wno-restrict -Wno-array-bounds -Wno-stringop-overread)
endif()
if(HVMB_WERROR)
  list(APPEND HVMB_WARNINGS -Werror)
endif()

# Every sanitizer report stops the program, so that a test or fuzz run cannot pass over one; the
# test and fuzz scripts set the matching run-time options.
if(HVMB_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

find_package(Threads REQUIRED)
find_package(GTest REQUIRED)

# hvmb_library(<name> [DEPS ...] [PRIVATE ...]): the library of one folder, from every source in it.
# DEPS are the folders below it (and a third-party library its own headers include); PRIVATE the
# third-party libraries only its sources use, which its users neither see nor include.
# Sources are globbed so that adding a file never means touching a shared list.
function(hvmb_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c
    ${CMAKE_CURRENT_SOURCE_DIR}/detail/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(sources)
    add_library(${name} STATIC ${sources} ${headers})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE})
    target_compile_options(${name} PRIVATE ${HVMB_WARNINGS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# hvmb_place_bundle(<target>): the bundle (resources/) beside the target's program, copied at build time,
# as the program finds it only beside itself or in an install layout. One copy per build folder.
function(hvmb_place_bundle target)
  get_property(copy DIRECTORY PROPERTY HVMB_BUNDLE_TARGET)
  if(NOT copy)
    file(GLOB files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/*)
    string(MAKE_C_IDENTIFIER "hvmb_bundle_${CMAKE_CURRENT_BINARY_DIR}" copy)
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/bundle.stamp)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/resources
        -DDESTINATION=${CMAKE_CURRENT_BINARY_DIR}/resources -DSTAMP=${stamp}
        -P ${PROJECT_SOURCE_DIR}/cmake/PlaceBundle.cmake
      DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/PlaceBundle.cmake
      COMMENT "Placing the bundle in ${CMAKE_CURRENT_BINARY_DIR}/resources" VERBATIM)
    add_custom_target(${copy} DEPENDS ${stamp})
    set_property(DIRECTORY PROPERTY HVMB_BUNDLE_TARGET ${copy})
  endif()
  add_dependencies(${target} ${copy})
endfunction()

# hvmb_tests(<name> [DEPS ...] [MAIN <file>] [SHARDS n] [ENVIRONMENT var=value ...]): one GoogleTest
# program from the *.cpp of a tests/ folder. Without MAIN the program links gtest_main. SHARDS splits
# a long program into n CTest entries (GoogleTest's own sharding), so that no entry nears the time-out
# on a slow machine and the entries run side by side.
function(hvmb_tests name)
  cmake_parse_arguments(ARG "" "MAIN;SHARDS" "DEPS;ENVIRONMENT" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  hvmb_place_bundle(${name})
  target_compile_options(${name} PRIVATE ${HVMB_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock)
  if(NOT ARG_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_compile_definitions(${name} PRIVATE
    HVMB_SOURCE_DIR="${PROJECT_SOURCE_DIR}" HVMB_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  # One CTest entry per program (or per shard): a process per test case costs more than the tests
  # under ASan.
  if(NOT ARG_SHARDS OR ARG_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES TIMEOUT 900 ENVIRONMENT "${ARG_ENVIRONMENT}")
    return()
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(shard ${name}_${number}of${ARG_SHARDS})
    add_test(NAME ${shard} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${shard} PROPERTIES TIMEOUT 900
      ENVIRONMENT "${ARG_ENVIRONMENT};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()

if(HVMB_FUZZ)
  # Coverage for libFuzzer in every library the targets link.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
