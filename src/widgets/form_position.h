#pragma once
/// Remembered window positions and screen scaling.
///
/// A window's restored-state rectangle (`normalGeometry()`) and its maximised
/// state are kept in the program's settings under "FormPos_<application
/// title>/<window class>/" as "left", "top", "width", "height" and "max"
/// ("0"/"1"), all decimal text. The window class is the class name of the
/// window without namespace (every window class carries Q_OBJECT).

#include <QList>
#include <QRect>
#include <QString>

class QWidget;

namespace paravis {

/// `value` designed at `design_dpi` scaled to the primary screen's logical
/// resolution: value x DPI / design_dpi, truncated toward zero.
int ScreenScale(int value, int design_dpi = 96);

/// True when both the top-left corner (left, top) and the bottom-right corner
/// (left + width, top + height) of `window` lie on one of `screens`, each
/// screen grown by 4 pixels on every side (borders included).
bool IsPositionVisible(const QRect& window, const QList<QRect>& screens);

/// The settings group of a window: "FormPos_<title>/<class>".
QString FormPositionGroup(const QWidget* window);

/// A window of `size` centred in a screen's available `area`, with room for
/// the window manager's frame (title bar and borders) inside the area: the
/// size is reduced to fit, never below `minimum`; a window that cannot fit
/// keeps its title bar on the screen (top-left corner of the room).
QRect CentredInArea(QSize size, QSize minimum, const QRect& area);

/// Applies the stored position to a top-level window. A window of fixed size
/// keeps its size, and is never restored maximised by default. A position off
/// every current screen (or none stored) is discarded: the window is centred
/// on the primary screen's available area with its current size, made
/// smaller where the area is smaller (CentredInArea), and `default_maximised`
/// applies. On Wayland only the size is applied (a client cannot place
/// itself).
void LoadFormPosition(QWidget* window, bool default_maximised);

/// Stores the restored-state rectangle and the maximised state of a top-level
/// window. Failures to write are ignored (the values take their defaults on
/// the next load).
void SaveFormPosition(const QWidget* window);

/// Gives a top-level window its remembered position: loaded when it is shown,
/// stored when it is hidden or closed. Embedded (non-window) widgets are left
/// alone.
void SetFormPositionSaving(QWidget* window);

}  // namespace paravis
