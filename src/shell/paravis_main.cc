// paravis: the desktop program.
#include "shell/startup.h"

int main(int argc, char** argv) { return paravis::RunParavis(argc, argv); }
