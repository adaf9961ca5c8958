// Tests of the engine service with real zoomwell server processes: every test
// process has its own HOME and XDG folders, so its local server and
// registration are its own.
#include <gmock/gmock.h>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "engine/memory_budget.h"
#include "engine/rpc/engine_server.h"
#include "engine/rpc/local_activation.h"
#include "engine/rpc/read_policy.h"
#include "engine/rpc/server_roles.h"
#include "engine/rpc/zoomwell.grpc.pb.h"
#include "engine/rpc/zw_engine.h"
#include "engine/testing/photo_maker.h"
#include "engine/thread_zoomwell.h"
#include "imaging/codecs/bmp_encoder.h"
#include "imaging/crc32.h"
#include "support/einfmsg.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::BuiltProgram;
using ::testing::HasSubstr;
using testing::ReadFileBytes;
using Bytes = std::vector<uint8_t>;

testing::tProgramOptions InRoot(const fs::path& root) {
  testing::tProgramOptions o;
  o.home_root = root;
  return o;
}

std::string Zoomwell() { return BuiltProgram("src/scaler/zoomwell").string(); }

// Processes the owner's events until `done` or the time is up.
bool SpinUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

bool ProcessGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// A large photo-like JPEG: its job runs long enough to be caught busy.
const std::vector<uint8_t>& BigPicture() {
  static const std::vector<uint8_t> jpeg = testing::MakePhotoLikeJPEG(4000, 3000, 7);
  return jpeg;
}

// An engine whose events are recorded.
struct tRecordingEngine {
  TZWEngine engine;
  std::vector<tZWProcessData> results;
  std::vector<std::string> lost;
  tRecordingEngine() {
    engine.OnProcessComplete = [this](TZWEngine&, const tZWProcessData& d) { results.push_back(d); };
    engine.OnLost = [this](TZWEngine&, const std::string& why) { lost.push_back(why); };
  }
  void Upload(const std::vector<uint8_t>& bytes) {
    tMemoryView view(bytes);
    BulkTransferStream(view, false, engine);
  }
  tZWProcessData RunJob(const std::vector<uint8_t>& bytes) {
    Upload(bytes);
    return Interpolate();
  }
  // The job on the file the engine's host reads itself.
  tZWProcessData RunReadJob(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    engine.ReadFile(zoomwell::SeenFile(file.string(), st));
    return Interpolate();
  }
  // The same in one call: the host reads the file and starts the job.
  tZWProcessData RunReadThenJob(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    const size_t before = results.size();
    EXPECT_EQ(engine.ReadFileThenInterpolate(zoomwell::SeenFile(file.string(), st)), "");
    return Result(before);
  }
  tZWProcessData Interpolate() {
    const size_t before = results.size();
    EXPECT_EQ(engine.Interpolate(), "");
    return Result(before);
  }
  tZWProcessData Result(size_t before) {
    EXPECT_TRUE(SpinUntil([&] { return results.size() > before; }, 60s));
    return results.empty() ? tZWProcessData() : results.back();
  }
};

class EngineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "engine_rpc_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }
  void SetUp() override { ::setenv("ZOOMWELL_EXE", Zoomwell().c_str(), 1); }
};

// --- the client's upload algorithm, without a server

struct tChunk {
  size_t array_size;
  int32_t transfered, left;
  friend bool operator==(const tChunk&, const tChunk&) = default;
};

