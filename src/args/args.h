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

struct tOptionSpec {
  std::string name;  ///< without leading dashes, e.g. "json"
  bool takes_value = false;
  bool repeatable = false;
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
  std::vector<std::string> positional_;
};

}  // namespace paravis
