#include "cli/terminal.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace paravis::cli {

bool AskYesNo(bool yes, const std::string& question) {
  if (yes) return true;
  if (!::isatty(STDIN_FILENO)) return false;
  std::string text = question;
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

}  // namespace paravis::cli
