#pragma once
/// The priority of the duplicate search's worker threads, chosen from the
/// result window's priority menu while a search runs. Only the worker
/// threads change their nice value: the program's own thread keeps its
/// priority, and an unprivileged process could not raise it again once
/// lowered. A worker started later takes the priority in force.

#include <string_view>

namespace paravis {

enum class tSearchPriority { Idle, Lower, Normal, Higher, High };

/// The nice value a priority stands for (Idle 19, Lower 10, Normal 0,
/// Higher -5, High -10).
int NiceOf(tSearchPriority priority);

/// The priority in force.
tSearchPriority SearchPriority();

/// Applies `priority` to every running worker and to the workers started
/// later. Returns false, with the priority in force unchanged, when the
/// system refuses it (raising the priority needs a privilege).
bool SetSearchPriority(tSearchPriority priority);

namespace search_detail {
/// A worker thread of the search registers itself for its lifetime (and is
/// set to the priority in force).
class tPriorityMember {
 public:
  tPriorityMember();
  ~tPriorityMember();
  tPriorityMember(const tPriorityMember&) = delete;
  tPriorityMember& operator=(const tPriorityMember&) = delete;
};
/// The number of registered workers (tests).
int PriorityMembers();
}  // namespace search_detail

}  // namespace paravis
