/*
 * Supplies the running program's identity: a version built from the compile-time project numbers
 * and the build's commit count, the folder and file name of the program or of any loaded module, a
 * process-wide program name, and the host and user names. Folder and name come from /proc/self/exe
 * when that link can be read, or else from dladdr on an address inside this code; both go through
 * SplitPath. The program name sits in a lock-guarded object that is never freed, so it can be read
 * and set from any thread and during static setup or teardown.
 */
#include "support/program_info.h"

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "support/einfmsg.h"
#include "support/source_units.h"
#include "support/text_builder.h"

PARAVIS_SOURCE_UNIT()

namespace paravis {

namespace fs = std::filesystem;

namespace {

// Never destroyed, so that it can be used from static constructors and
// destructors of any unit.
struct ProgramNameState {
  std::mutex lock;
  std::string name = "Paravis";
};

ProgramNameState& NameState() {
  static ProgramNameState* state = new ProgramNameState;
  return *state;
}

// Splits at the last "/": "/opt/viewer.bin.x" gives "/opt/" and the name "viewer", because the
// name ends at its first dot; with no slash the folder is "./".
std::string SplitPath(const std::string& full, std::string* name) {
  size_t slash = full.rfind('/');
  std::string dir = slash == std::string::npos ? std::string("./") : full.substr(0, slash + 1);
  if (name) {
    std::string file = slash == std::string::npos ? full : full.substr(slash + 1);
    *name = file.substr(0, file.find('.'));
  }
  return dir;
}

}  // namespace

TAppVersion AppVersion() {
  TAppVersion v;
  v.major = PARAVIS_VERSION_MAJOR;
  v.minor = PARAVIS_VERSION_MINOR;
  v.release = PARAVIS_VERSION_PATCH;
  // Only the low 16 bits of the commit count are kept.
  v.build = static_cast<uint16_t>(BuildCommitCount());
  return v;
}

std::string AppVersionText(bool file_name_style) {
  TAppVersion v = AppVersion();
  if (!file_name_style) return StrFormat("%d.%d.%d.%d", v.major, v.minor, v.release, v.build);
  // IntToStr pads but never cuts, so a number with more digits than its width keeps all of them.
  return StrFormat("%s_%s_%s;%s", IntToStr(4, '0', v.major).c_str(), IntToStr(2, '0', v.minor).c_str(),
                   IntToStr(2, '0', v.release).c_str(), IntToStr(5, '0', v.build).c_str());
}

std::string AppPath(std::string* program_name) {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // Without /proc the folder is taken from the module that holds this function's own code.
  if (ec) return SplitPath(ModulePath(reinterpret_cast<const void*>(&AppPath)), program_name);
  return SplitPath(exe.string(), program_name);
}

std::string ModulePath(const void* address, std::string* module_name) {
  Dl_info info{};
  // When the module cannot be found the name becomes "?" and the folder is empty.
  if (!::dladdr(address, &info) || !info.dli_fname || !*info.dli_fname) {
    if (module_name) module_name->assign(1, '?');
    return {};
  }
  std::error_code ec;
  // weakly_canonical resolves links and ".."; if that fails, the name dladdr gave is used as it
  // is.
  std::string full = fs::weakly_canonical(info.dli_fname, ec).string();
  if (ec) full = info.dli_fname;
  return SplitPath(full, module_name);
}

void SetProgramName(const std::string& name) {
  ProgramNameState& state = NameState();
  std::lock_guard lock(state.lock);
  state.name = name;
}

std::string ProgramName() {
  ProgramNameState& state = NameState();
  std::lock_guard lock(state.lock);
  return state.name;
}

std::string GetComputerName() {
  char name[256] = {};
  // One byte is held back, so the name stays zero-terminated even when it is cut short.
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
    throw std::runtime_error("Error when determining the computer name!");
  return name;
}

std::string GetUserNameAsString() {
  struct passwd pw {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  // Looks up the effective user; failing that it falls back to USER, and then to the numeric uid,
  // so the result is never empty.
  if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
    return found->pw_name;
  if (const char* user = std::getenv("USER"); user && *user) return user;
  return std::to_string(::geteuid());
}

}  // namespace paravis