TEST(BulkTransferStreamTest, SplitsIntoChunksOfAtMost130048Bytes) {
  struct Case {
    size_t size;
    std::vector<tChunk> calls;
  };
  const Case cases[] = {
      {0, {{0, 0, 0}}},
      {1, {{1, 1, 0}}},
      {130048, {{130048, 130048, 0}}},
      {130049, {{130048, 130048, 1}, {1, 1, 0}}},
      {2 * 130048 + 5, {{130048, 130048, 130053}, {130048, 130048, 5}, {5, 5, 0}}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(c.size);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    tMemoryView view(bytes);
    std::vector<tChunk> calls;
    std::vector<uint8_t> received;
    BulkTransferStream(view, false, [&](std::span<const uint8_t> data, int32_t transfered, int32_t left) {
      calls.push_back({data.size(), transfered, left});
      received.insert(received.end(), data.begin(), data.begin() + transfered);
    });
    EXPECT_EQ(calls, c.calls) << "size " << c.size;
    EXPECT_EQ(received, bytes) << "size " << c.size;
  }
}

TEST(BulkTransferStreamTest, AStreamEndingEarlyFailsInsteadOfSendingAPartialUpload) {
  // A file that shrank while it was sent: the size said more than there was.
  class tShrunk : public tMemoryStream {
   public:
    using tMemoryStream::tMemoryStream;
    int64_t Size() override { return 200000; }
  } stream(std::string(150000, 'x'));
  int calls = 0;
  EXPECT_THROW(BulkTransferStream(stream, false, [&](auto, int32_t, int32_t) { ++calls; }), EInfMsg);
  EXPECT_EQ(calls, 1);
}

// --- one engine object through the local server

TEST_F(EngineTest, ResultEqualsTheInProcessJobAtChunkEdgesAndDefaultSize) {
  tRecordingEngine e;
  EXPECT_EQ(e.engine.Max_X(), 20);
  EXPECT_EQ(e.engine.Max_Y(), 20);
  const std::vector<uint8_t> png = ReadFileBytes<Bytes>(fs::path(PARAVIS_TESTDATA) / "formats/png.png");
  for (size_t size : {size_t{130048}, size_t{130049}}) {
    std::vector<uint8_t> file = png;
    file.resize(size, 0);  // trailing bytes after the picture
    int calls = 0;
    tMemoryView view(file);
    BulkTransferStream(view, false, [&](std::span<const uint8_t> d, int32_t t, int32_t l) {
      ++calls;
      e.engine.BulkTransfer(d, t, l);
    });
    EXPECT_EQ(calls, size == 130048 ? 1 : 2);
    size_t before = e.results.size();
    ASSERT_EQ(e.engine.Interpolate(), "");
    ASSERT_TRUE(SpinUntil([&] { return e.results.size() > before; }, 60s));
    const tZWProcessData& got = e.results.back();
    ASSERT_EQ(got.kind, tZWProcessData::Kind::Result) << got.text;

    tZoomwellResult local = RunZoomwellJob(file, tZoomwellSettings{});
    ASSERT_FALSE(local.failed()) << local.error;
    EXPECT_EQ(got.bitmap, Bytes(local.bmp_bytes().begin(), local.bmp_bytes().end()));
    EXPECT_EQ(got.bitmap.size(), 54u + 20 * 20 * 3);  // 20 x 20 unless told otherwise
    EXPECT_EQ(got.fingerprint, std::vector<uint8_t>(local.his_id.begin(), local.his_id.end()));
    EXPECT_EQ(got.crc, CalcCRC(file.data(), file.size()));
    EXPECT_EQ(got.work_counter, local.work_counter);
  }
}

TEST_F(EngineTest, VersionAndPing) {
  TZWEngine engine;
  tZWVersionInfo v = engine.VersionID();
  EXPECT_EQ(v.Version, "2007_04_04#A");
  EXPECT_GT(v.CPU_Freq, 0);
  EXPECT_GT(v.RAM_Physical, 0);
  int pings = 0;
  engine.OnPing = [&](TZWEngine&, int32_t) { ++pings; };
  // The owner is blocked in Ping; the reader thread answers.
  EXPECT_TRUE(engine.Ping());
  EXPECT_EQ(pings, 1);
}

// A value put again into the same object is not sent again; a new object
// (after Disconnect, as after a lost engine) starts from its defaults and
// must get every value put, also one its predecessor already had.
TEST_F(EngineTest, PropertiesPutAgainReachEveryNewObject) {
  TZWEngine engine;
  engine.SetFastDecode(true);
  engine.SetFastDecode(true);
  EXPECT_TRUE(engine.FastDecode());
  engine.SetPriorityBoost(false);
  EXPECT_FALSE(engine.PriorityBoost());
  engine.Disconnect();
  EXPECT_FALSE(engine.FastDecode()) << "a new object starts with its defaults";
  engine.SetFastDecode(true);
  EXPECT_TRUE(engine.FastDecode());
  engine.SetFastDecode(false);
  EXPECT_FALSE(engine.FastDecode());
  // Puts batched into one round trip arrive all the same.
  engine.Disconnect();
  engine.BeginPuts();
  engine.SetMax_X(31);
  engine.SetMax_Y(17);
  engine.SetStretch(false);
  engine.SetFastDecode(true);
  engine.EndPuts();
  EXPECT_EQ(engine.Max_X(), 31);
  EXPECT_EQ(engine.Max_Y(), 17);
  EXPECT_FALSE(engine.Stretch());
  EXPECT_TRUE(engine.FastDecode());
}

TEST_F(EngineTest, BusyAndCancelDuringAJob) {
  tRecordingEngine e;
  e.Upload(BigPicture());
  ASSERT_EQ(e.engine.Interpolate(), "");
  try {
    e.engine.Interpolate();
    ADD_FAILURE() << "a second Interpolate succeeded";
  } catch (const EZWEngineError& err) {
    EXPECT_STREQ(err.what(), "Zoomwell-Engine is already busy!");
    EXPECT_FALSE(err.lost());
  }
  uint8_t byte = 0;
  EXPECT_THROW(e.engine.BulkTransfer({&byte, 1}, 1, 0), EZWEngineError);
  e.engine.Cancel();
  // Cancelled during a job: no result, busy for good.
  SpinUntil([] { return false; }, 1500ms);
  EXPECT_TRUE(e.results.empty());
  try {
    e.engine.BulkTransfer({&byte, 1}, 1, 0);
    ADD_FAILURE() << "the engine took an upload after a cancelled job";
  } catch (const EZWEngineError& err) {
    EXPECT_STREQ(err.what(), "Zoomwell-Engine is already busy!");
  }
}

TEST_F(EngineTest, CancelWhileIdleSuppressesLaterResults) {
  tRecordingEngine e;
  e.engine.Cancel();
  e.Upload(ReadFileBytes<Bytes>(fs::path(PARAVIS_TESTDATA) / "formats/png.png"));
  ASSERT_EQ(e.engine.Interpolate(), "");
  // The job runs and ends (the object becomes idle again) but delivers nothing.
  uint8_t byte = 0;
  EXPECT_TRUE(SpinUntil(
      [&] {
        try {
          e.engine.BulkTransfer({&byte, 1}, 1, 0);
          return true;
        } catch (const EZWEngineError&) {
          return false;
        }
      },
      30s));
  SpinUntil([] { return false; }, 200ms);
  EXPECT_TRUE(e.results.empty());
}

TEST_F(EngineTest, JobErrorsArriveAsText) {
  tRecordingEngine e;
  // Nothing uploaded: a job on no bytes.
  ASSERT_EQ(e.engine.Interpolate(), "");
  ASSERT_TRUE(SpinUntil([&] { return !e.results.empty(); }, 30s));
  EXPECT_EQ(e.results.back().kind, tZWProcessData::Kind::Text);
  EXPECT_EQ(e.results.back().text, "unknown picture format");
  // An upload that never completed makes no thumb of half a file.
  const std::vector<uint8_t> png = ReadFileBytes<Bytes>(fs::path(PARAVIS_TESTDATA) / "formats/png.png");
  e.engine.BulkTransfer({png.data(), 100}, 100, static_cast<int32_t>(png.size() - 100));
  ASSERT_EQ(e.engine.Interpolate(), "");
  ASSERT_TRUE(SpinUntil([&] { return e.results.size() == 2; }, 30s));
  EXPECT_THAT(e.results.back().ErrorText(), HasSubstr("incomplete"));
  // A small file that declares a huge picture fails the job, not the server.
  std::vector<uint8_t> huge = {0x89, 'P', 'N', 'G',  '\r', '\n', 0x1a, '\n', 0,    0, 0, 13, 'I', 'H', 'D',
                               'R',  0,   1,   0x86, 0xa0, 0,    1,    0x86, 0xa0, 8, 2, 0,  0,   0};
  uint32_t crc = CalcCRC(huge.data() + 12, 17);
  for (int shift : {24, 16, 8, 0}) huge.push_back(static_cast<uint8_t>(crc >> shift));
  huge.insert(huge.end(), {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82});
  EXPECT_THAT(e.RunJob(huge).ErrorText(), HasSubstr("exceeds the limit"));
  EXPECT_TRUE(e.engine.Ping());
}

// --- the protocol below the wrapper

class tRawSession {
 public:
  explicit tRawSession(std::shared_ptr<grpc::Channel> channel, const std::string& token = {})
      : stub_(zoomwell::ZWEngine::NewStub(channel)) {
    if (!token.empty()) ctx_.AddMetadata(zoomwell::kTokenMetadataKey, token);
    stream_ = stub_->Session(&ctx_);
  }
  ~tRawSession() {
    stream_->WritesDone();
    ctx_.TryCancel();
    zoomwell::ServerMessage ignored;
    while (stream_->Read(&ignored)) {
    }
    stream_->Finish().ok();
  }
  // Sends a call and returns its reply; events in between are not answered.
  zoomwell::Reply Call(zoomwell::ClientMessage msg) {
    msg.set_call_id(++id_);
    stream_->Write(msg);
    zoomwell::ServerMessage in;
    while (stream_->Read(&in))
      if (in.call_id() == id_) return in.reply();
    ADD_FAILURE() << "the stream ended";
    return {};
  }
  // The next message from the server (an event), or nullopt when the stream ended.
  std::optional<zoomwell::ServerMessage> Next() {
    zoomwell::ServerMessage in;
    if (!stream_->Read(&in)) return std::nullopt;
    return in;
  }
  zoomwell::Reply Upload(std::optional<std::string> data, int32_t transfered, int32_t left) {
    zoomwell::ClientMessage m;
    auto* b = m.mutable_bulk_transfer();
    if (data) b->set_data(*data);
    b->set_transfered(transfered);
    b->set_bytes_left(left);
    return Call(m);
  }

 private:
  std::unique_ptr<zoomwell::ZWEngine::Stub> stub_;
  grpc::ClientContext ctx_;
  std::unique_ptr<grpc::ClientReaderWriter<zoomwell::ClientMessage, zoomwell::ServerMessage>> stream_;
  uint64_t id_ = 0;
};

std::shared_ptr<grpc::Channel> LocalChannel() {
  std::string socket = zoomwell::LocalSocketPath();
  zoomwell::EnsureLocalServer(socket);
  return grpc::CreateChannel(zoomwell::UnixAddress(socket), grpc::InsecureChannelCredentials());
}

TEST_F(EngineTest, ServerRefusesBadUploadsBeforeAllocating) {
  tRawSession s(LocalChannel());
  struct Case {
    std::optional<std::string> data;
    int32_t transfered, left;
    const char* error;
  };
  const Case cases[] = {
      {std::nullopt, 0, 0, "Data-Block is not an OleVariant-Array!"},
      {"abcde", 10, 0, "holds 5 bytes but announces 10"},
      {"abcde", -1, 0, "negative"},
      {"abcde", 5, 2147483647, "exceeds the engine's limit of 1073741824 bytes"},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(s.Upload(c.data, c.transfered, c.left).error(), HasSubstr(c.error));
  }
  // A chunk that does not continue the upload it belongs to.
  EXPECT_EQ(s.Upload("abcde", 5, 10).error(), "");
  EXPECT_THAT(s.Upload("abcde", 5, 10).error(), HasSubstr("does not fit"));
}

TEST_F(EngineTest, PingNeedsAnEventSinkAndAnAnswerWithinFiveSeconds) {
  tRawSession s(LocalChannel());
  zoomwell::ClientMessage ping;
  ping.mutable_ping();
  EXPECT_EQ(s.Call(ping).error(), "No event sink is connected to the engine!");

  zoomwell::ClientMessage connect;
  connect.set_connect_events(true);
  ASSERT_EQ(s.Call(connect).error(), "");
  auto start = std::chrono::steady_clock::now();
  zoomwell::Reply r = s.Call(ping);  // the ping event goes unanswered
  EXPECT_EQ(r.error(), "");
  EXPECT_FALSE(r.bool_value());
  EXPECT_GE(std::chrono::steady_clock::now() - start, 4900ms);
}

// --- limits of an engine host, served in this process so that its memory
// budget can be looked at

zoomwell::tEngineServerOptions WithBudget(tMemoryBudget& budget) {
  zoomwell::tEngineServerOptions options;
  options.memory_budget = &budget;
  return options;
}

class tInProcessHost {
 public:
  explicit tInProcessHost(zoomwell::tEngineServerOptions options) : server_(std::move(options)) {
    server_.AddListener("127.0.0.1:0", grpc::InsecureServerCredentials(), &port_);
    server_.Start();
  }
  /// A host with the default options and `budget`.
  explicit tInProcessHost(tMemoryBudget& budget) : tInProcessHost(WithBudget(budget)) {}
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  std::shared_ptr<grpc::Channel> Channel() const {
    grpc::ChannelArguments args;
    args.SetMaxReceiveMessageSize(-1);  // results of any size
    return grpc::CreateCustomChannel(Address(), grpc::InsecureChannelCredentials(), args);
  }
  zoomwell::tEngineServer& server() { return server_; }

 private:
  zoomwell::tEngineServer server_;
  int port_ = 0;
};

TEST_F(EngineTest, AnAnnouncedUploadTakesMemoryOnlyAsItsBytesArrive) {
  tMemoryBudget budget(int64_t{4} << 30);
  tInProcessHost host(budget);
  {
    tRawSession s(host.Channel());
    // One byte of an announced gigabyte.
    ASSERT_EQ(s.Upload("x", 1, (1 << 30) - 1).error(), "");
    EXPECT_LE(budget.reserved(), int64_t{2} << 20);
    // The share grows with what arrives.
    const std::string chunk(zoomwell::kBulkChunkSize, 'y');
    int64_t received = 1;
    for (int i = 0; i < 40; ++i) {
      received += chunk.size();
      ASSERT_EQ(s.Upload(chunk, zoomwell::kBulkChunkSize, static_cast<int32_t>((int64_t{1} << 30) - received)).error(),
                "");
    }
    EXPECT_GE(budget.reserved(), received);
    EXPECT_LE(budget.reserved(), 2 * received + (int64_t{1} << 20));
  }
  // The end of the session gives everything back.
  EXPECT_TRUE(SpinUntil([&] { return budget.reserved() == 0; }, 10s));
}

TEST_F(EngineTest, UploadsBeyondTheMemoryBudgetAreRefused) {
  tMemoryBudget budget(int64_t{3} << 20);
  tInProcessHost host(budget);
  tRawSession a(host.Channel()), b(host.Channel());
  EXPECT_THAT(a.Upload("x", 1, 4 << 20).error(),
              HasSubstr("The upload of 4194305 bytes exceeds the engine host's memory budget of 3145728 bytes!"));
  // Two uploads of 2 MiB: the first takes its memory, the second finds none.
  const std::string chunk(zoomwell::kBulkChunkSize, 'y');
  auto upload = [&](tRawSession& s) {
    int32_t left = 2 << 20;
    while (left > 0) {
      const int32_t n = std::min<int32_t>(left, zoomwell::kBulkChunkSize);
      left -= n;
      const std::string error = s.Upload(chunk.substr(0, n), n, left).error();
      if (!error.empty()) return error;
    }
    return std::string();
  };
  EXPECT_EQ(upload(a), "");
  EXPECT_THAT(upload(b), HasSubstr("The engine host has no memory left for this upload"));
  // The refused upload gave back what it had; the other one keeps its share.
  EXPECT_EQ(budget.reserved(), 2 << 20);
}

// A result holds its share of the budget (its BMP file twice: the job's
// bitmap beside the file, then the reply message beside its serialised
// bytes) until the reply has been written to the client, however long the
// client takes to read it.
TEST_F(EngineTest, AResultKeepsItsShareOfTheBudgetUntilTheClientHasReadIt) {
  tMemoryBudget budget(int64_t{1} << 30);
  tInProcessHost host(budget);
  tRawSession s(host.Channel());
  auto put = [&](zoomwell::Member member, std::optional<int32_t> int_value, bool bool_value = false) {
    zoomwell::ClientMessage m;
    m.mutable_put()->set_member(member);
    if (int_value)
      m.mutable_put()->set_int_value(*int_value);
    else
      m.mutable_put()->set_bool_value(bool_value);
    return s.Call(m).error();
  };
  ASSERT_EQ(put(zoomwell::MAX_X, 4000), "");
  ASSERT_EQ(put(zoomwell::MAX_Y, 4000), "");
  ASSERT_EQ(put(zoomwell::REMOVE_BORDER, std::nullopt, false), "");
  ASSERT_EQ(put(zoomwell::AUTO_LEVEL, std::nullopt, false), "");
  zoomwell::ClientMessage connect;
  connect.set_connect_events(true);
  ASSERT_EQ(s.Call(connect).error(), "");
  const std::vector<uint8_t> picture = BitmapToBMPFile(tBitmap24(8, 8));
  const auto size = static_cast<int32_t>(picture.size());
  ASSERT_EQ(s.Upload(std::string(picture.begin(), picture.end()), size, 0).error(), "");
  zoomwell::ClientMessage interpolate;
  interpolate.mutable_interpolate();
  ASSERT_EQ(s.Call(interpolate).error(), "");

  // 4000 x 4000 pixels: a BMP file of 48 MB, far more than the connection
  // takes in while the client reads nothing. The job reserved the result
  // twice; once the upload is freed, only that share is left.
  const uint64_t pixels = uint64_t{4000} * 4000 * 3, file = 54 + pixels;
  const auto share = static_cast<int64_t>(2 * pixels);
  ASSERT_TRUE(SpinUntil([&] { return budget.reserved() == share; }, 30s)) << budget.reserved();
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(budget.reserved(), share);
  std::optional<zoomwell::ServerMessage> event = s.Next();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->process_complete().result().bitmap().size(), file);
  EXPECT_TRUE(SpinUntil([&] { return budget.reserved() == 0; }, 10s)) << budget.reserved();
}

