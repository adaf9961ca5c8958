/*
 * Keeps a byte buffer whose size is the capacity and whose first used_ bytes are the text. Appends
 * copy into that buffer, reads copy out of it, and Clear only resets the used count, so the
 * capacity stays. IntToStr pads the decimal text of a number on the left.
 */
#include "support/text_builder.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "support/einfmsg.h"
#include "support/source_units.h"

PARAVIS_SOURCE_UNIT()

namespace paravis {

void TFastConcatString::Append(std::string_view text) {
  if (text.empty()) return;
  size_t capacity = buffer_.size();
  if (capacity == 0) capacity = 4096;
  // Half of a capacity of 1 is 0: grow by at least one so the loop ends.
  while (capacity < used_ + text.size()) capacity += std::max<size_t>(capacity / 2, 1);
  if (capacity != buffer_.size()) buffer_.resize(capacity);
  // The resize above guarantees room, so the copy lands right after the used part. Bytes past
  // used_ are buffer space and never part of the text.
  std::memcpy(buffer_.data() + used_, text.data(), text.size());
  used_ += text.size();
}

void TFastConcatString::AppendFmt(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = StrFormatV(format, args);
  va_end(args);
  Append(text);
}

void TFastConcatString::Clear(std::string_view text) {
  used_ = 0;
  Append(text);
}

std::string TFastConcatString::GetString(bool clear) {
  std::string s(buffer_.data(), used_);
  if (clear) Clear();
  return s;
}

std::string TFastConcatString::RightStr(int64_t n) const {
  if (n < 1) return {};
  size_t k = std::min(static_cast<size_t>(n), used_);
  // k is never above used_, so the start never falls before the buffer. With used_ 7 and n 3,
  // bytes 4 to 6 are copied.
  return std::string(buffer_.data() + used_ - k, k);
}

std::string IntToStr(int width, char pad, int64_t value) {
  std::string s = std::to_string(value);
  // A width at or below the length adds nothing: width 4 for "12345" leaves it as it is.
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), pad);
  return s;
}

}  // namespace paravis
