/*
 * Renders a program's command-line description, a tProgramLine holding groups of tCommandLine, as
 * plain-text help, Markdown for the manual, and bash, zsh and fish completion scripts. The option
 * lists of the program and of each command gain the built-in help option through WithHelp. Plain
 * text is wrapped at 79 columns with option help from column 26; Markdown escapes every
 * punctuation character; the completion writers drop or escape the characters each shell's syntax
 * reserves. Commands are always visited in group order through AllCommands.
 */
#include "args/command_line.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace paravis {
namespace {

constexpr size_t kLineWidth = 79;
// Column at which option help starts in plain-text listings.
constexpr size_t kHelpColumn = 26;

// Appended by WithHelp; HelpLabel and MdOption show it as "-h, --help" by matching its name.
const tOptionSpec kHelpOption{"help", tValueKind::kNone, false, "show this help"};

// Splits on any whitespace, so line breaks and runs of blanks in help text collapse to single
// blanks when wrapped.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

/// `text` wrapped to the line width, every line after the first indented by
/// `indent` (the first starts at column `column`).
std::string Wrap(const std::string& text, size_t column, size_t indent) {
  std::string out;
  size_t at = column;
  bool first = true;
  for (const std::string& w : Words(text)) {
    // The column tracker decides the break. Example: at column 36 a 44-character word would end at
    // 36+1+44=81 > 79, so it starts a new line at column indent. The first word never breaks, and
    // a word longer than the line is never split.
    if (!first && at + 1 + w.size() > kLineWidth) {
      out += "\n" + std::string(indent, ' ');
      at = indent;
    } else if (!first) {
      out += ' ';
      ++at;
    }
    out += w;
    at += w.size();
    first = false;
  }
  return out;
}

std::string HelpLabel(const tOptionSpec& o) { return o.name == "help" ? "-h, --help" : o.Label(); }

/// The options under their headings, each "  LABEL  help" with the help wrapped.
std::string OptionLines(const std::vector<tOptionSpec>& options, const std::string& default_heading) {
  std::string out;
  std::string heading;
  bool any = false;
  for (const tOptionSpec& o : options) {
    std::string h = o.group.empty() ? default_heading : o.group;
    // A heading is printed whenever it differs from the previous option's, so options of one group
    // must be adjacent or the heading repeats.
    if (!any || h != heading) out += h + ":\n";
    heading = h;
    any = true;
    std::string line = "  " + HelpLabel(o);
    // A label leaving fewer than two blanks before column 26 (more than 24 characters) puts the
    // help on the next line, indented to that column; a 15-character label is padded with 11
    // blanks instead.
    if (line.size() + 2 > kHelpColumn) {
      out += line + "\n" + std::string(kHelpColumn, ' ');
    } else {
      out += line + std::string(kHelpColumn - line.size(), ' ');
    }
    out += Wrap(o.help, kHelpColumn, kHelpColumn) + "\n";
  }
  return out;
}

std::vector<tOptionSpec> WithHelp(std::vector<tOptionSpec> options) {
  tOptionSpec help = kHelpOption;
  // Taking the last option's group keeps help under the same heading instead of opening a new one
  // at the end.
  if (!options.empty()) help.group = options.back().group;
  options.push_back(help);
  return options;
}

/// The synopsis lines after `lead`, each starting with `program`; a line that
/// starts with a blank continues the one before it, indented a little more.
std::string SynopsisLines(const std::string& lead, const std::string& program,
                          const std::vector<std::string>& synopsis) {
  std::string out;
  for (size_t i = 0; i < synopsis.size(); ++i) {
    const std::string& line = synopsis[i];
    const std::string head = i == 0 ? lead : std::string(lead.size(), ' ');
    // A line starting with blanks continues the previous one: its blanks are dropped and it is
    // indented four past the lead, so with "Usage: " (7 characters) it starts at column 11.
    if (!line.empty() && line[0] == ' ')
      out += std::string(lead.size() + 4, ' ') + line.substr(line.find_first_not_of(' ')) + "\n";
    else
      out += head + program + (line.empty() ? "" : " " + line) + "\n";
  }
  return out;
}

std::string UsageLines(const std::string& program, const std::vector<std::string>& synopsis) {
  return SynopsisLines("Usage: ", program, synopsis);
}

// Empty text stays empty; one newline is added only when the text does not already end in one.
std::string WithNewline(const std::string& text) { return text.empty() || text.back() == '\n' ? text : text + "\n"; }

// ---- Markdown ----

/// Every ASCII punctuation character escaped, so that no text of a table can
/// turn into Markdown markup.
std::string Md(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Example: "--out" becomes "\-\-out". The cast keeps negative char values out of ispunct.
    if (std::ispunct(static_cast<unsigned char>(c))) out += '\\';
    out += c;
  }
  return out;
}

