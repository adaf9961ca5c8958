/*
 * Checks the help text and the manual-page Markdown built from a single command table. Both tests
 * use kCopy: the help groups, aligns and wraps its options, while the Markdown test copies it and
 * swaps in a description full of markup characters.
 */
#include "args/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace paravis {
namespace {

// The "Target" field of --to puts it under its own "Target:" heading in the help. The long --level
// description forces a wrap, and the long option name pushes its description onto the next line.
const tCommandLine kCopy{
    "copy",
    "copy pictures",
    {"SRC... --to DIR", "    [--level N]"},
    "Copies the pictures.\n",
    {
        {"to", tValueKind::kFolder, false, "the target folder", "", {}, "Target"},
        {"level", tValueKind::kNumber, false,
         "how hard to try; a long description that has to be wrapped onto a second line of the help"},
        {"a-very-long-option-name", tValueKind::kWord, false, "short", "WORDS"},
    },
    {{"SRC", tValueKind::kFile, true}}};

TEST(CommandLine, HelpAlignsWrapsAndGroupsTheOptions) {
  const std::string help = HelpText("tool", kCopy);
  EXPECT_EQ(help,
            "Usage: tool copy SRC... --to DIR\n"
            "           [--level N]\n"
            "\n"
            "Copies the pictures.\n"
            "\n"
            "Target:\n"
            "  --to DIR                the target folder\n"
            "Options:\n"
            "  --level N               how hard to try; a long description that has to be\n"
            "                          wrapped onto a second line of the help\n"
            "  --a-very-long-option-name WORDS\n"
            "                          short\n"
            "  -h, --help              show this help\n");
  // Every help line must fit in 79 columns.
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
}

TEST(CommandLine, MarkdownEscapesEveryMarkupCharacter) {
  tCommandLine c = kCopy;
  c.description = "A *star*, `tick`, \\x1b and <tag>\n- not a list\n";
  // A program with one non-detailed group whose only command is the copy.
  tProgramLine p{"tool", "", {}, "", {}, {}, {{"Commands", {&c}, false}}, ""};
  const std::string md = CommandsMarkdown(p, p.groups[0]);
  EXPECT_NE(md.find("A \\*star\\*\\, \\`tick\\`\\, \\\\x1b and \\<tag\\>\n\\- not a list\n"), std::string::npos) << md;
  EXPECT_NE(md.find("- **\\-\\-to** *DIR*: the target folder\n"), std::string::npos) << md;
  // The implied --help appears with its dashes and comma escaped too.
  EXPECT_NE(md.find("- **\\-h\\, \\-\\-help**: show this help\n"), std::string::npos) << md;
}

}  // namespace
}  // namespace paravis
