/*
 * Checks how tArgs sorts words into values, switches and positional words, which words are usage
 * errors, and when --help turns into tHelpRequested.
 */
#include "args/args.h"

#include <gtest/gtest.h>

namespace paravis {
namespace {

// "flag" is a switch, "out" takes a file, "in" takes a folder and may repeat (the third field is
// repeatable).
const std::vector<tOptionSpec> kSpecs = {{"flag"}, {"out", tValueKind::kFile}, {"in", tValueKind::kFolder, true}};

TEST(Args, ValuesFlagsAndPositionalWords) {
  // "--in" takes "a" from the next word and "b" from its inline value; after "--", "--flag" and
  // "-" are plain positional words.
  const tArgs a({"db", "--out=x", "--in", "a", "--flag", "--in=b", "--", "--flag", "-"}, kSpecs);
  EXPECT_TRUE(a.Has("flag"));
  EXPECT_EQ(a.Value("out"), "x");
  EXPECT_EQ(a.Values("in"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(a.Positional(), (std::vector<std::string>{"db", "--flag", "-"}));
  EXPECT_FALSE(tArgs({"db"}, kSpecs).Value("out").has_value());
}

TEST(Args, WrongWordsAreUsageErrors) {
  const std::vector<std::vector<std::string>> wrong = {
      {"--nope"}, {"-x"}, {"--out"}, {"--flag=1"}, {"--out", "a", "--out", "b"}, {"--flag", "--flag"}};
  for (const auto& words : wrong) EXPECT_THROW(tArgs(words, kSpecs), tUsageError) << words[0];
}

TEST(Args, HelpIsAskedOnlyWhereAnOptionMayStandAndAfterTheWordsParsed) {
  EXPECT_THROW(tArgs({"db", "--help"}, kSpecs), tHelpRequested);
  EXPECT_THROW(tArgs({"-h", "db"}, kSpecs), tHelpRequested);
  // A wrong word after --help is still wrong usage.
  EXPECT_THROW(tArgs({"--help", "--nope"}, kSpecs), tUsageError);
  // The value of an option and a word after -- are not a help request.
  EXPECT_EQ(tArgs({"--out", "--help"}, kSpecs).Value("out"), "--help");
  EXPECT_EQ(tArgs({"--", "-h"}, kSpecs).Positional(), std::vector<std::string>{"-h"});
}

}  // namespace
}  // namespace paravis
