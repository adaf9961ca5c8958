// paravis-cli search: the duplicate search (or the exact-copy search) over a
// database, its result as blocks, TSV or JSON, the grouped view, overkill
// and the removal of the marked files.
#include <sys/stat.h>

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "args/args.h"
#include "cli/commands.h"
#include "cli/db_session.h"
#include "cli/json.h"
#include "cli/terminal.h"
#include "database/link_copies.h"
#include "database/pvi.h"
#include "fileops/db_file_operations.h"
#include "search/duplicate_search.h"
#include "search/grouped_thumb_list.h"
#include "search/keep_rules.h"
#include "search/live_tolerance.h"
#include "search/pattern_variants.h"
#include "search/tolerance.h"
#include "support/einfmsg.h"

namespace paravis::cli {

namespace {

// Collects the command-line name of each tolerance preset in table order and skips entries whose
// cli_name is null. The result is the list of allowed words for --preset and --up-to, in the order
// that --up-to's help calls "the order above".
std::vector<std::string> PresetNames() {
  std::vector<std::string> names;
  for (int i = 0; i < kTolerancePresetCount; ++i)
    if (TolerancePresets()[i].cli_name) names.emplace_back(TolerancePresets()[i].cli_name);
  return names;
}

// The eight --keep criteria as words, always in this fixed order, whatever order the user writes
// them in. Only SearchLine uses them, as the allowed words of the --keep list.
std::vector<std::string> KeepRuleWords() {
  std::vector<std::string> words;
  for (auto c : {tKeepCriterion::Quality, tKeepCriterion::Resolution, tKeepCriterion::Size, tKeepCriterion::Date,
                 tKeepCriterion::Type, tKeepCriterion::Path, tKeepCriterion::Folders, tKeepCriterion::Name})
    words.emplace_back(KeepCriterionName(c));
  return words;
}

}  // namespace

// Builds the option table once, on the first call, and hands every caller the same object;
// RunSearch parses the arguments against its options. Each entry gives the name, the kind of
// value, a flag, the help text, the value's name, the allowed words and the help section. The flag
// is true for exactly the options whose help says "repeatable". The allowed words for --preset and
// --up-to come from PresetNames, and those for --keep from KeepRuleWords.
const tCommandLine& SearchLine() {
  static const tCommandLine line{
      "search",
      "find similar pictures or exact copies in a database",
      {"DB [--preset NAME] [--color N] [--disturbance N]",
       "    [--trash N] [--intensity N] [--inbound DIR]... [--inbound-substring TEXT]",
       "    [--exclusive] [--same-dims] [--orientations] [--ignore-colour] [--crc]",
       "    [--show-ignored] [--ignore-file FILE] [--grouped [--second-order ORDER]]",
       "    [--format blocks|tsv|json] [--export FILE] [--skip-existence-check]",
       "    [--overkill | --keep RULES [--prefer-folder DIR]... [--lose-name PATTERN]...]",
       "    [--reference DIR]... [--delete [--permanent | --move-to DIR | --copy-to DIR] [--yes]]",
       "    [--crc --link hard|symbolic [--yes]]", "DB --up-to NAME --format json [--trash N] [search options]"},
      "Finds similar pictures in a database. The result is a list of blocks: a\n"
      "reference picture followed by the pictures similar to it. The message\n"
      "\"N groups (M files)\" goes to stderr.\n",
      {
          {"preset", tValueKind::kPreset, false,
           "none, small (default), normal, higher, general, disturbance, color, extreme-disturbance", "NAME",
           PresetNames(), "Tolerances"},
          {"color", tValueKind::kNumber, false, "colour tolerance 0..767 (overrides the preset)", "", {}, "Tolerances"},
          {"disturbance",
           tValueKind::kNumber,
           false,
           "disturbance tolerance 0..575 (overrides the preset)",
           "",
           {},
           "Tolerances"},
          {"trash", tValueKind::kNumber, false, "trash threshold 100..108000 (default 75000)", "", {}, "Tolerances"},
          {"up-to", tValueKind::kPreset, false,
           "search once at the preset NAME and list every pair it finds (needs --format json): reference (the "
           "first of the block), match, difference and preset: the first preset in the order above, among those "
           "within NAME's colour and disturbance tolerance, whose own search finds the pair (with --orientations "
           "also orientation). At most 10,000,000 pairs or 1 GiB are kept: past them the command fails; search "
           "without --up-to then",
           "NAME", PresetNames(), "Tolerances"},
          {"intensity",
           tValueKind::kNumber,
           false,
           "-100..100: scales colour and disturbance tolerance",
           "",
           {},
           "Tolerances"},
          {"inbound",
           tValueKind::kFolder,
           true,
           "compare only pictures in DIR with the database (repeatable)",
           "",
           {},
           "Search"},
          {"inbound-substring",
           tValueKind::kWord,
           false,
           "inbound: every directory whose path contains TEXT (any letter case; includes subdirectories)",
           "TEXT",
           {},
           "Search"},
          {"exclusive", tValueKind::kNone, false, "do not compare inbound pictures with each other", "", {}, "Search"},
          {"same-dims",
           tValueKind::kNone,
           false,
           "compare only pictures of equal dimensions (not together with the inbound options)",
           "",
           {},
           "Search"},
          {"orientations",
           tValueKind::kNone,
           false,
           "a picture also matches when it is another one turned by 90, 180 or 270 degrees or mirrored; the "
           "smallest difference counts",
           "",
           {},
           "Search"},
          {"ignore-colour",
           tValueKind::kNone,
           false,
           "compare the brightness of the pictures only: a greyscale or tinted copy matches its original",
           "",
           {},
           "Search"},
          {"show-ignored",
           tValueKind::kNone,
           false,
           "also pairs declared not duplicates (paravis-cli ignore); without it they are hidden and stderr says how "
           "many",
           "",
           {},
           "Search"},
          {"ignore-file", tValueKind::kFile, false, "the file of declared pairs to use", "", {}, "Search"},
          {"crc",
           tValueKind::kNone,
           false,
           "exact copies (equal CRC and size) instead; copies and contents in the CRC blacklist are marked",
           "",
           {},
           "Search"},
          {"grouped", tValueKind::kNone, false, "one block per group of connected matches", "", {}, "Result"},
          {"second-order", tValueKind::kWord, false,
           "order inside a group: path, date, size, picdim (default: type, size and file size, best first), "
           "extents, crc",
           "ORDER", SortOrderWords(), "Result"},
          {"format",
           tValueKind::kWord,
           false,
           "blocks (default): paths, an empty line between blocks; tsv: block, side, difference, group, path, "
           "marked (1: marked for deletion). In both a backslash, tab, line feed or carriage return in a path is "
           "written as \\\\, \\t, \\n, \\r, every other control character (such as ESC) as \\xHH (\\x1b); the "
           "--export file keeps the paths as they are; json: an array of objects with these keys (marked "
           "true/false), the format for scripts. With --orientations tsv and json end with the orientation of the "
           "picture against the first of its block (of its group): 0, 90, 180, 270 (turned clockwise), mirrored, "
           "mirrored-90, mirrored-180, mirrored-270 (mirrored left to right, then turned)",
           "FORMAT",
           {"blocks", "tsv", "json"},
           "Result"},
          {"export",
           tValueKind::kFile,
           false,
           "write the blocks to FILE with CR LF line ends (stdout then stays empty unless --format is given)",
           "",
           {},
           "Result"},
          {"skip-existence-check",
           tValueKind::kNone,
           false,
           "do not check that the picture files exist",
           "",
           {},
           "Result"},
          {"overkill",
           tValueKind::kNone,
           false,
           "mark every picture but the first of each block (of each group with --grouped): the first of the "
           "order, not necessarily the best copy; pictures the search marked stay marked: with --crc every copy after "
           "the first, and every content in the CRC blacklist, "
           "even as the only copy in its block. Check the marks (tsv, json) before --delete",
           "",
           {},
           "Removing duplicates"},
          {"keep", tValueKind::kWordList, false,
           "keep one picture of each group chosen by RULES and mark the others (implies --grouped). RULES: a comma "
           "list of quality, resolution, size, date, type, path, folders, name; a leading - reverses one. Ties go "
           "to the next, the last tie to the group's order. E.g. quality,resolution,size,date",
           "RULES", KeepRuleWords(), "Removing duplicates"},
          {"prefer-folder",
           tValueKind::kFolder,
           true,
           "for \"folders\": a picture below an earlier DIR wins (repeatable)",
           "",
           {},
           "Removing duplicates"},
          {"lose-name",
           tValueKind::kWord,
           true,
           "for \"name\": a picture whose name matches a PATTERN loses (repeatable; default \"* (copy)*\", "
           "\"*(1)*\", \"*-edited*\", \"*copy*\"; letter case ignored)",
           "PATTERN",
           {},
           "Removing duplicates"},
          {"reference",
           tValueKind::kFolder,
           true,
           "pictures below DIR are never marked (by --keep, --overkill or --crc) and never deleted or moved; with "
           "--keep a group holding one keeps its reference pictures and marks every other (repeatable)",
           "",
           {},
           "Removing duplicates"},
          {"delete",
           tValueKind::kNone,
           false,
           "delete the marked pictures (to the trash). The marked copies of a group go only while an unmarked "
           "picture of the group is intact (there, with its recorded size and CRC, and a file of its own, not the "
           "marked one through a link or a folder scanned twice); otherwise they stay and an error line names the "
           "group. A group marked completely is taken as it is after a second question. Each marked file is checked "
           "right before it goes: "
           "one that no longer has its recorded size and CRC stays, unmarked (\"changed since the scan\"). What "
           "was done (\"N files moved to the trash\") goes to stderr",
           "",
           {},
           "Removing duplicates"},
          {"permanent", tValueKind::kNone, false, "... for good", "", {}, "Removing duplicates"},
          {"move-to", tValueKind::kFolder, false, "... move them into DIR instead", "", {}, "Removing duplicates"},
          {"copy-to", tValueKind::kFolder, false, "... copy them into DIR instead", "", {}, "Removing duplicates"},
          {"link",
           tValueKind::kWord,
           false,
           "with --crc, instead of --delete: replace each marked copy by a hard link (same file system only) or a "
           "symbolic link to an unmarked copy of its group, after comparing their bytes; the path is never missing "
           "meanwhile and the database keeps both records. paravis-cli undo gives each its own copy back",
           "hard|symbolic",
           {"hard", "symbolic"},
           "Removing duplicates"},
          {"yes", tValueKind::kNone, false, "do not ask before deleting or linking", "", {}, "Removing duplicates"},
          {"repository", tValueKind::kFile, false, "the CRC blacklist to use", "", {}, "Removing duplicates"},
      },
      {{"DB", tValueKind::kDatabase}}};
  return line;
}

namespace {

// Reads the value of option `name` as a whole decimal int32 in lo..hi. std::from_chars must
// consume the entire text: "12x" stops at 'x' and fails, and a leading space or '+' fails too. A
// value beyond int32 gives result_out_of_range and fails. "768" for --color fails on the range
// check. Callers check Has first, because the value is dereferenced unconditionally.
int32_t ParseInt(const tArgs& a, const char* name, int32_t lo, int32_t hi) {
  const std::string text = *a.Value(name);
  int32_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi)
    throw tUsageError(StrFormat("--%s must be a number from %d to %d, not \"%s\"", name, lo, hi, text.c_str()));
  return v;
}

// Maps an --second-order word to its sort order by a linear scan of SortOrderNames. ParseRequest
// calls it with "picdim" when the option is absent, so the default always passes through this
// table.
SortOrderType ParseSecondOrder(const std::string& name) {
  for (const auto& [n, o] : SortOrderNames())
    if (name == n) return o;
  throw tUsageError("unknown second order \"" + name + "\"");
}

/// What the words ask for beyond plain flags, checked before anything is
/// opened.
struct tSearchRequest {
  // The one positional argument, stored exactly as typed.
  std::string database;
  // Filled in two steps: first from the --up-to or --preset preset, then overridden by --color,
  // --disturbance, --trash and --intensity.
  tToleranceControls tolerance;
  std::string format;  ///< blocks, tsv or json
  // Overwritten by ParseRequest in every case, so this initializer only matters if a request is
  // built elsewhere.
  SortOrderType second_order = SortOrderType::sotPicDim;
  std::string destination;      ///< --move-to or --copy-to folder; empty: delete
  // Stays empty when --keep is absent; ParseKeepRules fills it otherwise.
  std::vector<tKeepRule> keep;  ///< --keep
};

// Does all checks that need only the words, so a wrong combination fails before any database or
// blacklist is opened. The order is: exclusions between flags, then the format, second order and
// keep rules, then the tolerances. The first problem found throws tUsageError, and later problems
// go unreported.
tSearchRequest ParseRequest(const tArgs& a) {
  if (a.Positional().size() != 1) throw tUsageError("one database is needed");
  // Either inbound option makes the search inbound. --same-dims and --exclusive are judged against
  // this combined flag.
  const bool inbound = a.Has("inbound") || a.Has("inbound-substring");
  if (a.Has("same-dims") && inbound) throw tUsageError("--same-dims cannot be used with an inbound directory");
  if (a.Has("exclusive") && !inbound) throw tUsageError("--exclusive needs an inbound directory");
  // --keep is accepted in place of --grouped because RunSearch regroups for --keep as well.
  if (a.Has("second-order") && !a.Has("grouped") && !a.Has("keep")) throw tUsageError("--second-order needs --grouped");
  if (a.Has("keep") && a.Has("overkill")) throw tUsageError("--keep and --overkill exclude each other");
  if ((a.Has("prefer-folder") || a.Has("lose-name")) && !a.Has("keep"))
    throw tUsageError("--prefer-folder and --lose-name need --keep");
  if (a.Has("crc") && (a.Has("orientations") || a.Has("ignore-colour") || a.Has("show-ignored")))
    throw tUsageError("--orientations, --ignore-colour and --show-ignored compare pictures, --crc file contents");
  // Counts the chosen destination modes: "--permanent --move-to" gives 2 and fails here, while
  // "--permanent" alone gives 1 and then fails on the next line without --delete.
  const int modes = int(a.Has("permanent")) + int(a.Has("move-to")) + int(a.Has("copy-to"));
  if (modes > 1) throw tUsageError("--permanent, --move-to and --copy-to exclude each other");
  if (modes > 0 && !a.Has("delete")) throw tUsageError("--permanent, --move-to and --copy-to need --delete");
  // The link word is checked here, so LinkMarked can map anything that is not "hard" to symbolic
  // without checking again.
  if (auto link = a.Value("link")) {
    if (*link != "hard" && *link != "symbolic") throw tUsageError("--link is hard or symbolic, not \"" + *link + "\"");
    if (!a.Has("crc")) throw tUsageError("--link replaces exact copies: it needs --crc");
    if (a.Has("delete")) throw tUsageError("--link and --delete exclude each other");
  }
  tSearchRequest r;
  r.format = a.Value("format").value_or("blocks");
  if (r.format != "blocks" && r.format != "tsv" && r.format != "json")
    throw tUsageError("unknown format \"" + r.format + "\"");
  r.second_order = ParseSecondOrder(a.Value("second-order").value_or("picdim"));
  // ParseKeepRules reports a bad rule such as "biggest" or "size,-size" as EInfMsg. It is rethrown
  // as tUsageError so it counts as wrong usage like the other checks.
  if (auto rules = a.Value("keep")) {
    try {
      r.keep = ParseKeepRules(*rules);
    } catch (const EInfMsg& e) {
      throw tUsageError(e.what());
    }
  }

  // --up-to sets the tolerance from its own preset. Forbidding --preset, --color, --disturbance
  // and --intensity means nothing below changes that tolerance, though --trash may still change
  // the trash threshold. Grouping, marking, deleting, linking and export are forbidden because the
  // pair listing does none of them.
  if (a.Has("up-to")) {
    for (const char* other : {"preset", "color", "disturbance", "intensity", "crc", "grouped", "keep", "overkill",
                              "delete", "link", "export"})
      if (a.Has(other)) throw tUsageError(StrFormat("--up-to lists pairs: it cannot be used with --%s", other));
    if (r.format != "json") throw tUsageError("--up-to lists pairs: it needs --format json");
    const tTolerancePreset* p = FindPresetByName(*a.Value("up-to"));
    if (!p) throw tUsageError("unknown preset \"" + *a.Value("up-to") + "\"");
    // The --up-to preset is applied here before the --preset block; with --preset forbidden above,
    // that block never runs afterwards to replace it.
    r.tolerance.ApplyPreset(p->tag);
  }
  if (auto preset = a.Value("preset")) {
    const tTolerancePreset* p = FindPresetByName(*preset);
    if (!p) throw tUsageError("unknown preset \"" + *preset + "\"");
    r.tolerance.ApplyPreset(p->tag);
  }
  // The single values are applied after the preset, so they win. For example, "--preset normal
  // --color 100" uses normal's disturbance and trash with colour 100.
  if (a.Has("color")) r.tolerance.SetColor(ParseInt(a, "color", 0, kColorToleranceMax));
  if (a.Has("disturbance")) r.tolerance.SetDisturbance(ParseInt(a, "disturbance", 0, kDisturbanceToleranceMax));
  if (a.Has("trash")) r.tolerance.SetTrash(ParseInt(a, "trash", kTrashMin, kTrashMax));
  if (a.Has("intensity")) r.tolerance.SetIntensity(ParseInt(a, "intensity", kIntensityMin, kIntensityMax));

  // Empty when neither --move-to nor --copy-to is given, which RemoveMarked and the repository
  // lock treat as "delete".
  r.destination = DestinationFolder(a);
  r.database = a.Positional()[0];
  return r;
}

/// The full path of the folder `dir` given to `--option`. A folder that is
/// neither on disk nor in the database is a mistyped name, not a folder
/// without pictures.
std::string FolderArgument(tPVI& db, const char* option, const std::string& dir) {
  // Resolves one folder option, such as --inbound, --reference or --prefer-folder. stat checks
  // `dir` as typed, relative to the current directory. The database check uses the full path with
  // a trailing slash, e.g. "/photos" becomes "/photos/". The folder is rejected only if both
  // checks fail, so a folder already removed from disk but still recorded is accepted. A plain
  // file that is not recorded as a folder is rejected.
  struct stat dir_st {};
  const std::string full = FullPath(dir);
  std::string in_db = full;
  if (in_db.empty() || in_db.back() != '/') in_db.push_back('/');
  if ((::stat(dir.c_str(), &dir_st) != 0 || !S_ISDIR(dir_st.st_mode)) && db.DirList().FindPath(in_db) < 0)
    throw EInfMsg::Fmt("--%s \"%s\" is not a folder", option, dir.c_str());
  return full;
}

// One full path per occurrence of the option, in command-line order. The first bad folder throws,
// and later ones are not looked at.
std::vector<std::string> FolderArguments(tPVI& db, const tArgs& a, const char* option) {
  std::vector<std::string> folders;
  for (const auto& dir : a.Values(option)) folders.push_back(FolderArgument(db, option, dir));
  return folders;
}

/// The duplicate search's parameters as the words ask for them into
/// `params`; `declared` receives the pairs declared not duplicates that it
/// leaves out, `hidden` how many matches that hides.
void SearchParameters(tPVI& db, const tArgs& a, const tSearchRequest& r, tSearchParams& params,
                      tNotDuplicates& declared, int64_t& hidden) {
  // The tolerances were already checked and combined in ParseRequest; here they are only copied.
  params.color_tolerance = r.tolerance.Color();
  params.disturbance_tolerance = r.tolerance.Disturbance();
  params.trash_threshold = r.tolerance.Trash();
  params.same_dimensions = a.Has("same-dims");
  params.exclusive = a.Has("exclusive");
  params.orientations = a.Has("orientations");
  params.ignore_colour = a.Has("ignore-colour");
  // The --inbound folders come first, then every recorded directory matching --inbound-substring
  // is appended. A substring matching nothing ends the command with an error: the test expects
  // exit code 1 for "nowhere".
  params.inbound = FolderArguments(db, a, "inbound");
  if (auto text = a.Value("inbound-substring")) {
    for (auto& dir : InboundDirectories(db, *text, true)) params.inbound.push_back(std::move(dir));
  }
  // Declared pairs are loaded only without --show-ignored, from --ignore-file or the default path.
  // When the loaded list is empty the pointers are left untouched, so no pair is filtered and
  // `hidden` stays 0. `declared` must outlive the search, because params points into it.
  if (!a.Has("show-ignored")) {
    declared = tNotDuplicates::Load(a.Value("ignore-file").value_or(DefaultNotDuplicatesPath()));
    if (!declared.empty()) {
      params.not_duplicates = &declared;
      params.hidden_pairs = &hidden;
    }
  }
}

/// The duplicate search (or with --crc the exact-copy search) into `result`
/// with `params`; returns its message and in `hidden` how many pairs
/// declared not duplicates it hid.
std::string Search(tPVI& db, const tArgs& a, const tSearchRequest& r, TGroupedThumbList& result,
                   const TPVIProgressEvent& progress, tSearchParams& params, int64_t& hidden) {
  std::string message;
  // The exact-copy search ignores the tolerance and inbound options and never calls
  // SearchParameters. `params` therefore stays default-built, and RunSearch later passes it in
  // that state to the regrouping; `hidden` stays 0.
  if (a.Has("crc")) {
    markCRC(db, result, message, progress);
    return message;
  }
  // Lives only for this call, so the pointers that SearchParameters stores to it and to `hidden`
  // are cleared below.
  tNotDuplicates declared;
  SearchParameters(db, a, r, params, declared, hidden);
  DuplikateSuchen(db, result, params, message, progress);
  // `params` outlives this function and RunSearch passes it on to GetRegroupedList. Clearing both
  // pointers keeps that later use from reaching the destroyed `declared`.
  params.not_duplicates = nullptr;
  params.hidden_pairs = nullptr;
  return message;
}

/// `orientations`: tsv and json end with each picture's orientation.
void Print(const TGroupedThumbList& list, const std::string& format, bool orientations) {
  // Blocks: every line from ExportLines is escaped by TsvField before printing. The --export file
  // is written elsewhere and keeps the raw paths.
  if (format == "blocks") {
    for (const std::string& line : ExportLines(list)) std::printf("%s\n", TsvField(line).c_str());
    return;
  }
  const bool json = format == "json";
  if (json) std::fputs("[", stdout);
  // A new block starts at the first entry and wherever an entry's Side differs from the previous
  // one. For example, sides 1,1,1,0,0 give blocks 1,1,1,2,2.
  int block = 0;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const tThumb* e = list.Objects(i);
    if (i == 0 || e->Side() != list.Objects(i - 1)->Side()) ++block;
    const std::string path = e->GetFileName();
    const bool marked = e->Item()->deletion_mark;
    const char* orientation = OrientationName(tOrientation(e->Orientation()));
    // Every JSON object except the first is preceded by a comma, and each starts on a new line.
    // The orientation key is added only with --orientations, from the same format string with
    // three empty strings otherwise.
    if (json)
      std::printf("%s\n{\"block\":%d,\"side\":%d,\"difference\":%" PRId32 ",\"group\":%" PRId32
                  ",\"path\":%s,\"marked\":%s%s%s%s}",
                  i ? "," : "", block, int(e->Side()), e->Difference(), e->Item()->group_id, JsonString(path).c_str(),
                  marked ? "true" : "false", orientations ? ",\"orientation\":\"" : "", orientations ? orientation : "",
                  orientations ? "\"" : "");
    else
      std::printf("%d\t%d\t%" PRId32 "\t%" PRId32 "\t%s\t%d%s%s\n", block, int(e->Side()), e->Difference(),
                  e->Item()->group_id, TsvField(path).c_str(), marked ? 1 : 0, orientations ? "\t" : "",
                  orientations ? orientation : "");
  }
  // An empty list prints "[]", and a non-empty one closes on its own line after the last object.
  if (json) std::fputs(list.Count() ? "\n]\n" : "]\n", stdout);
}

