#pragma once
/// The progress window of a bulk run: the picture being scaled on black, the
/// job's phase and a percent bar. The feeder hides or shows it before every
/// picture ("visual progress control"); it lives as long as the main window.

#include <QImage>
#include <QWidget>

#include "imaging/bitmap.h"

class QLabel;
class QProgressBar;
class QScrollArea;

namespace paravis::scaler_ui {

class TFrm_Progress : public QWidget {
  Q_OBJECT
 public:
  explicit TFrm_Progress(QWidget* parent = nullptr);

  /// The status text (panel 1).
  void SetStatus(const QString& text);
  QString Status() const;
  /// A scaling job's report: `bitmap` (may be null) becomes the shown
  /// picture; phase 0 "loading", 1 "removing borders", 2 "scaling", others no
  /// text. A percent above 100 (a phase has ended) empties the text and sets
  /// the bar to 0; a percent up to 100 that is a multiple of 5 moves the bar.
  void Fortschritt(int phase, const tBitmap24* bitmap, int percent);
  int BarPosition() const;
  /// The shown picture (null when none).
  QImage Picture() const;
  void ClearPicture();

 Q_SIGNALS:
  /// The user closed the window.
  void Closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QProgressBar* bar_;
  QLabel* status_;
  QScrollArea* scroll_;
  QLabel* picture_;
};

}  // namespace paravis::scaler_ui
