// Database commands of paravis-cli: create, info, list.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "cli/args.h"
#include "cli/commands.h"
#include "database/date_time.h"
#include "database/pvi.h"
#include "database/sort_orders.h"
#include "database/stats.h"
#include "support/einfmsg.h"

namespace paravis::cli {

const char kCreateUsage[] =
    "Usage: paravis-cli create DB.pvi\n"
    "\n"
    "Creates an empty picture database. An existing file is left alone and\n"
    "reported as an error.\n";

const char kInfoUsage[] =
    "Usage: paravis-cli info DB [--skip-existence-check]\n"
    "\n"
    "Prints the database statistics, one \"caption<TAB>value\" line each.\n"
    "The database is opened read-only.\n"
    "\n"
    "Options:\n"
    "  --skip-existence-check  do not check that the picture files exist\n"
    "  --read-only             open read-only (always the case here)\n"
    "  --yes                   answer Yes to questions\n";

const char kListUsage[] =
    "Usage: paravis-cli list DB [--order path|date|size|picdim|extents|crc]\n"
    "                           [--format tsv|json] [--skip-existence-check]\n"
    "\n"
    "Prints one record per line, tab-separated: path, size, CRC, date\n"
    "(local time), type, width, height, bits per pixel, exists (1/0).\n"
    "With --format json: an array of objects with the keys path, size, crc,\n"
    "date, type, width, height, bpp, exists. The database is opened read-only.\n"
    "\n"
    "Options:\n"
    "  --order ORDER           record order (default path)\n"
    "  --format tsv|json       output format (default tsv)\n"
    "  --skip-existence-check  do not check that the picture files exist\n"
    "  --read-only             open read-only (always the case here)\n"
    "  --yes                   answer Yes to questions\n";

namespace {

const std::vector<OptionSpec> kOpenOptions = {
    {"skip-existence-check"}, {"read-only"}, {"yes"}};

std::vector<OptionSpec> With(std::vector<OptionSpec> more) {
  more.insert(more.end(), kOpenOptions.begin(), kOpenOptions.end());
  return more;
}

/// A question on the terminal; --yes answers Yes, no terminal answers No.
TPVIConfirmEvent Confirmation(const Args& a) {
  const bool yes = a.Has("yes");
  return [yes](const std::string& question) {
    if (yes) return true;
    if (!::isatty(STDIN_FILENO)) return false;
    std::string text = question;
    std::replace(text.begin(), text.end(), '\r', '\n');
    std::fprintf(stderr, "%s [y/N] ", text.c_str());
    std::fflush(stderr);
    std::string answer;
    std::getline(std::cin, answer);
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
  };
}

/// Opens an existing database for reading.
std::unique_ptr<tPVI> OpenExisting(const Args& a, const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw EInfMsg::Fmt("\"%s\" does not exist", path.c_str());
  return std::make_unique<tPVI>(path, TPVIProgressEvent{}, TPVIValidateEvent{}, /*read_only=*/true,
                                a.Has("skip-existence-check"), Confirmation(a));
}

const std::string& OnlyDatabase(const Args& a) {
  if (a.Positional().empty()) throw UsageError("no database given");
  if (a.Positional().size() > 1) throw UsageError("more than one database given");
  return a.Positional()[0];
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(char(c));
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out.push_back(char(c));  // UTF-8 passes through as it is
    }
  }
  return out + "\"";
}

SortOrderType ParseOrder(const std::string& name) {
  static const std::pair<const char*, SortOrderType> kOrders[] = {
      {"path", SortOrderType::sotPath},       {"date", SortOrderType::sotDate},
      {"size", SortOrderType::sotFileSize},   {"picdim", SortOrderType::sotPicDim},
      {"extents", SortOrderType::sotPicExtends}, {"crc", SortOrderType::sotCRC},
  };
  for (const auto& [n, o] : kOrders)
    if (name == n) return o;
  throw UsageError("unknown order '" + name + "'");
}

}  // namespace

int RunCreate(const std::vector<std::string>& args) {
  Args a(args, {});
  if (a.WantsHelp()) {
    std::fputs(kCreateUsage, stdout);
    return 0;
  }
  const std::string& path = OnlyDatabase(a);
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) throw EInfMsg::Fmt("\"%s\" already exists", path.c_str());
  tPVI db(path, {}, {}, false, true);
  if (db.ReadOnly() || db.GetCount() != 0)  // someone else created it meanwhile
    throw EInfMsg::Fmt("\"%s\" already exists", path.c_str());
  db.Sync();
  return 0;
}

int RunInfo(const std::vector<std::string>& args) {
  Args a(args, kOpenOptions);
  if (a.WantsHelp()) {
    std::fputs(kInfoUsage, stdout);
    return 0;
  }
  auto db = OpenExisting(a, OnlyDatabase(a));
  for (const auto& [caption, value] : GetStats(*db)) {
    if (caption.empty() && value.empty()) continue;
    std::printf("%s\t%s\n", caption.c_str(), value.c_str());
  }
  return 0;
}

int RunList(const std::vector<std::string>& args) {
  Args a(args, With({{"order", true}, {"format", true}}));
  if (a.WantsHelp()) {
    std::fputs(kListUsage, stdout);
    return 0;
  }
  const std::string format = a.Value("format").value_or("tsv");
  if (format != "tsv" && format != "json") throw UsageError("unknown format '" + format + "'");
  const SortOrderType order = ParseOrder(a.Value("order").value_or("path"));
  auto db = OpenExisting(a, OnlyDatabase(a));

  std::vector<const tPVItem*> items;
  items.reserve(db->Items().size());
  for (const auto& p : db->Items()) items.push_back(p.get());
  SetPriorityDirectories({});
  const tSortProc cmp = GetSortProcFor(order);
  std::stable_sort(items.begin(), items.end(), [cmp](const tPVItem* x, const tPVItem* y) { return cmp(*x, *y) < 0; });

  const bool json = format == "json";
  if (json) std::fputs("[", stdout);
  bool first = true;
  for (const tPVItem* it : items) {
    const std::string path = it->GetFN();
    const std::string date = DateTimeToIso(it->file_date);
    const std::string type(GraphicTypeName(it->info.type));
    if (json) {
      std::printf("%s\n  {\"path\": %s, \"size\": %" PRIu32 ", \"crc\": \"%08" PRIX32
                  "\", \"date\": \"%s\", \"type\": %s, \"width\": %" PRIu32 ", \"height\": %" PRIu32
                  ", \"bpp\": %u, \"exists\": %s}",
                  first ? "" : ",", JsonString(path).c_str(), it->file_size, it->crc, date.c_str(),
                  JsonString(type).c_str(), it->info.width, it->info.height, unsigned(it->info.bits_per_pixel),
                  it->exists ? "true" : "false");
    } else {
      std::printf("%s\t%" PRIu32 "\t%08" PRIX32 "\t%s\t%s\t%" PRIu32 "\t%" PRIu32 "\t%u\t%d\n", path.c_str(),
                  it->file_size, it->crc, date.c_str(), type.c_str(), it->info.width, it->info.height,
                  unsigned(it->info.bits_per_pixel), it->exists ? 1 : 0);
    }
    first = false;
  }
  if (json) std::fputs(items.empty() ? "]\n" : "\n]\n", stdout);
  return 0;
}

}  // namespace paravis::cli
