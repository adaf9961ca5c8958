#pragma once

#include <string>

namespace paravis::cli {

/// `s` as a quoted JSON string. Valid UTF-8 is kept; every other byte (paths
/// are byte strings) becomes \udcXX, so that the original bytes can be
/// recovered.
std::string JsonString(const std::string& s);

/// `s` as one field of a tab-separated line: a backslash, tab, line feed
/// and carriage return become \\, \t, \n and \r, every other control
/// character (below 0x20, and 0x7F) \xHH with two lower-case hexadecimal
/// digits, so that every record stays one line, nothing in it acts on a
/// terminal, and the original bytes can be recovered.
std::string TsvField(const std::string& s);

}  // namespace paravis::cli