/// --up-to: one search at the preset, every pair it finds to stdout as JSON
/// with the first preset whose search finds it; "N pairs" to stderr.
void ListPairsUpTo(tPVI& db, const tArgs& a, const tSearchRequest& r, const TPVIProgressEvent& progress) {
  // Uses its own parameters and declared list; RunSearch returns right after this, so nothing else
  // shares them. `declared` stays alive here for the whole run.
  tSearchParams params;
  tNotDuplicates declared;
  int64_t hidden = 0;
  SearchParameters(db, a, r, params, declared, hidden);
  const auto live = tLiveSearch::Run(db, params, progress);
  const bool orientations = a.Has("orientations");
  std::fputs("[", stdout);
  for (size_t i = 0; i < live->Pairs().size(); ++i) {
    const tKeptPair& p = live->Pairs()[i];
    // TightestPreset(i) is looked up again as a preset record. When no record is found, the preset
    // is written as an empty string.
    const tTolerancePreset* preset = FindPreset(live->TightestPreset(i));
    std::printf("%s\n{\"reference\":%s,\"match\":%s,\"difference\":%" PRId32 ",\"preset\":\"%s\"", i ? "," : "",
                JsonString(live->Record(p.outer).GetFN()).c_str(), JsonString(live->Record(p.inner).GetFN()).c_str(),
                p.difference, preset ? preset->cli_name : "");
    if (orientations) std::printf(",\"orientation\":\"%s\"", OrientationName(tOrientation(p.orientation)));
    std::fputs("}", stdout);
  }
  std::fputs(live->Pairs().empty() ? "]\n" : "\n]\n", stdout);
  // Flushing stdout before writing to stderr puts the complete JSON out before the pair count.
  std::fflush(stdout);
  std::fprintf(stderr, "%zu pairs\n", live->Pairs().size());
  if (hidden > 0)
    std::fprintf(stderr, "%" PRId64 " pairs declared not duplicates hidden (--show-ignored shows them)\n", hidden);
}

