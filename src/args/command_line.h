#pragma once
/// One table per command line: the synopsis, the description, every option
/// with its value kind and description, and the positional words. The help
/// (`--help`), the manual pages' command and option sections and the shell
/// completions are all made from these tables, so that they cannot disagree.

#include <string>
#include <vector>

#include "args/args.h"

namespace paravis {

/// A positional word of a command line.
struct tOperand {
  std::string name = {};  ///< as the synopsis writes it ("DB")
  tValueKind kind = tValueKind::kFile;
  bool repeats = false;                 ///< this and every further word
  std::vector<std::string> words = {};  ///< for kWord: the words offered
};

/// One command (`paravis-cli search`) or one role of a program
/// (`zoomwell -listen`).
struct tCommandLine {
  std::string name = {};                   ///< the word that chooses it
  std::string summary = {};                ///< one line for the overview
  std::vector<std::string> synopsis = {};  ///< usage lines, without "PROGRAM "
  std::string description = {};            ///< pre-wrapped text; paragraphs split by an empty line
  std::vector<tOptionSpec> options = {};   ///< --help (-h) is implied
  std::vector<tOperand> operands = {};
};

/// A group of commands in a program's overview.
struct tCommandGroup {
  std::string heading = {};  ///< "Commands"
  std::vector<const tCommandLine*> commands = {};
  /// Detailed: the overview shows each command's synopsis, description and
  /// options (the server roles); otherwise one summary line each, with
  /// `PROGRAM COMMAND --help` for the rest.
  bool detailed = false;
};

/// A whole program: its own usage lines, options and positional words, and
/// its commands.
struct tProgramLine {
  std::string name = {};                   ///< "paravis-cli"
  std::string summary = {};                ///< the manual page's NAME line
  std::vector<std::string> synopsis = {};  ///< usage lines, without the program name
  std::string description = {};            ///< pre-wrapped; may be empty
  std::vector<tOptionSpec> options = {};   ///< besides --help (-h)
  std::vector<tOperand> operands = {};
  std::vector<tCommandGroup> groups = {};
  std::string footer = {};  ///< pre-wrapped text at the end of the overview

  /// The command of this name, or nullptr.
  const tCommandLine* Find(const std::string& command) const;
};

/// The answer to `PROGRAM COMMAND --help`.
std::string HelpText(const std::string& program, const tCommandLine& command);
/// The answer to `PROGRAM --help`.
std::string OverviewText(const tProgramLine& program);

/// Markdown for the manual page: the program's own options, and every
/// command of its groups with synopsis, description and options.
std::string OptionsMarkdown(const tProgramLine& program);
std::string CommandsMarkdown(const tProgramLine& program, const tCommandGroup& group);

/// Completion scripts for bash (needs bash-completion), zsh and fish.
std::string BashCompletion(const tProgramLine& program);
std::string ZshCompletion(const tProgramLine& program);
std::string FishCompletion(const tProgramLine& program);

}  // namespace paravis
