# Picture type detection by content and header analysis.
target_sources(paravis_imaging PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/graphic_detect.cc
  ${CMAKE_CURRENT_LIST_DIR}/formats/head_reader.cc
  ${CMAKE_CURRENT_LIST_DIR}/formats/bmp_ico.cc
  ${CMAKE_CURRENT_LIST_DIR}/formats/jpeg.cc
  ${CMAKE_CURRENT_LIST_DIR}/formats/jpeg2000.cc
  ${CMAKE_CURRENT_LIST_DIR}/formats/png_gif.cc
  ${CMAKE_CURRENT_LIST_DIR}/formats/tiff.cc
  ${CMAKE_CURRENT_LIST_DIR}/formats/retro_raster.cc
  ${CMAKE_CURRENT_LIST_DIR}/formats/studio_raster.cc
  ${CMAKE_CURRENT_LIST_DIR}/formats/layered.cc
  ${CMAKE_CURRENT_LIST_DIR}/formats/document.cc
  ${CMAKE_CURRENT_LIST_DIR}/formats/modern.cc
  ${CMAKE_CURRENT_LIST_DIR}/formats/camera_raw.cc
)
paravis_test(graphic_detect_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/graphic_detect_test.cc
  LIBS paravis_imaging)
