# Test helpers of the imaging core: the linear DNG writer and its program.
if(PARAVIS_TESTS)
  add_library(paravis_test_dng STATIC ${CMAKE_CURRENT_LIST_DIR}/testing/dng_writer.cc)
  target_include_directories(paravis_test_dng PUBLIC ${PROJECT_SOURCE_DIR}/src)
  paravis_warnings(paravis_test_dng)
  target_link_libraries(paravis_test_dng PUBLIC paravis_imaging PRIVATE PkgConfig::PARAVIS_CODECS)
  add_executable(paravis-make-test-dng ${CMAKE_CURRENT_LIST_DIR}/testing/make_test_dng.cc)
  paravis_warnings(paravis-make-test-dng)
  target_link_libraries(paravis-make-test-dng PRIVATE paravis_test_dng)
endif()

paravis_test(camera_formats_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/codecs/camera_formats_test.cc
  LIBS paravis_imaging paravis_test_dng)
