// paravis-cli engines: the stored engine host list and the engine test.
#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "cli/commands.h"
#include "cli/scan_command.h"
#include "engine/rpc/zw_engine.h"
#include "scan/esp.h"
#include "scan/host_test.h"
#include "support/einfmsg.h"
#include "support/streams.h"

namespace paravis::cli {

// The command's help entry, built once: its usage lines, its long description, the two file
// options and the positional words, with the first word limited to list, set or test.
const tCommandLine& EnginesLine() {
  static const tCommandLine line{
      "engines",
      "list, set or test the Zoomwell engine hosts",
      {"list", "set ENGINE... [--engine-token FILE] [--engine-ca FILE]",
       "test [ENGINE...] [--engine-token FILE] [--engine-ca FILE]"},
      "list: the stored engine hosts, one \"HOST<TAB>COUNT<TAB>TOKEN FILE\" line\n"
      "each, with \"<TAB>LOCAL:REMOTE\" for a host with a path map ('*' is this\n"
      "computer; without stored hosts '*' with 2 clients).\n"
      "set: replaces the stored list; ENGINE is HOST[:PORT][=COUNT][,map=LOCAL:REMOTE]\n"
      "(COUNT 0 to 10, default 2), '*' for this computer, IPv6 as [addr]:port. A\n"
      "map tells where a host on shared storage finds the pictures below the folder\n"
      "LOCAL: the host reads them itself as the same path below REMOTE (it must\n"
      "allow that folder with --allow-read); other files are sent. The token and\n"
      "CA files are stored with each remote host.\n"
      "test: for every host with clients (the stored list, or the ENGINEs given):\n"
      "connect, version, ping and one thumb, with the host's version and clock,\n"
      "and whether the host reads the picture files itself (this computer's engines\n"
      "read every file, another host those below its path map, which it is asked\n"
      "to read a file below; the others are uploaded); then the totals. Exit code\n"
      "1 when a host failed.\n",
      {{"engine-token", tValueKind::kFile, false, "token file of the remote engine hosts"},
       {"engine-ca", tValueKind::kFile, false, "CA certificate for TLS to the remote hosts"}},
      {{"list|set|test", tValueKind::kWord, false, {"list", "set", "test"}}, {"ENGINE", tValueKind::kWord, true}}};
  return line;
}

namespace {

/// A small 32 x 24 colour-gradient BMP file.
std::vector<uint8_t> TestPicture() {
  // Follows the BMP format: 54 bytes are the 14-byte file header plus the 40-byte info header.
  // Each row is 32 × 3 = 96 bytes, a multiple of four, so no padding is needed; size = 54 + 96 ×
  // 24 = 2358.
  const uint32_t w = 32, h = 24, row = w * 3, size = 54 + row * h;
  std::vector<uint8_t> b(size, 0);
  // Writes v little-endian, as BMP stores it.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  // One plane and 24 bits per pixel; the fields not set stay zero.
  b[26] = 1;
  b[28] = 24;
  put32(34, row * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &b[54 + y * row + x * 3];
      // BMP pixels are stored blue, green, red: blue rises with x (0 to 248), green with y (0 to
      // 230), and red falls with x.
      p[0] = uint8_t(x * 8);
      p[1] = uint8_t(y * 10);
      p[2] = uint8_t(255 - x * 8);
    }
  return b;
}

struct tTotals {
  // Sums over the hosts that reported a version: machine count, client threads, CPU MHz and RAM in
  // MB.
  int machines = 0, threads = 0;
  double mhz = 0, mb = 0;
};

/// Makes one thumb of the test picture on `engine`; throws what went wrong.
void TestThumb(TZWEngine& engine) {
  bool done = false;
  tZWProcessData result;
  // Set before the picture is sent, so a completion that arrives at once is not missed.
  engine.OnProcessComplete = [&](TZWEngine&, const tZWProcessData& d) {
    result = d;
    done = true;
  };
  engine.SetMax_X(24);
  engine.SetMax_Y(24);
  const std::vector<uint8_t> picture = TestPicture();
  tMemoryView view(picture);
  BulkTransferStream(view, false, engine);
  // Interpolate returns an error text; an empty text means the request was started.
  const std::string r = engine.Interpolate();
  if (!r.empty()) throw std::runtime_error(r);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Pumps Qt events for up to 30 seconds, so the completion callback can run on this thread.
  while (!done && std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  if (!done) throw std::runtime_error("no thumb within 30 seconds");
  if (!result.ErrorText().empty()) throw std::runtime_error("thumb failed: " + result.ErrorText());
}

/// Tests one host; returns the result text (an error text on failure).
bool TestHost(const tZWServer& s, tTotals& totals, std::string& text) {
  using tOutcome = tEngineHostTest::tOutcome;
  // An outdated host fails at once and adds nothing to the totals.
  const tEngineHostTest test = TestEngineHost(s, TestThumb);
  const tZWVersionInfo& v = test.version;
  if (test.outcome == tOutcome::kOutdated) {
    text = "outdated version! (" + v.Version + ")";
    return false;
  }
  // A host counts once its engine told a current version.
  if (!v.Version.empty()) {
    ++totals.machines;
    totals.threads += s.count;
    totals.mhz += v.CPU_Freq;
    // Whole MB by integer division before the conversion; the summary divides the sum by 1024 for
    // GB.
    totals.mb += double(v.RAM_Physical / 1048576);
  }
  // Any outcome other than kOk or kNoPing uses the test's own error text.
  switch (test.outcome) {
    case tOutcome::kOk:
      text = StrFormat("O.k. - %d MHz / %s KB, version %s, thumb o.k., %s", v.CPU_Freq,
                       FormatNumber(double(v.RAM_Physical) / 1024.0).c_str(), v.Version.c_str(),
                       FileReadingText(s, test).c_str());
      return true;
    case tOutcome::kNoPing:
      text = "bidirectional communication impossible!";
      return false;
    default:
      text = test.error;
      return false;
  }
}

}  // namespace

int RunEngines(const std::vector<std::string>& args) {
  tArgs a(args, EnginesLine().options);
  const auto& pos = a.Positional();
  if (pos.empty()) throw tUsageError("list, set or test?");
  const std::string& what = pos[0];
  // Everything after the subcommand word is an ENGINE spec.
  const std::vector<std::string> specs(pos.begin() + 1, pos.end());
  if (what == "list") {
    if (!specs.empty()) throw tUsageError("list takes no arguments");
    for (const tZWServer& s : GetZWSERVERs()) {
      std::printf("%s\t%d\t%s", s.host.c_str(), s.count, s.token_file.c_str());
      if (!s.map.empty()) std::printf("\t%s", PathMapText(s.map).c_str());
      std::printf("\n");
    }
    return 0;
  }
  if (what == "set") {
    if (specs.empty()) throw tUsageError("set needs at least one ENGINE");
    // Replaces the whole stored list; a bad spec throws from EnginesFromSpecs before anything is
    // stored.
    SetZWSERVERs(EnginesFromSpecs(specs, a));
    return 0;
  }
  if (what == "test") {
    // The thumb wait pumps Qt events, so the application object is set up before any host is
    // tested.
    EnsureCoreApplication();
    // Specs given on the command line are tested without being stored.
    const std::vector<tZWServer> servers = specs.empty() ? GetZWSERVERs() : EnginesFromSpecs(specs, a);
    tTotals totals;
    bool failed = false;
    for (const tZWServer& s : servers) {
      // A host with no clients is skipped and does not make the command fail.
      if (s.count == 0) {
        std::printf("%s\t%d\tskipped (no clients)\n", s.host.c_str(), s.count);
        continue;
      }
      std::string text;
      if (!TestHost(s, totals, text)) failed = true;
      std::printf("%s\t%d\t%s\n", s.host.c_str(), s.count, text.c_str());
    }
    std::printf("Machines : %d\nThreads : %d\nSpeed : %s GHz\nRAM : %s GB\n", totals.machines, totals.threads,
                FormatNumber(totals.mhz / 1000.0).c_str(), FormatNumber(totals.mb / 1024.0).c_str());
    // Exit code 1 when any tested host failed; the totals are printed either way.
    return failed ? 1 : 0;
  }
  throw tUsageError("unknown engines command \"" + what + "\"");
}

}  // namespace paravis::cli
