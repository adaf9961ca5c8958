// The manual pages say what --help says: every command of a program has its
// section, and every option the help lists appears in it with the same text,
// and no other.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/program_runner.h"

namespace paravis {
namespace {

using testing::BuiltProgram;
using testing::ReadFileBytes;
using testing::RunProgram;

struct tHelpOption {
  std::string label;  ///< "--preset NAME", "-h, --help"
  std::string text;   ///< the description, its lines joined
};

std::string Squeeze(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' || c == '\n' || c == '\t') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

/// The options of a help text: the lines "  --name VALUE   text" with their
/// continuation lines (indented by the help's column).
std::vector<tHelpOption> HelpOptions(const std::string& help) {
  std::vector<tHelpOption> options;
  std::istringstream in(help);
  bool in_option = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("  -", 0) == 0) {
      const size_t gap = line.find("  ", 2);
      options.push_back({line.substr(2, gap == std::string::npos ? std::string::npos : gap - 2),
                         gap == std::string::npos ? "" : line.substr(gap)});
      in_option = true;
    } else if (in_option && line.rfind("          ", 0) == 0) {
      options.back().text += " " + line;
    } else {
      in_option = false;
    }
  }
  // A line without a description is no option (a server role's synopsis).
  std::vector<tHelpOption> described;
  for (auto& o : options)
    if (!(o.text = Squeeze(o.text)).empty()) described.push_back(o);
  return described;
}

/// A roff page as plain text: fonts and escapes removed, each request on a
/// line of its own kept as a marker ("\n.SS name\n").
std::string PlainRoff(const std::string& roff) {
  std::string out;
  std::istringstream in(roff);
  for (std::string line; std::getline(in, line);) {
    const bool request = line.rfind(".", 0) == 0;
    line = std::regex_replace(line, std::regex(R"(\\f\[[A-Z]*\])"), "");
    line = std::regex_replace(line, std::regex(R"(\\&)"), "");
    line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    line = std::regex_replace(line, std::regex(R"(\\e)"), "\\");
    out += request ? "\n" + line + "\n" : line + " ";
  }
  return out;
}

/// The part of `page` from ".SS name" (or ".SH NAME") to the next heading.
std::string Section(const std::string& page, const std::string& heading) {
  const size_t at = page.find("\n" + heading + "\n");
  if (at == std::string::npos) return {};
  const size_t end = page.find("\n.S", at + heading.size() + 2);
  return page.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string Page(const std::string& program) {
  return PlainRoff(ReadFileBytes(std::string(PARAVIS_BINARY_DIR) + "/manual/man/" + program + ".1"));
}

/// Every option of `help` appears in `section` as "LABEL: TEXT"; with
/// `exact`, the section lists no other.
void ExpectOptionsIn(const std::string& help, const std::string& section, bool exact, const std::string& where) {
  const auto options = HelpOptions(help);
  ASSERT_FALSE(options.empty()) << where << ":\n" << help;
  const std::string text = Squeeze(section);
  for (const tHelpOption& o : options) {
    EXPECT_NE(text.find(o.label + ": " + o.text), std::string::npos)
        << where << ": \"" << o.label << ": " << o.text << "\" is not in the manual page:\n"
        << text;
  }
  if (exact) {
    EXPECT_EQ(Count(section, "\n.IP \\[bu] 2\n"), options.size()) << where << "\n" << section;
  }
}

/// The commands of an overview: "  name   summary" lines under "Commands:".
std::vector<std::string> OverviewCommands(const std::string& overview) {
  std::vector<std::string> names;
  const size_t at = overview.find("\nCommands:\n");
  std::istringstream in(overview.substr(at + 11));
  for (std::string line; std::getline(in, line) && line.rfind("  ", 0) == 0;)
    names.push_back(line.substr(2, line.find(' ', 2) - 2));
  return names;
}

TEST(ManualPage, EachCommandOfTheProgramsHasItsSectionWithTheOptionsOfItsHelp) {
  for (const char* program : {"paravis-cli", "zoomwell"}) {
    SCOPED_TRACE(program);
    const std::string exe =
        BuiltProgram(std::string(program) == "zoomwell" ? "src/scaler/zoomwell" : "src/cli/paravis-cli").string();
    const std::string page = Page(program);
    ASSERT_NE(page.find("\n.SH NAME\n"), std::string::npos) << "no manual page " << program;
    const auto overview = RunProgram({exe, "--help"});
    const auto commands = OverviewCommands(overview.out);
    ASSERT_GE(commands.size(), 2u) << overview.out;
    for (const std::string& command : commands) {
      const auto help = RunProgram({exe, command, "--help"});
      ASSERT_EQ(help.exit_code, 0) << command;
      const std::string section = Section(page, ".SS " + command);
      ASSERT_FALSE(section.empty()) << "no section for " << command;
      ExpectOptionsIn(help.out, section, true, command);
      // The synopsis is the help's, after "Usage: ".
      const std::string usage = help.out.substr(7, help.out.find('\n') - 7);
      EXPECT_NE(Squeeze(section).find(Squeeze(usage)), std::string::npos) << usage;
    }
    // The program's own options (and zoomwell's server roles') are in the page.
    ExpectOptionsIn(overview.out, page, false, "overview");
  }
}

// The HTML manual's chapters quote the help: the first block after the
// chapter's heading is the overview, the first block of each command's
// section is that command's help, word for word.
TEST(ManualPage, TheManualsChaptersQuoteTheHelpOfToday) {
  for (const char* program : {"paravis-cli", "zoomwell"}) {
    SCOPED_TRACE(program);
    const std::string exe =
        BuiltProgram(std::string(program) == "zoomwell" ? "src/scaler/zoomwell" : "src/cli/paravis-cli").string();
    const auto commands = OverviewCommands(RunProgram({exe, "--help"}).out);
    std::istringstream in(ReadFileBytes(std::string(PARAVIS_TESTDATA) + "/../manual/" + program + ".md"));
    std::string section = "--help", block;
    bool in_block = false;
    size_t quoted = 0;
    for (std::string line; std::getline(in, line);) {
      if (line == "```") {
        if (in_block && !section.empty()) {
          std::vector<std::string> args = {exe};
          if (section != "--help") args.push_back(section);
          args.push_back("--help");
          EXPECT_EQ(block, RunProgram(args).out) << "the block of \"" << section << "\"";
          ++quoted;
          section.clear();
        }
        in_block = !in_block;
        block.clear();
      } else if (in_block) {
        block += line + "\n";
      } else if (line.rfind("## ", 0) == 0) {
        const std::string name = line.substr(3);
        section = std::find(commands.begin(), commands.end(), name) != commands.end() ? name : "";
      }
    }
    EXPECT_EQ(quoted, commands.size() + 1) << "not every command's help is quoted";
  }
}

TEST(ManualPage, TheDesktopProgramsPageHasTheOptionsOfItsHelp) {
  const auto help = RunProgram({BuiltProgram("src/shell/paravis").string(), "--help"});
  ASSERT_EQ(help.exit_code, 0) << help.err;
  const std::string page = Page("paravis");
  ExpectOptionsIn(help.out, Section(page, ".SH OPTIONS"), true, "paravis");
}

}  // namespace
}  // namespace paravis
