#pragma once
/// The one way the windows open an address (the manual, clickable labels):
/// the desktop's handler, or a replacement a test installs.
#include <QUrl>
#include <functional>

namespace paravis {

/// Opens an address; true when it could be handed on.
using tUrlOpener = std::function<bool(const QUrl&)>;
/// Replaces what opens addresses (empty: back to QDesktopServices::openUrl);
/// returns the previous replacement.
tUrlOpener SetUrlOpener(tUrlOpener opener);
/// Opens `url` through the replacement, else with the desktop's handler.
bool OpenUrl(const QUrl& url);

}  // namespace paravis
