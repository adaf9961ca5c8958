// Encapsulated PostScript rendered by Ghostscript. PostScript is a program,
// so it runs in its own process: -dSAFER, a page fixed to the bounding box at
// 72 dpi (the file cannot enlarge it), no terminal, and a time limit after
// which the process is killed.
//
// Files: -dSAFER still lets a program read and write in Ghostscript's
// temporary folder (and everything below it). So every rendering gets a
// fresh folder of its own (mode 0700) as that temporary folder, as its
// working folder and as the home of the page file; Ghostscript starts with
// an environment of ours only (no GS_OPTIONS, GS_LIB or TMPDIR from outside)
// and no --permit-file-* switch. The folder is removed afterwards with
// whatever the program left in it. What stays readable is Ghostscript's own
// resources and fonts.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "imaging/codecs/decoders.h"
#include "support/file_util.h"

namespace paravis {
namespace {

constexpr int kTimeLimitSeconds = 30;

struct tBox {
  double x0 = 0, y0 = 0, x1 = 612, y1 = 792;  // US letter when undeclared
};

bool FindBox(std::string_view ps, const char* key, tBox& box) {
  size_t p = 0;
  while ((p = ps.find(key, p)) != std::string_view::npos) {
    p += std::strlen(key);
    std::string line(ps.substr(p, std::min<size_t>(200, ps.size() - p)));
    double a, b, c, d;
    if (std::sscanf(line.c_str(), " %lf %lf %lf %lf", &a, &b, &c, &d) == 4 && c > a && d > b) {
      box = {a, b, c, d};
      return true;
    }
  }
  return false;
}

// A private folder for one rendering, removed with its content.
class tPrivateFolder {
 public:
  tPrivateFolder() {
    const char* tmpdir = std::getenv("TMPDIR");
    path_ = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/paravis-eps-XXXXXX";
    if (!::mkdtemp(path_.data())) {
      const int err = errno;
      path_.clear();
      codec::Fail("EPS", "cannot create a temporary folder: %s", std::strerror(err));
    }
  }
  ~tPrivateFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  tPrivateFolder(const tPrivateFolder&) = delete;
  tPrivateFolder& operator=(const tPrivateFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Ghostscript's environment: the search path to start it and the private
// folder as home and temporary folder; nothing else of ours.
std::vector<std::string> GhostscriptEnvironment(const std::string& folder) {
  const char* path = std::getenv("PATH");
  return {std::string("PATH=") + (path ? path : "/usr/bin:/bin"),
          "HOME=" + folder,
          "TMPDIR=" + folder,
          "TMP=" + folder,
          "TEMP=" + folder,
          "LC_ALL=C"};
}

}  // namespace

tPicture DecodeEPS(tBytes data, const tDecodeOptions& opt) {
  tBytes ps = data;
  // DOS EPS binary header: the PostScript section's offset and length.
  if (data.size() >= 30 && data[0] == 0xC5 && data[1] == 0xD0 && data[2] == 0xD3 && data[3] == 0xC6) {
    codec::tByteReader r(data, "EPS");
    r.Skip(4);
    uint32_t off = r.U32LE(), len = r.U32LE();
    if (off > data.size() || len > data.size() - off) codec::Fail("EPS", "invalid PostScript section");
    ps = data.subspan(off, len);
  }
  std::string_view text(reinterpret_cast<const char*>(ps.data()), ps.size());
  tBox box;
  if (!FindBox(text, "%%HiResBoundingBox:", box)) FindBox(text, "%%BoundingBox:", box);
  const double wd = std::ceil(box.x1 - box.x0), hd = std::ceil(box.y1 - box.y0);
  if (!(wd >= 1 && hd >= 1 && wd < 1e9 && hd < 1e9)) codec::Fail("EPS", "invalid bounding box");
  codec::CheckPixelLimit("EPS", static_cast<uint64_t>(wd), static_cast<uint64_t>(hd));
  const uint32_t w = static_cast<uint32_t>(wd), h = static_cast<uint32_t>(hd);

  const tPrivateFolder folder;
  const std::string input = folder.path() + "/page.eps";
  const int fd = ::open(input.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) codec::Fail("EPS", "cannot create a temporary file: %s", std::strerror(errno));
  // Move the drawing so that the bounding box starts at the page origin.
  // Many EPS files leave out showpage; an extra one only makes a second
  // page, which is never read.
  std::string prolog = std::to_string(-box.x0) + " " + std::to_string(-box.y0) + " translate\n";
  const std::string epilog = "\nshowpage\n";
  const bool ok = TryWriteFully(fd, prolog.data(), prolog.size()) == 0 &&
                  TryWriteFully(fd, ps.data(), ps.size()) == 0 && TryWriteFully(fd, epilog.data(), epilog.size()) == 0;
  ::close(fd);
  if (!ok) codec::Fail("EPS", "cannot write a temporary file");

  int pipefd[2];
  if (::pipe2(pipefd, O_CLOEXEC) != 0) codec::Fail("EPS", "cannot create a pipe");
  std::string out_arg = "-sOutputFile=%stdout";
  std::string size_w = "-dDEVICEWIDTHPOINTS=" + std::to_string(w);
  std::string size_h = "-dDEVICEHEIGHTPOINTS=" + std::to_string(h);
  const char* argv[] = {"gs",
                        "-q",
                        "-dSAFER",
                        "-dBATCH",
                        "-dNOPAUSE",
                        "-dNOPROMPT",
                        "-dFIXEDMEDIA",
                        "-dFIXEDRESOLUTION",
                        "-r72",
                        "-sDEVICE=ppmraw",
                        "-dTextAlphaBits=4",
                        "-dGraphicsAlphaBits=4",
                        size_w.c_str(),
                        size_h.c_str(),
                        "-sstdout=%stderr",
                        out_arg.c_str(),
                        "-f",
                        input.c_str(),
                        nullptr};
  const std::vector<std::string> env_strings = GhostscriptEnvironment(folder.path());
  std::vector<char*> env;
  for (const std::string& e : env_strings) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addchdir_np(&fa, folder.path().c_str());
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, "gs", &fa, &attr, const_cast<char* const*>(argv), env.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  ::close(pipefd[1]);
  if (rc != 0) {
    ::close(pipefd[0]);
    codec::Fail("EPS", "cannot start Ghostscript (gs): %s", std::strerror(rc));
  }
  if (opt.progress) opt.progress(tProgressStage::Running, 0, kLoadingText);

  // Read the page; never more than one page's worth of bytes is kept.
  const size_t max_bytes = size_t{w} * h * 3 + 4096;  // rows plus the header
  std::string out;
  bool timed_out = false, full = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeLimitSeconds);
  char buf[65536];
  for (;;) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      timed_out = true;
      break;
    }
    pollfd p{pipefd[0], POLLIN, 0};
    int pr = ::poll(&p, 1, static_cast<int>(left));
    if (pr < 0 && errno == EINTR) continue;
    if (pr == 0) continue;
    ssize_t n = ::read(pipefd[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, std::min(static_cast<size_t>(n), max_bytes - out.size()));
    if (out.size() == max_bytes) {
      full = true;  // the first page is complete; later pages are not wanted
      break;
    }
  }
  ::close(pipefd[0]);
  if (timed_out || full) ::kill(-pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (timed_out) codec::Fail("EPS", "Ghostscript did not finish within %d seconds", kTimeLimitSeconds);

  // Ghostscript writes a binary PPM: "P6", width, height, 255 (comments
  // allowed between them), one white-space byte, then the rows.
  size_t pos = 2;
  auto number = [&]() -> uint64_t {
    for (;;) {
      while (pos < out.size() && std::isspace(static_cast<unsigned char>(out[pos]))) ++pos;
      if (pos < out.size() && out[pos] == '#') {
        while (pos < out.size() && out[pos] != '\n') ++pos;
        continue;
      }
      break;
    }
    uint64_t v = 0;
    size_t digits = 0;
    while (pos < out.size() && std::isdigit(static_cast<unsigned char>(out[pos])) && digits < 12)
      v = v * 10 + uint64_t(out[pos++] - '0'), ++digits;
    return digits ? v : UINT64_MAX;
  };
  if (out.size() < 2 || out.compare(0, 2, "P6") != 0) codec::Fail("EPS", "Ghostscript could not render the page");
  const uint64_t pw = number(), ph = number(), maxval = number();
  if (pw != w || ph != h || maxval != 255) codec::Fail("EPS", "Ghostscript could not render the page");
  const size_t start = pos + 1;
  if (out.size() < start || out.size() - start < size_t{w} * h * 3)
    codec::Fail("EPS", "Ghostscript could not render the page");
  tPicture pic;
  pic.bitmap = tBitmap24(w, h);
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* s = reinterpret_cast<const uint8_t*>(out.data()) + start + size_t{y} * w * 3;
    uint8_t* d = pic.bitmap.Row(y);
    for (uint32_t x = 0; x < w; ++x) d[x * 3] = s[x * 3 + 2], d[x * 3 + 1] = s[x * 3 + 1], d[x * 3 + 2] = s[x * 3];
  }
  return pic;
}

}  // namespace paravis