// The result's BMP file goes into the reply without a copy (a copy is memory
// the budget does not hold), and a damaged picture's words go with it.
TEST(ResultMessage, MovesTheBmpFileAndCarriesTheDamage) {
  tZoomwellResult result;
  result.bmp_file.assign(1 << 20, 'x');
  result.crc = 7;
  result.work_counter = 9;
  result.damage = "Premature end of JPEG file";
  const char* bytes = result.bmp_file.data();
  const zoomwell::ProcessComplete m = zoomwell::ResultMessage(std::move(result));
  ASSERT_TRUE(m.has_result());
  EXPECT_EQ(m.result().bitmap().data(), bytes);
  EXPECT_EQ(m.result().crc(), 7u);
  EXPECT_EQ(m.result().work_counter(), 9);
  EXPECT_EQ(m.result().damage(), "Premature end of JPEG file");

  tZoomwellResult failed;
  failed.error = "unknown picture format";
  EXPECT_EQ(zoomwell::ResultMessage(std::move(failed)).error_text(), "unknown picture format");
}

TEST_F(EngineTest, AHostServesALimitedNumberOfSessions) {
  zoomwell::tEngineServerOptions options;
  options.max_sessions = 2;
  tInProcessHost host(options);
  auto engine_on = [&](TZWEngine& e) {
    e.RemoteMachineName = host.Address();
    return e.Max_X();
  };
  TZWEngine a, b, c;
  EXPECT_EQ(engine_on(a), 20);
  EXPECT_EQ(engine_on(b), 20);
  try {
    engine_on(c);
    ADD_FAILURE() << "a third session was served";
  } catch (const EZWEngineError& err) {
    EXPECT_THAT(err.what(), HasSubstr("it already serves its limit of 2 sessions"));
  }
  a.Disconnect();
  EXPECT_TRUE(SpinUntil([&] { return host.server().Objects() == 1; }, 10s));
  c.Disconnect();
  EXPECT_EQ(engine_on(c), 20);
}

