/*
 * Finds the icon for an action name in order: the project's resource drawing, then the icon theme,
 * then the nearest Qt standard pixmap. ChooseIconTheme adds the XDG icon folders to the theme
 * search paths and picks Adwaita when the theme name is empty or "hicolor". ActionIcon runs it
 * before every theme lookup.
 */
#include "widgets/action_icons.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <utility>

namespace paravis {

QString OwnIconPath(const QString& name) {
  static const std::pair<const char*, const char*> kOwn[] = {
      {"overkill", ":/kelm/icons/overkill.svg"},
      {"quality-check", ":/kelm/icons/quality-check.svg"},
      {"com.kelm.Paravis", ":/kelm/paravis.svg"},
      {"com.kelm.Zoomwell", ":/kelm/zoomwell.svg"},
  };
  // Only exact names match. Any other name gives an empty string, which ActionIcon reads as "no
  // own drawing".
  for (const auto& [own, path] : kOwn)
    if (name == QLatin1String(own)) return QString::fromLatin1(path);
  return {};
}

QStyle::StandardPixmap StandardPixmapFor(const QString& name) {
  static const std::pair<const char*, QStyle::StandardPixmap> kNearest[] = {
      {"document-open", QStyle::SP_DialogOpenButton},
      {"document-save", QStyle::SP_DialogSaveButton},
      {"document-save-as", QStyle::SP_DialogSaveButton},
      {"document-new", QStyle::SP_FileIcon},
      {"folder-open", QStyle::SP_DirOpenIcon},
      {"folder-new", QStyle::SP_FileDialogNewFolder},
      {"edit-delete", QStyle::SP_TrashIcon},
      {"process-stop", QStyle::SP_BrowserStop},
      {"view-refresh", QStyle::SP_BrowserReload},
      {"go-previous", QStyle::SP_ArrowBack},
      {"go-next", QStyle::SP_ArrowForward},
      {"go-up", QStyle::SP_ArrowUp},
      {"go-down", QStyle::SP_ArrowDown},
      {"help-contents", QStyle::SP_DialogHelpButton},
      {"help-about", QStyle::SP_MessageBoxInformation},
      {"application-exit", QStyle::SP_DialogCloseButton},
      {"window-close", QStyle::SP_DialogCloseButton},
      {"dialog-ok", QStyle::SP_DialogOkButton},
      {"dialog-cancel", QStyle::SP_DialogCancelButton},
      {"media-playback-start", QStyle::SP_MediaPlay},
      {"media-playback-pause", QStyle::SP_MediaPause},
      {"view-list-details", QStyle::SP_FileDialogDetailedView},
      {"view-list", QStyle::SP_FileDialogListView},
  };
  for (const auto& [known, pixmap] : kNearest)
    if (name == QLatin1String(known)) return pixmap;
  // Names absent from the table, such as "zoom-in", get the generic file icon.
  return QStyle::SP_FileIcon;
}

void ChooseIconTheme() {
  // The XDG icon folders: $XDG_DATA_HOME/icons, $XDG_DATA_DIRS/icons, ~/.icons.
  QStringList paths = QIcon::themeSearchPaths();
  QStringList xdg = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                              QStandardPaths::LocateDirectory);
  // The home folder is tried first, and new folders go after the existing search paths, which keep
  // their priority.
  xdg.prepend(QDir::homePath() + QStringLiteral("/.icons"));
  bool added = false;
  for (const QString& folder : xdg) {
    if (!paths.contains(folder) && QFileInfo(folder).isDir()) {
      paths.append(folder);
      added = true;
    }
  }
  // The search paths are only replaced when at least one folder was new.
  if (added) QIcon::setThemeSearchPaths(paths);
  if (QIcon::fallbackThemeName().isEmpty()) QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
  const QString current = QIcon::themeName();
  // A theme that is already set and is not "hicolor" is kept as it is.
  if (!current.isEmpty() && current != QLatin1String("hicolor")) return;
  // Only Adwaita is looked for, in the first search folder whose Adwaita/index.theme exists.
  for (const QString& folder : QIcon::themeSearchPaths()) {
    if (QFileInfo::exists(folder + QStringLiteral("/Adwaita/index.theme"))) {
      QIcon::setThemeName(QStringLiteral("Adwaita"));
      return;
    }
  }
}

QIcon ActionIcon(const QString& name) {
  if (const QString own = OwnIconPath(name); !own.isEmpty()) return QIcon(own);
  // Runs before hasThemeIcon so the search paths and theme are set even if no one called
  // ChooseIconTheme. A chosen theme is left alone.
  ChooseIconTheme();
  if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
  // The last resort always yields a style icon, with SP_FileIcon for unknown names.
  return QApplication::style()->standardIcon(StandardPixmapFor(name));
}

void SetActionIcon(QAction* action, const QString& name) {
  if (action) action->setIcon(ActionIcon(name));
}

}  // namespace paravis
