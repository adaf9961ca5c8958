#pragma once
/// The imaging core's picture: 24 bits per pixel, bytes blue, green, red,
/// rows top-down without padding. Plain memory, usable from any thread.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace paravis {

class tBitmap24 {
 public:
  tBitmap24() = default;
  /// Allocates width x height pixels (black). Throws EInfMsg when the size is
  /// above PixelLimit(), before allocating.
  tBitmap24(uint32_t width, uint32_t height);

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  bool empty() const { return width_ == 0 || height_ == 0; }
  size_t stride() const { return size_t{width_} * 3; }

  uint8_t* Row(uint32_t y) { return pixels_.data() + y * stride(); }
  const uint8_t* Row(uint32_t y) const { return pixels_.data() + y * stride(); }
  uint8_t* Pixel(uint32_t x, uint32_t y) { return Row(y) + size_t{x} * 3; }
  const uint8_t* Pixel(uint32_t x, uint32_t y) const { return Row(y) + size_t{x} * 3; }
  std::vector<uint8_t>& pixels() { return pixels_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }

  friend bool operator==(const tBitmap24&, const tBitmap24&) = default;

 private:
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  std::vector<uint8_t> pixels_;
};

/// What a decoder produces: the picture and, for formats with transparency
/// (icons, metafiles, PNG/GIF with alpha), its coverage per pixel. An empty
/// `alpha` means fully opaque. `EnsurePicIsBMP` flattens it onto a background.
struct tPicture {
  tBitmap24 bitmap;
  std::vector<uint8_t> alpha;  ///< width x height values 0..255, or empty
};

}  // namespace paravis
