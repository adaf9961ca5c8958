#pragma once
/// A label that opens an address when it is clicked (left button, or Space /
/// Enter while it has the focus): drawn in the link colour, underlined, with
/// the pointing-hand cursor. The address is the label's text unless one is
/// set. Opening goes through one replaceable opener so that tests see what
/// would be opened without starting a browser.

#include <QLabel>
#include <QUrl>
#include <functional>

#include "widgets/url_opener.h"

namespace paravis {

class tUrlLabel : public QLabel {
  Q_OBJECT

 public:
  explicit tUrlLabel(const QString& text = {}, QWidget* parent = nullptr);

  /// The address opened on a click; empty: the text, read as an address.
  void SetAddress(const QString& address) { address_ = address; }
  QUrl address() const;
  /// Opens the address through the current opener.
  bool Open();

 Q_SIGNALS:
  void Opened(const QUrl& address, bool ok);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void ApplyLook();

  QString address_;
  bool pressed_ = false;
};

}  // namespace paravis
