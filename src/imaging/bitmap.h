#pragma once
/// The imaging core's picture: 24 bits per pixel, bytes blue, green, red,
/// rows top-down without padding. Plain memory, usable from any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace paravis {

/// Memory for large pixel arrays. A scaling job allocates and frees bitmaps
/// of tens of megabytes one after the other; fresh memory from the system
/// arrives cleared page by page at a cost near that of decoding into it, so
/// freed blocks from a few MiB on are kept (a few, bounded in total) and
/// handed out again. Smaller arrays use the ordinary heap.
namespace pixel_memory {
void* Take(size_t bytes);
void Give(void* p, size_t bytes);
/// Returns every kept block to the system.
void Trim();
/// What the kept blocks hold now (at most 6 blocks, 192 MiB).
size_t KeptBytes();
/// False in sanitizer builds, where all pixel memory is ordinary heap.
bool Recycles();
}  // namespace pixel_memory

template <class T>
struct tPixelAllocator {
  using value_type = T;
  tPixelAllocator() = default;
  template <class U>
  tPixelAllocator(const tPixelAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(pixel_memory::Take(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { pixel_memory::Give(p, n * sizeof(T)); }
  /// resize() without a value leaves the bytes as they are (see
  /// tBitmap24's kUninitialised); every other way of growing sets them.
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const tPixelAllocator<U>&) const {
    return true;
  }
};

using tPixelVector = std::vector<uint8_t, tPixelAllocator<uint8_t>>;

class tBitmap24 {
 public:
  tBitmap24() = default;
  /// Allocates width x height pixels (black). Throws EInfMsg when the size is
  /// above PixelLimit(), before allocating.
  tBitmap24(uint32_t width, uint32_t height);
  /// The same with the pixels left undefined, for a decoder that writes every
  /// one of them before anybody reads the bitmap.
  enum tUninitialised { kUninitialised };
  tBitmap24(uint32_t width, uint32_t height, tUninitialised);

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  bool empty() const { return width_ == 0 || height_ == 0; }
  size_t stride() const { return size_t{width_} * 3; }

  uint8_t* Row(uint32_t y) { return pixels_.data() + y * stride(); }
  const uint8_t* Row(uint32_t y) const { return pixels_.data() + y * stride(); }
  uint8_t* Pixel(uint32_t x, uint32_t y) { return Row(y) + size_t{x} * 3; }
  const uint8_t* Pixel(uint32_t x, uint32_t y) const { return Row(y) + size_t{x} * 3; }
  tPixelVector& pixels() { return pixels_; }
  const tPixelVector& pixels() const { return pixels_; }

  friend bool operator==(const tBitmap24&, const tBitmap24&) = default;

 private:
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  tPixelVector pixels_;
};

/// What a decoder produces: the picture and, for formats with transparency
/// (icons, metafiles, PNG/GIF with alpha), its coverage per pixel. An empty
/// `alpha` means fully opaque. `EnsurePicIsBMP` flattens it onto a background.
struct tPicture {
  tBitmap24 bitmap;
  std::vector<uint8_t> alpha;  ///< width x height values 0..255, or empty
  /// How the stored pixels are to be turned for display, numbered as the
  /// Exif orientation tag (1 = as stored). Thumbs ignore it; previews apply
  /// it with TurnByOrientation (imaging/codecs/decoders.h).
  uint8_t orientation = 1;
  /// What the decoder said of picture data it found missing or broken (a
  /// file cut short, say); the picture then holds what could be decoded.
  /// Empty for an intact file.
  std::string damage{};
};

}  // namespace paravis
