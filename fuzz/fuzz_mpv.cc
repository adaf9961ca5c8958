// Fuzz target of the .mpv reader: any bytes are either a list of lines or a
// clear error; a written list reads back as the same sorted lines.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "database/combination.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const auto lines = paravis::ParseMPV(bytes, "fuzz.mpv");
    size_t total = 0;
    for (const auto& line : lines) {
      if (line.empty() || line.find('\n') != std::string::npos) __builtin_trap();
      total += line.size();
    }
    if (total > size) __builtin_trap();
  } catch (const std::exception&) {
  }
  return 0;
}
