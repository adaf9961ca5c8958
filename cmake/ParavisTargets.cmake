# Helpers that give every target of ours the same warnings and test wiring.

# Warnings for our own code only (generated code is exempt). The project's own
# builds (make, CI) turn them into errors; a user's or a packager's build with
# another compiler or flags only sees them.
option(PARAVIS_WERROR "Treat warnings in the project's own code as errors" OFF)
function(paravis_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(PARAVIS_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
    # GCC 12 at -O3 reports overlapping or overflowing copies inside
    # std::string's own inlined code (GCC bugs 105329, 105651): they stay
    # warnings, not errors.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE -Wno-error=restrict -Wno-error=stringop-overflow)
    endif()
  endif()
endfunction()

# paravis_library(NAME SOURCES...): one static library per subsystem.
function(paravis_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  paravis_warnings(${name})
endfunction()

# paravis_test(NAME SOURCES... LIBS libs...): a GoogleTest binary registered with CTest.
# Every test runs in its own HOME and XDG folders (src/testsupport/isolated_env.cc), so that no
# test shares a socket, a setting or a registration with another or with the user.
function(paravis_test name)
  if(NOT PARAVIS_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} $<TARGET_OBJECTS:paravis_isolated_env>)
  paravis_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} paravis_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    PARAVIS_TESTDATA="${PARAVIS_TESTDATA}"
    PARAVIS_BINARY_DIR="${PROJECT_BINARY_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600)
endfunction()