/// Pre-wrapped text as Markdown paragraphs (the line breaks inside a
/// paragraph are kept as soft breaks; leading blanks go).
std::string MdParagraphs(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const size_t start = line.find_first_not_of(' ');
    // A blank line stays an empty line, which keeps the break between paragraphs.
    out += start == std::string::npos ? "" : Md(line.substr(start));
    out += "\n";
  }
  return WithNewline(out);
}

std::string MdOption(const tOptionSpec& o) {
  // The name is bold and the value part of Label, everything after its first blank, is italic:
  // "--out FILE" gives the italic "FILE".
  std::string label = "**" + Md(o.name == "help" ? "-h, --help" : "--" + o.name) + "**";
  const std::string full = o.Label();
  if (o.TakesValue()) label += " *" + Md(full.substr(full.find(' ') + 1)) + "*";
  return "- " + label + ": " + Md(o.help) + "\n";
}

std::string MdOptions(const std::vector<tOptionSpec>& options) {
  std::string out;
  for (const tOptionSpec& o : WithHelp(options)) out += MdOption(o);
  return out;
}

// ---- completions ----

/// A name usable in a shell function name.
std::string Ident(const std::string& name) {
  std::string out;
  // Example: "my-tool" becomes "my_tool".
  for (char c : name) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return out;
}

std::string Join(const std::vector<std::string>& words, const std::string& sep) {
  std::string out;
  // The separator goes before a word only once the result is non-empty, so an empty first word
  // also drops the separator before the second.
  for (const auto& w : words) out += (out.empty() ? "" : sep) + w;
  return out;
}

// Every option as "--name", help included; the bash and zsh scripts offer these.
std::vector<std::string> OptionWords(const std::vector<tOptionSpec>& options) {
  std::vector<std::string> words;
  for (const tOptionSpec& o : WithHelp(options)) words.push_back("--" + o.name);
  return words;
}

/// The bash action for a value of `kind`.
std::string BashKind(tValueKind kind, const std::vector<std::string>& words) {
  switch (kind) {
    case tValueKind::kFile:
      return "_filedir";
    case tValueKind::kFolder:
      return "_filedir -d";
    case tValueKind::kDatabase:
      return "_filedir '@(pvi|mpv|PVI|MPV)'";
    case tValueKind::kWordList:
      // The helper name is rewritten to this program's own _word_list function by the ReplaceAll
      // at the end of BashCompletion. Word kinds without words complete nothing: ":" is bash's
      // no-op.
      return "__PROG_word_list '" + Join(words, " ") + "'";
    case tValueKind::kPreset:
    case tValueKind::kWord:
      if (!words.empty()) return "COMPREPLY=($(compgen -W '" + Join(words, " ") + "' -- \"$cur\"))";
      return ":";
    default:
      return ":";
  }
}

// One quoted element of the generated operands array: "file", "folder", "database", "words:a,b" or
// "none", with "..." when the operand repeats. Words are comma-joined so the element stays one
// bash word.
std::string BashKindWords(const tOperand& o) {
  std::string kind;
  switch (o.kind) {
    case tValueKind::kFile:
      kind = "file";
      break;
    case tValueKind::kFolder:
      kind = "folder";
      break;
    case tValueKind::kDatabase:
      kind = "database";
      break;
    case tValueKind::kWord:
    case tValueKind::kPreset:
      kind = o.words.empty() ? "none" : "words:" + Join(o.words, ",");
      break;
    default:
      kind = "none";
  }
  return "'" + kind + (o.repeats ? "...'" : "'");
}

