/*
 * Splits a command's words into option values and positional words by the given specs, builds the
 * label an option is shown with, and turns the way a command ends into an exit code. The
 * constructor fills values_ and positional_ in one pass over argv and reports only at the end
 * whether help was asked for. Has, Value and Values only read those maps afterwards. RunCommand
 * wraps a command's body and catches what the constructor and the body throw.
 */
#include "args/args.h"

#include <cstdio>

#include "support/einfmsg.h"

namespace paravis {

tArgs::tArgs(const std::vector<std::string>& argv, const std::vector<tOptionSpec>& specs) {
  bool options_done = false;
  bool help = false;
  for (size_t i = 0; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    // A lone "-" and every word after "--" are positional; any other single-dash word except -h
    // falls through to the unknown-option error below.
    if (options_done || a.size() < 2 || a[0] != '-') {
      positional_.push_back(a);
      continue;
    }
    if (a == "--") {
      options_done = true;
      continue;
    }
    // Help is only noted here and thrown after the loop, so a wrong word later in argv still ends
    // as tUsageError.
    if (a == "--help" || a == "-h") {
      help = true;
      continue;
    }
    if (a.rfind("--", 0) != 0) throw tUsageError("unknown option '" + a + "'");
    std::string name = a.substr(2);
    std::optional<std::string> inline_value;
    if (auto eq = name.find('='); eq != std::string::npos) {
      inline_value = name.substr(eq + 1);
      name.resize(eq);
    }
    const tOptionSpec* option = nullptr;
    // When several specs share a name, the last one matching wins.
    for (const auto& s : specs)
      if (s.name == name) option = &s;
    if (!option) throw tUsageError("unknown option '--" + name + "'");
    // Presence counts, not the value: a switch given twice is also an error, because each use of a
    // switch stores an entry.
    if (!option->repeatable && values_.count(name)) throw tUsageError("option '--" + name + "' given twice");
    if (option->TakesValue()) {
      if (!inline_value) {
        if (i + 1 >= argv.size()) throw tUsageError("option '--" + name + "' needs a value");
        // The next word is taken whatever it is, so "--out --help" stores "--help" as the value
        // and asks for no help.
        inline_value = argv[++i];
      }
      values_[name].push_back(*inline_value);
    } else {
      if (inline_value) throw tUsageError("option '--" + name + "' takes no value");
      // One empty entry per use lets Has see the switch and Values count how often it was given.
      values_[name].push_back({});
    }
  }
  if (help) throw tHelpRequested{};
}

std::string tOptionSpec::Label() const {
  std::string label = "--" + name;
  if (!TakesValue()) return label;
  // A value_name overrides the kind; without one, kind kFolder gives "--in DIR".
  if (!value_name.empty()) return label + " " + value_name;
  switch (kind) {
    case tValueKind::kFile:
      return label + " FILE";
    case tValueKind::kFolder:
      return label + " DIR";
    case tValueKind::kDatabase:
      return label + " DB";
    case tValueKind::kPreset:
      return label + " NAME";
    case tValueKind::kNumber:
      return label + " N";
    case tValueKind::kWordList:
      return label + " LIST";
    default:
      return label + " WORD";
  }
}

std::optional<std::string> tArgs::Value(const std::string& name) const {
  auto it = values_.find(name);
  // For a repeatable option only the last value given is returned.
  if (it == values_.end() || it->second.empty()) return std::nullopt;
  return it->second.back();
}

std::vector<std::string> tArgs::Values(const std::string& name) const {
  auto it = values_.find(name);
  return it == values_.end() ? std::vector<std::string>{} : it->second;
}

int RunCommand(const char* program, const char* command, const char* usage, const std::function<int()>& run,
               const char* fault_prefix) {
  // tHelpRequested is no std::exception and needs its own handler; tUsageError must come before
  // the std::exception catch-all to get exit code 2.
  try {
    return run();
  } catch (const tHelpRequested&) {
    std::fputs(usage, stdout);
    return 0;
  } catch (const tUsageError& e) {
    std::fprintf(stderr, "%s %s: %s\n\n%s", program, command, e.what(), usage);
    return 2;
  } catch (const EInfMsg& e) {
    std::fprintf(stderr, "%s %s: %s\n", program, command, e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s %s: %s%s\n", program, command, fault_prefix, e.what());
    return 1;
  }
}

}  // namespace paravis
