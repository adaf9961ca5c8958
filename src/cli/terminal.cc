/*
 * Terminal prompts and progress output for commands: questions go to stderr and one stdin line
 * answers them, and the progress callback redraws one line in place, throttled by a timestamp
 * shared by all calls of that callback.
 */
#include "cli/terminal.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>

namespace paravis::cli {

bool AskYesNo(bool yes, const std::string& question) {
  if (yes) return true;
  if (!::isatty(STDIN_FILENO)) return false;
  std::string text = question;
  // Carriage returns become newlines so a question on several lines is not printed over itself.
  std::replace(text.begin(), text.end(), '\r', '\n');
  std::fprintf(stderr, "%s [y/N] ", text.c_str());
  std::fflush(stderr);
  std::string answer;
  std::getline(std::cin, answer);
  return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

TPVIConfirmEvent Confirmation(bool yes) {
  return [yes](const std::string& question) { return AskYesNo(yes, question); };
}

TPVIProgressEvent ProgressBar() {
  if (!::isatty(STDERR_FILENO)) return {};
  auto last = std::make_shared<std::chrono::steady_clock::time_point>();
  return [last](uint8_t kind, bool&, int64_t position, int64_t maximum) {
    // A nonpositive maximum ends the work: the line is cleared and nothing is divided by it.
    if (maximum <= 0) {
      std::fputs("\r\033[K", stderr);
      return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - *last < std::chrono::milliseconds(100)) return;
    *last = now;
    // Position 21 of 50 gives 42%, and 42 * 40 / 100 = 16 of the 40 '#' characters, chosen through
    // the precision argument.
    const int percent = int(std::clamp<int64_t>(position * 100 / maximum, 0, 100));
    std::fprintf(stderr, "\r%s %3d%% [%-40.*s]", ProgressKindText(kind), percent, percent * 40 / 100,
                 "########################################");
    std::fflush(stderr);
  };
}

}  // namespace paravis::cli
