/*
 * Builds and drives the error window and the error report it carries. Fill copies an exception and
 * its call-stack lines into the widgets and fields. Report gathers those fields with machine and
 * program data, and ToJson turns them into escaped JSON, which SaveReport writes to a file or
 * SendReport posts. While a post is in flight reply_ is non-null, and UpdateActions, reject and
 * showEvent read it together with sent_ and the sending-error label to decide what may be pressed
 * or closed. ReplyFinished ends every post, whether it was answered, failed or cut off by the
 * single-shot timer.
 */
#include "widgets/error_message.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <system_error>

#include "support/einfmsg.h"
#include "support/error_log.h"
#include "support/program_info.h"
#include "support/qt_paths.h"
#include "support/settings.h"
#include "support/text_builder.h"
#include "widgets/actions.h"
#include "widgets/dialogs.h"
#include "widgets/form_position.h"

namespace paravis {
namespace {

// Converts each UTF-8 line and joins them with separator; an empty vector yields an empty string.
QString Lines(const std::vector<std::string>& lines, const char* separator) {
  QStringList list;
  for (const auto& line : lines) list.append(QString::fromUtf8(line));
  return list.join(QString::fromLatin1(separator));
}

}  // namespace

std::string MakeSoapCapableString(const std::string& text) {
  TFastConcatString result(text.size() + text.size() / 2 + 1);
  for (const char ch : text) {
    // Taken as unsigned, so bytes from 128 up, as in UTF-8 sequences, compare as large and are
    // kept. As a signed char they would be negative and escaped. Example: 0x1b becomes "#27#",
    // while 0x7f and the bytes 0xc3 0xa4 pass unchanged.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 32 || c == 9 || c == 10 || c == 13)
      result.Append(std::string_view(&ch, 1));
    else
      result.AppendFmt("#%d#", c);
  }
  return result.GetString();
}

QByteArray tErrorReport::ToJson() const {
  QJsonObject o;
  const auto put = [&o](const char* key, const std::string& value) {
    // Each value is escaped first, then decoded as UTF-8. QJsonObject keeps its keys sorted, so
    // the output order does not follow the order of the calls below.
    o.insert(QLatin1String(key), QString::fromUtf8(MakeSoapCapableString(value)));
  };
  put("WinUser", WinUser);
  put("WinMachine", WinMachine);
  put("Application", Application);
  put("AppVersion", AppVersion);
  put("AppUser", AppUser);
  put("AdoConStr", AdoConStr);
  put("AppSpecific", AppSpecific);
  put("ExceptClass", ExceptClass);
  put("ExceptMessage", ExceptMessage);
  put("ExceptStackTrace", ExceptStackTrace);
  return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Trimmed, so a setting of only blanks gives an empty address, which UpdateActions treats as no
// sending.
QUrl ErrorReportAddress() { return QUrl(QString::fromStdString(ReadRegValue("ErrorReport", "Address", "")).trimmed()); }

QString ErrorReportAddressRefusal(const QUrl& address) {
  // Checked first, because an empty or unparsable address has no host and every later rule needs
  // one.
  if (!address.isValid() || address.host().isEmpty())
    return QCoreApplication::translate("paravis", "The report address \"%1\" is not valid.").arg(address.toString());
  const QString scheme = address.scheme().toLower();
  if (scheme == "https") return {};
  const QString host = address.host();
  const bool loopback = host.compare("localhost", Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
  // Any other scheme, or http to a non-loopback host, falls through to the refusal.
  if (scheme == "http" && loopback) return {};
  return QCoreApplication::translate("paravis", "Reports are sent only to https addresses, not to \"%1\".")
      .arg(address.toString());
}

bool DebugMarkerPresent() {
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  // The config location is tested only when it is known; with an empty location the concatenation
  // would name a path from the file system root.
  return QFileInfo::exists(QString::fromStdString(AppPath()) + "Debug.Debug") ||
         (!config.isEmpty() && QFileInfo::exists(config + "/KELM/Debug.Debug"));
}

QString UnhandledErrorText() {
  return QCoreApplication::translate("paravis",
                                     "The following unhandled error occured during processing. You may send a "
                                     "detailed internal error-backtrace to the developers per internet if you want "
                                     "to.");
}

Tfrm_ErrorMessage::Tfrm_ErrorMessage(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("frm_ErrorMessage");
  setMinimumSize(ScreenScale(380), ScreenScale(270));

  lb_Text_ = new QLabel(this);
  lb_Text_->setObjectName("lb_Text");
  lb_Text_->setWordWrap(true);
  QFont bold = lb_Text_->font();
  bold.setBold(true);
  lb_Text_->setFont(bold);

  auto* simple = new QWidget;
  lb_SimpleMessage_ = new QLabel(simple);
  lb_SimpleMessage_->setObjectName("lb_SimpleMessage");
  lb_SimpleMessage_->setWordWrap(true);
  lb_SimpleMessage_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lb_SendError_ = new QLabel(simple);
  lb_SendError_->setObjectName("lb_SendError");
  lb_SendError_->setWordWrap(true);
  lb_SendError_->setStyleSheet("color: red");
  lb_SendError_->setToolTip(tr("Double click copies this text."));
  lb_SendError_->installEventFilter(this);
  // Stays hidden until ShowSendingError. Its visibility doubles as the failed-sending flag read by
  // UpdateActions, SendingError and showEvent.
  lb_SendError_->hide();
  auto* simple_layout = new QVBoxLayout(simple);
  simple_layout->addWidget(lb_SimpleMessage_);
  simple_layout->addStretch();
  simple_layout->addWidget(lb_SendError_);

  auto* splitter = new QSplitter(Qt::Vertical);
  memo_Message_ = new QPlainTextEdit(splitter);
  memo_Message_->setObjectName("memo_Message");
  memo_Message_->setReadOnly(true);
  memo_StackTrace_ = new QPlainTextEdit(splitter);
  memo_StackTrace_->setObjectName("memo_StackTrace");
  memo_StackTrace_->setReadOnly(true);
  memo_StackTrace_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo_StackTrace_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

  pages_ = new QStackedWidget(this);
  // Page indices match tab indices: 0 is the simple page, 1 the splitter with message and call
  // stack.
  pages_->addWidget(simple);
  pages_->addWidget(splitter);
  tabs_ = new QTabBar(this);
  tabs_->setObjectName("ts_Pages");
  tabs_->setShape(QTabBar::RoundedSouth);
  tabs_->addTab(tr("Simple Error Message"));
  tabs_->addTab(tr("Detailled Error Backtrace"));
  connect(tabs_, &QTabBar::currentChanged, pages_, [this](int index) {
    // The tab bar reports -1 when HideDetailTabs removes its last tab. That index is ignored, and
    // HideDetailTabs sets the page itself.
    if (index >= 0) pages_->setCurrentIndex(index);
  });

  const tActionMaker make(this);
  acn_SendReport_ = make({.name = "acn_SendReport", .text = QT_TR_NOOP("send error report (via internet)")},
                         [this] { SendReport(); });
  acn_SaveReport_ = make({.name = "acn_SaveReport", .text = QT_TR_NOOP("Save report...")}, [this] { SaveReport(); });
  // The desktop's own icons only, like the help button's: the window may open
  // before any icon theme is chosen, and then shows plain buttons.
  acn_SendReport_->setIcon(QIcon::fromTheme("mail-send"));
  acn_SaveReport_->setIcon(QIcon::fromTheme("document-save-as"));

  const auto button_for = [this](QAction* action, const char* name) {
    // Icon and text are copied once here. Only the enabled state is copied again later, by hand,
    // in UpdateActions.
    auto* button = new QPushButton(action->icon(), action->text(), this);
    button->setObjectName(name);
    // Not auto-default, so Enter keeps going to OK, the one default button.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    return button;
  };
  btn_Send_ = button_for(acn_SendReport_, "btn_Send");
  btn_Save_ = button_for(acn_SaveReport_, "btn_Save");
  btn_Help_ = new QPushButton(QIcon::fromTheme("help-contents"), tr("Help"), this);
  btn_Help_->setObjectName("btn_Help");
  btn_Help_->setAutoDefault(false);
  btn_Help_->hide();
  connect(btn_Help_, &QPushButton::clicked, this, [this] { Q_EMIT HelpRequested(help_keyword_); });
  btn_OK_ = new QPushButton(tr("OK"), this);
  btn_OK_->setObjectName("btn_OK");
  btn_OK_->setDefault(true);
  connect(btn_OK_, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btn_Send_);
  buttons->addWidget(btn_Save_);
  buttons->addStretch();
  buttons->addWidget(btn_Help_);
  buttons->addWidget(btn_OK_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lb_Text_);
  layout->addWidget(pages_, 1);
  layout->addWidget(tabs_);
  layout->addLayout(buttons);

  network_ = new QNetworkAccessManager(this);
  timeout_ = new QTimer(this);
  timeout_->setSingleShot(true);
  connect(timeout_, &QTimer::timeout, this, [this] {
    // The timer fires once per start; if the reply has already finished, reply_ is null and
    // nothing happens.
    if (!reply_) return;
    // Set before the abort, so ReplyFinished reports a time-out rather than the abort's own
    // network error.
    timed_out_ = true;
    reply_->abort();  // finishes the reply
  });

  // The setting is read only here; a later SetAddress replaces it.
  SetAddress(ErrorReportAddress());
  tabs_->setCurrentIndex(0);
  SetFormPositionSaving(this);
}

Tfrm_ErrorMessage::~Tfrm_ErrorMessage() {
  if (reply_) {
    // Disconnected first: abort emits finished, and ReplyFinished must not run on a window being
    // destroyed.
    reply_->disconnect(this);
    reply_->abort();
    reply_->deleteLater();
  }
}

void Tfrm_ErrorMessage::SetAddress(const QUrl& address) {
  address_ = address;
  UpdateActions();
}

int Tfrm_ErrorMessage::Execute(const QString& caption, const QString& text, const QString& help_keyword, tSendMode mode,
                               const std::vector<std::string>& stack_lines, const std::exception* e,
                               const QString& app_user, const QString& ado_con_str, const QString& app_specific) {
  Fill(caption, text, help_keyword, mode, stack_lines, e, app_user, ado_con_str, app_specific);
  return exec();
}

void Tfrm_ErrorMessage::Fill(const QString& caption, const QString& text, const QString& help_keyword, tSendMode mode,
                             const std::vector<std::string>& stack_lines, const std::exception* e,
                             const QString& app_user, const QString& ado_con_str, const QString& app_specific) {
  setWindowTitle(CaptionOrTitle(caption));
  lb_Text_->setText(text);
  // typeid of the dereferenced pointer gives the dynamic type, so an exception passed through a
  // base pointer still reports its own class.
  class_name_ = e ? ClassName(typeid(*e)) : "unknown";
  message_ = e ? e->what() : "";
  const QString message = QString::fromUtf8(message_);
  // The simple page cuts the text at the first carriage return, or at the first line feed when
  // there is none. Example: "first line\nsecond line" shows "first line".
  qsizetype end = message.indexOf('\r');
  if (end < 0) end = message.indexOf('\n');
  lb_SimpleMessage_->setText(end < 0 ? message : message.left(end));

  std::string extended = message_;
  if (const auto* system = dynamic_cast<const std::system_error*>(e))
    extended += StrFormat("\r\nErrorCode: %08X", static_cast<unsigned>(system->code().value()));
  message_ = extended;
  memo_Message_->setPlainText(QString::fromUtf8(extended) + "\n\n[" + QString::fromStdString(class_name_) + "]");
  memo_StackTrace_->setPlainText(Lines(stack_lines, "\n"));

  mode_ = mode;
  app_user_ = app_user;
  ado_con_str_ = ado_con_str;
  app_specific_ = app_specific;
  help_keyword_ = help_keyword;
  btn_Help_->setVisible(!help_keyword.isEmpty());
  // Resetting these lets one window be filled again for another error, with sending possible anew.
  sent_ = false;
  send_at_activation_ = mode == tSendMode::kAtOnce;
  lb_SendError_->hide();
  UpdateActions();
}

void Tfrm_ErrorMessage::HideDetailTabs() {
  while (tabs_->count() > 0) tabs_->removeTab(0);
  tabs_->hide();
  // Removing the tabs does not switch the stack, so the simple page is chosen explicitly.
  pages_->setCurrentIndex(0);
}

tErrorReport Tfrm_ErrorMessage::Report() const {
  tErrorReport r;
  r.WinUser = GetUserNameAsString();
  try {
    r.WinMachine = GetComputerName();
  } catch (const std::exception& e) {
    r.WinMachine = e.what();
  }
  r.Application = QApplication::applicationDisplayName().toStdString();
  r.AppVersion = AppVersionText();
  r.AppUser = app_user_.toStdString();
  r.AdoConStr = ado_con_str_.toStdString();
  r.AppSpecific = app_specific_.toStdString();
  r.ExceptClass = class_name_;
  r.ExceptMessage = message_;
  // The stack is read back from its memo and given CR LF line ends. For example, lines "a" and "b"
  // become "a\r\nb".
  r.ExceptStackTrace = memo_StackTrace_->toPlainText().replace('\n', "\r\n").toStdString();
  return r;
}

void Tfrm_ErrorMessage::UpdateActions() {
  // Sending needs a mode other than kNever and a non-empty address. The action is also blocked
  // once sent and while a post is in flight.
  const bool can_send = mode_ != tSendMode::kNever && !address_.isEmpty();
  acn_SendReport_->setEnabled(can_send && !sent_ && !reply_);
  // Without an address only saving is offered; in the at-once mode the button
  // appears when sending failed.
  btn_Send_->setVisible(can_send && (!send_at_activation_ || lb_SendError_->isVisibleTo(this)));
  btn_Send_->setEnabled(acn_SendReport_->isEnabled());
  // Save and OK wait for the post to end, and reject waits likewise.
  btn_Save_->setEnabled(!reply_);
  btn_OK_->setEnabled(!reply_);
}

QString Tfrm_ErrorMessage::SendingError() const {
  return lb_SendError_->isVisibleTo(this) ? lb_SendError_->text() : QString();
}

void Tfrm_ErrorMessage::ShowSendingError(const QString& message, const QString& class_name) {
  lb_SendError_->setText(tr("Fehler beim Versenden des Fehlerreports! (Vorraussetzung ist eine bestehende "
                            "Internetverbindung!)") +
                         "\n[" + message + " (" + class_name + ")]");
  lb_SendError_->show();
}

bool Tfrm_ErrorMessage::SendReport() {
  // The disabled action covers kNever, no address, an earlier success and a post in flight in one
  // check.
  if (!acn_SendReport_->isEnabled()) return false;
  lb_SendError_->hide();
  if (const QString refusal = ErrorReportAddressRefusal(address_); !refusal.isEmpty()) {
    // A refused address counts as a failed sending, so in the at-once mode UpdateActions now shows
    // the send button.
    ShowSendingError(refusal, "refused");
    UpdateActions();
    return false;
  }
  QNetworkRequest request(address_);
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  // Redirects are not followed. A 3xx answer ends the reply and fails the 2xx check, so the report
  // goes only to the address checked above.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  timed_out_ = false;
  // The report is built at this moment, from the fields as Fill last set them.
  reply_ = network_->post(request, Report().ToJson());
  connect(reply_, &QNetworkReply::finished, this, &Tfrm_ErrorMessage::ReplyFinished);
  timeout_->start(timeout_ms_);
  UpdateActions();
  return true;
}

void Tfrm_ErrorMessage::ReplyFinished() {
  // reply_ is cleared first, so UpdateActions below sees no post in flight and a second call
  // returns at once.
  QNetworkReply* reply = std::exchange(reply_, nullptr);
  if (!reply) return;
  // Deleted later because this runs inside the reply's own finished signal.
  reply->deleteLater();
  timeout_->stop();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  bool ok = false;
  // Time-out is checked before the error code, because the abort leaves the reply with an error of
  // its own. The status is 0 when the reply carries none, and 0 fails the 2xx test.
  if (timed_out_)
    ShowSendingError(tr("No answer within %1 s.").arg(timeout_ms_ / 1000.0), "time-out");
  else if (reply->error() != QNetworkReply::NoError)
    ShowSendingError(reply->errorString(), "network error");
  else if (status < 200 || status > 299)
    ShowSendingError(tr("The server answered %1.").arg(status), "HTTP");
  else
    ok = true;
  // Only success marks the report sent; after a failure the action is enabled again for a retry.
  sent_ = ok;
  UpdateActions();
  Q_EMIT SendFinished(ok);
}

void Tfrm_ErrorMessage::SaveReport() {
  std::string path;
  if (!Dialogs().SaveFile(this, tr("Save report..."), tr("Error reports (*.json)"), path, "error-report.json")) return;
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves an existing file as it was.
  QSaveFile file(QPath(path));
  if (!file.open(QIODevice::WriteOnly) || file.write(Report().ToJson()) < 0 || !file.commit())
    Dialogs().ShowInfo(tr("The report could not be written to \"%1\":\n%2").arg(QPath(path), file.errorString()), true,
                       {});
}

void Tfrm_ErrorMessage::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (send_at_activation_ && !sent_ && !reply_)
    QTimer::singleShot(0, this, [this] {
      if (send_at_activation_ && !sent_ && !reply_ && !lb_SendError_->isVisibleTo(this)) SendReport();
    });
}

void Tfrm_ErrorMessage::reject() {
  if (reply_) return;  // as OK: closed only when sending has ended
  QDialog::reject();
}

bool Tfrm_ErrorMessage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lb_SendError_ && event->type() == QEvent::MouseButtonDblClick) {
    // The double click is consumed here, so the label does nothing else with it.
    QApplication::clipboard()->setText(lb_SendError_->text());
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace paravis
