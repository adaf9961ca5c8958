#pragma once
/// A small command-line parser that keeps arguments as the bytes they were
/// given (paths are byte strings; nothing is decoded).

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace paravis {

/// Wrong usage: the command prints the message and its usage, and exits 2.
class tUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The words asked for the command's help (--help or -h): the program prints
/// the command's usage to stdout and exits 0. Not a failure, so not a
/// std::exception.
struct tHelpRequested {};

/// What an option's value (or a positional word) is: the help shows it, the
/// completions offer what fits (files, folders, `.pvi`/`.mpv` databases, the
/// listed words).
enum class tValueKind {
  kNone,      ///< a switch without a value
  kFile,      ///< any file
  kFolder,    ///< a folder
  kDatabase,  ///< a picture database (.pvi) or a combination (.mpv)
  kPreset,    ///< one of the tolerance presets (the words)
  kNumber,    ///< a number
  kWordList,  ///< comma-separated words from the list
  kWord,      ///< one of the words, or free text when there are none
};

struct tOptionSpec {
  std::string name = {};  ///< without leading dashes, e.g. "json"
  tValueKind kind = tValueKind::kNone;
  bool repeatable = false;
  std::string help = {};                ///< one paragraph, wrapped when printed
  std::string value_name = {};          ///< shown after the name ("DIR"); empty: after the kind
  std::vector<std::string> words = {};  ///< the values offered for kPreset, kWord, kWordList
  std::string group = {};               ///< heading the option is listed under; empty: "Options"

  bool TakesValue() const { return kind != tValueKind::kNone; }
  /// "--name VALUE" as the help and the manual show it.
  std::string Label() const;
};

/// Runs `run`, the command `command` of the program `program`, and turns
/// its way out into the exit code: the usage to stdout on tHelpRequested
/// (0); the message and the usage to stderr on tUsageError (2); on any other
/// failure "PROGRAM COMMAND: message" to stderr (1), with `fault_prefix`
/// before the message of a failure that is not a message for the user
/// (EInfMsg).
int RunCommand(const char* program, const char* command, const char* usage, const std::function<int()>& run,
               const char* fault_prefix = "");

class tArgs {
 public:
  /// Parses `argv` (the words after the command name). `--name=value` and
  /// `--name value` both work; `--` ends the options. Throws tUsageError for
  /// words that do not fit `specs`, else tHelpRequested when --help or -h is
  /// among the options.
  tArgs(const std::vector<std::string>& argv, const std::vector<tOptionSpec>& specs);

  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  std::optional<std::string> Value(const std::string& name) const;
  std::vector<std::string> Values(const std::string& name) const;
  const std::vector<std::string>& Positional() const { return positional_; }

 private:
  std::map<std::string, std::vector<std::string>> values_;
  std::vector<std::string> positional_ = {};
};

}  // namespace paravis