/// One `case` branch body of a command (or of the program itself).
std::string BashCommandBody(const std::vector<tOptionSpec>& options, const std::vector<tOperand>& operands,
                            const std::string& indent) {
  std::string out;
  out += indent + "opts='" + Join(OptionWords(options), " ") + "'\n";
  std::vector<std::string> valued;
  for (const tOptionSpec& o : options)
    if (o.TakesValue()) valued.push_back("--" + o.name);
  // Blanks on both sides let the generated script test membership with *" --x "*, matching whole
  // option names only.
  out += indent + "valued=' " + Join(valued, " ") + " '\n";
  std::vector<std::string> kinds;
  for (const tOperand& o : operands) kinds.push_back(BashKindWords(o));
  out += indent + "operands=(" + Join(kinds, " ") + ")\n";
  // A value is completed only right after its option; each branch returns, so the positional
  // counting below is skipped.
  if (!valued.empty()) {
    out += indent + "case $prev in\n";
    for (const tOptionSpec& o : options) {
      if (!o.TakesValue()) continue;
      out += indent + "  --" + o.name + ") " + BashKind(o.kind, o.words) + "; return ;;\n";
    }
    out += indent + "esac\n";
  }
  return out;
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement containing from is not replaced
  // again.
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

/// A short description for zsh and fish: the help's first clause, without
/// characters that the completion syntax reserves.
std::string ShortHelp(const std::string& help) {
  std::string s = help;
  // Each separator cuts only when its first occurrence lies past index 8, so a short lead such as
  // a short first word followed by ": " is kept. Example: "show this help; more" becomes "show
  // this help".
  for (const char* end : {"; ", ". ", ": ", " ("}) {
    const size_t at = s.find(end);
    if (at != std::string::npos && at > 8) s.resize(at);
  }
  // Cut at the last blank at or before index 67 and end in "...", so the result is at most 70
  // characters.
  if (s.size() > 70) s = s.substr(0, s.rfind(' ', 67)) + "...";
  std::string out;
  for (char c : s) {
    // Dropped, not escaped: these would end the quoted string or break the [description] and
    // :action fields.
    if (c == '\'' || c == '[' || c == ']' || c == ':' || c == '\\' || c == '"' || c == '`' || c == '$') continue;
    out += c;
  }
  return out;
}

std::string ZshAction(tValueKind kind, const std::vector<std::string>& words) {
  switch (kind) {
    case tValueKind::kFile:
      return "_files";
    case tValueKind::kFolder:
      return "_files -/";
    case tValueKind::kDatabase:
      return "_files -g \"*.(pvi|mpv|PVI|MPV)(-.)\"";
    case tValueKind::kWordList:
      return "_sequence compadd - " + Join(words, " ");
    case tValueKind::kPreset:
    case tValueKind::kWord:
      // A single blank is zsh's action for a value with nothing to offer; a word list is given as
      // "(a b)".
      return words.empty() ? " " : "(" + Join(words, " ") + ")";
    default:
      return " ";
  }
}

std::string ZshKindName(tValueKind kind) {
  switch (kind) {
    case tValueKind::kFile:
      return "file";
    case tValueKind::kFolder:
      return "folder";
    case tValueKind::kDatabase:
      return "database";
    case tValueKind::kPreset:
      return "preset";
    case tValueKind::kNumber:
      return "number";
    case tValueKind::kWordList:
      return "list";
    default:
      return "word";
  }
}

std::string ZshArguments(const std::vector<tOptionSpec>& options, const std::vector<tOperand>& operands,
                         const std::string& indent) {
  std::string out = indent + "_arguments -S \\\n";
  for (const tOptionSpec& o : WithHelp(options)) {
    std::string entry = o.repeatable ? "'*--" : "'--";
    // Example: a repeatable "in" of kind kFolder with help "read this folder" gives '*--in=[read
    // this folder]:folder:_files -/'.
    entry += o.name + (o.TakesValue() ? "=" : "") + "[" + ShortHelp(o.help) + "]";
    if (o.TakesValue()) entry += ":" + ZshKindName(o.kind) + ":" + ZshAction(o.kind, o.words);
    out += indent + "  " + entry + "' \\\n";
  }
  for (size_t i = 0; i < operands.size(); ++i) {
    const tOperand& o = operands[i];
    std::string name = o.name;
    // Colons separate the fields of an operand spec, so they are removed from its name.
    ReplaceAll(name, ":", "");
    out += indent + "  '" + (o.repeats ? "*" : std::to_string(i + 1)) + ":" + name + ":" + ZshAction(o.kind, o.words) +
           "' \\\n";
  }
  // Removes the " \" and newline after the last entry; WithHelp ensures there is at least one.
  out.resize(out.size() - 3);
  return out + "\n";
}

std::string FishArgs(tValueKind kind, const std::vector<std::string>& words) {
  switch (kind) {
    case tValueKind::kFile:
      return " -r -F";
    case tValueKind::kFolder:
      return " -x -a '(__fish_complete_directories)'";
    case tValueKind::kDatabase:
      return " -x -a '(__fish_complete_suffix .pvi; __fish_complete_suffix .mpv)'";
    case tValueKind::kWordList:
    case tValueKind::kPreset:
    case tValueKind::kWord:
      return words.empty() ? " -x" : " -x -a '" + Join(words, " ") + "'";
    default:
      return " -x";
  }
}

std::string FishLines(const std::string& head, const std::vector<tOptionSpec>& options,
                      const std::vector<tOperand>& operands) {
  std::string out;
  for (const tOptionSpec& o : WithHelp(options)) {
    out += head + " -l " + o.name;
    if (o.name == "help") out += " -s h";
    if (o.TakesValue()) out += FishArgs(o.kind, o.words);
    out += " -d '" + ShortHelp(o.help) + "'\n";
  }
  for (const tOperand& o : operands) {
    // A file operand turns file completion back on with -F; a number operand adds no line, as
    // nothing can be offered.
    if (o.kind == tValueKind::kFile)
      out += head + " -F\n";
    else if (o.kind != tValueKind::kNumber)
      out += head + FishArgs(o.kind, o.words) + "\n";
  }
  return out;
}

// The order of groups, then of commands inside each, decides listing order and which command Find
// returns first.
std::vector<const tCommandLine*> AllCommands(const tProgramLine& p) {
  std::vector<const tCommandLine*> all;
  for (const tCommandGroup& g : p.groups) all.insert(all.end(), g.commands.begin(), g.commands.end());
  return all;
}

}  // namespace