/// The result to stdout and to the --export file.
void Output(const TGroupedThumbList& shown, const tArgs& a, const std::string& format) {
  // The export file is written first. stdout gets the result when there is no --export, or when
  // --format is given explicitly: "--export f" alone leaves stdout empty, while "--export f
  // --format blocks" writes both.
  if (auto file = a.Value("export")) ExportResultToFile(shown, *file);
  if (!a.Has("export") || a.Has("format")) Print(shown, format, a.Has("orientations"));
  std::fflush(stdout);
}

/// Marks all but the keeper of each group of `shown` by the --keep rules;
/// the quality is read with progress on stderr and cached.
void MarkByRules(tPVI& db, const TGroupedThumbList& shown, const tArgs& a, const tSearchRequest& r,
                 const tReferenceFolders& reference, const TPVIProgressEvent& progress) {
  // Collects the --keep rules, the --prefer-folder folders and the reference folders into the
  // options that PlanKeep ranks each group by.
  tKeepOptions options;
  options.rules = r.keep;
  options.prefer_folders = FolderArguments(db, a, "prefer-folder");
  // Without --lose-name, options.lose_names keeps whatever value tKeepOptions starts with.
  if (a.Has("lose-name")) options.lose_names = a.Values("lose-name");
  options.reference = reference;
  tQualityCache cache(tQualityCache::DefaultFile());
  const tKeepPlan plan = PlanKeep(shown, options, cache, progress);
  // A stopped plan marks nothing at all. It returns before ApplyKeepPlan, so no group is left
  // half-marked.
  if (plan.stopped) {
    std::fprintf(stderr, "Reading the picture headers was stopped: nothing marked\n");
    return;
  }
  // Applies the plan to the records of `shown`; the count printed is what ApplyKeepPlan reports.
  const int32_t marked = ApplyKeepPlan(shown, plan);
  std::fprintf(stderr, "%d pictures in %d groups marked by the rules\n", int(marked), int(plan.groups));
}

