# Picture decoders and the generic loader. Each decoder is one file below
# codecs/; the libraries they use are linked privately (the static library
# passes them on to whatever links paravis_imaging).
pkg_check_modules(PARAVIS_CODECS REQUIRED IMPORTED_TARGET
  libjpeg libpng libgif libtiff-4 libopenjp2 GraphicsMagick++ cairo
  libwebp libwebpdemux libheif libavif libjxl libraw_r)

target_sources(paravis_imaging PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/graphic_loader.cc
  ${CMAKE_CURRENT_LIST_DIR}/codecs/codec_common.cc
  ${CMAKE_CURRENT_LIST_DIR}/codecs/jpeg_decoder.cc
  ${CMAKE_CURRENT_LIST_DIR}/codecs/jpeg_encoder.cc
  ${CMAKE_CURRENT_LIST_DIR}/jpeg_quality.cc
  ${CMAKE_CURRENT_LIST_DIR}/codecs/bmp_encoder.cc
  ${CMAKE_CURRENT_LIST_DIR}/codecs/png_decoder.cc
  ${CMAKE_CURRENT_LIST_DIR}/codecs/gif_decoder.cc
  ${CMAKE_CURRENT_LIST_DIR}/codecs/tiff_decoder.cc
  ${CMAKE_CURRENT_LIST_DIR}/codecs/jp2k_decoder.cc
  ${CMAKE_CURRENT_LIST_DIR}/codecs/magick_decoder.cc
  ${CMAKE_CURRENT_LIST_DIR}/codecs/eps_decoder.cc
  ${CMAKE_CURRENT_LIST_DIR}/codecs/bmp_ico_decoder.cc
  ${CMAKE_CURRENT_LIST_DIR}/codecs/psd_decoder.cc
  ${CMAKE_CURRENT_LIST_DIR}/codecs/psp_decoder.cc
  ${CMAKE_CURRENT_LIST_DIR}/codecs/cel_decoder.cc
  ${CMAKE_CURRENT_LIST_DIR}/codecs/emf_decoder.cc
  ${CMAKE_CURRENT_LIST_DIR}/codecs/orientation.cc
  ${CMAKE_CURRENT_LIST_DIR}/codecs/webp_decoder.cc
  ${CMAKE_CURRENT_LIST_DIR}/codecs/heif_decoder.cc
  ${CMAKE_CURRENT_LIST_DIR}/codecs/avif_decoder.cc
  ${CMAKE_CURRENT_LIST_DIR}/codecs/jxl_decoder.cc
  ${CMAKE_CURRENT_LIST_DIR}/codecs/raw_decoder.cc
)
target_link_libraries(paravis_imaging PRIVATE PkgConfig::PARAVIS_CODECS ZLIB::ZLIB)

paravis_test(decoders_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/codecs/decoders_test.cc LIBS paravis_imaging)
paravis_test(jpeg_quality_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/jpeg_quality_test.cc LIBS paravis_imaging)
