#pragma once
/// Small helpers both programs share, in one include: owning string lists and
/// a string builder, the program's version and folder, temporary names and the
/// delete-at-exit list, time stamps, debug lines with their ring buffer, and
/// error log files. Each has its own header; include that where one suffices.

#include "support/debug_log.h"
#include "support/error_log.h"
#include "support/program_info.h"
#include "support/string_lists.h"
#include "support/temporary_files.h"
#include "support/text_builder.h"
