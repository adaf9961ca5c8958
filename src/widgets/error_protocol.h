#pragma once
/// The error protocol window: the failures a long operation collected without
/// stopping (a scan, a database load, a bulk scaling run), one line each. The
/// full variant (Paravis) also offers to send every entry that carries a call
/// stack as an error report; the plain variant (Zoomwell) only shows the lines.

#include <QDialog>
#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;

namespace paravis {

class tObjectOwningStringList;

class TFrm_Fehler : public QDialog {
  Q_OBJECT

 public:
  enum class tVariant { kWithReports, kPlain };
  explicit TFrm_Fehler(tVariant variant = tVariant::kWithReports, QWidget* parent = nullptr);

  /// Empties the text area and fills it with the lines of the list, in order.
  void SetFehlerListe(const tObjectOwningStringList& list);
  void SetFehlerListe(const std::vector<std::string>& lines);

  /// Shows the window modally when there is anything to show: a given list is
  /// copied into the text area first. In the full variant, entries without a
  /// call stack are then dropped from the list (their lines stay visible) and
  /// the send button is offered exactly when entries remain. Afterwards a
  /// given list is emptied unless `keep` (the plain variant always empties it).
  void ShowIfNeccessary(tObjectOwningStringList* list, bool keep = false);
  /// The plain variant's form for lists without call stacks.
  void ShowIfNeccessary(std::vector<std::string>* lines);

  /// Number of lines in the text area.
  int LineCount() const;
  tVariant variant() const { return variant_; }

  /// "send errors to developers...": one error window per remembered entry,
  /// after a question when there is more than one.
  void SendErrorsToDevelopers();

 private:
  void ShowModal();

  tVariant variant_;
  QPlainTextEdit* memo_ = nullptr;
  QPushButton* btn_ok_ = nullptr;
  QPushButton* btn_re_raise_ = nullptr;
  tObjectOwningStringList* remembered_ = nullptr;
};

}  // namespace paravis
