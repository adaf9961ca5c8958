/*
 * Exercises tCRCList against real files in a temporary folder. It covers the one-time copy of the
 * old file, appends and rewrites with their exact file sizes, and duplicate removal. It also
 * covers the corrupt-length message, the exclusive lock across processes and within one process,
 * and the refusal of FIFOs and device links without hanging.
 */
#include "database/crc_repository.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/einfmsg.h"
#include "support/streams.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;

// Bytes are copied in host order, which matches the file format because le::Store compiles only on
// little-endian hosts.
std::string Entry(uint32_t crc, uint32_t size) {
  std::string e(8, '\0');
  std::memcpy(e.data(), &crc, 4);
  std::memcpy(e.data() + 4, &size, 4);
  return e;
}

class CRCRepositoryTest : public ::testing::Test {
 protected:
  std::string Repo() const { return (tmp_.path() / "data" / "Paravis" / "CRCrepos.dat").string(); }
  std::string Old() const { return (tmp_.path() / "paravis.CRC").string(); }
  testing::tTempDir tmp_;
};

TEST_F(CRCRepositoryTest, FirstStartCreatesTheFileAndCopiesAnOldOneOnce) {
  {
    // With neither file present, the first start creates an empty file; it is then removed so the
    // next start finds only the old file.
    tCRCList repo(Repo(), Old());
    EXPECT_EQ(repo.Count(), 0u);
  }
  EXPECT_EQ(fs::file_size(Repo()), 0u);
  fs::remove(Repo());

  tmp_.WriteFile("paravis.CRC", Entry(0xABCD, 1024));
  {
    tCRCList repo(Repo(), Old());
    EXPECT_TRUE(repo.CheckCRCExists(0xABCD, 1024));
    repo.AddCRC(1, 2);
  }
  EXPECT_EQ(ReadFileBytes(Old()), Entry(0xABCD, 1024)) << "the old file stays as it was";
  EXPECT_EQ(ReadFileBytes(Repo()), Entry(0xABCD, 1024) + Entry(1, 2));
  tmp_.WriteFile("paravis.CRC", Entry(7, 7));
  tCRCList repo(Repo(), Old());
  EXPECT_FALSE(repo.CheckCRCExists(7, 7)) << "later starts ignore the old file";
  EXPECT_EQ(tCRCList::GetHash(0x0000ABCD, 1024), "400+ABCD");
}

TEST_F(CRCRepositoryTest, AppendsAddsAndRewritesOnlyWhenAChangeNeedsIt) {
  fs::create_directories(fs::path(Repo()).parent_path());
  std::ofstream(Repo(), std::ios::binary) << Entry(1, 10) + Entry(2, 20) + Entry(3, 30);
  {
    tCRCList repo(Repo(), "");
    repo.AddCRC(2, 20);    // present: nothing written
    repo.DeleteCRC(9, 9);  // absent: no rewrite
    EXPECT_FALSE(repo.Modified());
    EXPECT_FALSE(repo.CheckCRCExists(2, 30)) << "the pair, not the CRC alone, is the key";
    repo.AddCRC(4, 40);
    EXPECT_EQ(fs::file_size(Repo()), 32u) << "an added pair reaches the file at once";
    repo.AddCRCs({{5, 50}, {1, 10}, {5, 50}, {6, 60}});  // only the new ones, once each
    // Of the four pairs, (1, 10) is stored and (5, 50) repeats, so two entries are appended: 32 +
    // 16 = 48 bytes.
    EXPECT_EQ(fs::file_size(Repo()), 48u);
    repo.DeleteCRC(2, 20);
    EXPECT_TRUE(repo.Modified());
  }
  tCRCList repo(Repo(), "", tCRCList::Mode::ReadOnly);
  // Deleting (2, 20) made the destructor rewrite the file with the five remaining pairs, 5 × 8 =
  // 40 bytes.
  EXPECT_EQ(fs::file_size(Repo()), 40u);
  EXPECT_EQ(repo.Entries(), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 10}, {3, 30}, {4, 40}, {5, 50}, {6, 60}}));
}

TEST_F(CRCRepositoryTest, DuplicateEntriesLoadOnceAndAreWrittenBackOnce) {
  fs::create_directories(fs::path(Repo()).parent_path());
  std::ofstream(Repo(), std::ios::binary) << Entry(5, 50) + Entry(5, 50);
  {
    tCRCList repo(Repo(), "");
    EXPECT_EQ(repo.Count(), 1u);
  }
  // Loading the duplicate set modified_, so the destructor rewrote the file with the pair once.
  EXPECT_EQ(ReadFileBytes(Repo()), Entry(5, 50));
}