// Linear search over all groups; nullptr when no command has that name.
const tCommandLine* tProgramLine::Find(const std::string& command) const {
  for (const tCommandLine* c : AllCommands(*this))
    if (c->name == command) return c;
  return nullptr;
}

std::string HelpText(const std::string& program, const tCommandLine& command) {
  // The command's own options plus help go under "Options" unless an option names its own group.
  std::string out = UsageLines(program + " " + command.name, command.synopsis);
  if (!command.description.empty()) out += "\n" + WithNewline(command.description);
  out += "\n" + OptionLines(WithHelp(command.options), "Options");
  return out;
}

std::string OverviewText(const tProgramLine& p) {
  std::string out = UsageLines(p.name, p.synopsis);
  if (!p.description.empty()) out += "\n" + WithNewline(p.description);
  for (const tCommandGroup& g : p.groups) {
    out += "\n" + g.heading + ":\n";
    if (!g.detailed) {
      for (const tCommandLine* c : g.commands) {
        std::string line = "  " + c->name;
        // Names are padded to column 15; from 12 characters on, a name gets a single blank so it
        // never touches the summary. Example: "  scan" (6) gets 9 blanks.
        line += std::string(line.size() < 15 ? 15 - line.size() : 1, ' ');
        out += line + c->summary + "\n";
      }
      continue;
    }
    // Options shared by commands of a detailed group are listed once, by name, in first-seen
    // order, under "Their options" unless they name their own group; help is not added here.
    std::set<std::string> shown;
    std::vector<tOptionSpec> options;
    for (const tCommandLine* c : g.commands) {
      out += SynopsisLines("  ", c->name, c->synopsis);
      // The description, else the summary, is indented six blanks line by line.
      std::istringstream in(c->description.empty() ? c->summary : c->description);
      for (std::string line; std::getline(in, line);) out += "      " + line + "\n";
      for (const tOptionSpec& o : c->options)
        if (shown.insert(o.name).second) options.push_back(o);
    }
    if (!options.empty()) out += OptionLines(options, "Their options");
  }
  out += "\n" + OptionLines(WithHelp(p.options), "Options");
  if (!p.footer.empty()) out += "\n" + WithNewline(p.footer);
  return out;
}

