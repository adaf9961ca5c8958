#pragma once
/// Text building: a string builder for long texts and padded number texts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace paravis {

/// A text builder that grows its buffer by half of itself, so that long texts
/// are assembled in amortised linear time.
class TFastConcatString {
 public:
  explicit TFastConcatString(size_t capacity = 0) : buffer_(capacity, '\0') {}

  /// Empty text changes nothing. A capacity of 0 becomes 4096; while it is too
  /// small it grows by half of itself (rounded down, at least by one).
  void Append(std::string_view text);
  [[gnu::format(printf, 2, 3)]] void AppendFmt(const char* format, ...);
  /// Forgets the used part (the capacity stays), then appends `text`.
  void Clear(std::string_view text = {});
  /// A copy of the used part; with `clear` the builder is cleared afterwards.
  std::string GetString(bool clear = false);
  /// The last `n` used characters; all of them when n exceeds the used length,
  /// none when n < 1.
  std::string RightStr(int64_t n) const;

  size_t Capacity() const { return buffer_.size(); }
  size_t Length() const { return used_; }

 private:
  std::string buffer_;  // its size is the capacity
  size_t used_ = 0;
};

/// Decimal text of `value` left-padded with `pad` to `width` characters.
std::string IntToStr(int width, char pad, int64_t value);

}  // namespace paravis
