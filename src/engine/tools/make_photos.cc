// make_photos: writes photo-like JPEG files made from a fixed seed, the
// pictures the thumb benchmark and the fast-path measurement work on.
//   make_photos OUTDIR [COUNT [WIDTHxHEIGHT [SEED]]]
// Defaults: 8 pictures of 4000 x 3000, seed 20070404; files photo_NN.jpg.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/testing/photo_maker.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 5) {
    std::fprintf(stderr, "Usage: make_photos OUTDIR [COUNT [WIDTHxHEIGHT [SEED]]]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int count = argc > 2 ? std::atoi(argv[2]) : 8;
  unsigned width = 4000, height = 3000;
  if (argc > 3 && std::sscanf(argv[3], "%ux%u", &width, &height) != 2) {
    std::fprintf(stderr, "make_photos: size must be WIDTHxHEIGHT\n");
    return 2;
  }
  const unsigned long long seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 20070404ull;
  for (int i = 0; i < count; ++i) {
    const auto bytes = paravis::testing::MakePhotoLikeJPEG(width, height, seed + i);
    char name[64];
    std::snprintf(name, sizeof name, "/photo_%02d.jpg", i);
    const std::string path = dir + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
      std::fprintf(stderr, "make_photos: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s\t%zu bytes\n", path.c_str(), bytes.size());
  }
  return 0;
}
