#include "widgets/url_label.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace paravis {
tUrlLabel::tUrlLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setTextFormat(Qt::PlainText);
  ApplyLook();
}

QUrl tUrlLabel::address() const {
  return QUrl::fromUserInput(address_.isEmpty() ? text().trimmed() : address_.trimmed());
}

bool tUrlLabel::Open() {
  const QUrl url = address();
  bool ok = false;
  if (url.isValid() && !url.isEmpty()) ok = OpenUrl(url);
  Q_EMIT Opened(url, ok);
  return ok;
}

void tUrlLabel::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  QLabel::mousePressEvent(event);
}

// A click is a press and a release of the left button, both over the label.
void tUrlLabel::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  QLabel::mouseReleaseEvent(event);
  if (click) Open();
}

void tUrlLabel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    Open();
    return;
  }
  QLabel::keyPressEvent(event);
}

void tUrlLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) ApplyLook();
}

// Link colour and underline; set only when they differ, so that the change
// events this causes end here.
void tUrlLabel::ApplyLook() {
  QPalette p = palette();
  const QColor link = p.color(QPalette::Link);
  if (p.color(QPalette::WindowText) != link) {
    p.setColor(QPalette::WindowText, link);
    setPalette(p);
  }
  QFont f = font();
  if (!f.underline()) {
    f.setUnderline(true);
    setFont(f);
  }
}

}  // namespace paravis