/// Deletes, moves or copies the marked pictures of `shown`; error lines and
/// what was done go to stderr.
void RemoveMarked(tPVI& db, const TGroupedThumbList& shown, const tArgs& a, const std::string& destination,
                  tCRCList& repository, bool& failed) {
  // Pointers into `shown`, which RunSearch keeps alive for the whole removal.
  std::vector<tThumb*> entries;
  for (int32_t i = 0; i < shown.Count(); ++i) entries.push_back(shown.Objects(i));
  tDbFileOperations ops;
  // Groups that would lose every copy are counted only for a real delete. Moving or copying leaves
  // the originals' contents available, so no second question is asked for them.
  const int32_t losing = destination.empty() ? db.GroupsLosingEveryCopy(entries) : 0;
  const TPVIConfirmEvent ask = Confirmation(a.Has("yes"));
  // The removal goes ahead only when the first question is answered yes. If some groups are fully
  // marked, a second question about them must also be answered yes.
  auto confirm = [&](const std::string& question) {
    if (!ask(question)) return false;
    return losing == 0 || ask(StrFormat("Every picture of %d group(s) is marked: these groups would lose every copy.\n"
                                        "Do you really want to delete all of them?",
                                        losing));
  };
  int32_t done = 0;
  // The arguments carry the copy flag, the destination (empty means delete), the permanent flag
  // and the confirmation. It returns `taken`, and the number of files actually handled arrives in
  // `done`.
  const int32_t taken =
      db.DeleteMarkedFiles(entries, a.Has("copy-to"), destination, ops, confirm, a.Has("permanent"), &done);
  // Every error the database collected is reported, and `failed` is set so that RunSearch exits
  // with 1. The test with the stale record shows a group left alone this way.
  ReportErrors(db.ErrorList(), &failed);
  // Written back after the removal, because deleting adds to the CRC blacklist opened in
  // RunSearch.
  repository.WriteBack();
  // The summary is printed when something was taken. "Nothing was done." is printed only if
  // nothing was taken and no error was reported either.
  if (taken > 0)
    std::fprintf(stderr, "%s\n", FileOperationSummary(done, a.Has("copy-to"), destination, a.Has("permanent")).c_str());
  else if (!failed)
    std::fprintf(stderr, "Nothing was done.\n");
}

