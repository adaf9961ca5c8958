#pragma once
/// The table of the desktop program's few options: its help, manual page and
/// completions are made from it.

#include "args/command_line.h"

namespace paravis {

const tProgramLine& ParavisLine();

}  // namespace paravis
