// paravis-cli scan, engines and apply-esp with real engine processes.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "database/testing/pvi_builder.h"
#include "engine/testing/photo_maker.h"
#include "testsupport/program_runner.h"

// The process environment, copied into the child's environment in the Ctrl+C test.
extern char** environ;

namespace paravis {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::WriteBytes;
using namespace std::chrono_literals;

std::string Cli() { return testing::BuiltProgram("src/cli/paravis-cli").string(); }
std::string Zoomwell() { return testing::BuiltProgram("src/scaler/zoomwell").string(); }

// Each test gets a temporary folder holding pics, db.pvi and a home root, so the stored settings
// start fresh (the engine list reads "*" with 2), and ZOOMWELL_EXE points the program at the built
// engine.
class ScanCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pics_ = dir_.path() / "pics";
    fs::create_directories(pics_);
    db_ = (dir_.path() / "db.pvi").string();
    options_.home_root = dir_.path() / "home";
    options_.env = {{"ZOOMWELL_EXE", Zoomwell()}};
  }
  testing::tProgramResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), Cli());
    return testing::RunProgram(args, options_);
  }
  testing::tTempDir dir_;
  fs::path pics_;
  std::string db_;
  testing::tProgramOptions options_;
};

TEST_F(ScanCommandTest, ScansIntoANewDatabaseAndARescanAddsNothing) {
  fs::create_directories(pics_ / "sub");
  for (const char* f : {"jpeg.jpg", "png.png", "gif.gif", "ico.ico"})
    fs::copy_file(fs::path(PARAVIS_TESTDATA) / "formats" / f, pics_ / f);
  fs::copy_file(fs::path(PARAVIS_TESTDATA) / "formats" / "bmp.bmp", pics_ / "sub" / "b.bmp");

  // Four pictures at the top plus b.bmp in sub make 5 files; ico.ico is not among the default
  // types, so 4 are picture files, all new.
  auto r = Run({"scan", db_, pics_.string(), "--recursive", "--engine", "*=2"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("files found :            5\n"));
  EXPECT_THAT(r.out, HasSubstr("picture files :          4\n"));
  EXPECT_THAT(r.out, HasSubstr("new in database :        4\n"));
  EXPECT_THAT(r.out, HasSubstr("analyze speed [MB/s] :"));
  // The child's stderr is not a terminal, so the live display stays off.
  EXPECT_THAT(r.err, Not(HasSubstr("Scanned :"))) << "stderr is no terminal: no progress";
  EXPECT_EQ(testing::OpenForReading(db_)->GetCount(), 4);

  // Without --recursive the subfolder is left out; nothing is new.
  r = Run({"scan", db_, pics_.string(), "--types", "jpeg,PNG"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("files found :            4\n"));
  EXPECT_THAT(r.out, HasSubstr("picture files :          2\n"));
  EXPECT_THAT(r.out, HasSubstr("new in database :        0\n"));

  // Usage errors and refused input.
  EXPECT_EQ(Run({"scan", db_, pics_.string(), "--types", "BOGUS"}).exit_code, 2);
  EXPECT_EQ(Run({"scan", db_, pics_.string(), "--engine", "h=99"}).exit_code, 2);
  r = Run({"scan", db_});
  // The missing folder is an EInfMsg, hence exit code 1 rather than 2.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.err, HasSubstr("Select a directory which should be scanned first!"));
}

TEST_F(ScanCommandTest, BrokenPicturesGetOneErrorLineEachAndAreMoved) {
  auto jpeg = testing::MakePhotoLikeJPEG(64, 48, 1);
  WriteBytes(pics_ / "good.jpg", jpeg);
  // The first 300 bytes of a valid JPEG.
  WriteBytes(pics_ / "cut.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 300));
  WriteBytes(pics_ / "empty.jpg", {});
  // A PNG header declaring 100000 x 100000 pixels, then nothing.
  std::vector<uint8_t> huge = {0x89, 'P',  'N',  'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0,
                               1,    0x86, 0xa0, 0,   1,    0x86, 0xa0, 8,    2, 0, 0, 0,  0,   0,   0,   0};
  WriteBytes(pics_ / "huge.png", huge);
  // A fifo and a dangling link must not produce an error line: the checks below require that
  // neither name appears on stderr.
  ASSERT_EQ(::mkfifo((pics_ / "fifo.jpg").c_str(), 0600), 0);
  fs::create_symlink(dir_.path() / "missing.jpg", pics_ / "dangling.jpg");
  const fs::path faulty = dir_.path() / "faulty";

  auto r = Run({"scan", db_, pics_.string(), "--move-faulty", faulty.string()});
  EXPECT_EQ(r.exit_code, 1);
  // Only good.jpg becomes a record.
  EXPECT_THAT(r.out, HasSubstr("new in database :        1\n"));
  // An error line ends with the file's name followed by "}".
  EXPECT_THAT(r.err, HasSubstr("cut.jpg}"));
  EXPECT_THAT(r.err, HasSubstr("huge.png}"));
  EXPECT_THAT(r.err, Not(HasSubstr("fifo.jpg")));
  EXPECT_THAT(r.err, Not(HasSubstr("dangling.jpg")));
  EXPECT_TRUE(fs::exists(faulty / "cut.jpg"));
  EXPECT_TRUE(fs::exists(faulty / "huge.png"));
  EXPECT_FALSE(fs::exists(pics_ / "cut.jpg"));
  EXPECT_TRUE(fs::exists(pics_ / "good.jpg"));
  std::ifstream log(faulty / "!Faulty Pictures.TXT");
  std::string line;
  int lines = 0;
  while (std::getline(log, line)) {
    ++lines;
    EXPECT_THAT(line, HasSubstr("\" -> \"" + faulty.string() + "/"));
  }
  // Exactly two lines, for cut.jpg and huge.png.
  EXPECT_EQ(lines, 2);
}

TEST_F(ScanCommandTest, UnreadablePictureFailsTheScan) {
  WriteBytes(pics_ / "good.jpg", testing::MakePhotoLikeJPEG(64, 48, 1));
  WriteBytes(pics_ / "locked.jpg", testing::MakePhotoLikeJPEG(64, 48, 2));
  fs::permissions(pics_ / "locked.jpg", fs::perms::none);
  std::vector<std::string> args = {"scan", db_, pics_.string()};
  if (::geteuid() == 0) {
    // Root reads any file: run the scan without the capabilities that allow it.
    if (testing::RunProgram({"/usr/bin/setpriv", "--bounding-set", "-dac_override,-dac_read_search", "/bin/true"})
            .exit_code != 0)
      GTEST_SKIP() << "setpriv cannot drop the capabilities here";
    // The same setpriv prefix runs the scanned command itself without the capabilities to override
    // file permissions.
    args.insert(args.begin(), {"/usr/bin/setpriv", "--bounding-set", "-dac_override,-dac_read_search", Cli()});
  } else {
    args.insert(args.begin(), Cli());
  }
  auto r = testing::RunProgram(args, options_);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.out, HasSubstr("failed :                 1\n"));
  EXPECT_THAT(r.out, HasSubstr("new in database :        1\n"));
  // The error protocol line is the quoted path, " : ", then the system's message.
  EXPECT_THAT(r.err, HasSubstr("\"" + (pics_ / "locked.jpg").string() + "\" : Permission denied\n"));
}

TEST_F(ScanCommandTest, CtrlCStopsWithOnlyWholeRecords) {
  // Sixteen large photos and a single engine process keep the scan running long enough to
  // interrupt it.
  for (int i = 0; i < 16; ++i)
    WriteBytes(pics_ / (std::to_string(i) + ".jpg"), testing::MakePhotoLikeJPEG(1600, 1200, uint64_t(i)));
  std::vector<std::pair<std::string, std::string>> env = options_.env;
  testing::AddIsolatedEnvironment(options_.home_root, env);
  std::vector<std::string> envs;
  // The child is started with posix_spawn rather than RunProgram because the test needs its pid to
  // send SIGINT while it runs; the environment is this process's plus the isolated entries.
  for (char** e = environ; *e; ++e) envs.push_back(*e);
  for (auto& [k, v] : env) envs.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {Cli(), "scan", db_, pics_.string(), "--engine", "*=1"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  const std::string out = (dir_.path() / "out").string();
  // stdout goes to a file for the statistics; stderr is discarded.
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  ASSERT_EQ(::posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&fa);
  // Stop once the first record is in the file.
  const auto end = std::chrono::steady_clock::now() + 60s;
  // Polls every 5 ms for at most 60 s; SIGINT is sent even when the wait times out.
  while (std::chrono::steady_clock::now() < end) {
    struct stat st {};
    if (::stat(db_.c_str(), &st) == 0 && st.st_size > 2000) break;
    std::this_thread::sleep_for(5ms);
  }
  ::kill(pid, SIGINT);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A normal exit with code 1 shows that the handler caught the signal instead of the default
  // action killing the process.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string text = testing::ReadFileBytes(out);
  auto db = testing::OpenForReading(db_);
  // No torn record at the end of the file, and the reported new count equals the records actually
  // stored.
  EXPECT_EQ(db->TornBytesIgnored(), 0);
  EXPECT_LT(db->GetCount(), 16);
  EXPECT_THAT(text, HasSubstr("new in database :        " + std::to_string(db->GetCount()) + "\n"));
}

// Photo-like pictures that form groups: each of three photos with a copy
// saved at a lower quality, one at half size, and two photos without a match.
void WriteGroupedPhotos(const fs::path& dir) {
  // Seeds 1 to 5 give 5 originals, 2 copies at quality 45 and 1 half-size copy: 8 files, matching
  // the 8 new records expected below.
  for (uint64_t seed = 1; seed <= 5; ++seed) {
    const tBitmap24 photo = testing::MakePhotoLikeBitmap(1600, 1200, seed);
    const std::string name = "p" + std::to_string(seed);
    WriteBytes(dir / (name + ".jpg"), testing::EncodeJPEG(photo, 92));
    if (seed == 1 || seed == 2) WriteBytes(dir / (name + "_q45.jpg"), testing::EncodeJPEG(photo, 45));
    if (seed == 3) {
      tBitmap24 half(800, 600);
      for (uint32_t y = 0; y < 600; ++y)
        for (uint32_t x = 0; x < 800; ++x)
          for (int c = 0; c < 3; ++c)
            half.Pixel(x, y)[c] =
                uint8_t((photo.Pixel(2 * x, 2 * y)[c] + photo.Pixel(2 * x + 1, 2 * y)[c] +
                         photo.Pixel(2 * x, 2 * y + 1)[c] + photo.Pixel(2 * x + 1, 2 * y + 1)[c] + 2) /
                        4);
      WriteBytes(dir / (name + "_half.jpg"), testing::EncodeJPEG(half, 90));
    }
  }
}

// The groups of a grouped search, each as the set of its file names.
std::set<std::set<std::string>> Groups(const std::string& tsv) {
  // Field 0 of each TSV line is taken as the group and field 4 as the path; lines with fewer than
  // five fields are skipped. Sets make the result independent of the order of groups and files.
  std::map<std::string, std::set<std::string>> blocks;
  std::istringstream in(tsv);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
    if (f.size() >= 5) blocks[f[0]].insert(fs::path(f[4]).filename().string());
  }
  std::set<std::set<std::string>> groups;
  for (auto& [block, names] : blocks) groups.insert(names);
  return groups;
}

TEST_F(ScanCommandTest, FastScanFindsTheGroupsOfTheExactScanAndIsKeptByALaterScan) {
  WriteGroupedPhotos(pics_);
  const std::string exact_db = (dir_.path() / "exact.pvi").string();
  auto r = Run({"scan", exact_db, pics_.string(), "--engine", "*=2"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  r = Run({"scan", db_, pics_.string(), "--engine", "*=2", "--fast"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("new in database :        8\n"));

  auto search = [&](const std::string& db) {
    auto s = Run({"search", db, "--preset", "normal", "--grouped", "--format", "tsv"});
    EXPECT_EQ(s.exit_code, 0) << s.err;
    return Groups(s.out);
  };
  const std::set<std::set<std::string>> expected = {
      {"p1.jpg", "p1_q45.jpg"}, {"p2.jpg", "p2_q45.jpg"}, {"p3.jpg", "p3_half.jpg"}};
  // p4 and p5 match nothing, so both databases must yield exactly these three groups.
  EXPECT_EQ(search(exact_db), expected);
  EXPECT_EQ(search(db_), expected);

  // The fast thumbs are not those of a full decode, and a scan without
  // --fast keeps them: the files have not changed.
  auto thumbs = [](const std::string& file) {
    auto db = testing::OpenForReading(file);
    std::map<std::string, tBitmap24> m;
    // Maps each stored file name to its default thumb's bitmap.
    for (int32_t i = 0; i < db->GetCount(); ++i) m.emplace(db->GetItemFileName(i), db->GetDefaultThumb(i)->GetBMP());
    return m;
  };
  const auto fast = thumbs(db_);
  EXPECT_NE(fast, thumbs(exact_db));
  r = Run({"scan", db_, pics_.string(), "--engine", "*=2"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The rescan without --fast analyzes nothing, and the thumbs compared below stay those of the
  // fast scan.
  EXPECT_THAT(r.out, HasSubstr("analyzed pictures :      0\n"));
  EXPECT_EQ(thumbs(db_), fast);

  // Usage errors.
  for (const auto& args : std::vector<std::vector<std::string>>{{"scan", db_, pics_.string(), "--fast=yes"},
                                                                {"scan", db_, pics_.string(), "--fastest"}}) {
    r = Run(args);
    EXPECT_EQ(r.exit_code, 2) << args.back();
    EXPECT_THAT(r.err, HasSubstr("Usage: paravis-cli scan")) << args.back();
  }
}

TEST_F(ScanCommandTest, EngineHostsAreStoredAndTested) {
  auto r = Run({"engines", "list"});
  // The columns are host, count and token file; the default is the local host with a count of 2.
  EXPECT_EQ(r.out, "*\t2\t\n");
  const std::string token = dir_.WriteFile("token", "t").string();
  EXPECT_EQ(Run({"engines", "set", "*=1", "nas:47021=3", "--engine-token", token}).exit_code, 0);
  // Only the remote host stores the token path.
  EXPECT_EQ(Run({"engines", "list"}).out, "*\t1\t\nnas:47021\t3\t" + token + "\n");
  EXPECT_EQ(Run({"engines", "set", "bad=x"}).exit_code, 2);

  r = Run({"engines", "test", "*=1"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("*\t1\tO.k. - "));
  EXPECT_THAT(r.out, HasSubstr("version 2007_04_04#A, thumb o.k., reads files: yes\n"));
  EXPECT_THAT(r.out, HasSubstr("Machines : 1\nThreads : 1\n"));

  // Hosts over the network say whether a scan would let them read the files.
  const std::string loopback = dir_.WriteFile("loopback-token", "loopback-token").string();
  fs::permissions(loopback, fs::perms::owner_read | fs::perms::owner_write);
  // Two engines listening on a free loopback port: one may read files below pics, the other may
  // not.
  testing::tListeningZoomwell reading(
      {"-listen", "127.0.0.1:0", "--token-file", loopback, "--allow-read", pics_.string()}),
      plain({"-listen", "127.0.0.1:0", "--token-file", loopback});
  // The host is asked to read a file below the map, as a scan would.
  fs::create_directories(pics_ / "sub");
  WriteBytes(pics_ / "sub" / "a.jpg", testing::MakePhotoLikeJPEG(64, 48, 1));
  // A map whose local and remote sides are both the pics folder.
  const std::string map = ",map=" + pics_.string() + ":" + pics_.string();
  const std::string outside = dir_.path().string() + "/elsewhere";
  const struct {
    std::string engine, says;
  } cases[] = {
      {reading.loopback_host() + "=1" + map, "reads files: yes (below " + pics_.string() + ")"},
      {reading.loopback_host() + "=1,map=/home/me/Pictures:" + pics_.string(),
       "reads files: yes (below /home/me/Pictures, not tried: no file found there)"},
      {reading.loopback_host() + "=1,map=" + pics_.string() + ":" + outside,
       "reads files: yes, but not through its path map (The engine host may not read \"" + outside +
           "/sub/a.jpg\": it is not below the folders it may read): pictures are uploaded"},
      {reading.loopback_host() + "=1", "reads files: yes, but without a path map: pictures are uploaded"},
      {plain.loopback_host() + "=1" + map, "reads files: no: pictures are uploaded"},
  };
  for (const auto& c : cases) {
    r = Run({"engines", "test", c.engine, "--engine-token", loopback});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("thumb o.k., " + c.says + "\n")) << c.engine;
  }
  // A map of the whole file system is tried as well (with some file of it).
  r = Run({"engines", "test", reading.loopback_host() + "=1,map=/:" + outside, "--engine-token", loopback});
  EXPECT_THAT(r.out, HasSubstr("thumb o.k., reads files: yes, but not through its path map (")) << r.out;
}

TEST_F(ScanCommandTest, ApplyEspRemovesSmallPictures) {
  // Pictures of 100 × 100, 200 × 60 and 640 × 480; the seed is the width.
  for (auto [name, w, h] : {std::tuple{"small.jpg", 100u, 100u}, {"wide.jpg", 200u, 60u}, {"big.jpg", 640u, 480u}})
    WriteBytes(pics_ / name, testing::MakePhotoLikeJPEG(w, h, w));
  ASSERT_EQ(Run({"scan", db_, pics_.string()}).exit_code, 0);
  // Without a terminal and without --yes the question is answered No, the command ends with exit
  // code 1, and all 3 records stay.
  EXPECT_EQ(Run({"apply-esp", db_}).exit_code, 1) << "no terminal: the question is answered No";
  EXPECT_EQ(testing::OpenForReading(db_)->GetCount(), 3);
  auto r = Run({"apply-esp", db_, "--yes"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "removed 1 of 3 records\n");
  r = Run({"apply-esp", db_, "--yes", "--esp-mode", "xy"});
  EXPECT_EQ(r.out, "removed 1 of 2 records\n");
  // A scan with the filter leaves the small ones out.
  fs::remove(db_);
  // In xy mode only wide.jpg (200 × 60) and big.jpg reach 150 wide and 50 high; small.jpg is only
  // 100 wide.
  r = Run({"scan", db_, pics_.string(), "--min-width", "150", "--min-height", "50", "--esp-mode", "xy"});
  EXPECT_THAT(r.out, HasSubstr("picture files :          2\n"));
}

}  // namespace
}  // namespace paravis
