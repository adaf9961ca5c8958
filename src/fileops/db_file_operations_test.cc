/*
 * Tests tDbFileOperations against a real freedesktop trash. A delete to the trash must leave one
 * well-formed .trashinfo entry per file, whose Path= value percent-decodes back to the original
 * path, and moving the trashed file there must bring back its content. Other tests check that a
 * failing file or a guard objection gives one error line while the rest of the batch goes on. They
 * also check that a name too long for the trash keeps the file and says why. The trash is looked
 * up under XDG_DATA_HOME.
 */
#include "fileops/db_file_operations.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "support/needful_things.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;

// Value of one hex digit in either case, or -1 for any other character; PercentDecode treats -1 as
// malformed.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// What a file manager's restore does with the value of a Path= line. Empty
// when the value is not a well-formed percent-encoded path.
std::string PercentDecode(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    const unsigned char c = value[i];
    if (c == '%') {
      // A '%' needs two hex digits after it: for "a%4", i + 2 equals the size, so the value is
      // rejected.
      if (i + 2 >= value.size() || HexDigit(value[i + 1]) < 0 || HexDigit(value[i + 2]) < 0) return {};
      // Example: "%41" gives 4 * 16 + 1 = 65, 'A'; i then skips past both digits.
      out.push_back(char(HexDigit(value[i + 1]) * 16 + HexDigit(value[i + 2])));
      i += 2;
    } else if (c <= ' ' || c >= 0x7F) {
      return {};  // the format allows no raw control, blank or non-ASCII byte
    } else {
      out.push_back(char(c));
    }
  }
  return out;
}

// The trash of the isolated home: original path (decoded) -> name in files/.
std::map<std::string, std::string> TrashedOriginals(std::vector<std::string>& malformed) {
  // XDG_DATA_HOME must be set, since getenv's result goes straight into fs::path.
  const fs::path trash = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash";
  std::map<std::string, std::string> found;
  if (!fs::is_directory(trash / "info")) return found;
  for (const auto& e : fs::directory_iterator(trash / "info")) {
    const std::string info = e.path().filename().string();
    const std::string text = ReadFileBytes(e.path());
    std::istringstream lines(text);
    std::string line, path;
    int path_lines = 0;
    bool header = std::getline(lines, line) && line == "[Trash Info]";
    while (std::getline(lines, line))
      if (line.rfind("Path=", 0) == 0) ++path_lines, path = PercentDecode(line.substr(5));
    // An entry counts only if its first line is the [Trash Info] header, it has exactly one Path=
    // line, that line decodes to something non-empty, and its file name ends in .trashinfo; any
    // other entry is reported as malformed.
    if (!header || path_lines != 1 || path.empty() || !info.ends_with(".trashinfo")) {
      malformed.push_back(text);
      continue;
    }
    // The name in files/ is the entry's name without .trashinfo: "a b.jpg.trashinfo" maps to "a
    // b.jpg".
    found[path] = info.substr(0, info.size() - std::strlen(".trashinfo"));
  }
  return found;
}

TEST(TrashFileOperations, AnyByteNameGoesToTheTrashAndComesBackWithItsPath) {
  testing::tTempDir dir;
  // Names that each need encoding: a blank, a literal %25 that must not be decoded twice, a
  // newline that would split the line, non-ASCII bytes, and text that looks like a Path= key.
  const std::vector<std::string> names = {"a b.jpg", "50%25 off.jpg", "two\nlines.jpg", "\xff\xfe.jpg", "Path=x%.jpg"};
  std::vector<std::string> files;
  for (const std::string& n : names) files.push_back(dir.WriteFile(n, "content of " + n).string());
  tObjectOwningStringList errors;
  EXPECT_TRUE(tDbFileOperations().Run(tFileOperationMode::Delete, files, "", false, "Deleting", errors, {}));
  // Each error line is reported as a failure with its text.
  for (size_t i = 0; i < errors.Count(); ++i) ADD_FAILURE() << errors.Strings(i);

  std::vector<std::string> malformed;
  const auto trashed = TrashedOriginals(malformed);
  for (const std::string& m : malformed) ADD_FAILURE() << "malformed entry:\n" << m;
  const fs::path trash_files = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash" / "files";
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    EXPECT_FALSE(fs::exists(files[i]));
    const auto it = trashed.find(files[i]);
    // The map is keyed by decoded path, so finding the original path proves the encoding round
    // trip.
    ASSERT_NE(it, trashed.end()) << "no entry whose Path= decodes to the original path";
    // Restore as a file manager does: the entry's file back to the decoded path.
    fs::rename(trash_files / it->second, it->first);
    EXPECT_EQ(ReadFileBytes(files[i]), "content of " + names[i]);
  }
}

TEST(TrashFileOperations, AFailureOrTheGuardGetsAnErrorLineAndTheBatchGoesOn) {
  testing::tTempDir dir;
  const std::string missing = (dir.path() / "gone.jpg").string();
  const std::string guarded = dir.WriteFile("guarded.jpg", "g").string();
  const std::string next = dir.WriteFile("next.jpg", "n").string();
  tObjectOwningStringList errors;
  std::vector<std::string> asked;
  tDbFileOperations().Run(tFileOperationMode::Delete, {missing, guarded, next}, "", true, "Deleting", errors,
                          [&](const std::string& file) {
                            asked.push_back(file);
                            return file == guarded ? "\"" + file + "\" stays" : std::string();
                          });
  // The guard is asked about every file in order, the missing one included, before any delete is
  // tried.
  EXPECT_EQ(asked, (std::vector<std::string>{missing, guarded, next}));
  // One line for the missing file, whose unlink fails and which is named in quotes, and one for
  // the guard's objection word for word; next is still deleted after both.
  ASSERT_EQ(errors.Count(), 2u);
  EXPECT_NE(errors.Strings(0).find("\"" + missing + "\""), std::string::npos) << errors.Strings(0);
  EXPECT_EQ(errors.Strings(1), "\"" + guarded + "\" stays");
  EXPECT_TRUE(fs::exists(guarded));
  EXPECT_FALSE(fs::exists(next));
}

// A name the trash cannot take (its entry "<name>.trashinfo" would be longer
// than a file name may be) stays, with an error line that says why and what
// to do instead.
TEST(TrashFileOperations, ANameTooLongForTheTrashSaysWhy) {
  testing::tTempDir dir;
  // 251 + 4 = 255 bytes, a common file-name limit, so the file itself can exist while its
  // "<name>.trashinfo" entry, 265 bytes, cannot.
  const std::string file = dir.WriteFile(std::string(251, 'n') + ".jpg", "long").string();
  tObjectOwningStringList errors;
  tDbFileOperations().Run(tFileOperationMode::Delete, {file}, "", false, "Deleting", errors, {});
  ASSERT_EQ(errors.Count(), 1u);
  EXPECT_EQ(errors.Strings(0), "Cannot move \"" + file +
                                   "\" to the trash: its name is too long for the trash (the trash adds to the "
                                   "name); delete it permanently or rename it");
  // The failed move to the trash leaves the file where it was.
  EXPECT_TRUE(fs::exists(file));
}

}  // namespace
}  // namespace paravis
