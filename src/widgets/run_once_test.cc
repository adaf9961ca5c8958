#include "widgets/run_once.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace paravis {
namespace {

// Runs `child` in a forked process (ended with _exit) and returns its exit
// status; `while_alive` runs in this process after the child has reported
// (through a pipe) and before it is told to end.
int InChild(const std::function<int()>& child, const std::function<void()>& while_alive = {}) {
  int up[2], down[2];
  if (::pipe(up) != 0 || ::pipe(down) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const char result = static_cast<char>(child());
    (void)!::write(up[1], &result, 1);
    char go;
    (void)!::read(down[0], &go, 1);
    ::_exit(result);
  }
  char result = -1;
  (void)!::read(up[0], &result, 1);
  if (while_alive) while_alive();
  (void)!::write(down[1], "x", 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  for (int fd : {up[0], up[1], down[0], down[1]}) ::close(fd);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(IsAlreadyRunning, SeenInThisProcessAndInOthersWhileAHolderLives) {
  EXPECT_FALSE(IsAlreadyRunning("kelm.Splash"));
  EXPECT_TRUE(IsAlreadyRunning("kelm.Splash"));
  EXPECT_TRUE(IsAlreadyRunning("KELM.SPLASH"));  // one marker for every spelling
  EXPECT_EQ(InChild([] { return IsAlreadyRunning("kelm.splash") ? 1 : 0; }), 1);

  // A marker taken by another process is seen while that process lives ...
  EXPECT_EQ(InChild([] { return IsAlreadyRunning("held.by.child") ? 1 : 0; },
                    [] { EXPECT_TRUE(IsAlreadyRunning("held.by.child")); }),
            0);
  // ... and this process now holds it too, so later processes see it.
  EXPECT_EQ(InChild([] { return IsAlreadyRunning("held.by.child") ? 1 : 0; }), 1);

  // A marker whose only holder ended is free again.
  EXPECT_EQ(InChild([] { return IsAlreadyRunning("ended.child") ? 1 : 0; }), 0);
  EXPECT_FALSE(IsAlreadyRunning("ended.child"));
}

}  // namespace
}  // namespace paravis
