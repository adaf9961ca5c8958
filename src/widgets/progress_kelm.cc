/*
 * Paints a progress bar whose filled width, in pixels, comes from a 64-bit position and maximum
 * through ProgressFilledWidth. The setters store the new value and compare the filled width before
 * and after the change. A repaint (immediate or scheduled, chosen by repaint_at_once_) is
 * requested only when that width moved, so tiny steps on a huge maximum cost no painting.
 * paintEvent fills the two parts edge to edge.
 */
#include "widgets/progress_kelm.h"

#include <QPainter>

namespace paravis {

int ProgressFilledWidth(int64_t position, int64_t maximum, int width) {
  if (width <= 0 || maximum <= 0 || position <= 0) return 0;
  if (position >= maximum) return width;
  // position < maximum < 2^63 and width < 2^31: the product fits in 128 bits.
  using u128 = unsigned __int128;
  // Example: 250'000'000'000 of 500'000'000'000 on 1000 pixels gives 2.5 x 10^14 / 5 x 10^11 =
  // 500. The division truncates, so the bar is full only at position >= maximum, which is handled
  // above.
  return static_cast<int>(static_cast<u128>(position) * static_cast<u128>(width) / static_cast<u128>(maximum));
}

tProgressKELM::tProgressKELM(QWidget* parent)
    : QWidget(parent), bar_(palette().color(QPalette::Highlight)), background_(palette().color(QPalette::Base)) {
  // Opaque because paintEvent covers every pixel with one of the two colours, so Qt need not erase
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void tProgressKELM::SetPosition(int64_t position) {
  if (position == position_) return;
  // Measured before the change so Changed can skip the repaint when the step moves no pixel.
  const int before = FilledWidth();
  position_ = position;
  Changed(before);
}

void tProgressKELM::SetMaximum(int64_t maximum) {
  if (maximum == maximum_) return;
  const int before = FilledWidth();
  maximum_ = maximum;
  Changed(before);
}

void tProgressKELM::SetColors(const QColor& bar, const QColor& background) {
  bar_ = bar;
  background_ = background;
  update();
}

void tProgressKELM::Changed(int before) {
  if (FilledWidth() == before) return;
  if (repaint_at_once_)
    repaint();
  else
    update();
}

QSize tProgressKELM::sizeHint() const { return {100, 6}; }
QSize tProgressKELM::minimumSizeHint() const { return {2, 2}; }

void tProgressKELM::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int filled = FilledWidth();
  if (filled > 0) painter.fillRect(0, 0, filled, height(), bar_);
  if (filled < width()) painter.fillRect(filled, 0, width() - filled, height(), background_);
}

}  // namespace paravis
