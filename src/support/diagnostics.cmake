# Diagnostics: debug lines and their ring buffer, error logs, call stacks of
# exceptions, the unit registry, temporary names and time stamps.
include(GitInfo)

# Call stacks through Boost.Stacktrace with the libbacktrace backend (the
# shared library carries libbacktrace, so this works under any compiler).
find_library(PARAVIS_STACKTRACE_LIB NAMES boost_stacktrace_backtrace)
if(NOT PARAVIS_STACKTRACE_LIB)
  message(FATAL_ERROR "libboost-stacktrace-dev is missing (boost_stacktrace_backtrace)")
endif()

target_sources(paravis_support PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/debug_log.cc
  ${CMAKE_CURRENT_LIST_DIR}/error_log.cc
  ${CMAKE_CURRENT_LIST_DIR}/program_info.cc
  ${CMAKE_CURRENT_LIST_DIR}/string_lists.cc
  ${CMAKE_CURRENT_LIST_DIR}/temporary_files.cc
  ${CMAKE_CURRENT_LIST_DIR}/text_builder.cc
  ${CMAKE_CURRENT_LIST_DIR}/source_units.cc
  ${CMAKE_CURRENT_LIST_DIR}/exception_stack_frame_logging.cc
  ${CMAKE_CURRENT_LIST_DIR}/throw_capture.cc)
paravis_git_info(paravis_support)
target_compile_definitions(paravis_support PRIVATE
  PARAVIS_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
  PARAVIS_VERSION_MINOR=${PROJECT_VERSION_MINOR}
  PARAVIS_VERSION_PATCH=${PROJECT_VERSION_PATCH}
  BOOST_STACKTRACE_LINK
  BOOST_STACKTRACE_USE_BACKTRACE)
target_link_libraries(paravis_support PUBLIC ${PARAVIS_STACKTRACE_LIB} ${CMAKE_DL_LIBS})

# Throws are recorded with their call stack through a wrapper of the C++
# runtime's throw entry (checked with GCC and clang, with and without the
# sanitizers and libFuzzer). Elsewhere the stack of the logging call stands in.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_definitions(paravis_support PRIVATE PARAVIS_CAPTURE_THROWS=1)
endif()

if(PARAVIS_TESTS)
  add_executable(delete_at_end_helper ${CMAKE_CURRENT_LIST_DIR}/delete_at_end_helper.cc)
  paravis_warnings(delete_at_end_helper)
  target_link_libraries(delete_at_end_helper PRIVATE paravis_support)
endif()
paravis_test(diagnostics_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/debug_log_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/error_log_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/program_info_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/source_units_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/string_lists_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/temporary_files_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/text_builder_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/exception_stack_frame_logging_test.cc
  LIBS paravis_support)
if(TARGET diagnostics_test)
  add_dependencies(diagnostics_test delete_at_end_helper)
endif()
