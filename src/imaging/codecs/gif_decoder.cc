// GIF through giflib: the first image, placed on the logical screen; pixels
// outside it or of the transparent colour index are transparent.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "imaging/codecs/decoders.h"

namespace paravis {
namespace {

// Read cursor over the bytes handed to giflib through UserData; pos only moves forward in OnRead
// and never passes data.size().
struct tGifSource {
  tBytes data;
  size_t pos = 0;
};

// Copies at most n bytes and fewer near the end, so giflib sees a short count at end of data: with
// 10 bytes left and n = 16, it copies 10 and returns 10.
int OnRead(GifFileType* gif, GifByteType* out, int n) {
  auto* src = static_cast<tGifSource*>(gif->UserData);
  size_t k = std::min<size_t>(static_cast<size_t>(n), src->data.size() - src->pos);
  std::memcpy(out, src->data.data() + src->pos, k);
  src->pos += k;
  return static_cast<int>(k);
}

// Closes the giflib handle when this goes out of scope, so leaving DecodeGIF by return or by
// codec::Fail releases it; the close error is ignored.
struct tGifCloser {
  GifFileType* gif;
  ~tGifCloser() {
    int err;
    if (gif) DGifCloseFile(gif, &err);
  }
};

}  // namespace

tPicture DecodeGIF(tBytes data, const tDecodeOptions& opt) {
  tGifSource src{data};
  int err = 0;
  GifFileType* gif = DGifOpen(&src, OnRead, &err);
  if (!gif) codec::Fail("GIF", "%s", GifErrorString(err) ? GifErrorString(err) : "cannot read the header");
  tGifCloser closer{gif};
  // Stays -1 unless a graphic control extension comes before the image; a later one overwrites an
  // earlier one.
  int transparent = -1;
  // Walk the records up to the first image descriptor, keeping the graphic
  // control extension that belongs to it.
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) codec::Fail("GIF", "%s", GifErrorString(gif->Error));
    if (type == TERMINATE_RECORD_TYPE) codec::Fail("GIF", "the file holds no image");
    if (type == EXTENSION_RECORD_TYPE) {
      int code;
      GifByteType* ext;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) codec::Fail("GIF", "%s", GifErrorString(gif->Error));
      // ext[0] is the sub-block length, and a graphic control block needs 4 bytes.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
        GraphicsControlBlock gcb;
        if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
      }
      // The extension's remaining sub-blocks must be consumed, or the next record type would be
      // read from inside them.
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) codec::Fail("GIF", "%s", GifErrorString(gif->Error));
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) codec::Fail("GIF", "%s", GifErrorString(gif->Error));
    break;
  }
  const GifImageDesc& d = gif->Image;
  // Negative screen sizes count as 0 and then grow to the image.
  uint32_t sw = gif->SWidth > 0 ? gif->SWidth : 0, sh = gif->SHeight > 0 ? gif->SHeight : 0;
  if (d.Left < 0 || d.Top < 0 || d.Width <= 0 || d.Height <= 0) codec::Fail("GIF", "invalid image position");
  // A screen smaller than the image grows to hold it, as viewers do.
  sw = std::max<uint32_t>(sw, uint32_t(d.Left) + uint32_t(d.Width));
  sh = std::max<uint32_t>(sh, uint32_t(d.Top) + uint32_t(d.Height));
  codec::CheckPixelLimit("GIF", sw, sh);
  const ColorMapObject* cmap = d.ColorMap ? d.ColorMap : gif->SColorMap;
  if (!cmap) codec::Fail("GIF", "the image has no colour table");

  tPicture pic;
  pic.bitmap = tBitmap24(sw, sh);
  bool covers = d.Left == 0 && d.Top == 0 && uint32_t(d.Width) == sw && uint32_t(d.Height) == sh;
  // Alpha is needed only for a transparent index or an image that leaves part of the screen
  // uncovered.
  bool has_alpha = transparent >= 0 || !covers;
  // Starts at 0, so screen pixels the image never writes stay transparent.
  if (has_alpha) pic.alpha.assign(size_t{sw} * sh, 0);
  std::vector<GifPixelType> line(static_cast<size_t>(d.Width));
  // Interlaced images deliver rows in four passes.
  std::vector<int> order;
  order.reserve(static_cast<size_t>(d.Height));
  // Example for 10 rows: pass 1 gives 0 and 8, pass 2 gives 4, pass 3 gives 2 and 6, pass 4 gives
  // 1, 3, 5, 7, 9.
  if (d.Interlace) {
    const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p)
      for (int y = start[p]; y < d.Height; y += step[p]) order.push_back(y);
  } else {
    for (int y = 0; y < d.Height; ++y) order.push_back(y);
  }
  codec::tProgressReporter progress(opt.progress, static_cast<uint32_t>(d.Height));
  uint32_t done = 0;
  for (int y : order) {
    if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) {
      const char* why = GifErrorString(gif->Error);
      // With no row read there is no picture to keep, so the error is raised.
      if (done == 0) codec::Fail("GIF", "%s", why);
      // A truncated picture keeps the rows read so far.
      pic.damage = StrFormat("the picture ends after %u of %d rows (%s)", done, d.Height, why ? why : "read error");
      break;
    }
    uint8_t* dst = pic.bitmap.Pixel(uint32_t(d.Left), uint32_t(d.Top + y));
    for (int x = 0; x < d.Width; ++x, dst += 3) {
      int idx = line[static_cast<size_t>(x)];
      // Transparent pixels keep the bitmap's first value and alpha 0.
      if (idx == transparent) continue;
      // An index past the colour table leaves the colour as it was but still makes the pixel
      // opaque.
      if (idx < cmap->ColorCount) {
        const GifColorType& c = cmap->Colors[idx];
        dst[0] = c.Blue, dst[1] = c.Green, dst[2] = c.Red;
      }
      if (has_alpha) pic.alpha[size_t(d.Top + y) * sw + uint32_t(d.Left + x)] = 255;
    }
    progress.Step(++done);
  }
  return pic;
}

}  // namespace paravis
