#include "imaging/crc32.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "imaging/file_mapping.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

using testing::tTempDir;

struct CheckValue {
  std::string text;
  uint32_t crc;
};
const CheckValue kCheckValues[] = {
    {"", 0x00000000u},
    {"a", 0xE8B7BE43u},
    {"abc", 0x352441C2u},
    {"123456789", 0xCBF43926u},
    {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
};

TEST(CRC32, CheckValuesInEveryForm) {
  tTempDir dir;
  for (const auto& [text, crc] : kCheckValues) {
    SCOPED_TRACE(text);
    EXPECT_EQ(CalcCRC(text.data(), text.size()), crc);
    EXPECT_EQ(~crc32_impl::Table(0xFFFFFFFFu, reinterpret_cast<const uint8_t*>(text.data()), text.size()), crc);
    tMemoryStream memory(text);
    EXPECT_EQ(CalcCRC(memory), crc);
    auto path = dir.WriteFile("f.bin", text);
    EXPECT_EQ(CalcCRC(path.string()), crc);
    TFileStreamWithStoredFileName file(path.string(), tFileMode::Read);
    EXPECT_EQ(CalcCRC(static_cast<tStream&>(file)), crc);
  }
}

// Every implementation against the byte step, over lengths around the block
// sizes of the fast paths, at every alignment within a 16-byte line, with a
// register that is not the usual start value.
TEST(CRC32, ImplementationsAgreeWithTableStep) {
  std::mt19937 rng(12345);
  std::vector<uint8_t> data(70000 + 16);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  const size_t lengths[] = {0,   1,   7,   8,   9,    15,   16,   17,    31,         32,   48,
                            63,  64,  65,  79,  80,   127,  128,  129,   255,        256,  257,
                            271, 319, 511, 512, 1000, 4095, 4096, 65536, 65536 + 63, 70000};
  const bool clmul = crc32_impl::HaveClmul();
  if (!clmul) std::printf("note: no carry-less multiplication on this processor; that path is not run\n");
  const bool vpclmul = crc32_impl::HaveVpclmul();
  if (!vpclmul) std::printf("note: no carry-less multiplication on 512-bit registers here; that path is not run\n");
  for (size_t offset : {0, 1, 3, 8, 15}) {
    for (size_t n : lengths) {
      for (uint32_t start : {0xFFFFFFFFu, 0x00000000u, 0x12345678u}) {
        SCOPED_TRACE(::testing::Message() << "offset " << offset << " length " << n << " start " << start);
        const uint8_t* p = data.data() + offset;
        uint32_t expected = crc32_impl::Table(start, p, n);
        EXPECT_EQ(crc32_impl::Slicing8(start, p, n), expected);
        EXPECT_EQ(UpdateCRC32(start, p, n), expected);
        if (clmul) {
          EXPECT_EQ(crc32_impl::Clmul(start, p, n), expected);
        }
        if (vpclmul) {
          EXPECT_EQ(crc32_impl::Vpclmul(start, p, n), expected);
        }
      }
    }
  }
}

TEST(CRC32, UpdateContinuesAcrossPieces) {
  std::vector<uint8_t> data(5000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
  const uint32_t whole = CalcCRC(data.data(), data.size());
  for (size_t cut : {0, 1, 63, 64, 100, 4095, 5000}) {
    uint32_t r = UpdateCRC32(0xFFFFFFFFu, data.data(), cut);
    r = UpdateCRC32(r, data.data() + cut, data.size() - cut);
    EXPECT_EQ(~r, whole) << "cut " << cut;
  }
}

TEST(CRC32, StreamsAreHashedWholeWhateverTheirPosition) {
  tMemoryStream memory(std::string("123456789"));
  memory.Seek(0, SeekOrigin::End);
  EXPECT_EQ(CalcCRC(static_cast<tStream&>(memory)), 0xCBF43926u);
  EXPECT_EQ(memory.Position(), 0);

  tTempDir dir;
  auto path = dir.WriteFile("nine", "123456789");
  TFileStreamWithStoredFileName file(path.string(), tFileMode::Read);
  file.SetPosition(4);
  EXPECT_EQ(CalcCRC(file), 0xCBF43926u);
  EXPECT_EQ(file.Position(), 4);  // the file form never moves it
}

TEST(CRC32, FileHeldOpenForWritingByAnother) {
  tTempDir dir;
  auto path = dir.WriteFile("busy", "");
  TFileStreamWithStoredFileName writer(path.string(), tFileMode::ReadWrite);
  EXPECT_EQ(CalcCRC(path.string()), 0u);  // empty: nothing is mapped
  writer.Write("abc", 3);
  EXPECT_EQ(CalcCRC(path.string()), 0x352441C2u);
}

TEST(CRC32, Failures) {
  tTempDir dir;
  const std::string missing = (dir.path() / "missing.jpg").string();
  try {
    CalcCRC(missing);
    FAIL() << "no exception";
  } catch (const EFOpenError& e) {
    EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
  }
  EXPECT_THROW(CalcCRC(dir.path().string()), EFOpenError);

  struct OtherStream : tStream {
    size_t Read(void*, size_t) override { return 0; }
    void Write(const void*, size_t) override {}
    int64_t Seek(int64_t, SeekOrigin) override { return 0; }
    int64_t Size() override { return 0; }
  } other;
  try {
    CalcCRC(other);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "CalcCRC: Stream must be either a tCustomMemory~ or tHandlestream!");
  }

  tHandleStream closed(-1, false);
  try {
    CalcCRC(closed);
    FAIL() << "no exception";
  } catch (const EFileMappingError& e) {
    EXPECT_EQ(e.Code(), "SInvalidParams");
  }
}

TEST(FileMapping, ViewsTheWholeFileAndOutlivesTheStream) {
  tTempDir dir;
  std::string content(3 * 4096 + 5, 'x');
  content[0] = 'A';
  content.back() = 'Z';
  auto path = dir.WriteFile("f", content);
  std::unique_ptr<TFileMapping> mapping;
  {
    TFileStreamWithStoredFileName file(path.string(), tFileMode::Read);
    mapping = std::make_unique<TFileMapping>(file);
  }
  ASSERT_EQ(mapping->Size(), content.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapping->Data()), mapping->Size()), content);
  mapping->Close();
  EXPECT_EQ(mapping->Size(), 0u);
  mapping->Close();  // a second close does nothing
}

