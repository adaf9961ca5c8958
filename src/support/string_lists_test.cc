/*
 * Checks that the owning list frees its objects in entry order, both on Clear and on destruction.
 */
#include "support/string_lists.h"

#include <gtest/gtest.h>

namespace paravis {
namespace {

TEST(ObjectOwningStringList, ClearFreesObjectsFirstEntryFirstAndDestructionClears) {
  std::vector<std::string> freed;
  // Records its name when destroyed, so the log shows which objects were freed and in what order.
  struct Tracked : tListObject {
    Tracked(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
    ~Tracked() override { log.push_back(name); }
    std::vector<std::string>& log;
    std::string name;
  };
  {
    tObjectOwningStringList list;
    list.Add("one", std::make_unique<Tracked>(freed, "1"));
    list.Add("no object");
    list.Add("three", std::make_unique<Tracked>(freed, "3"));
    EXPECT_EQ(list.Count(), 3u);
    EXPECT_EQ(list.Objects(1), nullptr);
    EXPECT_EQ(list.Strings(2), "three");
    list.Clear();
    EXPECT_EQ(freed, (std::vector<std::string>{"1", "3"}));
    EXPECT_TRUE(list.Empty());
    // Added after Clear; its freeing at the end of the block shows that destruction clears the
    // list.
    list.Add("four", std::make_unique<Tracked>(freed, "4"));
  }
  EXPECT_EQ(freed, (std::vector<std::string>{"1", "3", "4"}));
}

}  // namespace
}  // namespace paravis
