#pragma once

#include <string>

namespace paravis::cli {

/// `s` as a quoted JSON string. Valid UTF-8 is kept; every other byte (paths
/// are byte strings) becomes \udcXX, so that the original bytes can be
/// recovered.
std::string JsonString(const std::string& s);

}  // namespace paravis::cli
