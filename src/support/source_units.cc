/*
 * Keeps a process-wide, case-insensitively sorted map from identification lines to the base
 * address of the module that registered them, and builds the version strings of the build.
 * Registrars created by PARAVIS_SOURCE_UNIT() pass their own address, and RegisterSubVersionUnit
 * passes its return address, to Register. Register resolves the module with dladdr and stores
 * "(module) text", and GetSubVersionUnitList reads the map under the same lock.
 */
#include "support/source_units.h"

#include <dlfcn.h>
#include <strings.h>

#include <cinttypes>
#include <map>
#include <mutex>
#include <string_view>

#include "support/build_info.h"
#include "support/debug_log.h"
#include "support/einfmsg.h"

namespace paravis {

namespace {

struct CaseInsensitiveLess {
  bool operator()(const std::string& a, const std::string& b) const {
    int c = ::strcasecmp(a.c_str(), b.c_str());
    // Byte order breaks ties, so keys that differ only in case stay distinct entries.
    return c != 0 ? c < 0 : a < b;
  }
};

struct Registry {
  std::mutex lock;
  std::map<std::string, uintptr_t, CaseInsensitiveLess> units;  // key -> module base address
};

Registry& R() {
  // Allocated on first use and never freed, so registrars running during the static initialisation
  // of any unit find it constructed.
  static Registry* r = new Registry;
  return *r;
}

[[gnu::noinline]] void Register(const void* caller, const std::string& id_line) {
  if (id_line == "$Id$") {
    OutputDebugStr(kErrorLevel, "!!RegisterSubVersionUnit: Given string was not substituted by SVN!!");
    return;
  }
  // The filled-in keyword: "$Id: " text " $", the text on one line.
  constexpr std::string_view kHead = "$Id: ", kTail = " $";
  std::string_view line(id_line);
  // The size check rejects "$Id: $", where the head and tail would overlap.
  if (line.size() < kHead.size() + kTail.size() || !line.starts_with(kHead) || !line.ends_with(kTail)) return;
  std::string_view text = line.substr(kHead.size(), line.size() - kHead.size() - kTail.size());
  if (text.find_first_of("\r\n") != std::string_view::npos) return;
  Dl_info info{};
  std::string module = "?";
  uintptr_t handle = 0;
  // dli_fname is the path of the executable or shared object that contains the address, and only
  // its last component is kept; for example, /opt/bin/diagnostics_test gives "(diagnostics_test)".
  if (::dladdr(caller, &info) && info.dli_fname) {
    module = info.dli_fname;
    if (size_t slash = module.rfind('/'); slash != std::string::npos) module.erase(0, slash + 1);
    if (module.empty()) module = "?";
    handle = reinterpret_cast<uintptr_t>(info.dli_fbase);
  }
  std::lock_guard lock(R().lock);
  // Assignment rather than insert, so a line registered again keeps one entry, holding the newest
  // base address.
  R().units["(" + module + ") " + std::string(text)] = handle;
}

}  // namespace

void RegisterSubVersionUnit(const std::string& id_line) { Register(__builtin_return_address(0), id_line); }

void GetSubVersionUnitList(std::vector<std::string>& list, const std::string& heading) {
  std::lock_guard lock(R().lock);
  if (!R().units.empty() && !heading.empty()) list.push_back(heading);
  for (const auto& [key, handle] : R().units) list.push_back(StrFormat("[%8" PRIxPTR "] %s", handle, key.c_str()));
}

std::string UnitIdLine(const char* file) {
  return StrFormat("$Id: %s %s %s %s %s $", file, PARAVIS_GIT_REVISION, PARAVIS_GIT_DATE, PARAVIS_GIT_TIME,
                   PARAVIS_GIT_AUTHOR);
}

int BuildCommitCount() { return PARAVIS_GIT_COMMIT_COUNT; }

std::string ProgramVersionLine(const std::string& program) {
  std::string line =
      StrFormat("%s %d.%d.%d", program.c_str(), PARAVIS_VERSION_MAJOR, PARAVIS_VERSION_MINOR, PARAVIS_VERSION_PATCH);
  if (std::string_view(PARAVIS_GIT_REVISION) != "unknown")
    line += StrFormat(" (git %s %s)", PARAVIS_GIT_REVISION, PARAVIS_GIT_DATE);
  return line;
}

// The registrar object itself lies in the module of its unit.
source_units_internal::Registrar::Registrar(const char* file) { Register(this, UnitIdLine(file)); }

}  // namespace paravis

PARAVIS_SOURCE_UNIT()
