#pragma once
/// The splash window: the program's picture, its version and, during start-up,
/// a step bar with a status text. The same window, without the bar, is the
/// modal about box.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <string>

class QPropertyAnimation;

namespace paravis {

/// The marker both programs take while their splash is shown: a program that
/// finds it held (the other program, or a second instance, runs already)
/// removes its splash as soon as the start-up is done.
inline constexpr char kSplashMarker[] = "kelm.Splash";

class TFrm_Splash : public QDialog {
  Q_OBJECT
 public:
  enum class tMode { StartUp, About };
  /// The removal timer: the first look after kFirstRemovalMs (kNextRemovalMs
  /// when the start-up is shortened), then every kNextRemovalMs until the bar
  /// is full.
  static constexpr int kFirstRemovalMs = 2000;
  static constexpr int kNextRemovalMs = 100;
  static constexpr int kFadeMs = 250;

  explicit TFrm_Splash(tMode mode = tMode::StartUp, QWidget* parent = nullptr);

  tMode Mode() const { return mode_; }

  /// The step bar: `maximum` steps, now at `position`.
  void SetSteps(int maximum, int position = 0);
  /// Advances the bar by one (never beyond its maximum) and shows `text`
  /// (an empty text clears the status line), then paints at once: the
  /// start-up does not run the event loop between its steps.
  void Step(const QString& text = {});
  int Position() const { return position_; }
  int Maximum() const { return maximum_; }
  bool Full() const { return position_ >= maximum_; }
  QString StatusText() const { return status_; }

  /// Shows the window fading in and starts the removal timer. Takes `marker`;
  /// when it was held already the start-up is shortened (no 2000 ms minimum).
  void ShowStartUp(const std::string& marker = kSplashMarker);
  bool Shortened() const { return shortened_; }
  const QTimer& RemovalTimer() const { return removal_; }

  /// The version line, "Version: 1.2.3.4".
  static QString VersionText();
  /// Where the bar is painted (empty in about mode), in widget coordinates.
  QRect BarRect() const;
  /// Colours of the bar's done and open parts.
  static QColor BarDoneColor();
  static QColor BarOpenColor();

 public Q_SLOTS:
  /// The removal timer's tick: fades out when the bar is full, else looks
  /// again after kNextRemovalMs.
  void RemovalTick();

 Q_SIGNALS:
  /// The window has faded out and is hidden.
  void Removed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void Fade(qreal to);

  tMode mode_;
  int maximum_ = 1;
  int position_ = 0;
  QString status_;
  bool shortened_ = false;
  bool removing_ = false;
  QTimer removal_;
  QPointer<QPropertyAnimation> fade_;
};

/// Shows the about box ("Info") modally over `parent`.
void ShowAboutBox(QWidget* parent = nullptr);

}  // namespace paravis
