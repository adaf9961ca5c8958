#pragma once
/// The programs' own file-type registration: the desktop entry (naming the
/// running program), the MIME package of the database files and the icon,
/// written into the user's data folder ($XDG_DATA_HOME) the way the install
/// puts them into the system's, so that a program started from anywhere
/// opens its files from the file manager.

#include <string>
#include <vector>

namespace paravis {

enum class tDesktopProgram { Paravis, Zoomwell };

struct tDesktopRegistration {
  tDesktopProgram program = tDesktopProgram::Paravis;
  /// The program the desktop entry starts; empty: the running program.
  std::string program_path;
  /// The data folder written to; empty: $XDG_DATA_HOME, else ~/.local/share.
  std::string data_home;
};

/// Writes the files of `registration.program` (Paravis: its desktop entry,
/// the MIME package for .pvi and .mpv, its icon and the D-Bus activation file
/// of its automation service, which starts it with "-automation"; Zoomwell:
/// its desktop entry and icon). A file whose content is already the same is not touched;
/// the others are replaced whole (temporary file, sync, rename). When a MIME
/// package or a desktop entry was written, update-mime-database or
/// update-desktop-database refreshes that folder's cache, if installed (a
/// failure there is only logged). `written`, when given, receives the paths
/// written. False when a file could not be written, or the program path
/// cannot be named in a desktop entry or an activation file (not UTF-8); the files written before
/// the failure stay.
bool RegisterFileTypes(const tDesktopRegistration& registration, std::vector<std::string>* written = nullptr);

}  // namespace paravis
