#pragma once
/// The start-up of the Paravis desktop program, in the order it runs:
/// display check, application object, CRC repository, settings, splash,
/// windows, first-idle open of a database named on the command line.

#include <memory>
#include <string>

namespace paravis {

class tCRCList;

/// The user's CRC repository, opened for writing and installed for the
/// database services. Its lock keeps a second Paravis of the same user out:
/// on failure `message` receives the start-up message naming the file and
/// null is returned.
std::unique_ptr<tCRCList> OpenStartupRepository(std::string& message);

/// The whole program: returns the exit code.
int RunParavis(int argc, char** argv);

}  // namespace paravis
