/*
 * Traces the growth rule from the default, a tiny and a small capacity. It also checks RightStr's
 * cut-offs, that clearing through GetString empties the text, that Clear keeps the capacity, and
 * IntToStr's padding.
 */
#include "support/text_builder.h"

#include <gtest/gtest.h>

namespace paravis {
namespace {

TEST(FastConcatString, GrowthRuleAndRightStr) {
  TFastConcatString s;
  s.Append("");
  EXPECT_EQ(s.Capacity(), 0u);  // empty text changes nothing
  s.Append("abc");
  EXPECT_EQ(s.Capacity(), 4096u);
  // The 3 used plus 4094 new need 4097, so one step of half of 4096 is enough.
  s.Append(std::string(4094, 'x'));  // 4097 needed: 4096 -> 6144
  EXPECT_EQ(s.Capacity(), 6144u);
  s.Append(std::string(10000, 'y'));  // 14097 needed: 6144 -> 9216 -> 13824 -> 20736
  EXPECT_EQ(s.Capacity(), 20736u);
  EXPECT_EQ(s.Length(), 14097u);

  TFastConcatString tiny(1);
  // From 1, the step is max(0, 1) = 1, giving 2. From 2 the step is 1, giving 3.
  tiny.Append("abc");  // 1 -> 2 -> 3: half of 1 rounds down to 0 and must not stall
  EXPECT_EQ(tiny.Capacity(), 3u);
  EXPECT_EQ(tiny.GetString(), "abc");

  TFastConcatString small(3);
  small.Append("abcd");  // 3 -> 4
  EXPECT_EQ(small.Capacity(), 4u);
  small.AppendFmt("-%d", 42);
  EXPECT_EQ(small.GetString(), "abcd-42");

  const struct {
    int64_t n;
    std::string expected;
  } cases[] = {{-1, ""}, {0, ""}, {1, "2"}, {3, "-42"}, {7, "abcd-42"}, {8, "abcd-42"}, {1000, "abcd-42"}};
  for (const auto& c : cases) EXPECT_EQ(small.RightStr(c.n), c.expected) << c.n;

  size_t capacity = small.Capacity();
  EXPECT_EQ(small.GetString(true), "abcd-42");
  EXPECT_EQ(small.GetString(), "");
  EXPECT_EQ(small.RightStr(3), "");
  small.Clear("new");
  EXPECT_EQ(small.GetString(), "new");
  EXPECT_EQ(small.Capacity(), capacity);
}

TEST(IntToStr, PadsToTheWidth) {
  EXPECT_EQ(IntToStr(4, '0', 17), "0017");
  EXPECT_EQ(IntToStr(4, '0', 12345), "12345");
  EXPECT_EQ(IntToStr(3, ' ', 0), "  0");
  // A width of 0 never pads, and the minus sign counts toward the length.
  EXPECT_EQ(IntToStr(0, '0', -9000000000LL), "-9000000000");
}

}  // namespace
}  // namespace paravis
