# Bitmap helpers, automatic levels and the resize hook.
set(PARAVIS_BITMAP_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/auto_level.cc
  ${CMAKE_CURRENT_LIST_DIR}/bmp_utils.cc
  ${CMAKE_CURRENT_LIST_DIR}/resize.cc)
target_sources(paravis_imaging PRIVATE ${PARAVIS_BITMAP_SOURCES})
# Thumbs must come out byte-identical on every machine: no fused multiply-add.
# The resampling loops are integer only; GCC vectorises them at -O2 only with
# the dynamic cost model.
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/auto_level.cc ${CMAKE_CURRENT_LIST_DIR}/bmp_utils.cc
  PROPERTIES COMPILE_OPTIONS -ffp-contract=off)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/resize.cc PROPERTIES
  COMPILE_OPTIONS "-ffp-contract=off;$<$<CXX_COMPILER_ID:GNU>:-fvect-cost-model=dynamic>")

paravis_test(bitmap_utils_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/auto_level_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/bmp_utils_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/resize_test.cc
  LIBS paravis_imaging)
