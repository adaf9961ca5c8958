/*
 * Tests memory and file streams: the position after reads, writing past the end, and the file
 * stream's name in open errors.
 */
#include "support/streams.h"

#include <gtest/gtest.h>

#include "testsupport/program_runner.h"

namespace paravis {
namespace {

TEST(Streams, MemoryStreamReadsSeeksAndWrites) {
  tMemoryStream s(std::string_view("hello world"));
  char buf[5];
  s.ReadExact(buf, 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
  EXPECT_EQ(s.Position(), 5);
  // This leaves position 6 of 11 bytes, so writing six bytes overwrites "world" and grows the
  // stream to 12.
  s.Seek(-5, SeekOrigin::End);
  s.Write("WORLD!", 6);
  EXPECT_EQ(s.Size(), 12);
  EXPECT_EQ(std::string(s.data().begin(), s.data().end()), "hello WORLD!");
  EXPECT_THROW(s.ReadExact(buf, 1), EStreamError);
}

TEST(Streams, FileStreamKeepsNameAndReportsItOnFailure) {
  testing::tTempDir dir;
  std::string missing = (dir.path() / "nope.jpg").string();
  try {
    TFileStreamWithStoredFileName f(missing, tFileMode::Read);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_NE(std::string(e.what()).find(missing), std::string::npos);
  }
  auto p = dir.WriteFile("a.bin", "abcdef");
  TFileStreamWithStoredFileName f(p.string(), tFileMode::Read);
  EXPECT_EQ(f.FileName(), p.string());
  EXPECT_EQ(f.Size(), 6);
  char c[3];
  // ReadAt seeks to offset 3 of the 6 bytes and gets exactly the last three.
  EXPECT_EQ(f.ReadAt(3, c, 3), 3u);
  EXPECT_EQ(std::string(c, 3), "def");
  // A directory opened for reading is refused, just like a missing file.
  EXPECT_THROW(TFileStreamWithStoredFileName(dir.path().string(), tFileMode::Read), EFOpenError);
}

}  // namespace
}  // namespace paravis
