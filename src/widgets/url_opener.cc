/*
 * Holds one process-wide replacement opener in a function-local static; OpenUrl calls it when set
 * and the desktop handler otherwise.
 */
#include "widgets/url_opener.h"

#include <QDesktopServices>
#include <utility>

namespace paravis {
namespace {

tUrlOpener& Replacement() {
  static tUrlOpener opener;
  return opener;
}

}  // namespace

tUrlOpener SetUrlOpener(tUrlOpener opener) { return std::exchange(Replacement(), std::move(opener)); }

bool OpenUrl(const QUrl& url) { return Replacement() ? Replacement()(url) : QDesktopServices::openUrl(url); }

}  // namespace paravis
