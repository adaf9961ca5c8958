#pragma once
/// The picture preview window: one window per process that shows a picture
/// at its own size in a scroll area, kept on top of the other windows and
/// sized after the main window it belongs to.

#include <QPointer>
#include <QWidget>
#include <string>

#include "imaging/bitmap.h"

class QLabel;
class QScrollArea;

namespace paravis {

class tFrm_Preview : public QWidget {
  Q_OBJECT

 public:
  explicit tFrm_Preview(QWidget* main_window);

  /// Shows a copy of the picture at its own size; `file_name` (bytes, may be
  /// empty) becomes the picture's tool tip.
  void SetPicture(const tBitmap24& picture, const std::string& file_name = {});
  /// The picture now shown (null when none).
  QImage picture() const;
  QScrollArea* scrollArea() const { return scroll_; }

 private:
  QScrollArea* scroll_;
  QLabel* image_;
};

/// The preview window that exists now, or null. It clears itself when the
/// window is closed (closing destroys it) or destroyed.
tFrm_Preview* PreviewWindow();

/// Shows `picture` in the preview window. Without a main window nothing is
/// shown. A hidden preview window is destroyed first; an open one is reused
/// and keeps its size. A new window is centred on the main window; in each
/// direction its client area is the picture's size when the picture is
/// smaller than the main window's client area, else the main window's size
/// less 8 pixels (the picture then scrolls). The window is shown without
/// taking the focus from the window that had it.
void PreviewGenericGraphic(QWidget* main_window, const tBitmap24& picture, const std::string& file_name = {});

/// Loads the file (path as bytes) through the generic loader, flattens
/// transparency onto black and shows it with PreviewGenericGraphic. Errors
/// of opening and decoding pass to the caller (its slot guard reports them).
void PreviewPictureFile(QWidget* main_window, const std::string& file_name);

}  // namespace paravis
