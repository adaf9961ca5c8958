// Gives every test process its own HOME and XDG folders before any test runs, so
// that code under test that reads settings or data folders never touches the
// user's own.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "testsupport/program_runner.h"

namespace {

struct IsolatedEnvironment {
  // Heap-held so that a forked child (a death test, a helper process) that
  // exits normally does not remove the parent's folders in its destructor.
  paravis::testing::tTempDir* root = new paravis::testing::tTempDir;
  pid_t owner = ::getpid();
  ~IsolatedEnvironment() {
    if (::getpid() == owner) delete root;
  }
  IsolatedEnvironment() {
    std::vector<std::pair<std::string, std::string>> env;
    paravis::testing::AddIsolatedEnvironment(root->path(), env);
    for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
  }
};

// Linked as an object into every test binary; constructed before main.
IsolatedEnvironment g_isolated_environment;

}  // namespace
