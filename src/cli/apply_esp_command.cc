// paravis-cli apply-esp: removes the records that fail the extended scan
// properties and reorganises the database.
#include <cstdio>

#include "cli/commands.h"
#include "cli/db_session.h"
#include "cli/scan_command.h"
#include "cli/terminal.h"
#include "database/pvi.h"

namespace paravis::cli {

// ApplyEspLine builds its table once, in a function-local static, so the reference it returns
// stays valid for the whole program; the option list is made by an immediately invoked lambda.
const tCommandLine& ApplyEspLine() {
  static const tCommandLine line{"apply-esp",
                                 "remove records below the minimum picture size",
                                 {"DB [--min-width N] [--min-height N]", "    [--esp-mode pixels|xy] [--yes]"},
                                 "Removes every record whose picture does not pass the extended scan\n"
                                 "properties (the stored values, overridden by the options) and\n"
                                 "reorganises the database, which also drops the records of missing\n"
                                 "pictures. Asks first; --yes answers Yes.\n",
                                 [] {
                                   // The shared ESP options from ESPOptions come first and --yes
                                   // is appended after them, so the flag is known only to this
                                   // command.
                                   std::vector<tOptionSpec> options = ESPOptions();
                                   options.push_back({"yes", tValueKind::kNone, false, "do not ask before removing"});
                                   return options;
                                 }(),
                                 {{"DB", tValueKind::kDatabase}}};
  return line;
}

int RunApplyEsp(const std::vector<std::string>& args) {
  tArgs a(args, ApplyEspLine().options);
  if (a.Positional().size() != 1) throw tUsageError("give one database");
  const std::string& path = a.Positional()[0];
  RequireExisting(path);
  tESP esp = ESPFromArgs(a);
  // Set after ESPFromArgs, so the limits take effect whatever that function left in the enabled
  // flag.
  esp.enabled = true;
  // Declining returns 1 before the database is opened, so nothing in it is touched.
  if (!AskYesNo(a.Has("yes"), "The database will be reorganized after this process!\nDo you want to continue?")) {
    std::fprintf(stderr, "paravis-cli apply-esp: nothing changed\n");
    return 1;
  }
  // The validate callback captures esp by value, so it keeps its own copy of the limits for as
  // long as db lives.
  tPVI db(path, {.validate = [esp](const TGraphicInfo& info) { return ValidateESP(esp, info); }});
  WarnIfTorn(db);
  const int32_t before = db.GetCount();
  ApplyESP(db);
  // The removed count is the difference of the two counts: 120 records before and 95 after prints
  // "removed 25 of 120 records".
  std::printf("removed %d of %d records\n", before - db.GetCount(), before);
  return 0;
}

}  // namespace paravis::cli