TEST_F(EngineTest, ASecondHostOnAPortInUseIsRefused) {
  testing::tListeningZoomwell first({"-listen", "127.0.0.1:0", "--no-token"});
  ASSERT_GT(first.port(), 0);
  // A second host that bound as well would serve until the time-out ends it.
  auto r = testing::RunProgram({"/usr/bin/timeout", "30", Zoomwell(), "-listen", first.loopback_host(), "--no-token"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "zoomwell: Cannot listen on " + first.loopback_host() + ": address already in use\n");
}

// --- the server process

TEST_F(EngineTest, OneServerForAllObjectsStartedFromTheRegistrationEndsAfterTheLast) {
  ::unsetenv("ZOOMWELL_EXE");
  fs::path root = fs::path(std::getenv("HOME")).parent_path();
  ASSERT_EQ(testing::RunProgram({Zoomwell(), "/RegServer"}, InRoot(root)).exit_code, 0);
  ASSERT_EQ(zoomwell::RegisteredExecutable(), Zoomwell());

  std::string socket = zoomwell::LocalSocketPath();
  TZWEngine a, b;
  a.Connect();
  b.Connect();
  pid_t pid = zoomwell::ServerPid(socket);
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(a.Ping());
  EXPECT_TRUE(b.Ping());
  a.Disconnect();
  std::this_thread::sleep_for(4s);
  EXPECT_FALSE(ProcessGone(pid)) << "the server ended while an object was alive";
  b.Disconnect();
  auto end = std::chrono::steady_clock::now() + 15s;
  while (!ProcessGone(pid) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(ProcessGone(pid));
  EXPECT_FALSE(zoomwell::ServerAnswers(socket));
  // The next object starts a new server.
  EXPECT_EQ(b.Max_X(), 20);
  EXPECT_NE(zoomwell::ServerPid(socket), pid);
}

TEST_F(EngineTest, KilledServerFailsTheClientsCalls) {
  tRecordingEngine e;
  e.Upload(BigPicture());
  ASSERT_EQ(e.engine.Interpolate(), "");
  pid_t pid = zoomwell::ServerPid(zoomwell::LocalSocketPath());
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  ASSERT_TRUE(SpinUntil([&] { return !e.lost.empty(); }, 10s));
  try {
    e.engine.Max_X();
    ADD_FAILURE() << "a call to a killed engine succeeded";
  } catch (const EZWEngineError& err) {
    EXPECT_TRUE(err.lost());
  }
  EXPECT_TRUE(e.results.empty());
}

TEST_F(EngineTest, RegistrationSwitchesInAnySpelling) {
  fs::path root = fs::path(std::getenv("HOME")).parent_path();
  for (const char* reg : {"/REGSERVER", "-regserver", "--RegServer"}) {
    zoomwell::RemoveRegistration();
    EXPECT_EQ(testing::RunProgram({Zoomwell(), reg}, InRoot(root)).exit_code, 0) << reg;
    EXPECT_EQ(zoomwell::RegisteredExecutable(), Zoomwell()) << reg;
  }
  for (const char* unreg : {"/UnRegServer", "--unregserver"}) {
    zoomwell::WriteRegistration("/x");
    EXPECT_EQ(testing::RunProgram({Zoomwell(), unreg}, InRoot(root)).exit_code, 0) << unreg;
    EXPECT_FALSE(fs::exists(zoomwell::RegistrationFilePath())) << unreg;
  }
}

// --- remote hosts on loopback

TEST_F(EngineTest, RemoteHostNeedsTheToken) {
  testing::tTempDir dir;
  fs::path token = dir.WriteFile("token", "s3cret-token\n");
  fs::path wrong = dir.WriteFile("wrong", "not-the-token\n");
  testing::tListeningZoomwell server({"-listen", "127.0.0.1:0", "--token-file", token.string()});
  ASSERT_GT(server.port(), 0);
  const std::string host = "127.0.0.1:" + std::to_string(server.port());

  tRecordingEngine good;
  good.engine.RemoteMachineName = host;
  good.engine.TokenFile = token.string();
  EXPECT_TRUE(good.engine.Ping());
  EXPECT_EQ(good.RunJob(ReadFileBytes<Bytes>(fs::path(PARAVIS_TESTDATA) / "formats/png.png")).kind,
            tZWProcessData::Kind::Result);

  for (const std::string& token_file : {wrong.string(), std::string()}) {
    TZWEngine bad;
    bad.RemoteMachineName = host;
    bad.TokenFile = token_file;
    try {
      bad.Connect();
      ADD_FAILURE() << "connected with token file '" << token_file << "'";
    } catch (const EZWEngineError& err) {
      EXPECT_THAT(err.what(), HasSubstr("wrong or missing token"));
    }
  }
}

TEST_F(EngineTest, RemoteHostOverTls) {
  testing::tTempDir dir;
  const fs::path cert = dir.path() / "cert.pem", key = dir.path() / "key.pem";
  const std::string make_cert =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost "
      "-addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout " +
      key.string() + " -out " + cert.string() + " >/dev/null 2>&1";
  if (std::system(make_cert.c_str()) != 0) GTEST_SKIP() << "openssl cannot make a test certificate";
  fs::path token = dir.WriteFile("token", "tls-token");
  testing::tListeningZoomwell server({"-listen", "127.0.0.1:0", "--token-file", token.string(), "--tls-cert",
                                      cert.string(), "--tls-key", key.string()});
  ASSERT_GT(server.port(), 0);
  TZWEngine engine;
  engine.RemoteMachineName = "127.0.0.1:" + std::to_string(server.port());
  engine.TokenFile = token.string();
  engine.CACertFile = cert.string();
  EXPECT_TRUE(engine.Ping());
  // Without TLS the host does not talk.
  TZWEngine plain;
  plain.RemoteMachineName = engine.RemoteMachineName;
  plain.TokenFile = token.string();
  EXPECT_THROW(plain.Connect(), EZWEngineError);
}

// --- hosts that no client can lock

// A TCP connection to 127.0.0.1:port that sends nothing.
int IdleConnection(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// Whether the host closes `fd` within `limit` (reading what it sends meanwhile).
bool ClosedByHost(int fd, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(std::max(left.count(), int64_t{0}))) <= 0) return false;
    char buffer[256];
    if (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) <= 0) return true;
  }
}