/// Replaces the marked exact copies of `shown` by links to their kept copy.
void LinkMarked(tPVI& db, const TGroupedThumbList& shown, const tArgs& a, bool& failed) {
  // Collects every entry of `shown` and counts the marked ones; that count goes into the question.
  std::vector<tThumb*> entries;
  int32_t marked = 0;
  for (int32_t i = 0; i < shown.Count(); ++i) {
    entries.push_back(shown.Objects(i));
    marked += entries.back()->Item()->deletion_mark ? 1 : 0;
  }
  // --link was validated in ParseRequest and RunSearch calls this only when it is present, so
  // dereferencing the value is fine here.
  const tLinkKind kind = *a.Value("link") == "hard" ? tLinkKind::Hard : tLinkKind::Symbolic;
  const std::string question = StrFormat(
      "%d marked files are to be replaced by %s links.\nDo you really want to "
      "proceed with this operation?",
      int(marked), kind == tLinkKind::Hard ? "hard" : "symbolic");
  // With no marked files, the question is never asked and nothing is linked.
  if (marked == 0 || !Confirmation(a.Has("yes"))(question)) {
    std::fprintf(stderr, "Nothing was done.\n");
    return;
  }
  // Links the marked copies; their errors go into the database's error list, which is reported
  // right after.
  const int32_t done = LinkMarkedCopies(entries, kind, db.FileName(), db.ErrorList());
  ReportErrors(db.ErrorList(), &failed);
  std::fprintf(stderr, "%s\n", LinkSummary(done, kind).c_str());
}

}  // namespace

