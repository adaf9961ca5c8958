#pragma once
/// The error window: one unexpected error with its message, details and call
/// stack, and its error report. The report (the ten texts below, as a JSON
/// object) can be saved to a file or, when the settings name an address
/// (section "ErrorReport", value "Address"; none by default), sent by HTTP
/// POST on the user's request: only to an https address (plain http only to a
/// loopback address). Sending never blocks the window; it ends after a time-out
/// (30 s) with a sending error and may be retried.

#include <QDialog>
#include <QString>
#include <QUrl>
#include <exception>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTimer;

namespace paravis {

/// Replaces every control character except tab, line feed and carriage return
/// by "#<decimal code>#"; every other byte is kept.
std::string MakeSoapCapableString(const std::string& text);

/// The texts of an error report, in the order of their keys.
struct tErrorReport {
  std::string WinUser, WinMachine, Application, AppVersion, AppUser, AdoConStr, AppSpecific, ExceptClass, ExceptMessage,
      ExceptStackTrace;
  /// The JSON object with the field names as keys; every text escaped with
  /// MakeSoapCapableString.
  QByteArray ToJson() const;
};

/// The address reports are sent to (empty: none, only saving is offered).
QUrl ErrorReportAddress();
/// Empty when reports may go to `address`, else why not.
QString ErrorReportAddressRefusal(const QUrl& address);

/// True when the marker "Debug.Debug" lies beside the program or in
/// $XDG_CONFIG_HOME/KELM/: then the error window's detail tabs are offered.
bool DebugMarkerPresent();

/// The text the error window shows for an unexpected error.
QString UnhandledErrorText();

/// A recorded failure raised again to report it.
class tReRaisedError : public std::exception {
 public:
  explicit tReRaisedError(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

/// kNever: no sending; kOnRequest: the user may send; kAtOnce: sent as soon
/// as the window is active (the send button appears only when that fails).
enum class tSendMode { kNever = 0, kOnRequest = 1, kAtOnce = 2 };

class Tfrm_ErrorMessage : public QDialog {
  Q_OBJECT

 public:
  explicit Tfrm_ErrorMessage(QWidget* parent = nullptr);
  ~Tfrm_ErrorMessage() override;

  /// Fills the window and shows it modally.
  int Execute(const QString& caption, const QString& text, const QString& help_keyword, tSendMode mode,
              const std::vector<std::string>& stack_lines, const std::exception* e, const QString& app_user = {},
              const QString& ado_con_str = {}, const QString& app_specific = {});
  /// Fills the window without showing it.
  void Fill(const QString& caption, const QString& text, const QString& help_keyword, tSendMode mode,
            const std::vector<std::string>& stack_lines, const std::exception* e, const QString& app_user = {},
            const QString& ado_con_str = {}, const QString& app_specific = {});
  /// Removes the detail tabs: only the simple page can be seen.
  void HideDetailTabs();

  /// The report as it would be sent now.
  tErrorReport Report() const;
  /// Starts sending (false when sending is not possible now or the address is
  /// refused; the refusal shows as a sending error). The end is signalled by
  /// SendFinished.
  bool SendReport();
  /// "Save report...": asks for a file and writes the report into it.
  void SaveReport();

  QUrl address() const { return address_; }
  void SetAddress(const QUrl& address);
  void SetSendTimeout(int milliseconds) { timeout_ms_ = milliseconds; }
  bool sending() const { return reply_ != nullptr; }
  bool sent() const { return sent_; }
  /// The sending error shown (empty while none is shown).
  QString SendingError() const;

 Q_SIGNALS:
  void SendFinished(bool ok);
  void HelpRequested(const QString& keyword);

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdateActions();
  void ShowSendingError(const QString& message, const QString& class_name);
  void ReplyFinished();

  QLabel* lb_Text_ = nullptr;
  QLabel* lb_SimpleMessage_ = nullptr;
  QLabel* lb_SendError_ = nullptr;
  QPlainTextEdit* memo_Message_ = nullptr;
  QPlainTextEdit* memo_StackTrace_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QTabBar* tabs_ = nullptr;
  QPushButton* btn_Send_ = nullptr;
  QPushButton* btn_Save_ = nullptr;
  QPushButton* btn_Help_ = nullptr;
  QPushButton* btn_OK_ = nullptr;
  QAction* acn_SendReport_ = nullptr;
  QAction* acn_SaveReport_ = nullptr;

  QNetworkAccessManager* network_ = nullptr;
  QNetworkReply* reply_ = nullptr;
  QTimer* timeout_ = nullptr;
  QUrl address_;
  int timeout_ms_ = 30000;
  bool timed_out_ = false;
  bool sent_ = false;
  bool send_at_activation_ = false;
  tSendMode mode_ = tSendMode::kNever;
  QString help_keyword_;
  std::string class_name_, message_;
  QString app_user_, ado_con_str_, app_specific_;
};

}  // namespace paravis