TEST_F(EngineTest, AHostKeepsAcceptingWhenIdleConnectionsOutnumberItsDescriptors) {
  testing::tListeningZoomwell host({"-listen", "127.0.0.1:0", "--no-token"}, 128);
  ASSERT_GT(host.port(), 0);
  std::vector<int> idle;
  for (int i = 0; i < 300; ++i) idle.push_back(IdleConnection(host.port()));
  EXPECT_EQ(std::count(idle.begin(), idle.end(), -1), 0);
  std::this_thread::sleep_for(500ms);  // the host takes them in meanwhile
  for (int fd : idle) ::close(fd);
  TZWEngine engine;
  engine.RemoteMachineName = host.loopback_host();
  EXPECT_EQ(engine.Max_X(), 20);
}

TEST_F(EngineTest, ConnectionsThatSayNothingAndAddressesWithTooManyAreClosed) {
  testing::tListeningZoomwell host(
      {"-listen", "127.0.0.1:0", "--no-token", "--handshake-timeout", "1", "--max-connections-per-address", "2"});
  ASSERT_GT(host.port(), 0);
  const int a = IdleConnection(host.port()), b = IdleConnection(host.port());
  // A third one from the same address is closed as soon as it is accepted.
  const int c = IdleConnection(host.port());
  EXPECT_TRUE(ClosedByHost(c, 5s));
  EXPECT_FALSE(ClosedByHost(a, 0ms));
  // The first two said nothing: closed after the handshake time-out.
  EXPECT_TRUE(ClosedByHost(a, 10s));
  EXPECT_TRUE(ClosedByHost(b, 10s));
  for (int fd : {a, b, c}) ::close(fd);
  // Their places are free again.
  TZWEngine engine;
  engine.RemoteMachineName = host.loopback_host();
  EXPECT_EQ(engine.Max_X(), 20);
}

