#include "search/search_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace paravis {
namespace {

std::mutex g_mutex;
tSearchPriority g_priority = tSearchPriority::Normal;
std::vector<pid_t> g_members;

pid_t ThreadId() { return pid_t(::syscall(SYS_gettid)); }

/// Whether this process may set a nice value of `nice` below its own
/// (root, or a nice limit that allows it).
bool MayRaiseTo(int nice) {
  rlimit limit{};
  return ::geteuid() == 0 || (::getrlimit(RLIMIT_NICE, &limit) == 0 && 20 - int(limit.rlim_cur) <= nice);
}

bool Apply(pid_t tid, int nice) { return ::setpriority(PRIO_PROCESS, id_t(tid), nice) == 0; }

}  // namespace

int NiceOf(tSearchPriority priority) {
  switch (priority) {
    case tSearchPriority::Idle:
      return 19;
    case tSearchPriority::Lower:
      return 10;
    case tSearchPriority::Normal:
      return 0;
    case tSearchPriority::Higher:
      return -5;
    case tSearchPriority::High:
      return -10;
  }
  return 0;
}

tSearchPriority SearchPriority() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_priority;
}

bool SetSearchPriority(tSearchPriority priority) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const int nice = NiceOf(priority);
  // Workers start with the nice value of the thread that made them; a value
  // above that one can always be taken, a lower one needs the privilege.
  if (g_members.empty()) {
    // No worker runs: a later worker can take any value at or above the nice
    // value of its starter; a lower one needs the privilege to raise.
    if (nice < ::getpriority(PRIO_PROCESS, id_t(ThreadId())) && !MayRaiseTo(nice)) return false;
    g_priority = priority;
    return true;
  }
  std::vector<pid_t> applied;
  for (pid_t tid : g_members) {
    if (!Apply(tid, nice)) {
      // Put back the workers already changed: the priority in force stays.
      for (pid_t back : applied) Apply(back, NiceOf(g_priority));
      return false;
    }
    applied.push_back(tid);
  }
  g_priority = priority;
  return true;
}

namespace search_detail {

tPriorityMember::tPriorityMember() {
  std::lock_guard<std::mutex> lock(g_mutex);
  const pid_t tid = ThreadId();
  // A raise refused for this new worker leaves it at the starter's value.
  Apply(tid, NiceOf(g_priority));
  g_members.push_back(tid);
}

tPriorityMember::~tPriorityMember() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_members.erase(std::remove(g_members.begin(), g_members.end(), ThreadId()), g_members.end());
}

int PriorityMembers() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return int(g_members.size());
}

}  // namespace search_detail
}  // namespace paravis
