/*
 * Checks that the unit registry stores one entry per distinct filled-in line, ignores unfilled or
 * malformed lines, writes an error debug line for a bare keyword, and already holds the lines of
 * units built into the test binary.
 */
#include "support/source_units.h"

#include <gtest/gtest.h>

#include <regex>

#include "support/debug_log.h"

namespace paravis {
namespace {

TEST(SourceUnits, RegistryKeepsOneEntryPerLineAndIgnoresUnfilledOnes) {
  auto list = [] {
    std::vector<std::string> l;
    GetSubVersionUnitList(l);
    return l;
  };
  ResetOutputDebugStrRingBuffer(1000);
  const size_t before = list().size();
  RegisterSubVersionUnit("$Id: Unit_Test.pas 1234 2007-03-14 10:15:30Z kelm $");
  RegisterSubVersionUnit("$Id: Unit_Test.pas 1234 2007-03-14 10:15:30Z kelm $");
  RegisterSubVersionUnit("$Id$");
  RegisterSubVersionUnit("no keyword here");
  auto after = list();
  // Of the four calls only the first adds an entry: the repeat is merged, and "$Id$" and the text
  // without the keyword add none.
  ASSERT_EQ(after.size(), before + 1);
  int found = 0;
  for (const auto& line : after)
    if (std::regex_match(line, std::regex(R"(\[[ 0-9a-f]{8,}\] \(diagnostics_test\) Unit_Test\.pas 1234 .*kelm)")))
      ++found;
  EXPECT_EQ(found, 1);

  std::vector<std::string> debug;
  GetDebugOutputBuffer(debug);
  ASSERT_FALSE(debug.empty());
  EXPECT_NE(debug[0].find("E| !!RegisterSubVersionUnit: Given string was not substituted by SVN!!"), std::string::npos);

  // Our own units are registered at start with the build's line.
  bool own = false;
  for (const auto& line : after)
    if (line.find("(diagnostics_test) debug_log.cc ") != std::string::npos) own = true;
  EXPECT_TRUE(own);
  EXPECT_TRUE(std::regex_match(UnitIdLine("x.cc"), std::regex(R"(\$Id: x\.cc \S+ \S+ \S+ \S+ \$)")))
      << UnitIdLine("x.cc");

  std::vector<std::string> headed = {"first"};
  GetSubVersionUnitList(headed, "*** SVN Files ***");
  // The heading lands after the existing "first" entry, since the list is appended to.
  EXPECT_EQ(headed[1], "*** SVN Files ***");
}

}  // namespace
}  // namespace paravis
