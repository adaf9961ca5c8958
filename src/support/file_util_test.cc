/*
 * Exercises tReplacementFile inside a temporary folder. The cases are a commit that replaces the
 * target whole with the given mode, an uncommitted write and a refused CommitNew that both leave
 * the target and the folder as they were, and errors that keep their errno, operation and file
 * name.
 */
#include "support/file_util.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "testsupport/program_runner.h"

namespace paravis {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::tTempDir;

// Counts the folder's entries, to check that no temporary file is left beside the target.
size_t Entries(const fs::path& folder) {
  return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(ReplacementFile, ReplacesTheTargetWholeWithTheGivenMode) {
  tTempDir dir;
  const fs::path target = dir.WriteFile("db", "old");
  // More than the write buffer holds, so that buffered and direct writes meet.
  const std::string big(5 << 20, 'x');
  {
    tReplacementFile out(target, 0640);
    out.Write("head", 4);
    // 5 MiB exceeds the 4 MiB buffer, so this flushes "head" and writes directly at offset 4.
    out.Write(big.data(), big.size());
    out.Write("tail", 4);
    EXPECT_EQ(out.Position(), int64_t(big.size() + 8));
    // Offset 0 lies in bytes already in the file; WriteAt first flushes "tail" and then overwrites
    // "head".
    out.WriteAt(0, "HEAD", 4);
    EXPECT_EQ(ReadFileBytes(target), "old") << "untouched until the commit";
    ::close(out.Commit(false));
  }
  EXPECT_EQ(ReadFileBytes(target), "HEAD" + big + "tail");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // One entry: the temporary file became db instead of staying beside it.
  EXPECT_EQ(Entries(dir.path()), 1u);
}

TEST(ReplacementFile, WithoutACommitOrWhenTheNameIsTakenTheTargetStaysAsItWas) {
  tTempDir dir;
  const fs::path target = dir.WriteFile("out.jpg", "theirs");
  {
    tReplacementFile out(target, 0644);
    out.Write("mine", 4);
  }
  {
    tReplacementFile out(target, 0644);
    out.Write("mine", 4);
    // out.jpg exists, so CommitNew refuses and leaving the scope removes the temporary file.
    EXPECT_FALSE(out.CommitNew());
  }
  EXPECT_EQ(ReadFileBytes(target), "theirs");
  EXPECT_EQ(Entries(dir.path()), 1u);
  tReplacementFile out(dir.path() / "new.jpg", 0644);
  out.Write("mine", 4);
  EXPECT_TRUE(out.CommitNew());
  EXPECT_EQ(ReadFileBytes(dir.path() / "new.jpg"), "mine");
  EXPECT_EQ(Entries(dir.path()), 2u);
}

TEST(ReplacementFile, FailuresKeepTheirSystemErrorAndName) {
  tTempDir dir;
  try {
    // The folder does not exist, so creating the temporary file fails with ENOENT. The message
    // names the temporary file, whose name starts with the target path and a dot.
    tReplacementFile out(dir.path() / "missing" / "db", 0644);
    FAIL();
  } catch (const EFileError& e) {
    EXPECT_EQ(e.err(), ENOENT);
    EXPECT_EQ(e.what_failed(), "Cannot create");
    EXPECT_EQ(std::string(e.what()).rfind("Cannot create \"" + (dir.path() / "missing" / "db.").string(), 0), 0u)
        << e.what();
  }
  fs::create_directory(dir.path() / "folder");
  // The temporary file beside the folder can be created, but renaming a file over a directory
  // fails with EISDIR, and the error names the target.
  tReplacementFile out(dir.path() / "folder", 0644);
  try {
    out.Commit(false);
    FAIL();
  } catch (const EFileError& e) {
    EXPECT_EQ(e.err(), EISDIR);
    EXPECT_EQ(std::string(e.what()), "Cannot replace \"" + (dir.path() / "folder").string() + "\": Is a directory");
  }
}

}  // namespace
}  // namespace paravis