TEST_F(EngineTest, ASessionWithoutCallsIsEndedAndTheClientHearsWhy) {
  zoomwell::tEngineServerOptions options;
  options.idle_session = 1s;
  tInProcessHost host(options);
  tRecordingEngine idle, busy;
  idle.engine.RemoteMachineName = busy.engine.RemoteMachineName = host.Address();
  ASSERT_TRUE(idle.engine.Ping());
  // A session whose client keeps calling stays.
  ASSERT_TRUE(SpinUntil([&] { return busy.engine.Ping() && !idle.lost.empty(); }, 10s));
  EXPECT_EQ(idle.lost[0], "The engine host ended the session: no call for 1 seconds");
  EXPECT_EQ(busy.RunJob(ReadFileBytes<Bytes>(fs::path(PARAVIS_TESTDATA) / "formats/png.png")).kind,
            tZWProcessData::Kind::Result);
  EXPECT_TRUE(SpinUntil([&] { return host.server().Objects() == 1; }, 10s));
}

TEST_F(EngineTest, TlsAndTokenFilesAreNamedWithWhatIsWrongWithThem) {
  testing::tTempDir dir;
  const fs::path cert = dir.path() / "cert.pem", key = dir.path() / "key.pem", other = dir.path() / "other.pem";
  const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost -keyout ";
  if (std::system((make + key.string() + " -out " + cert.string() + " >/dev/null 2>&1").c_str()) != 0 ||
      std::system(("openssl genrsa -out " + other.string() + " 2048 >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "openssl cannot make a test certificate";
  const fs::path garbage = dir.WriteFile("garbage.pem", "not a PEM file\n");
  const fs::path token = dir.WriteFile("token", "s3cret");
  ::chmod(token.c_str(), 0644);
  struct Case {
    fs::path cert, key;
    std::string error;
  };
  const Case cases[] = {
      {garbage, key, "The TLS certificate \"" + garbage.string() + "\" holds no PEM certificate"},
      {cert, garbage, "The TLS key \"" + garbage.string() + "\" holds no PEM private key"},
      {cert, other, "The TLS key \"" + other.string() + "\" does not belong to the certificate \"" + cert.string()},
  };
  for (const Case& c : cases) {
    auto r = testing::RunProgram({Zoomwell(), "-listen", "127.0.0.1:0", "--token-file", token.string(), "--tls-cert",
                                  c.cert.string(), "--tls-key", c.key.string()});
    EXPECT_EQ(r.exit_code, 1) << c.error;
    EXPECT_THAT(r.err, HasSubstr(c.error));
    // The token file is readable by everyone: said, as ssh says it of keys.
    EXPECT_THAT(r.err,
                HasSubstr("warning: the token file \"" + token.string() + "\" can be read by other users (mode 0644)"));
  }
  TZWEngine engine;
  engine.RemoteMachineName = "127.0.0.1:1";
  engine.CACertFile = garbage.string();
  try {
    engine.Connect();
    ADD_FAILURE() << "connected with a CA file that holds no certificate";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "The CA file \"" + garbage.string() + "\" holds no PEM certificate");
  }
}

TEST_F(EngineTest, ListenWithoutTokenOnlyOnLoopbackWithNoToken) {
  auto r = testing::RunProgram({Zoomwell(), "-listen", "127.0.0.1:0"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_THAT(r.err, HasSubstr("--token-file"));
  testing::tListeningZoomwell open({"-listen", "[::1]:0", "--no-token"});
  ASSERT_GT(open.port(), 0);
  TZWEngine engine;
  engine.RemoteMachineName = "[::1]:" + std::to_string(open.port());
  EXPECT_EQ(engine.Max_Y(), 20);
  // SIGTERM ends the host in order.
  engine.Disconnect();
  EXPECT_EQ(open.Kill(SIGTERM), 0);
}

// --- files the engine's host reads itself

void ExpectSameJob(const tZWProcessData& read, const tZWProcessData& uploaded, const std::string& what) {
  EXPECT_EQ(read.kind, uploaded.kind) << what;
  EXPECT_EQ(read.text, uploaded.text) << what;
  EXPECT_EQ(read.bitmap, uploaded.bitmap) << what;
  EXPECT_EQ(read.fingerprint, uploaded.fingerprint) << what;
  EXPECT_EQ(read.crc, uploaded.crc) << what;
  EXPECT_EQ(read.work_counter, uploaded.work_counter) << what;
  EXPECT_EQ(read.damage, uploaded.damage) << what;
}

// This computer's engine reads every file its user may read; what it makes
// of a file is exactly what it makes of the file's upload, for every type
// (and for a file that is no picture, and an empty one).
TEST_F(EngineTest, TheLocalEngineReadsFilesAndMakesWhatAnUploadMakes) {
  tRecordingEngine e;
  ASSERT_TRUE(e.engine.ReadsFiles());
  ASSERT_TRUE(e.engine.Capabilities().read_then_interpolate);
  testing::tTempDir dir;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(PARAVIS_TESTDATA) / "formats"))
    files.push_back(entry.path());
  files.push_back(dir.WriteFile("empty.jpg", ""));
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    const tZWProcessData uploaded = e.RunJob(ReadFileBytes<Bytes>(file));
    ExpectSameJob(e.RunReadJob(file), uploaded, file.filename().string());
    ExpectSameJob(e.RunReadThenJob(file), uploaded, file.filename().string() + " (one call)");
  }
}

// A file that changed after the client looked at it is refused with the
// reason, however little changed; the client then uploads what is there now.
TEST_F(EngineTest, AFileChangedAfterTheClientSawItIsNotRead) {
  tRecordingEngine e;
  testing::tTempDir dir;
  const std::vector<uint8_t> png = ReadFileBytes<Bytes>(fs::path(PARAVIS_TESTDATA) / "formats/png.png");
  const fs::path file = dir.path() / "p.png";
  testing::WriteBytes(file, png);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  const zoomwell::tSeenFile seen = zoomwell::SeenFile(file.string(), st);
  struct Case {
    const char* what;
    std::function<void(zoomwell::tSeenFile&)> change;
  };
  const Case cases[] = {
      {"size", [](zoomwell::tSeenFile& s) { s.size += 1; }},
      {"time by a nanosecond", [](zoomwell::tSeenFile& s) { s.mtime_ns -= 1; }},
      {"inode (replaced by a copy)", [](zoomwell::tSeenFile& s) { s.inode += 1; }},
      {"device", [](zoomwell::tSeenFile& s) { s.device += 1; }},
  };
  for (const Case& c : cases) {
    zoomwell::tSeenFile then = seen;
    c.change(then);
    for (const bool one_call : {false, true}) {
      const std::string what = std::string(c.what) + (one_call ? " (one call)" : "");
      try {
        if (one_call)
          e.engine.ReadFileThenInterpolate(then);
        else
          e.engine.ReadFile(then);
        ADD_FAILURE() << what << ": read";
      } catch (const EZWEngineError& err) {
        EXPECT_FALSE(err.lost()) << what;
        EXPECT_THAT(err.what(), HasSubstr("changed after the client saw it")) << what;
      }
      // No job started and nothing of it is held: a job now runs on no bytes.
      EXPECT_EQ(e.Interpolate().text, "unknown picture format") << what;
    }
  }
  e.engine.ReadFile(seen);
  EXPECT_EQ(e.Interpolate().crc, CalcCRC(png.data(), png.size()));
  // The job reads the file: one that grows after the call fails the job.
  e.engine.ReadFile(seen);
  std::ofstream(file, std::ios::binary | std::ios::app).put('\0');
  EXPECT_THAT(e.Interpolate().text, HasSubstr("changed while the engine host read it"));
}

// A file queued while the object's job runs gets the next job, wherever the
// call falls: while the job runs, between its end and its result, or after
// the result (the object idle again, when the host starts it at once). The
// results come in the order of the calls, each with its own file's CRC. A
// file the host refuses to queue leaves the running job alone, and Cancel
// drops a queued file with the job.
TEST_F(EngineTest, AQueuedFileGetsTheNextJobInOrder) {
  tRecordingEngine e;
  ASSERT_TRUE(e.engine.Capabilities().read_queue);
  const fs::path formats = fs::path(PARAVIS_TESTDATA) / "formats";
  const std::vector<fs::path> files = {formats / "png.png", formats / "bmp.bmp", formats / "gif.gif",
                                       formats / "pcx.pcx", formats / "tga.tga"};
  auto seen = [](const fs::path& f) {
    struct stat st {};
    EXPECT_EQ(::stat(f.c_str(), &st), 0);
    return zoomwell::SeenFile(f.string(), st);
  };
  auto crc = [](const fs::path& f) { return CalcCRC(f.string()); };
  for (int round = 0; round < 120; ++round) {
    const fs::path& a = files[size_t(round) % files.size()];
    const fs::path& b = files[size_t(round + 1) % files.size()];
    const size_t before = e.results.size();
    ASSERT_EQ(e.engine.ReadFileThenInterpolate(seen(a)), "");
    std::this_thread::sleep_for((round % 40) * 25us);
    ASSERT_EQ(e.engine.ReadFileThenInterpolate(seen(b), true), "");
    ASSERT_TRUE(SpinUntil([&] { return e.results.size() >= before + 2; }, 60s)) << "round " << round;
    EXPECT_EQ(e.results[before].crc, crc(a)) << "round " << round;
    EXPECT_EQ(e.results[before + 1].crc, crc(b)) << "round " << round;
  }

  testing::tTempDir dir;
  const fs::path big = dir.path() / "big.bmp";
  testing::WriteBytes(big, BitmapToBMPFile(testing::MakePhotoLikeBitmap(3000, 2000, 3)));
  zoomwell::tSeenFile changed = seen(files[0]);
  changed.size += 1;
  size_t before = e.results.size();
  ASSERT_EQ(e.engine.ReadFileThenInterpolate(seen(big)), "");
  EXPECT_THROW(e.engine.ReadFileThenInterpolate(changed, true), EZWEngineError);
  ASSERT_TRUE(SpinUntil([&] { return e.results.size() > before; }, 60s));
  EXPECT_EQ(e.results[before].crc, crc(big));
  EXPECT_EQ(e.Interpolate().text, "unknown picture format");  // nothing was held

  // A job long enough that the cancel comes while it runs also on a loaded
  // machine (the big one above was done now and then before it came).
  const fs::path bigger = dir.path() / "bigger.bmp";
  testing::WriteBytes(bigger, BitmapToBMPFile(testing::MakePhotoLikeBitmap(6000, 4000, 3)));
  before = e.results.size();
  ASSERT_EQ(e.engine.ReadFileThenInterpolate(seen(bigger)), "");
  ASSERT_EQ(e.engine.ReadFileThenInterpolate(seen(files[0]), true), "");
  e.engine.Cancel();
  SpinUntil([] { return false; }, 500ms);
  EXPECT_EQ(e.results.size(), before);
}

// A file cut short while its job reads it, at any moment from before the
// job starts to after it ends: the job either finishes on the whole file
// or fails because the file changed, and the host goes on (a page that
// vanishes under the decoder raises SIGBUS, which must not end it). The
// thumb of a finished job is the whole file's.
TEST_F(EngineTest, AFileCutShortWhileItsJobReadsItFailsTheJobNotTheHost) {
  tRecordingEngine e;
  testing::tTempDir dir;
  const std::vector<uint8_t> bmp = BitmapToBMPFile(testing::MakePhotoLikeBitmap(2000, 1500, 7));
  const tZWProcessData whole = e.RunJob(bmp);
  ASSERT_EQ(whole.ErrorText(), "");
  const fs::path file = dir.path() / "cut.bmp";
  int changed = 0;
  for (int round = 0; round < 24; ++round) {
    testing::WriteBytes(file, bmp);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    e.engine.ReadFile(zoomwell::SeenFile(file.string(), st));
    std::thread cut([&] {
      std::this_thread::sleep_for(round * 500us);
      EXPECT_EQ(::truncate(file.c_str(), static_cast<off_t>(bmp.size() / 3)), 0);
    });
    const tZWProcessData r = e.Interpolate();
    cut.join();
    ASSERT_TRUE(e.lost.empty()) << "round " << round << ": " << e.lost.front();
    if (r.ErrorText().empty()) {
      ExpectSameJob(r, whole, "round " + std::to_string(round));
    } else {
      EXPECT_THAT(r.ErrorText(), HasSubstr("changed while the engine host read it")) << "round " << round;
      ++changed;
    }
  }
  EXPECT_GT(changed, 0);
}

// A host with --allow-read opens only regular files below its folders, as
// the kernel resolves them beneath each folder: none of these is read.
TEST_F(EngineTest, AHostReadsNothingOutsideTheFoldersItMayRead) {
  testing::tTempDir dir;
  const fs::path allowed = dir.path() / "pictures", outside = dir.path() / "private";
  fs::create_directories(allowed / "sub");
  fs::create_directories(outside);
  fs::create_directories(dir.path() / "picturesX");
  const std::vector<uint8_t> png = ReadFileBytes<Bytes>(fs::path(PARAVIS_TESTDATA) / "formats/png.png");
  for (const fs::path& f :
       {allowed / "in.png", allowed / "sub/in.png", outside / "secret.png", dir.path() / "picturesX/secret.png"})
    testing::WriteBytes(f, png);
  fs::create_symlink(outside / "secret.png", allowed / "abs_link.png");
  fs::create_symlink("../private/secret.png", allowed / "rel_link.png");
  fs::create_symlink("../../private", allowed / "sub/dir_link");
  fs::create_symlink("/proc/self/root" + (outside / "secret.png").string(), allowed / "proc_link.png");
  fs::create_symlink("/dev/zero", allowed / "device_link");
  fs::create_symlink("in.png", allowed / "inner_link.png");  // stays inside: read
  ASSERT_EQ(::mkfifo((allowed / "fifo.png").c_str(), 0600), 0);
  // A device of its own where the test may make one (root).
  const bool device = ::mknod((allowed / "null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;

  tMemoryBudget budget(int64_t{1} << 30);
  zoomwell::tEngineServerOptions options = WithBudget(budget);
  options.read_policy = zoomwell::tReadPolicy::Below({allowed.string() + "/"});
  tInProcessHost host(options);
  tRecordingEngine e;
  e.engine.RemoteMachineName = host.Address();
  ASSERT_TRUE(e.engine.ReadsFiles());

  const std::string a = allowed.string();
  struct Case {
    std::string path;
    const char* error;  // nullptr: read
  };
  const Case cases[] = {
      {a + "/in.png", nullptr},
      {a + "//sub/./../in.png", "not below the folders it may read"},
      {a + "/sub/in.png", nullptr},
      {a + "/inner_link.png", nullptr},
      {a + "/../private/secret.png", "not below the folders it may read"},
      {a + "/sub/../../private/secret.png", "not below the folders it may read"},
      {(outside / "secret.png").string(), "not below the folders it may read"},
      {(dir.path() / "picturesX/secret.png").string(), "not below the folders it may read"},
      {"pictures/in.png", "not below the folders it may read"},
      {a, "not below the folders it may read"},
      {a + "/abs_link.png", "leads out of the folders it may read"},
      {a + "/rel_link.png", "leads out of the folders it may read"},
      {a + "/sub/dir_link/secret.png", "leads out of the folders it may read"},
      {a + "/proc_link.png", "leads out of the folders it may read"},
      {a + "/device_link", "leads out of the folders it may read"},
      {a + "/fifo.png", "not a regular file"},
      {a + "/sub", "not a regular file"},
      {a + "/missing.png", "No such file or directory"},
  };
  for (const Case& c : cases) {
    struct stat st {};
    ::stat(c.path.c_str(), &st);  // what a client would have seen
    try {
      e.engine.ReadFile(zoomwell::SeenFile(c.path, st));
      EXPECT_EQ(c.error, nullptr) << c.path << " was read";
      if (!c.error) {
        EXPECT_EQ(e.Interpolate().crc, CalcCRC(png.data(), png.size())) << c.path;
      }
    } catch (const EZWEngineError& err) {
      ASSERT_NE(c.error, nullptr) << c.path << ": " << err.what();
      EXPECT_THAT(err.what(), HasSubstr(c.error)) << c.path;
    }
  }
  if (device) {
    struct stat st {};
    ::stat((allowed / "null").c_str(), &st);
    EXPECT_THROW(e.engine.ReadFile(zoomwell::SeenFile(a + "/null", st)), EZWEngineError);
  }
  // A host without folders reads nothing and says so.
  tInProcessHost closed(WithBudget(budget));
  TZWEngine plain;
  plain.RemoteMachineName = closed.Address();
  EXPECT_FALSE(plain.ReadsFiles());
  EXPECT_THROW(plain.ReadFile(zoomwell::SeenFile(a + "/in.png", {})), EZWEngineError);
}

// A read takes its memory from the host's budget as an upload does.
TEST_F(EngineTest, AReadCountsAgainstTheMemoryBudget) {
  testing::tTempDir dir;
  const fs::path big = dir.WriteFile("big.bin", std::string(3 << 20, 'x'));
  tMemoryBudget budget(int64_t{2} << 20);
  zoomwell::tEngineServerOptions options = WithBudget(budget);
  options.read_policy = zoomwell::tReadPolicy::Below({dir.path().string()});
  tInProcessHost host(options);
  TZWEngine engine;
  engine.RemoteMachineName = host.Address();
  struct stat st {};
  ASSERT_EQ(::stat(big.c_str(), &st), 0);
  try {
    engine.ReadFile(zoomwell::SeenFile(big.string(), st));
    ADD_FAILURE() << "read beyond the budget";
  } catch (const EZWEngineError& err) {
    EXPECT_THAT(err.what(), HasSubstr("exceeds the engine host's memory budget of 2097152 bytes"));
  }
  EXPECT_EQ(budget.reserved(), 0);
}

// A host from before the capability question answers it UNIMPLEMENTED: it
// reads no files, and its clients upload.
class tOldHostService final : public zoomwell::ZWEngine::Service {
  grpc::Status Session(grpc::ServerContext*,
                       grpc::ServerReaderWriter<zoomwell::ServerMessage, zoomwell::ClientMessage>* stream) override {
    zoomwell::ClientMessage in;
    while (stream->Read(&in)) {
      zoomwell::ServerMessage out;
      out.set_call_id(in.call_id());
      out.mutable_reply()->set_int_value(20);
      if (in.call_id() != 0) stream->Write(out);
    }
    return grpc::Status::OK;
  }
};

TEST_F(EngineTest, AnOldHostIsAskedAndReadsNoFiles) {
  tOldHostService service;
  grpc::ServerBuilder builder;
  int port = 0;
  builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
  builder.RegisterService(&service);
  std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
  ASSERT_GT(port, 0);
  TZWEngine engine;
  engine.RemoteMachineName = "127.0.0.1:" + std::to_string(port);
  EXPECT_EQ(engine.Max_X(), 20);
  EXPECT_FALSE(engine.ReadsFiles());
  engine.Disconnect();
  server->Shutdown(std::chrono::system_clock::now() + 1s);
}

}  // namespace
}  // namespace paravis
