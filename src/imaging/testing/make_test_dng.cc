// paravis-make-test-dng PICTURE OUT.dng [--preview]: writes a linear DNG copy
// of any picture the program reads (for tests and manual checks of the raw
// decoder). With --preview the picture is also embedded as the preview.
#include <cstdio>
#include <cstring>

#include "imaging/graphic_loader.h"
#include "imaging/testing/dng_writer.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: paravis-make-test-dng PICTURE OUT.dng [--preview]\n");
    return 2;
  }
  try {
    auto pic = paravis::LoadGenericGraphic(argv[1], true);
    paravis::testing::tDngOptions options;
    if (argc > 3 && std::strcmp(argv[3], "--preview") == 0) options.preview = pic->bitmap;
    paravis::testing::WriteLinearDng(argv[2], pic->bitmap, options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
