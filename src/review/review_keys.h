#pragma once
/// The keys of the review: one table for the result window and the quality
/// check. The windows take their shortcuts from it (BindReviewKeys), "?" and
/// F1 show it (MakeReviewKeysDialog), and the manual's page of keys
/// (manual/review-keys.md) lists the same rows, so that the three never
/// drift apart. The keys follow common picture viewers: Page Up/Down between
/// groups, arrows between pictures, Space to flip, Delete to mark, Ctrl+Z to
/// take back, +, - and 0 to zoom.

#include <QKeyCombination>
#include <QtGlobal>
#include <cstdint>
#include <span>

class QDialog;
class QWidget;

namespace paravis {

/// The windows a key works in.
enum tReviewWindow : uint8_t {
  kInResultWindow = 1,
  kInQualityCheck = 2,
  kInBoth = 3,
};

struct tReviewKey {
  /// The object name of the action the key triggers; null: the key is
  /// handled by the widget under the focus itself (the list's arrows, the
  /// list's Delete, Space held in the flip view).
  const char* action;
  /// One or two keys; an unused second one is empty.
  QKeyCombination keys[2];
  /// What the key does (source text of the context "ReviewKeys").
  const char* what;
  uint8_t windows;
};

/// The keys, in the order the dialog and the manual list them.
std::span<const tReviewKey> ReviewKeys();

/// The text of a key row as the dialog shows it ("PgDown" in the portable
/// form, "Bild ab" in German with native texts).
QString ReviewKeyText(const tReviewKey& key, bool native);

/// Gives each action of the table that works in `window` its keys (window
/// shortcuts; the action is added to the window, so the keys work whatever
/// has the focus). A missing action is a fault (std::logic_error).
void BindReviewKeys(QWidget& window, tReviewWindow which);

/// A small dialog listing the keys of `which` (object name "dlg_ReviewKeys"),
/// a child of `parent`, not shown yet. The caller shows it.
QDialog* MakeReviewKeysDialog(QWidget* parent, tReviewWindow which);

/// Shows the dialog of `which` over `parent` (one at a time per parent).
void ShowReviewKeys(QWidget* parent, tReviewWindow which);

}  // namespace paravis