std::string OptionsMarkdown(const tProgramLine& p) { return MdOptions(p.options); }

std::string CommandsMarkdown(const tProgramLine& p, const tCommandGroup& group) {
  std::string out;
  for (const tCommandLine* c : group.commands) {
    out += "## " + Md(c->name) + "\n\n";
    out += SynopsisLines("    ", p.name + " " + c->name, c->synopsis);
    // A period is appended to the summary.
    out += "\n" + Md(c->summary) + ".\n\n";
    if (!c->description.empty()) out += MdParagraphs(c->description) + "\n";
    out += MdOptions(c->options) + "\n";
  }
  return out;
}

std::string BashCompletion(const tProgramLine& p) {
  // The same prefix names the helper for comma-separated lists, so both functions belong to this
  // program.
  const std::string fn = "_" + Ident(p.name);
  std::vector<std::string> names;
  for (const tCommandLine* c : AllCommands(p)) names.push_back(c->name);
  std::string out = "# bash completion for " + p.name + "\n";
  // The helper completes only the part after the last comma and keeps the rest as a prefix: for
  // cur "a,b" it completes "b" with prefix "a,". nospace lets the next comma follow directly.
  out += fn +
         "_word_list() {\n"
         "  local prefix=\"\"\n"
         "  [[ $cur == *,* ]] && prefix=${cur%,*},\n"
         "  COMPREPLY=($(compgen -P \"$prefix\" -W \"$1\" -- \"${cur##*,}\"))\n"
         "  compopt -o nospace 2>/dev/null\n"
         "}\n\n";
  out += fn +
         "() {\n"
         "  local cur prev words cword split\n"
         "  _init_completion -s || return\n"
         "  local opts valued operands first=1\n";
  if (!names.empty()) {
    // With commands, the first word completes to command names and the program's options; first=2
    // makes the positional count start after the command, and an unknown command completes
    // nothing.
    out +=
        "  if ((cword == 1)); then\n"
        "    COMPREPLY=($(compgen -W '" +
        Join(names, " ") + " " + Join(OptionWords(p.options), " ") +
        "' -- \"$cur\"))\n"
        "    return\n"
        "  fi\n"
        "  first=2\n"
        "  case ${words[1]} in\n";
    for (const tCommandLine* c : AllCommands(p)) {
      out += "    " + c->name + ")\n";
      out += BashCommandBody(c->options, c->operands, "      ");
      out += "      ;;\n";
    }
    out += "    *) return ;;\n  esac\n";
  } else {
    // Without commands, the program's own options and operands apply and counting starts at the
    // first word.
    out += BashCommandBody(p.options, p.operands, "  ");
  }
  // The generated loop skips each option and, when it takes a value as a separate word, that value
  // too; past the listed operands, only a last operand ending in "..." keeps completing.
  out +=
      "  $split && return\n"
      "  if [[ $cur == -* ]]; then\n"
      "    COMPREPLY=($(compgen -W \"$opts\" -- \"$cur\"))\n"
      "    return\n"
      "  fi\n"
      "  # Which positional word this is: the words before it that are\n"
      "  # neither options nor their values.\n"
      "  local n=0 j kind\n"
      "  for ((j = first; j < cword; j++)); do\n"
      "    if [[ ${words[j]} == -* ]]; then\n"
      "      [[ ${words[j]} != *=* && $valued == *\" ${words[j]} \"* ]] && ((j++))\n"
      "      continue\n"
      "    fi\n"
      "    ((n++))\n"
      "  done\n"
      "  ((${#operands[@]})) || return\n"
      "  if ((n < ${#operands[@]})); then\n"
      "    kind=${operands[n]}\n"
      "  else\n"
      "    kind=${operands[-1]}\n"
      "    [[ $kind == *... ]] || return\n"
      "  fi\n"
      "  case ${kind%...} in\n"
      "    file) _filedir ;;\n"
      "    folder) _filedir -d ;;\n"
      "    database) _filedir '@(pvi|mpv|PVI|MPV)' ;;\n"
      "    words:*)\n"
      "      kind=${kind%...}\n"
      "      kind=${kind#words:}\n"
      "      COMPREPLY=($(compgen -W \"${kind//,/ }\" -- \"$cur\"))\n"
      "      ;;\n"
      "  esac\n"
      "} &&\n"
      "  complete -F " +
      fn + " " + p.name + "\n";
  // Runs last so every use of the list helper, inside command bodies too, names this program's
  // function.
  ReplaceAll(out, "__PROG_word_list", fn + "_word_list");
  return out;
}