// Works in a fixed order: parse, open, search, optionally regroup, mark, unmark reference
// pictures, print, then delete or link. The output is printed before any file operation, so it
// shows the marks as they were before the removal checked each file.
int RunSearch(const std::vector<std::string>& args) {
  tArgs a(args, SearchLine().options);
  // Parsing before the journal, the repository or the database is opened means wrong usage never
  // touches any file.
  const tSearchRequest request = ParseRequest(a);
  const bool remove = a.Has("delete");
  const tJournalScope journal(a);
  RequireExisting(request.database);
  // The CRC blacklist: the exact-copy search and the drawing ask it; deleting
  // adds to it and needs its lock.
  const tOpenRepository repository = OpenRepository(a, remove && request.destination.empty());
  const TPVIProgressEvent progress = ProgressBar();
  bool failed = false;
  // Deleting changes the picture files, not the database file (its records
  // of deleted pictures become orphans in memory): it works read-only, also
  // through a combination, as the delete command and the result window do.
  const auto combi = OpenExisting(a, request.database, true, &failed, progress);
  // The thumbs of a damaged database may be garbage that parses: its groups
  // do not decide what is deleted until it is repaired.
  if (remove && !combi->Damage().empty())
    throw EInfMsg::Fmt("%s (%s)", kReadOnlyMessage, combi->Damage().front().c_str());
  tPVI& db = *combi->Database();
  // Resolved before the --up-to branch, so a bad --reference fails even when it would have no
  // effect.
  const tReferenceFolders reference(FolderArguments(db, a, "reference"));
  // --up-to lists pairs and returns: no grouping, marking, output of blocks, deletion or linking.
  if (a.Has("up-to")) {
    ListPairsUpTo(db, a, request, progress);
    return 0;
  }

  TGroupedThumbList result, grouped;
  tSearchParams params;
  int64_t hidden = 0;
  std::string message = Search(db, a, request, result, progress, params, hidden);
  TGroupedThumbList* shown = &result;
  // --keep always works on groups. The search's own message is dropped, so only the regrouping's
  // message, such as "1 groups (3 files)", is printed. `params` is passed on, with its
  // declared-pair pointers already cleared by Search.
  if (a.Has("grouped") || a.Has("keep")) {
    db.SetIntGroupSecondOrder(request.second_order);
    message.clear();
    GetRegroupedList(db, grouped, message, progress, &params);
    shown = &grouped;
  }
  if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
  if (hidden > 0)
    std::fprintf(stderr, "%" PRId64 " pairs declared not duplicates hidden (--show-ignored shows them)\n", hidden);
  // --overkill and --keep exclude each other, so at most one of these two lines marks anything.
  if (a.Has("overkill")) Overkill(*shown);
  if (a.Has("keep")) MarkByRules(db, *shown, a, request, reference, progress);
  // Runs after all marking, including the marks set by the --crc search itself. Reference pictures
  // are therefore never printed as marked and never reach the removal.
  if (const int32_t unmarked = UnmarkReferencePictures(*shown, reference))
    std::fprintf(stderr, "%d pictures in reference folders left unmarked\n", int(unmarked));
  Output(*shown, a, request.format);
  // Hands the reference folders to the database before RemoveMarked runs.
  db.SetReferenceFolders(reference);
  // --delete and --link exclude each other, so at most one of these two lines runs.
  if (remove) RemoveMarked(db, *shown, a, request.destination, *repository, failed);
  if (a.Has("link")) LinkMarked(db, *shown, a, failed);
  // 1 when opening, deleting or linking reported an error, otherwise 0.
  return failed ? 1 : 0;
}

}  // namespace paravis::cli
