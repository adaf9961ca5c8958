/*
 * Builds the desktop program's command-line table once, as a function-local static: a name, a
 * summary, two usage forms, a description, one option without a value and one positional database
 * argument.
 */
#include "shell/paravis_command_line.h"

namespace paravis {

const tProgramLine& ParavisLine() {
  // The table is built on the first call, and every later call returns a reference to that same
  // object.
  static const tProgramLine program{"paravis",
                                    "find pictures that look alike",
                                    {"[DATABASE]", "--help | --version"},
                                    "The desktop program: opens DATABASE (a .pvi database or a .mpv combination)\n"
                                    "once the window is up. The same work without a display: paravis-cli --help.\n",
                                    {{"version", tValueKind::kNone, false, "show the program's version"}},
                                    {{"DATABASE", tValueKind::kDatabase}},
                                    {},
                                    ""};
  return program;
}

}  // namespace paravis