std::string ZshCompletion(const tProgramLine& p) {
  const std::string fn = "_" + p.name;
  std::string out = "#compdef " + p.name + "\n# zsh completion for " + p.name + "\n\n";
  const auto commands = AllCommands(p);
  // Without commands a single _arguments call covers the whole line.
  if (commands.empty()) return out + ZshArguments(p.options, p.operands, "");
  out += "local -a commands\ncommands=(\n";
  for (const tCommandLine* c : commands) {
    std::string name = c->name;
    // _describe splits name from description at the first unescaped colon, so colons in a name are
    // escaped.
    ReplaceAll(name, ":", "\\:");
    out += "  '" + name + ":" + ShortHelp(c->summary) + "'\n";
  }
  out += ")\n";
  // At word 2 commands are offered with descriptions, plus the program's options; afterwards words
  // and CURRENT move down by one so the command takes the program name's place for its own
  // _arguments call.
  out +=
      "if ((CURRENT == 2)); then\n"
      "  _describe -t commands command commands\n"
      "  compadd -- " +
      Join(OptionWords(p.options), " ") +
      "\n"
      "  return\n"
      "fi\n"
      "local command=$words[2]\n"
      "shift words\n"
      "((CURRENT--))\n"
      "case $command in\n";
  for (const tCommandLine* c : commands) {
    out += "  " + c->name + ")\n";
    out += ZshArguments(c->options, c->operands, "    ");
    out += "    ;;\n";
  }
  out += "esac\n";
  return out;
}

std::string FishCompletion(const tProgramLine& p) {
  std::string out = "# fish completion for " + p.name + "\n";
  const auto commands = AllCommands(p);
  if (commands.empty()) return out + FishLines("complete -c " + p.name, p.options, p.operands);
  std::vector<std::string> names;
  for (const tCommandLine* c : commands) names.push_back(c->name);
  // -f turns off file completion everywhere; only file operands and file values turn it back on.
  out += "complete -c " + p.name + " -f\n";
  // These lines apply until a command name has been seen: only then are commands and the program's
  // options offered.
  const std::string none = "complete -c " + p.name + " -n 'not __fish_seen_subcommand_from " + Join(names, " ") + "'";
  for (const tCommandLine* c : commands) out += none + " -a '" + c->name + "' -d '" + ShortHelp(c->summary) + "'\n";
  out += FishLines(none, p.options, {});
  // Each command's options and operands apply once its name has been seen on the line.
  for (const tCommandLine* c : commands)
    out += FishLines("complete -c " + p.name + " -n '__fish_seen_subcommand_from " + c->name + "'", c->options,
                     c->operands);
  return out;
}

}  // namespace paravis
