/*
 * Implements the error protocol window: a read-only text area of collected failure lines and, in
 * the kWithReports variant, a send button. ShowIfNeccessary fills the area, filters the caller's
 * list down to entries with call stacks and runs the window modally. While it runs, remembered_
 * points at that list, so SendErrorsToDevelopers can open one error window per entry. On return,
 * remembered_ is cleared and the list is emptied unless kept.
 */
#include "widgets/error_protocol.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "support/string_lists.h"
#include "widgets/dialogs.h"
#include "widgets/error_message.h"
#include "widgets/form_position.h"

namespace paravis {

TFrm_Fehler::TFrm_Fehler(tVariant variant, QWidget* parent) : QDialog(parent), variant_(variant) {
  setObjectName("Frm_Fehler");
  setWindowTitle(tr("error protocol"));
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("Memo");
  memo_->setReadOnly(true);
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  btn_ok_ = new QPushButton(tr("OK"), this);
  btn_ok_->setObjectName("btn_OK");
  btn_ok_->setDefault(true);
  connect(btn_ok_, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  // Only this variant creates the send button; otherwise btn_re_raise_ stays null, and each later
  // use checks for that.
  if (variant_ == tVariant::kWithReports) {
    btn_re_raise_ = new QPushButton(tr("send errors to developers..."), this);
    btn_re_raise_->setObjectName("btn_ReRaise");
    btn_re_raise_->setIcon(QIcon::fromTheme("mail-send"));
    connect(btn_re_raise_, &QPushButton::clicked, this, [this] { SendErrorsToDevelopers(); });
    buttons->addWidget(btn_re_raise_);
  }
  buttons->addStretch();
  buttons->addWidget(btn_ok_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memo_);
  layout->addLayout(buttons);
  resize(ScreenScale(560), ScreenScale(320));
  SetFormPositionSaving(this);
}

void TFrm_Fehler::SetFehlerListe(const tObjectOwningStringList& list) {
  std::vector<std::string> lines;
  lines.reserve(list.Count());
  for (size_t i = 0; i < list.Count(); ++i) lines.push_back(list.Strings(i));
  SetFehlerListe(lines);
}

void TFrm_Fehler::SetFehlerListe(const std::vector<std::string>& lines) {
  // Cleared first, so an empty list leaves the area empty and LineCount at 0.
  memo_->clear();
  QStringList text;
  text.reserve(static_cast<qsizetype>(lines.size()));
  for (const auto& line : lines) text.append(QString::fromUtf8(line));
  if (!text.isEmpty()) memo_->setPlainText(text.join('\n'));
}

// An empty document still has one block, hence the text check; "a\nb" counts 2.
int TFrm_Fehler::LineCount() const { return memo_->toPlainText().isEmpty() ? 0 : memo_->document()->blockCount(); }

void TFrm_Fehler::ShowModal() {
  memo_->moveCursor(QTextCursor::Start);
  exec();
}

void TFrm_Fehler::ShowIfNeccessary(tObjectOwningStringList* list, bool keep) {
  // The plain variant never keeps the list.
  if (variant_ == tVariant::kPlain) keep = false;
  remembered_ = list;
  // Its destructor runs on every return path, including the early one below. It clears remembered_
  // and, unless keep is set, the list.
  struct tForget {
    TFrm_Fehler* self;
    tObjectOwningStringList* list;
    bool keep;
    ~tForget() {
      self->remembered_ = nullptr;
      if (list && !keep) list->Clear();
    }
  } forget{this, list, keep};
  // Without a list the area keeps its earlier text, and the window shows if that text is not
  // empty.
  if (list) SetFehlerListe(*list);
  if (LineCount() == 0) return;
  if (btn_re_raise_) {
    if (list) {
      // Only entries with a call stack can become a report.
      tObjectOwningStringList sendable;
      // Each call stack's contents move into a new object before Clear destroys the list's own
      // objects; the order of entries is kept.
      for (size_t i = 0; i < list->Count(); ++i) {
        if (auto* stack = dynamic_cast<tStringsObject*>(list->Objects(i)))
          sendable.Add(list->Strings(i), std::make_unique<tStringsObject>(std::move(*stack)));
      }
      list->Clear();
      for (size_t i = 0; i < sendable.Count(); ++i) {
        auto* stack = static_cast<tStringsObject*>(sendable.Objects(i));
        list->Add(sendable.Strings(i), std::make_unique<tStringsObject>(std::move(*stack)));
      }
    }
    // Entries dropped here stay visible in the area, because it was filled before the filtering.
    btn_re_raise_->setVisible(list && !list->Empty());
  }
  ShowModal();
}

void TFrm_Fehler::ShowIfNeccessary(std::vector<std::string>* lines) {
  if (lines) {
    SetFehlerListe(*lines);
    lines->clear();
  }
  if (btn_re_raise_) btn_re_raise_->setVisible(false);
  if (LineCount() > 0) ShowModal();
}

void TFrm_Fehler::SendErrorsToDevelopers() {
  tObjectOwningStringList* list = remembered_;
  // remembered_ is set only while ShowIfNeccessary with a list is running, so the button acts only
  // during that modal run.
  if (!list || list->Empty()) return;
  if (list->Count() > 1 &&
      !Dialogs().YesNoQuestion({},
                               tr("This will sequentially popup %1 error message windows, each giving you the "
                                  "opportunity to send a detailed error report to the developers of Paravis per "
                                  "internet.")
                                       .arg(list->Count()) +
                                   "\n" + tr("Do you really want to proceed with this operation?"),
                               false))
    return;
  for (size_t i = 0; i < list->Count(); ++i) {
    const auto* stack = dynamic_cast<const tStringsObject*>(list->Objects(i));
    tReRaisedError error(list->Strings(i));
    Tfrm_ErrorMessage window(this);
    // The detail tabs are offered only when the debug marker exists.
    if (!DebugMarkerPresent()) window.HideDetailTabs();
    // Each window runs modally, so entries are offered one after another; an entry without a call
    // stack gets an empty stack.
    window.Execute(tr("Error"), UnhandledErrorText(), {}, tSendMode::kOnRequest,
                   stack ? stack->lines : std::vector<std::string>{}, &error);
  }
}

}  // namespace paravis
