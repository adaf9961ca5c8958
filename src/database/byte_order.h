/*
 * Reads and writes integers as raw little-endian bytes through memcpy, which avoids unaligned
 * access; compilation stops on a big-endian host instead of producing swapped values.
 */
#pragma once
/// Little-endian loads and stores for the database formats.

#include <bit>
#include <cstdint>
#include <cstring>

namespace paravis::le {

template <typename T>
inline T Load(const uint8_t* p) {
  static_assert(std::endian::native == std::endian::little, "big-endian hosts need byte swapping here");
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
inline void Store(uint8_t* p, T v) {
  static_assert(std::endian::native == std::endian::little, "big-endian hosts need byte swapping here");
  std::memcpy(p, &v, sizeof v);
}

}  // namespace paravis::le
