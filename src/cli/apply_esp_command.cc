// paravis-cli apply-esp: removes the records that fail the extended scan
// properties and reorganises the database.
#include <cstdio>

#include "cli/commands.h"
#include "cli/db_session.h"
#include "cli/scan_command.h"
#include "cli/terminal.h"
#include "database/pvi.h"

namespace paravis::cli {

const char kApplyEspUsage[] =
    "Usage: paravis-cli apply-esp DB [--min-width N] [--min-height N]\n"
    "                             [--esp-mode pixels|xy] [--yes]\n"
    "\n"
    "Removes every record whose picture does not pass the extended scan\n"
    "properties (the stored values, overridden by the options) and\n"
    "reorganises the database, which also drops the records of missing\n"
    "pictures. Asks first; --yes answers Yes.\n";

int RunApplyEsp(const std::vector<std::string>& args) {
  std::vector<tOptionSpec> specs = kESPOptions;
  specs.push_back({"yes"});
  tArgs a(args, specs);
  if (a.Positional().size() != 1) throw tUsageError("give one database");
  const std::string& path = a.Positional()[0];
  RequireExisting(path);
  tESP esp = ESPFromArgs(a);
  esp.enabled = true;
  if (!AskYesNo(a.Has("yes"), "The database will be reorganized after this process!\nDo you want to continue?")) {
    std::fprintf(stderr, "paravis-cli apply-esp: nothing changed\n");
    return 1;
  }
  tPVI db(path, {.validate = [esp](const TGraphicInfo& info) { return ValidateESP(esp, info); }});
  WarnIfTorn(db);
  const int32_t before = db.GetCount();
  ApplyESP(db);
  std::printf("removed %d of %d records\n", before - db.GetCount(), before);
  return 0;
}

}  // namespace paravis::cli
