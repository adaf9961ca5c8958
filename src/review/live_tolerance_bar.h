#pragma once
/// The colour and disturbance sliders of a result searched "up to" a
/// tolerance, above the rows of the result window. Within the searched range
/// a move asks for the regrouping at once; beyond it the bar says so and
/// offers a new search at the sliders' tolerance.

#include <QWidget>
#include <cstdint>

class QLabel;
class QPushButton;
class QSlider;

namespace paravis {

class tLiveToleranceBar : public QWidget {  // object name "pnl_LiveTolerance"
  Q_OBJECT

 public:
  explicit tLiveToleranceBar(QWidget* parent = nullptr);

  /// The searched range (its loosest colour and disturbance tolerance) and
  /// the tolerance shown now; no signal.
  void SetRange(int32_t max_color, int32_t max_disturbance, int32_t color, int32_t disturbance);
  int32_t Color() const;
  int32_t Disturbance() const;
  /// Whether the sliders stand within the searched range.
  bool WithinRange() const;

  QSlider* ColorSlider() const { return color_; }
  QSlider* DisturbanceSlider() const { return disturbance_; }
  QPushButton* SearchButton() const { return search_; }

 Q_SIGNALS:
  /// The sliders moved to a tolerance within the searched range.
  void ToleranceChanged(int color, int disturbance);
  /// Beyond the range the user asked for a new search at the tolerance.
  void SearchRequested(int color, int disturbance);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void Moved();
  void ShowLabels();

  int32_t max_color_ = 0, max_disturbance_ = 0;
  QSlider* color_ = nullptr;
  QSlider* disturbance_ = nullptr;
  QLabel* color_label_ = nullptr;
  QLabel* disturbance_label_ = nullptr;
  QLabel* beyond_ = nullptr;
  QPushButton* search_ = nullptr;
};

}  // namespace paravis
