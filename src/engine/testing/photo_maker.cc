/*
 * Builds deterministic, photo-like test pictures from a seed: a small SplitMix-driven random
 * source picks a sky, ground, skyline, coloured blobs, a channel permutation and a flip. The scene
 * is painted at an eighth of the size into a float buffer, then enlarged bilinearly with value
 * noise and per-pixel grain added. The same seed and size always give the same bitmap. JPEG
 * helpers encode these bitmaps, and a fixed 400×300 variant sets a small photo on a faint
 * checkerboard.
 */
#include "engine/testing/photo_maker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "imaging/codecs/jpeg_encoder.h"

namespace paravis::testing {
namespace {

uint64_t SplitMix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

struct tRandom {
  uint64_t state;
  // The shift leaves 53 random bits, which the factor scales to a double in [0, 1).
  double Uniform() { return static_cast<double>(SplitMix(state) >> 11) * (1.0 / 9007199254740992.0); }
  double Range(double a, double b) { return a + (b - a) * Uniform(); }
};

// Integer hash of a lattice point and seed. ValueNoise and the full-size grain read fixed values
// from it without any stored table.
uint32_t Hash(int32_t x, int32_t y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return h;
}

// Smooth value noise in -1..1 with one lattice point per unit.
double ValueNoise(double x, double y, uint32_t seed) {
  const double fx = std::floor(x), fy = std::floor(y);
  const int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
  double tx = x - fx, ty = y - fy;
  // Smoothstep fade makes the interpolation's slope zero at lattice points, so cells join without
  // creases.
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  // The low 16 bits 0..65535 map to -1..1, for example 0 to -1 and 65535 to 1.
  auto v = [&](int32_t a, int32_t b) { return (Hash(a, b, seed) & 0xFFFF) / 32767.5 - 1.0; };
  const double top = v(ix, iy) + (v(ix + 1, iy) - v(ix, iy)) * tx;
  const double bottom = v(ix, iy + 1) + (v(ix + 1, iy + 1) - v(ix, iy + 1)) * tx;
  return top + (bottom - top) * ty;
}

double Fbm(double x, double y, uint32_t seed, int octaves) {
  double sum = 0, amp = 0.5;
  // Octave o uses seed + o, so layers do not share a lattice. Amplitudes halve from 0.5, so five
  // octaves stay within about ±0.97.
  for (int o = 0; o < octaves; ++o, x *= 2.03, y *= 2.03, amp *= 0.5) sum += amp * ValueNoise(x, y, seed + o);
  return sum;
}

struct tColor {
  double r, g, b;
};
tColor Mix(tColor a, tColor b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

struct tBuilding {
  double x0, x1, y0;  // in scene units (0..1 wide, 0..1 high)
  tColor color;
  double window_w, window_h;
};
struct tBlob {
  double x, y, rx, ry;
  tColor color;
};

}  // namespace

tBitmap24 MakePhotoLikeBitmap(uint32_t width, uint32_t height, uint64_t seed) {
  // Every later draw comes from this one stream in a fixed order. Adding or reordering a draw
  // changes the picture produced by every seed.
  tRandom rnd{seed * 0x2545F4914F6CDD1Dull + 1};
  const uint32_t nseed = static_cast<uint32_t>(seed * 2654435761u);
  // The scene is drawn at an eighth of the size and enlarged; detail is added
  // at full size.
  const uint32_t lw = std::max<uint32_t>(1, width / 8), lh = std::max<uint32_t>(1, height / 8);
  const tColor sky_top{rnd.Range(20, 90), rnd.Range(60, 140), rnd.Range(140, 230)};
  const tColor sky_low{rnd.Range(170, 250), rnd.Range(150, 230), rnd.Range(120, 220)};
  const tColor ground_a{rnd.Range(30, 110), rnd.Range(60, 140), rnd.Range(20, 80)};
  const tColor ground_b{rnd.Range(80, 170), rnd.Range(60, 130), rnd.Range(30, 90)};
  const double horizon = rnd.Range(0.4, 0.65);
  double phase[3], freq[3], amp[3];
  // Three sines of rising frequency and falling amplitude make the horizon wavy. They move it by
  // at most 0.06 + 0.03 + 0.02.
  for (int k = 0; k < 3; ++k)
    phase[k] = rnd.Range(0, 6.3), freq[k] = rnd.Range(2, 9) * (k + 1), amp[k] = rnd.Range(0.01, 0.06) / (k + 1);
  // Range(2, 7) truncates to 2..6 buildings. Blobs below are 3..8, and turn below is 0..5, one row
  // of kPerm.
  std::vector<tBuilding> buildings(static_cast<size_t>(rnd.Range(2, 7)));
  for (auto& b : buildings) {
    const double x = rnd.Range(0, 0.9);
    b = {x,
         x + rnd.Range(0.04, 0.18),
         rnd.Range(0.2, horizon),
         {rnd.Range(40, 220), rnd.Range(40, 220), rnd.Range(40, 220)},
         rnd.Range(0.006, 0.02),
         rnd.Range(0.01, 0.03)};
  }
  std::vector<tBlob> blobs(static_cast<size_t>(rnd.Range(3, 9)));
  for (auto& b : blobs)
    b = {rnd.Range(0, 1),
         rnd.Range(0.2, 1),
         rnd.Range(0.03, 0.15),
         rnd.Range(0.03, 0.15),
         {rnd.Range(0, 255), rnd.Range(0, 255), rnd.Range(0, 255)}};
  const int turn = static_cast<int>(rnd.Range(0, 6));
  const bool flip = rnd.Uniform() < 0.5;

  std::vector<float> low(size_t{lw} * lh * 3);
  for (uint32_t y = 0; y < lh; ++y) {
    const double v = (y + 0.5) / lh;
    for (uint32_t x = 0; x < lw; ++x) {
      const double u = (x + 0.5) / lw;
      double hz = horizon;
      for (int k = 0; k < 3; ++k) hz += amp[k] * std::sin(u * freq[k] + phase[k]);
      tColor c;
      if (v < hz) {
        c = Mix(sky_top, sky_low, std::clamp(v / hz, 0.0, 1.0));
        const double cloud = std::clamp(Fbm(u * 6, v * 12, nseed, 5) * 1.6, 0.0, 1.0);
        c = Mix(c, tColor{245, 245, 250}, cloud);
      } else {
        c = Mix(ground_a, ground_b, std::clamp(0.5 + Fbm(u * 10, v * 10, nseed + 7, 5), 0.0, 1.0));
        // Darkening runs from 0.6 at the horizon towards 1.0 at the bottom. The 1e-9 keeps the
        // divisor above zero.
        const double shade = 0.6 + 0.4 * (v - hz) / (1 - hz + 1e-9);
        c = {c.r * shade, c.g * shade, c.b * shade};
      }
      for (const auto& b : buildings) {
        // v grows downward. A building spans from its top y0 to 0.05 below the local horizon, so
        // its foot sits in the ground.
        if (u >= b.x0 && u < b.x1 && v >= b.y0 && v < hz + 0.05) {
          c = b.color;
          const bool window =
              std::fmod(u - b.x0, b.window_w * 2) < b.window_w && std::fmod(v - b.y0, b.window_h * 2) < b.window_h;
          if (window) c = Mix(c, tColor{250, 240, 180}, 0.6);
        }
      }
      for (const auto& b : blobs) {
        const double d = ((u - b.x) * (u - b.x)) / (b.rx * b.rx) + ((v - b.y) * (v - b.y)) / (b.ry * b.ry);
        // d < 1 is inside the ellipse. The weight fades to zero at d = 1.2, for example d = 1.0
        // gives 0.6 × 0.85 = 0.51.
        if (d < 1.2) c = Mix(c, b.color, std::clamp((1.2 - d) * 3, 0.0, 1.0) * 0.85);
      }
      float* p = &low[(size_t{y} * lw + x) * 3];
      // Channels are kept as blue, green, red, the byte order written out when turn is 0.
      p[0] = static_cast<float>(c.b), p[1] = static_cast<float>(c.g), p[2] = static_cast<float>(c.r);
    }
  }

  tBitmap24 bmp(width, height);
  for (uint32_t y = 0; y < height; ++y) {
    // Maps the pixel centre to the low grid: y = 12 gives 1.0625, so y0 = 1 and ty = 0.0625. The
    // clamp and y1's min keep edge pixels on the grid.
    const double sy = std::clamp((y + 0.5) / 8.0 - 0.5, 0.0, lh - 1.0);
    const uint32_t y0 = static_cast<uint32_t>(sy), y1 = std::min(y0 + 1, lh - 1);
    const float ty = static_cast<float>(sy - y0);
    // With flip, rows are written bottom-up, mirroring the picture vertically.
    uint8_t* row = bmp.Row(flip ? height - 1 - y : y);
    for (uint32_t x = 0; x < width; ++x) {
      const double sx = std::clamp((x + 0.5) / 8.0 - 0.5, 0.0, lw - 1.0);
      const uint32_t x0 = static_cast<uint32_t>(sx), x1 = std::min(x0 + 1, lw - 1);
      const float tx = static_cast<float>(sx - x0);
      // Full-size detail of up to ±12 levels, with a lattice point every 6 pixels.
      const float detail = static_cast<float>(12.0 * ValueNoise(x / 6.0, y / 6.0, nseed + 99));
      float c[3];
      for (int k = 0; k < 3; ++k) {
        const float a = low[(size_t{y0} * lw + x0) * 3 + k], b = low[(size_t{y0} * lw + x1) * 3 + k];
        const float d = low[(size_t{y1} * lw + x0) * 3 + k], e = low[(size_t{y1} * lw + x1) * 3 + k];
        const float top = a + (b - a) * tx, bottom = d + (e - d) * tx;
        const float grain = static_cast<float>(
            static_cast<int>(Hash(static_cast<int32_t>(x), static_cast<int32_t>(y), nseed + k) % 13) - 6);
        c[k] = top + (bottom - top) * ty + detail + grain;
      }
      // A colour turn: the channels permuted.
      static constexpr int kPerm[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
      // Detail and grain can push values past 0..255, so they are clamped before the byte cast.
      for (int k = 0; k < 3; ++k) row[x * 3 + k] = static_cast<uint8_t>(std::clamp(c[kPerm[turn][k]], 0.0f, 255.0f));
    }
  }
  return bmp;
}

std::vector<uint8_t> EncodeJPEG(const tBitmap24& bitmap, int quality) { return EncodeJPEGFile(bitmap, quality, false); }

std::vector<uint8_t> MakePhotoLikeJPEG(uint32_t width, uint32_t height, uint64_t seed, int quality) {
  return EncodeJPEG(MakePhotoLikeBitmap(width, height, seed), quality);
}

tBitmap24 MakePhotoOnFaintPattern(uint64_t seed) {
  tBitmap24 picture(400, 300);
  const tBitmap24 photo = MakePhotoLikeBitmap(120, 90, seed);
  for (uint32_t y = 0; y < 300; ++y)
    for (uint32_t x = 0; x < 400; ++x) {
      uint8_t* p = picture.Pixel(x, y);
      // The 120×90 photo is centred: (400 − 120) / 2 = 140 and (300 − 90) / 2 = 105. Its outermost
      // pixels are replaced by a black one-pixel frame.
      const bool inside = x >= 140 && x < 260 && y >= 105 && y < 195;
      const bool edge = inside && (x == 140 || x == 259 || y == 105 || y == 194);
      if (edge)
        p[0] = p[1] = p[2] = 0;
      else if (inside)
        std::copy_n(photo.Pixel(x - 140, y - 105), 3, p);
      else
        p[0] = p[1] = p[2] = (x / 8 + y / 8) % 2 ? 212 : 200;
    }
  return picture;
}

}  // namespace paravis::testing
