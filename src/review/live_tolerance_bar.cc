/*
 * Holds two sliders that span the whole colour and disturbance tolerance ranges, each with a
 * percent label. SetRange stores the maxima of the searched range and places the sliders without
 * emitting anything. Each user move then relabels the bar and emits ToleranceChanged, but only
 * while both sliders stay within those maxima. Beyond them, ShowLabels shows an explanation and
 * the "Search again" button, and a click on that button emits SearchRequested with the sliders'
 * current values.
 */
#include "review/live_tolerance_bar.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include "search/tolerance.h"
#include "widgets/language.h"

namespace paravis {

namespace {
constexpr char kContext[] = "paravis::tLiveToleranceBar";

QSlider* MakeSlider(QWidget* parent, const char* name, int maximum) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setObjectName(name);
  s->setRange(0, maximum);
  // A page step is a twentieth of the range; a maximum below 20 makes it 0.
  s->setPageStep(maximum / 20);
  return s;
}
}  // namespace

tLiveToleranceBar::tLiveToleranceBar(QWidget* parent) : QWidget(parent) {
  setObjectName("pnl_LiveTolerance");
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(2, 2, 2, 2);
  auto* color_caption = new QLabel(this);
  SetTranslated(color_caption, "text", kContext, QT_TR_NOOP("Colour tolerance"));
  auto* disturbance_caption = new QLabel(this);
  SetTranslated(disturbance_caption, "text", kContext, QT_TR_NOOP("Disturbance tolerance"));
  color_ = MakeSlider(this, "tb_LiveColor", kColorToleranceMax);
  disturbance_ = MakeSlider(this, "tb_LiveDisturbance", kDisturbanceToleranceMax);
  color_label_ = new QLabel(this);
  disturbance_label_ = new QLabel(this);
  beyond_ = new QLabel(this);
  beyond_->setObjectName("lbl_LiveBeyond");
  beyond_->setWordWrap(true);
  search_ = new QPushButton(this);
  search_->setObjectName("pb_LiveSearch");
  SetTranslated(search_, "text", kContext, QT_TR_NOOP("Search again"));
  grid->addWidget(color_caption, 0, 0);
  grid->addWidget(color_, 0, 1);
  grid->addWidget(color_label_, 0, 2);
  grid->addWidget(disturbance_caption, 1, 0);
  grid->addWidget(disturbance_, 1, 1);
  grid->addWidget(disturbance_label_, 1, 2);
  grid->addWidget(beyond_, 2, 0, 1, 2);
  grid->addWidget(search_, 2, 2);
  grid->setColumnStretch(1, 1);
  connect(color_, &QSlider::valueChanged, this, &tLiveToleranceBar::Moved);
  connect(disturbance_, &QSlider::valueChanged, this, &tLiveToleranceBar::Moved);
  // Reads both sliders at click time, so the request carries the tolerance shown then.
  connect(search_, &QPushButton::clicked, this, [this] { Q_EMIT SearchRequested(Color(), Disturbance()); });
  ShowLabels();
}

void tLiveToleranceBar::SetRange(int32_t max_color, int32_t max_disturbance, int32_t color, int32_t disturbance) {
  max_color_ = max_color;
  max_disturbance_ = max_disturbance;
  // The blockers keep setValue from reaching Moved, so SetRange emits no ToleranceChanged; the
  // labels are refreshed explicitly instead.
  const QSignalBlocker block_color(color_), block_disturbance(disturbance_);
  color_->setValue(color);
  disturbance_->setValue(disturbance);
  ShowLabels();
}

int32_t tLiveToleranceBar::Color() const { return color_->value(); }
int32_t tLiveToleranceBar::Disturbance() const { return disturbance_->value(); }

// Both sliders must be within range. With maxima 192/29, sliders at 77/30 are outside because of
// the disturbance.
bool tLiveToleranceBar::WithinRange() const { return Color() <= max_color_ && Disturbance() <= max_disturbance_; }

void tLiveToleranceBar::Moved() {
  ShowLabels();
  // Beyond the range nothing is emitted, so the groups on show stay those of the last in-range
  // tolerance.
  if (WithinRange()) Q_EMIT ToleranceChanged(Color(), Disturbance());
}

void tLiveToleranceBar::ShowLabels() {
  color_label_->setText(QString::fromStdString(PercentLabel(Color(), kColorToleranceMax)));
  disturbance_label_->setText(QString::fromStdString(PercentLabel(Disturbance(), kDisturbanceToleranceMax)));
  const bool within = WithinRange();
  beyond_->setVisible(!within);
  search_->setVisible(!within);
  if (!within)
    beyond_->setText(tr("Beyond the searched tolerance (colour up to %1, disturbance up to %2): the groups shown are "
                        "those of the last tolerance within it.")
                         .arg(QString::fromStdString(PercentLabel(max_color_, kColorToleranceMax)),
                              QString::fromStdString(PercentLabel(max_disturbance_, kDisturbanceToleranceMax))));
}

void tLiveToleranceBar::changeEvent(QEvent* event) {
  // Relabels before the base class handles the event.
  if (event->type() == QEvent::LanguageChange) ShowLabels();
  QWidget::changeEvent(event);
}

}  // namespace paravis