TEST_F(CRCRepositoryTest, CorruptLengthIsRefusedWithTheStartUpMessage) {
  fs::create_directories(fs::path(Repo()).parent_path());
  std::ofstream(Repo(), std::ios::binary) << std::string(12, 'x');
  for (auto mode : {tCRCList::Mode::Writable, tCRCList::Mode::ReadOnly}) {
    try {
      tCRCList repo(Repo(), "", mode);
      ADD_FAILURE() << "a 12-byte repository loaded";
    } catch (const std::exception& e) {
      // No other process is to blame: the message does not suggest one.
      EXPECT_EQ(CRCRepositoryStartupMessage(e, Repo()),
                "CRC-File is corrupt, size does not match! (Paravis needs Write-Access to \"" + Repo() + "\"!)");
    }
  }
  EXPECT_EQ(fs::file_size(Repo()), 12u);
}

TEST_F(CRCRepositoryTest, SecondWriterIsRefusedWhileReadersAreNot) {
  // ready tells the parent that the child holds the lock; done tells the child it may finish and
  // write back.
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t pid = fork();
  if (pid == 0) {
    // The child exits with 0 on success, 3 when the pipe handshake fails and 4 when tCRCList
    // throws.
    int code = 0;
    try {
      tCRCList repo(Repo(), "");
      repo.AddCRC(1, 1);
      repo.DeleteCRC(1, 1);
      repo.AddCRC(2, 2);  // modified: written back at the end, while the parent waits
      char c = 'r';
      if (write(ready[1], &c, 1) != 1 || read(done[0], &c, 1) != 1) code = 3;
    } catch (...) {
      code = 4;
    }
    _exit(code);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  try {
    tCRCList second(Repo(), "");
    ADD_FAILURE() << "a second writer opened the repository";
  } catch (const EStreamError& e) {
    EXPECT_EQ(CRCRepositoryStartupMessage(e, Repo()),
              std::string(e.what()) + " (Paravis needs Write-Access to \"" + Repo() +
                  "\"! (Maybe another Paravis process is already running and using this file!))");
  }
  {
    // The reader takes no lock, so it opens while the child holds one; (2, 2) is already on disk
    // because AddCRC appends and syncs.
    tCRCList reader(Repo(), "", tCRCList::Mode::ReadOnly);
    EXPECT_TRUE(reader.CheckCRCExists(2, 2));
  }
  ASSERT_EQ(write(done[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // After the child exits, its written-back file holds only (2, 2), since (1, 1) was deleted.
  tCRCList repo(Repo(), "");  // the written-back file can be taken now
  EXPECT_EQ(repo.Entries(), (std::vector<std::pair<uint32_t, uint32_t>>{{2, 2}}));
  // A second object in the same process is a second writer too.
  EXPECT_THROW(tCRCList(Repo(), ""), EStreamError);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

// A FIFO or a link to a device in the repository's place is refused at once:
// neither an open that waits for a writer nor a read without end.
TEST_F(CRCRepositoryTest, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
  fs::create_directories(fs::path(Repo()).parent_path());
  for (const char* kind : {"fifo", "/dev/zero"}) {
    SCOPED_TRACE(kind);
    fs::remove(Repo());
    // A kind starting with a slash is linked to as a device; otherwise a FIFO is made in the
    // repository's place.
    if (kind[0] == '/')
      fs::create_symlink(kind, Repo());
    else
      ASSERT_EQ(mkfifo(Repo().c_str(), 0600), 0);
    for (auto mode : {tCRCList::Mode::Writable, tCRCList::Mode::ReadOnly}) {
      // Each attempt runs in a child process; if an open or read hangs, alarm kills it after 10
      // seconds, which fails the exit-code expectation.
      EXPECT_EXIT(
          {
            alarm(10);
            try {
              tCRCList repo(Repo(), "", mode);
            } catch (const EStreamError& e) {
              // Exits with 0 only for the not-a-regular-file message, 2 for any other
              // EStreamError, and 1 when the constructor did not throw.
              _exit(std::string(e.what()).find("is not a regular file") != std::string::npos ? 0 : 2);
            }
            _exit(1);
          },
          ::testing::ExitedWithCode(0), "")
          << (mode == tCRCList::Mode::Writable ? "writable" : "read-only");
    }
  }
}

}  // namespace
}  // namespace paravis