// A file cut short by another program while it is mapped loses the pages past
// its new end; reading them must give an error, not kill the process.
TEST(FileMapping, FileShortenedWhileMappedIsAnErrorNotACrash) {
  tTempDir dir;
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  auto path = dir.WriteFile("shrinks", std::string(4 * page, 'q'));
  TFileStreamWithStoredFileName file(path.string(), tFileMode::ReadWrite);
  TFileMapping mapping(file);
  ASSERT_EQ(::ftruncate(file.Handle(), static_cast<off_t>(page)), 0);
  uint32_t crc = 0;
  EXPECT_FALSE(crc32_impl::CalcMappedCRC(mapping.Data(), mapping.Size(), &crc));
  // The guard is released again: an intact buffer hashes normally afterwards.
  EXPECT_TRUE(crc32_impl::CalcMappedCRC(mapping.Data(), page, &crc));
  EXPECT_EQ(crc, CalcCRC(std::string(page, 'q').data(), page));
}

// A decoder reading a guarded view of a file that is cut short meanwhile
// (here after all its pages were read) reads zeros where the pages
// vanished, from another thread too, and the guard says so; an intact view
// is untouched. Without the guard the reads would end the process.
TEST(FileMapping, GuardedViewOfAShrunkFileReadsZerosAndSaysSo) {
  tTempDir dir;
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  auto path = dir.WriteFile("shrinks", std::string(4 * page + 7, 'q'));
  TFileStreamWithStoredFileName file(path.string(), tFileMode::ReadWrite);
  TFileMapping mapping(file);
  tZeroFillGuard guard(mapping.Data(), mapping.Size());
  ASSERT_TRUE(guard.Active());
  EXPECT_FALSE(guard.Vanished());
  EXPECT_EQ(std::count(mapping.Data(), mapping.Data() + mapping.Size(), 'q'), 4 * page + 7);
  ASSERT_EQ(::ftruncate(file.Handle(), static_cast<off_t>(page + 1)), 0);
  size_t qs = 0;
  std::thread([&] { qs = std::count(mapping.Data(), mapping.Data() + mapping.Size(), 'q'); }).join();
  EXPECT_TRUE(guard.Vanished());
  // The page holding the new end keeps the bytes before it and reads zeros
  // after it, as any file's last page does.
  EXPECT_EQ(qs, page + 1);
  EXPECT_EQ(std::count(mapping.Data(), mapping.Data() + mapping.Size(), 0), 3 * page + 6);
}

}  // namespace
}  // namespace paravis
