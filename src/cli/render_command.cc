#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "args/args.h"
#include "cli/commands.h"
#include "imaging/bmp_utils.h"
#include "imaging/graphic_loader.h"
#include "support/einfmsg.h"

namespace paravis::cli {

const char kRenderUsage[] =
    "Usage: paravis-cli render FILE OUT.bmp [--scale 1|2|4|8]\n"
    "\n"
    "Loads FILE (any supported picture, recognised by content) and writes it\n"
    "as a 24-bit BMP file. Transparent parts become black. --scale reduces\n"
    "JPEG pictures while decoding (1 full size, 2 half, 4 quarter, 8 eighth).\n"
    "OUT.bmp is replaced only when the whole picture has been written.\n"
    "\n"
    "Options:\n"
    "  --scale N    JPEG reduction: 1, 2, 4 or 8 (default 1)\n"
    "  -h, --help   show this help\n";

namespace {

void Put16(std::string& s, uint16_t v) { s.append({char(v & 0xFF), char(v >> 8)}); }
void Put32(std::string& s, uint32_t v) {
  s.append({char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)});
}

/// Writes `bmp` as a 24-bit bottom-up BMP file: first to a temporary file in
/// the same folder, synced, then renamed over `path`.
void WriteBmpFile(const std::string& path, const tBitmap24& bmp) {
  const uint32_t row = (bmp.width() * 3 + 3) & ~3u;
  const uint64_t image_size = uint64_t{row} * bmp.height();
  if (image_size + 54 > UINT32_MAX) throw EInfMsg::Fmt("%s: the picture is too large for a BMP file", path.c_str());
  std::string head;
  head += "BM";
  Put32(head, static_cast<uint32_t>(54 + image_size));
  Put32(head, 0);
  Put32(head, 54);
  Put32(head, 40);
  Put32(head, bmp.width());
  Put32(head, bmp.height());
  Put16(head, 1);
  Put16(head, 24);
  Put32(head, 0);
  Put32(head, static_cast<uint32_t>(image_size));
  Put32(head, 2835);  // 72 dpi
  Put32(head, 2835);
  Put32(head, 0);
  Put32(head, 0);

  std::string tmp = path + ".XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) throw EInfMsg::Fmt("cannot create a temporary file beside \"%s\": %s", path.c_str(), std::strerror(errno));
  auto fail = [&](const char* what) {
    int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    throw EInfMsg::Fmt("cannot write \"%s\": %s: %s", path.c_str(), what, std::strerror(err));
  };
  auto write_all = [&](const void* p, size_t n) {
    auto* b = static_cast<const char*>(p);
    while (n) {
      ssize_t k = ::write(fd, b, n);
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) fail("write");
      b += k, n -= static_cast<size_t>(k);
    }
  };
  write_all(head.data(), head.size());
  std::string line(row, '\0');
  for (uint32_t y = bmp.height(); y-- > 0;) {
    std::memcpy(line.data(), bmp.Row(y), bmp.stride());
    write_all(line.data(), line.size());
  }
  // The temporary file gets the usual mode of a new file.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  if (::fsync(fd) != 0) fail("sync");
  if (::close(fd) != 0) {
    ::unlink(tmp.c_str());
    throw EInfMsg::Fmt("cannot write \"%s\": %s", path.c_str(), std::strerror(errno));
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    throw EInfMsg::Fmt("cannot write \"%s\": %s", path.c_str(), std::strerror(err));
  }
}

}  // namespace

int RunRender(const std::vector<std::string>& args) {
  Args a(args, {{"scale", true}});
  if (a.Positional().size() != 2) throw UsageError("expected FILE and OUT.bmp");
  int scale = 0;
  if (auto v = a.Value("scale")) {
    if (*v == "1") scale = 0;
    else if (*v == "2") scale = 1;
    else if (*v == "4") scale = 2;
    else if (*v == "8") scale = 3;
    else throw UsageError("--scale must be 1, 2, 4 or 8");
  }
  const std::string& in = a.Positional()[0];
  const std::string& out = a.Positional()[1];
  std::unique_ptr<tPicture> pic;
  try {
    TFileStreamWithStoredFileName file(in, FileMode::Read);
    pic = LoadGenericGraphic(file, true, scale);
  } catch (const EFOpenError& e) {
    std::fprintf(stderr, "paravis-cli render: %s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "paravis-cli render: cannot load \"%s\": %s\n", in.c_str(), e.what());
    return 1;
  }
  EnsurePicIsBMP(*pic, RGBColor{0, 0, 0, false});
  WriteBmpFile(out, pic->bitmap);
  return 0;
}

}  // namespace paravis::cli
