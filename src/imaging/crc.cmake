# CRC-32 over buffers, streams and files (through a read-only file mapping).
target_sources(paravis_imaging PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/crc32.cc
  ${CMAKE_CURRENT_LIST_DIR}/file_mapping.cc)
paravis_test(crc32_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/crc32_test.cc LIBS paravis_imaging)
