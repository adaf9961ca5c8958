// paravis-command-line-docs OUTDIR: writes what the build makes from the
// programs' command-line tables: the Markdown of the manual pages' command and
// option sections (OUTDIR/man/PROGRAM.SECTION.md) and the completion scripts
// for bash (OUTDIR/bash/PROGRAM), zsh (OUTDIR/zsh/_PROGRAM) and fish
// (OUTDIR/fish/PROGRAM.fish).
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/commands.h"
#include "scaler/zoomwell_commands.h"
#include "shell/paravis_command_line.h"

namespace {

namespace fs = std::filesystem;

/// Writes `text` to `path` through a temporary file beside it, so that the
/// build never sees half a file.
void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  const fs::path tmp = path.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, path);
}

void WriteProgram(const fs::path& dir, const paravis::tProgramLine& p) {
  WriteFile(dir / "man" / (p.name + ".options.md"), paravis::OptionsMarkdown(p));
  const char* sections[] = {"commands", "roles"};
  for (size_t i = 0; i < p.groups.size() && i < 2; ++i)
    WriteFile(dir / "man" / (p.name + "." + sections[i] + ".md"), paravis::CommandsMarkdown(p, p.groups[i]));
  WriteFile(dir / "bash" / p.name, paravis::BashCompletion(p));
  WriteFile(dir / "zsh" / ("_" + p.name), paravis::ZshCompletion(p));
  WriteFile(dir / "fish" / (p.name + ".fish"), paravis::FishCompletion(p));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: paravis-command-line-docs OUTDIR\n");
    return 2;
  }
  try {
    for (const paravis::tProgramLine* p :
         {&paravis::ParavisLine(), &paravis::cli::ParavisCliLine(), &paravis::zoomwell::ZoomwellLine()})
      WriteProgram(argv[1], *p);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "paravis-command-line-docs: %s\n", e.what());
    return 1;
  }
  return 0;
}
