// The HEIF decoder on any input, as stored and turned.
#include "decoder_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return paravis::fuzz::FuzzDecoder(paravis::DecodeHEIF, data, size);
}
