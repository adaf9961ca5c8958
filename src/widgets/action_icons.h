#pragma once
/// Icons of actions: one `QIcon` per action, by an icon name of the
/// freedesktop naming scheme ("document-open", "edit-delete", "zoom-in" ...).
/// The icon's modes give an action's looks: Normal, Active (hot) and Disabled
/// (drawn greyed by the style).

#include <QIcon>
#include <QString>
#include <QStyle>

class QAction;

namespace paravis {

/// The icon for `name`, never null:
///  1. the project's own drawing for the names only this project has
///     ("overkill", "quality-check", the program icons "com.kelm.Paravis" and
///     "com.kelm.Zoomwell");
///  2. the icon theme's icon (`QIcon::fromTheme`);
///  3. Qt's standard style icon nearest to the name (`StandardPixmapFor`).
/// Chooses the icon theme first when none is chosen (`ChooseIconTheme`).
QIcon ActionIcon(const QString& name);

/// Sets `ActionIcon(name)` on `action` (nothing for a null action).
void SetActionIcon(QAction* action, const QString& name);

/// The resource path of the project's own drawing for `name`, or an empty
/// string when the name is not one of them.
QString OwnIconPath(const QString& name);

/// The standard style icon used when neither an own drawing nor the theme has
/// `name`; `QStyle::SP_FileIcon` for names without a nearer one.
QStyle::StandardPixmap StandardPixmapFor(const QString& name);

/// Adds the XDG icon folders missing from the theme search paths (the
/// offscreen platform gives none but Qt's own). Then, when no icon theme is
/// chosen (an empty theme name, or only "hicolor", which holds no action
/// icons: the offscreen platform and bare window managers choose none),
/// chooses "Adwaita" if it is installed in one of the search paths; an empty
/// fallback theme becomes "hicolor". A theme the desktop chose is kept.
void ChooseIconTheme();

}  // namespace paravis
