target_sources(paravis_imaging PRIVATE ${CMAKE_CURRENT_LIST_DIR}/graphic_types.cc ${CMAKE_CURRENT_LIST_DIR}/bitmap.cc)
paravis_test(graphic_types_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/graphic_types_test.cc LIBS paravis_imaging)
