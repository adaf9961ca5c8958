/*
 * Saves and restores the placement of top-level windows in the program's settings, and centres
 * windows whose stored place lies off every current screen. LoadFormPosition reads the stored
 * rectangle and maximised flag, falling back to a rectangle centred by CentredInArea on the
 * primary screen's available area. IsPositionVisible decides whether the stored place is kept.
 * SaveFormPosition writes the restored-state rectangle back as decimal text. tFormPosition is an
 * event filter that calls the loader on the first show and the saver on hide or close, with a flag
 * so each show loads only once.
 */
#include "widgets/form_position.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "support/debug_log.h"
#include "support/settings.h"

namespace paravis {
namespace {

// Slack in pixels on every side of a screen, so a window whose edges lie on or just past a border
// still counts as visible.
constexpr int kScreenMargin = 4;

// Both edges are inclusive and lie one pixel past the screen plus the margin: for a screen at (0,
// 0) 800 wide, x from -4 to 804 passes.
bool OnScreen(int x, int y, const QRect& screen) {
  return x >= screen.left() - kScreenMargin && x <= screen.left() + screen.width() + kScreenMargin &&
         y >= screen.top() - kScreenMargin && y <= screen.top() + screen.height() + kScreenMargin;
}

bool OnAnyScreen(int x, int y, const QList<QRect>& screens) {
  for (const QRect& s : screens)
    if (OnScreen(x, y, s)) return true;
  return false;
}

// Full geometries, not available areas, so a window over a panel or task bar still counts as on
// screen.
QList<QRect> CurrentScreens() {
  QList<QRect> list;
  for (const QScreen* s : QGuiApplication::screens()) list.append(s->geometry());
  return list;
}

QRect PrimaryArea() {
  const QScreen* s = QGuiApplication::primaryScreen();
  // The 1024 x 768 fallback keeps the centring arithmetic working when no primary screen is
  // reported.
  return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Room left around a window for the frame the window manager draws (Qt
// places the client area): the title bar above, a border on the other sides.
constexpr int kTitleBarAllowance = 32;
constexpr int kBorderAllowance = 4;

// Equal minimum and maximum sizes mean the user cannot resize the window, so its stored size and
// maximised flag are ignored on load.
bool IsSizeable(const QWidget* window) { return window->minimumSize() != window->maximumSize(); }

// Keeps only the part after the last "::", so a class in a namespace maps to its bare name; a name
// without colons is returned whole.
QString ClassName(const QWidget* window) {
  QString name = QString::fromLatin1(window->metaObject()->className());
  const qsizetype colons = name.lastIndexOf("::");
  return colons < 0 ? name : name.mid(colons + 2);
}

// Goes through text because values are written as decimal strings; a missing key or a non-numeric
// value yields `dflt`.
int ToInt(const QVariant& v, int dflt) {
  bool ok = false;
  const int i = v.toString().toInt(&ok);
  return ok ? i : dflt;
}

// Parented to the window, so the filter is destroyed with it.
class tFormPosition : public QObject {
 public:
  explicit tFormPosition(QWidget* window) : QObject(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = static_cast<QWidget*>(watched);
    // Embedded widgets pass through untouched, and the event is never consumed, so the window
    // still gets it.
    if (!window->isWindow()) return false;
    switch (event->type()) {
      case QEvent::Show:
        // Spontaneous show and hide events come from the window system, for example on restoring
        // from minimised; they must not reload or save the position again.
        if (!shown_ && !event->spontaneous()) {
          LoadFormPosition(window, false);
          shown_ = true;
        }
        break;
      case QEvent::Hide:
        if (shown_ && !event->spontaneous()) {
          SaveFormPosition(window);
          shown_ = false;
        }
        break;
      case QEvent::Close:
        // Close saves but leaves `shown_` set, so a non-spontaneous hide that follows saves once
        // more.
        if (shown_) SaveFormPosition(window);
        break;
      default:
        break;
    }
    return false;
  }

 private:
  bool shown_ = false;
};

}  // namespace

int ScreenScale(int value, int design_dpi) {
  const QScreen* s = QGuiApplication::primaryScreen();
  // 64-bit arithmetic keeps value x DPI from overflowing; at 144 DPI a design value of 100 gives
  // 100 * 144 / 96 = 150.
  const long long dpi = s ? static_cast<long long>(s->logicalDotsPerInch()) : design_dpi;
  return static_cast<int>(value * dpi / design_dpi);
}

// Only the two corners are tested, each may be on a different screen: a window from (700, 100) to
// (1000, 200) over screens split at x = 800 passes.
bool IsPositionVisible(const QRect& window, const QList<QRect>& screens) {
  return OnAnyScreen(window.left(), window.top(), screens) &&
         OnAnyScreen(window.left() + window.width(), window.top() + window.height(), screens);
}

QRect CentredInArea(QSize size, QSize minimum, const QRect& area) {
  // Inner room: 4 pixels off the left, right and bottom, 32 off the top for the title bar.
  const QRect inner = area.adjusted(kBorderAllowance, kTitleBarAllowance, -kBorderAllowance, -kBorderAllowance);
  const QSize fitted = size.boundedTo(inner.size()).expandedTo(minimum);
  // Offsets are clamped at zero, so a window larger than the room starts at its top-left corner.
  // Example: area (0, 0, 1000, 800) gives room (4, 32, 992, 764); a 200 x 100 window lands at 4 +
  // 396 = 400, 32 + 332 = 364.
  return QRect(inner.left() + std::max(0, (inner.width() - fitted.width()) / 2),
               inner.top() + std::max(0, (inner.height() - fitted.height()) / 2), fitted.width(), fitted.height());
}

QString FormPositionGroup(const QWidget* window) {
  return "FormPos_" + QGuiApplication::applicationDisplayName() + "/" + ClassName(window);
}

void LoadFormPosition(QWidget* window, bool default_maximised) {
  if (!window->isWindow()) return;
  auto settings = OpenApplicationSettings();
  settings->beginGroup(FormPositionGroup(window));
  const QRect area = PrimaryArea();
  const QSize current = window->size();
  const QRect centred = CentredInArea(current, window->minimumSize().expandedTo(window->minimumSizeHint()), area);
  // A missing left or top falls back to the centred place, so a window without stored values opens
  // centred.
  QRect r(ToInt(settings->value("left"), centred.left()), ToInt(settings->value("top"), centred.top()), current.width(),
          current.height());
  bool maximised = default_maximised;
  // Sizes are clamped to at least one pixel; for a resizable window the stored maximised flag
  // overrides `default_maximised`.
  if (IsSizeable(window)) {
    r.setWidth(std::max(1, ToInt(settings->value("width"), current.width())));
    r.setHeight(std::max(1, ToInt(settings->value("height"), current.height())));
    maximised = ToInt(settings->value("max"), default_maximised ? 1 : 0) != 0;
  } else {
    maximised = false;
  }
  // Checked against the screens present now, so a position saved on a monitor that has since been
  // removed is dropped.
  if (!IsPositionVisible(r, CurrentScreens())) {
    r = CentredInArea(current, window->minimumSize().expandedTo(window->minimumSizeHint()), area);
    // The fallback uses the current size, not the stored one, and takes the maximised state from
    // the default alone.
    maximised = IsSizeable(window) && default_maximised;
  } else {
    OutputDebugStrF(0, true, 0, "LFP \"%s\"; set Position: (%dx%d / %dx%d)", ClassName(window).toUtf8().constData(),
                    r.left(), r.top(), r.width(), r.height());
  }
  if (QGuiApplication::platformName() == "wayland")
    window->resize(r.size());
  else
    window->setGeometry(r);
  // Maximised only after the geometry is set, so the rectangle just applied becomes the
  // restored-state one.
  if (maximised) window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void SaveFormPosition(const QWidget* window) {
  if (!window->isWindow()) return;
  // While maximised, `normalGeometry()` holds the rectangle the window returns to; the current
  // geometry is used only when it is invalid.
  const QRect r = window->normalGeometry().isValid() ? window->normalGeometry() : window->geometry();
  const bool maximised = window->isMaximized();
  OutputDebugStrF(0, true, 0, "SFP \"%s\"; NormalPosition: (%dx%d / %dx%d)", ClassName(window).toUtf8().constData(),
                  r.left(), r.top(), r.width(), r.height());
  try {
    auto settings = OpenApplicationSettings();
    settings->beginGroup(FormPositionGroup(window));
    settings->setValue("left", QString::number(r.left()));
    settings->setValue("top", QString::number(r.top()));
    settings->setValue("width", QString::number(r.width()));
    settings->setValue("height", QString::number(r.height()));
    settings->setValue("max", maximised ? "1" : "0");
    settings->endGroup();
    settings->sync();
  } catch (...) {
    // A position that cannot be stored takes its defaults on the next show.
  }
}

// The filter loads on the first show, so it must be installed before that show for the position to
// be applied.
void SetFormPositionSaving(QWidget* window) { window->installEventFilter(new tFormPosition(window)); }

}  // namespace paravis
