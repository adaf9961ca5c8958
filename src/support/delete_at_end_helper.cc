// Test helper: hands every argument to the delete-at-exit list and ends
// normally, so that a test can watch the list being worked off at program end.
#include "support/temporary_files.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) paravis::DeleteFileOnApplicationTerminate(argv[i]);
  return 0;
}
