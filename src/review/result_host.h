#pragma once
/// The host of the result window (review/result_window.h).

#include "database/pvi.h"

namespace paravis {

class tBusyState;
class tObjectOwningStringList;

/// What the result window needs of the program around it: the Paravis
/// session, which hands on to the main window what needs a window.
class tResultHost {
 public:
  virtual ~tResultHost() = default;
  virtual tBusyState& Busy() = 0;                 // the program's busy protocol
  virtual void StopProcess() = 0;                 // "stop process"
  virtual void MinimizeApplication() = 0;         // minimise (the main window applies its lock)
  virtual bool PasswordOnMinimize() const = 0;    // option "ask for password when minimizing ..."
  virtual TPVIProgressEvent ProgressEvent() = 0;  // progress for sorting / regrouping
  virtual void ShowErrorProtocol(tObjectOwningStringList& errors) = 0;
};

}  // namespace paravis
