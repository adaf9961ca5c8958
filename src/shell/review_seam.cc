/*
 * A test hook, chosen by an environment variable, that polls the main window every 100 ms through
 * a timer owned by that window. In `mark:` mode, once a search can run, MarkRows searches and
 * marks rows through the result window's own action. In `resume` mode, tYesDialogs answers every
 * question with Yes, and the hook reports the shown review and exits.
 */
#include "shell/review_seam.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QListView>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "database/pvi_types.h"
#include "review/result_model.h"
#include "review/result_window.h"
#include "shell/main_window.h"
#include "widgets/dialogs.h"

namespace paravis {
namespace {

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

/// The Qt dialogs, except that a question is printed and answered Yes.
class tYesDialogs : public tQtDialogs {
 public:
  bool YesNoQuestion(const QString&, const QString& text, bool, tQuestionIcon) override {
    Say("question: " + text.toStdString());
    return true;
  }
};

/// The distinct pictures of the shown result that are marked.
int MarkedPictures(TFrm_Result& window) {
  // A set makes several rows of one picture count once: two marked rows showing the same item
  // count as 1.
  std::set<const tPVItem*> marked;
  for (int row = 0; row < window.Model().rowCount(); ++row)
    if (const tThumb* e = window.Model().Entry(row); e && e->GetDeletionMark()) marked.insert(e->Item());
  return int(marked.size());
}

/// Searches, then marks `wanted` pictures row by row as the user would.
void MarkRows(TFrm_Main& main, int wanted) {
  main.Action("acn_Suchen")->trigger();  // returns when the search has ended
  TFrm_Result& window = *main.ResultWindow();
  QListView& view = window.List();
  QAction* mark = window.findChild<QAction*>("acn_MarkFile");
  // The loop stops once enough distinct pictures are marked, and it triggers the mark action only
  // on rows that are not yet marked.
  for (int row = 0; row < window.Model().rowCount() && MarkedPictures(window) < wanted; ++row) {
    if (window.Model().Entry(row)->GetDeletionMark()) continue;
    view.selectionModel()->setCurrentIndex(view.model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
    mark->trigger();
    // Lets the action's effects reach the model before MarkedPictures counts again.
    QApplication::processEvents();
  }
  Say("marked " + std::to_string(MarkedPictures(window)) + " rows " + std::to_string(window.Model().rowCount()));
}

}  // namespace

void StartReviewSeam(TFrm_Main& main) {
  const char* env = std::getenv("PARAVIS_TEST_REVIEW");
  if (!env) return;
  const std::string mode = env;
  auto* timer = new QTimer(&main);
  timer->setInterval(100);
  if (mode.starts_with("mark:")) {
    // Reads the digits after the five-character prefix: "mark:3" gives 3. With a non-number, atoi
    // gives 0, and then nothing is marked.
    const int wanted = std::atoi(mode.c_str() + 5);
    QObject::connect(timer, &QTimer::timeout, &main, [&main, timer, wanted] {
      // Polling goes on until a database is open, nothing is busy and search is enabled; then the
      // marking runs once.
      if (!main.Database() || main.IsBusy() || !main.Action("acn_Suchen")->isEnabled()) return;
      timer->stop();
      MarkRows(main, wanted);
    });
  } else if (mode == "resume") {
    // The object is static because its address goes to SetDialogs and must stay valid after this
    // function returns.
    static tYesDialogs dialogs;
    SetDialogs(&dialogs);
    // The clock is shared so that the lambda's copy lives as long as the connection.
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    QObject::connect(timer, &QTimer::timeout, &main, [&main, timer, waited] {
      TFrm_Result* window = main.ResultWindow();
      if (window && window->isVisible() && window->Model().rowCount() > 0 && !main.IsBusy()) {
        timer->stop();
        Say("rows " + std::to_string(window->Model().rowCount()) + ", marked " +
            std::to_string(MarkedPictures(*window)));
        QApplication::exit(0);
      } else if (waited->elapsed() > 30000) {
        timer->stop();
        Say("no review");
        QApplication::exit(1);
      }
    });
  }
  timer->start();
}

}  // namespace paravis
