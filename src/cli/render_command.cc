/*
 * Implements paravis-cli render. It checks for exactly FILE and OUT.bmp, maps --scale to a
 * reduction step, and loads the picture by content with LoadGenericGraphic. It then flattens the
 * picture with EnsurePicIsBMP, using black for transparency, and writes a 24-bit BMP. A load
 * failure prints a message and returns 1. A write failure is thrown as an EInfMsg naming the
 * failed step.
 */
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "args/args.h"
#include "cli/commands.h"
#include "imaging/bmp_utils.h"
#include "imaging/codecs/bmp_encoder.h"
#include "imaging/graphic_loader.h"
#include "support/einfmsg.h"
#include "support/file_util.h"

namespace paravis::cli {

const tCommandLine& RenderLine() {
  static const tCommandLine line{
      "render",
      "load a picture and write it as a 24-bit BMP file",
      {"FILE OUT.bmp [--scale 1|2|4|8]"},
      "Loads FILE (any supported picture, recognised by content) and writes it\n"
      "as a 24-bit BMP file. Transparent parts become black. --scale reduces\n"
      "JPEG pictures while decoding (1 full size, 2 half, 4 quarter, 8 eighth).\n"
      "OUT.bmp is replaced only when the whole picture has been written.\n",
      {{"scale", tValueKind::kWord, false, "JPEG reduction: 1, 2, 4 or 8 (default 1)", "N", {"1", "2", "4", "8"}}},
      {{"FILE", tValueKind::kFile}, {"OUT.bmp", tValueKind::kFile}}};
  return line;
}

namespace {

/// Writes `bmp` as a 24-bit bottom-up BMP file: first to a temporary file in
/// the same folder, synced, then renamed over `path`.
void WriteBmpFile(const std::string& path, const tBitmap24& bmp) {
  // Each BMP row is padded to a multiple of 4 bytes: width 161 gives 483 bytes, rounded up to 484.
  const uint32_t row = (bmp.width() * 3 + 3) & ~3u;
  const uint64_t image_size = uint64_t{row} * bmp.height();
  // 54 is the 14-byte file header plus the 40-byte info header, and the BMP file size field is 32
  // bits wide.
  if (image_size + 54 > UINT32_MAX) throw EInfMsg::Fmt("%s: the picture is too large for a BMP file", path.c_str());
  // An optional, so that a failure to create the file can be caught apart from write failures and
  // reported as such.
  std::optional<tReplacementFile> out;
  try {
    out.emplace(path, NewFileMode());
  } catch (const EFileError& e) {
    throw EInfMsg::Fmt("cannot create a temporary file beside \"%s\": %s", path.c_str(), std::strerror(e.err()));
  }
  try {
    // Every chunk of the encoded BMP goes through the callback into the replacement file.
    WriteBMPFile(bmp, 2835 /* 72 dpi */, [&](const void* data, size_t n) { out->Write(data, n); });
    out->Flush();
  } catch (const EFileError& e) {
    throw EInfMsg::Fmt("cannot write \"%s\": write: %s", path.c_str(), std::strerror(e.err()));
  }
  try {
    ::close(out->Commit(false));
  } catch (const EFileError& e) {
    // what_failed tells a failed replace apart from a failed sync, so each gets its own message.
    if (e.what_failed() == "Cannot replace")
      throw EInfMsg::Fmt("cannot write \"%s\": %s", path.c_str(), std::strerror(e.err()));
    throw EInfMsg::Fmt("cannot write \"%s\": sync: %s", path.c_str(), std::strerror(e.err()));
  }
}

}  // namespace

int RunRender(const std::vector<std::string>& args) {
  tArgs a(args, RenderLine().options);
  if (a.Positional().size() != 2) throw tUsageError("expected FILE and OUT.bmp");
  // The value is the exponent of the reduction: 1→0, 2→1, 4→2, 8→3, a factor of 2^scale.
  int scale = 0;
  if (auto v = a.Value("scale")) {
    if (*v == "1")
      scale = 0;
    else if (*v == "2")
      scale = 1;
    else if (*v == "4")
      scale = 2;
    else if (*v == "8")
      scale = 3;
    else
      throw tUsageError("--scale must be 1, 2, 4 or 8");
  }
  const std::string& in = a.Positional()[0];
  const std::string& out = a.Positional()[1];
  std::unique_ptr<tPicture> pic;
  try {
    TFileStreamWithStoredFileName file(in, tFileMode::Read);
    pic = LoadGenericGraphic(file, true, scale);
  } catch (const EFOpenError& e) {
    // An open error's own message is printed as it is. Any other exception gets the "cannot load"
    // prefix with the input path.
    std::fprintf(stderr, "paravis-cli render: %s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "paravis-cli render: cannot load \"%s\": %s\n", in.c_str(), e.what());
    return 1;
  }
  EnsurePicIsBMP(*pic, tRGBColor{0, 0, 0, false});
  WriteBmpFile(out, pic->bitmap);
  return 0;
}

}  // namespace paravis::cli
