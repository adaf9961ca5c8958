// The metadata reader on arbitrary bytes: libexiv2 and Little CMS parse
// them; whatever they throw must be caught inside the reader, and what it
// returns must keep its limits.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "metadata/picture_metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const paravis::tPictureMetadata m = paravis::ReadPictureMetadata({data, size});
  for (const std::string* s : {&m.date_taken, &m.make, &m.model, &m.lens, &m.colour_profile})
    if (s->size() > paravis::kMaxMetadataText) std::abort();
  if (m.gps && !(std::abs(m.gps->latitude) <= 90 && std::abs(m.gps->longitude) <= 180)) std::abort();
  if (m.orientation < 0 || m.orientation > 8 || m.file_date) std::abort();
  return 0;
}
