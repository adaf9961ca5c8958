// The shots of the result window: a search's blocks, the grouped view, rows
// with marks, a missing file and a content in the CRC blacklist, a selected
// picture, rows of a reference folder with their lock, the database overview,
// the dialog of "mark by rule" and the question that resumes a stored review. The rows show picture thumbnails from a
// cache of the shot's own, filled with photo-like pictures in the records'
// proportions (pictures of one seed look alike).
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLayout>
#include <QListView>
#include <QMessageBox>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "database/crc_repository.h"
#include "database/pvi_types.h"
#include "database/testing/pvi_builder.h"
#include "engine/testing/photo_maker.h"
#include "metadata/testing/metadata_fixtures.h"
#include "review/compare_view.h"
#include "review/keep_rules_dialog.h"
#include "review/live_tolerance_bar.h"
#include "review/picture_view.h"
#include "review/quality_check.h"
#include "review/result_model.h"
#include "review/result_window.h"
#include "review/review_keys.h"
#include "review/thumbnail_cache.h"
#include "review/thumbnail_loader.h"
#include "search/duplicate_search.h"
#include "search/live_tolerance.h"
#include "shots/shot.h"
#include "support/settings.h"
#include "support/string_lists.h"
#include "widgets/busy.h"
#include "widgets/dialogs.h"

namespace paravis {
namespace {

class tShotHost : public tResultHost {
 public:
  tBusyState& Busy() override { return busy_; }
  void StopProcess() override {}
  void MinimizeApplication() override {}
  bool PasswordOnMinimize() const override { return false; }
  TPVIProgressEvent ProgressEvent() override { return {}; }
  void ShowErrorProtocol(tObjectOwningStringList&) override {}

 private:
  tBusyState busy_;
};

/// What a shot's window stands on, destroyed after the window's own
/// destructor has run (a child object).
class tShotData : public QObject {
 public:
  QTemporaryDir dir;
  tShotHost host;
  std::unique_ptr<tPVI> db;
  std::unique_ptr<tCRCList> repository;
  ~tShotData() override {
    if (repository && CRCRepository() == repository.get()) SetCRCRepository(nullptr);
  }
};

/// A result list that lives as long as the window it is given to.
class tShotList_Holder : public QObject {
 public:
  TGroupedThumbList list;
};

std::vector<testing::tTestRecord> ShotRecords() {
  const struct {
    const char* name;
    TGraphicType type;
    uint32_t w, h;
    uint8_t seed;
  } rows[] = {
      {"2023/beach/IMG_0412.jpg", TGraphicType::JPEG, 4000, 3000, 11},
      {"2023/beach/IMG_0412 (copy).jpg", TGraphicType::JPEG, 1600, 1200, 11},
      {"exports/beach-small.png", TGraphicType::PNG, 800, 600, 12},
      {"2024/garden/rose.tif", TGraphicType::TIFF, 2048, 1536, 40},
      {"2024/garden/rose.jpg", TGraphicType::JPEG, 2048, 1536, 41},
      {"scans/page-0012.bmp", TGraphicType::BMP, 1240, 1754, 70},
      {"scans/page-0012.gif", TGraphicType::GIF, 620, 877, 71},
      {"old/page-0012 (2).jpg", TGraphicType::JPEG, 620, 877, 72},
  };
  std::vector<testing::tTestRecord> out;
  uint32_t crc = 0x1000;
  for (const auto& r : rows) {
    testing::tTestRecord t;
    t.path = std::string("/home/anna/Pictures/") + r.name;
    t.info = TGraphicInfo{r.type, r.w, r.h, 24};
    t.file_size = r.w * r.h / 8;
    t.crc = ++crc;
    t.seed = r.seed;
    out.push_back(t);
  }
  return out;
}

/// Gives `window` a thumbnail cache in `data`'s folder holding a picture for
/// every record of its database, and waits until the rows in view show them.
void ShowThumbnails(TFrm_Result& window, tShotData& data) {
  auto cache = std::make_shared<tThumbnailCache>(data.dir.filePath("thumbnails").toStdString(), int64_t{1} << 30);
  for (const testing::tTestRecord& r : ShotRecords()) {
    QSize size(int(r.info.width), int(r.info.height));
    size.scale(int(kThumbnailSide), int(kThumbnailSide), Qt::KeepAspectRatio);
    // One scene per tens of the thumb's seed: the copies of a picture look alike.
    cache->Write({r.crc, r.file_size},
                 testing::MakePhotoLikeBitmap(uint32_t(size.width()), uint32_t(size.height()), r.seed / 10));
  }
  window.SetThumbnailCache(cache);
  QElapsedTimer waited;
  waited.start();
  const auto loaded = [&window] {
    int first = 0, last = -1;
    window.RowsInView(first, last);
    for (int row = first; row <= last; ++row) {
      const tPVItem& item = *window.Model().Entry(row)->Item();
      const tThumbnailKey key{item.crc, item.file_size};
      if (item.exists && window.Thumbnails().Find(key).isNull() && !window.Thumbnails().Failed(key)) return false;
    }
    return last >= first;
  };
  while (!loaded() && waited.elapsed() < 5000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

/// A result window over the shot database: `grouped` shows the grouped
/// view, `marks` sets marks, a missing file and a blacklisted content,
/// `select` selects a row, `zoom` sets the thumb size (percent), `reference`
/// (below the pictures folder) is a reference folder whose rows show a lock;
/// `live` 1 shows the sliders of a search up to "higher tolerance" at "small
/// tolerance", 2 with the disturbance moved beyond it.
std::unique_ptr<QWidget> ResultWindow(bool grouped, bool marks, bool select, int zoom = 0,
                                      const std::string& reference = {}, int live = 0) {
  auto* data = new tShotData;
  const std::string file = data->dir.filePath("shots.pvi").toStdString();
  testing::CreateDatabase(file, ShotRecords());
  data->db = testing::OpenForReading(file);
  auto window = std::make_unique<TFrm_Result>(data->host);
  data->setParent(window.get());
  tPVI& db = *data->db;
  db.Sortieren(SortOrderType::sotPath);
  if (!reference.empty()) db.SetReferenceFolders(tReferenceFolders({"/home/anna/Pictures/" + reference}));
  std::unique_ptr<tLiveSearch> kept;
  if (live) {
    tSearchParams higher;
    higher.color_tolerance = 192;
    higher.disturbance_tolerance = 29;
    kept = tLiveSearch::Run(db, higher);
  }
  auto list = window->BeginSearch(db);
  // Blocks as a search leaves them: reference first (difference -1).
  const struct {
    const char* name;
    int32_t diff;
    uint8_t side;
    int32_t group;
  } rows[] = {{"2023/beach/IMG_0412.jpg", -1, 1, 1},    {"2023/beach/IMG_0412 (copy).jpg", 2400, 1, 1},
              {"exports/beach-small.png", 31000, 1, 1}, {"2024/garden/rose.tif", -1, 0, 2},
              {"2024/garden/rose.jpg", 52000, 0, 2},    {"scans/page-0012.bmp", -1, 1, 3},
              {"scans/page-0012.gif", 80000, 1, 3},     {"old/page-0012 (2).jpg", 118000, 1, 3}};
  auto record = [&db](const char* name) -> tPVItem& {
    return db.Item(db.ItemIndexOfFileName(std::string("/home/anna/Pictures/") + name));
  };
  for (const auto& r : rows) {
    tPVItem& item = record(r.name);
    item.group_id = r.group;
    list->Add(item.GetFN(), std::make_unique<tThumb>(&item, r.side, r.diff));
  }
  db.next_group_number = 4;
  window->EndSearch(list.get(), GroupsMessage(3, 8));
  if (kept) {
    window->SetLiveSearch(std::move(kept), 77, 6);
    if (live == 2) window->LiveBar().DisturbanceSlider()->setValue(86);
  }
  if (marks) {
    record("2023/beach/IMG_0412 (copy).jpg").deletion_mark = true;
    record("exports/beach-small.png").deletion_mark = true;
    record("scans/page-0012.gif").exists = false;
    data->repository = std::make_unique<tCRCList>(data->dir.filePath("blacklist.crc").toStdString(), std::string());
    data->repository->AddCRC(record("2024/garden/rose.jpg").crc, record("2024/garden/rose.jpg").file_size);
    SetCRCRepository(data->repository.get());
  }
  if (grouped) window->findChild<QAction*>("acn_Grouping")->trigger();
  if (select) {
    QListView& view = window->List();
    view.selectionModel()->setCurrentIndex(view.model()->index(3, 0), QItemSelectionModel::ClearAndSelect);
    // The rows name pictures of a made-up home folder; the view shows a
    // fixture picture instead, once its load has ended.
    auto* picture = window->findChild<tPictureView*>("IEV");
    const auto wait_loaded = [picture] {
      QEventLoop loop;
      QObject::connect(picture, &tPictureView::Loaded, &loop, &QEventLoop::quit);
      QTimer::singleShot(5000, &loop, &QEventLoop::quit);
      if (picture->IsLoading()) loop.exec();
    };
    wait_loaded();
    picture->Load(ShotFixture("formats/jpeg.jpg"), 1);
    wait_loaded();
  }
  window->resize(760, 460);
  if (zoom > 0) {
    // The slider stores its position; the next window starts as before.
    const std::string stored = ReadRegValue("Frm_Result", "ThumbSize", "100");
    window->findChild<QSlider*>("tb_ThumbSize")->setValue(zoom);
    WriteRegValue("Frm_Result", "ThumbSize", stored);
  }
  ShowThumbnails(*window, *data);
  return window;
}

/// The dialog of "mark by rule": the default set with the date reversed and
/// "folders" ticked last, a preferred folder.
std::unique_ptr<QWidget> KeepRules() {
  auto dialog = std::make_unique<tKeepRulesDialog>();
  tKeepOptions options;
  options.rules = ParseKeepRules("quality,resolution,size,-date,folders");
  options.prefer_folders = {"/home/anna/Pictures/2023"};
  dialog->SetOptions(options);
  dialog->resize(520, 480);
  return dialog;
}

std::unique_ptr<QWidget> Overview() {
  auto* data = new tShotData;
  const std::string file = data->dir.filePath("overview.pvi").toStdString();
  testing::CreateDatabase(file, ShotRecords());
  data->db = testing::OpenForReading(file);
  auto window = std::make_unique<TFrm_Result>(data->host);
  data->setParent(window.get());
  window->BeginOverview(*data->db);
  window->resize(760, 460);
  ShowThumbnails(*window, *data);
  return window;
}

/// The quality check over three pictures of one scene (the second a retouched
/// copy, the third smaller): with the difference pane hidden, or with it
/// showing the difference after "same size" (same-size pictures need no
/// engine for it). `turned`: the retouched copy's file lies turned by 90
/// degrees and the search matched it so; it is shown turned back.
/// `metadata`: the first file carries a camera's EXIF (date, camera, lens,
/// exposure, GPS position), the retouched copy none, as editors often leave it.
std::unique_ptr<QWidget> QualityCheck(bool difference, bool turned = false, bool metadata = false) {
  auto* data = new tShotData;
  tBitmap24 scene = testing::MakePhotoLikeBitmap(420, 300, 7);
  tBitmap24 retouched = scene;
  for (uint32_t y = 120; y < 190; ++y)
    for (uint32_t x = 30; x < 120; ++x) {
      uint8_t* p = retouched.Pixel(x, y);
      p[2] = uint8_t(std::min(255, p[2] + 90));
    }
  if (turned) retouched = OrientBitmap(retouched, tOrientation::Turn90);
  const std::vector<uint8_t> files[] = {testing::EncodeJPEG(scene, 92), testing::EncodeJPEG(retouched, 70),
                                        testing::MakePhotoLikeJPEG(210, 150, 7)};
  const char* names[] = {"IMG_2041.jpg", "IMG_2041 (edited).jpg", "IMG_2041-small.jpg"};
  std::vector<testing::tTestRecord> records;
  for (int i = 0; i < 3; ++i) {
    testing::tTestRecord r;
    r.path = data->dir.filePath(names[i]).toStdString();
    QFile out(QString::fromStdString(r.path));
    if (out.open(QIODevice::WriteOnly))
      out.write(reinterpret_cast<const char*>(files[i].data()), qint64(files[i].size()));
    out.close();
    if (metadata && i == 0) testing::WriteCameraExif(r.path);
    r.file_size = uint32_t(files[i].size());
    r.crc = 0x2000u + uint32_t(i);
    r.info = TGraphicInfo{TGraphicType::JPEG, i == 2 ? 210u : 420u, i == 2 ? 150u : 300u, 24};
    if (turned && i == 1) r.info = TGraphicInfo{TGraphicType::JPEG, 300u, 420u, 24};
    r.seed = uint8_t(20 + i);
    records.push_back(r);
  }
  const std::string file = data->dir.filePath("quality.pvi").toStdString();
  testing::CreateDatabase(file, records);
  data->db = testing::OpenForReading(file);
  auto* list = new tShotList_Holder;
  for (int i = 0; i < 3; ++i) {
    tPVItem& item = data->db->Item(i);
    const uint8_t orientation = turned && i == 1 ? uint8_t(tOrientation::Turn90) : 0;
    list->list.Add(item.GetFN(), std::make_unique<tThumb>(&item, 1, i == 0 ? -1 : 9000 * i, orientation));
  }
  auto window = std::make_unique<Tfrm_QualityCheck>();
  data->setParent(window.get());
  list->setParent(window.get());
  window->Execute(&list->list, 0);
  window->resize(960, metadata ? 700 : 560);
  if (difference)
    window->findChild<QAction*>("acn_SameSize", Qt::FindDirectChildrenOnly)->trigger();
  else
    window->findChild<QAction*>("acn_ToggleRightPane", Qt::FindDirectChildrenOnly)->setChecked(false);
  return window;
}

/// At 200 %: the flip view held on the retouched copy (shown turned back), or
/// the split view wiping the copy over the reference.
std::unique_ptr<QWidget> QualityCheckCompare(bool split) {
  std::unique_ptr<QWidget> window = QualityCheck(true, !split);
  auto* check = static_cast<Tfrm_QualityCheck*>(window.get());
  check->findChild<QAction*>(split ? "acn_SplitView" : "acn_FlipView", Qt::FindDirectChildrenOnly)->trigger();
  check->layout()->activate();
  tCompareView* view = check->CompareView();
  view->ZoomAround(2, {});
  view->SynchronizeScrollBars(0.5, 0.1);
  if (split)
    view->SetDivider(0.1);  // through the retouched part
  else
    view->SetFlipped(true);
  return window;
}

}  // namespace

void AddReviewShots(tShotList& shots) {
  shots.push_back({"result-blocks", "Paravis", [] { return ResultWindow(false, false, false); }});
  shots.push_back({"result-grouped", "Paravis", [] { return ResultWindow(true, false, false); }});
  shots.push_back({"result-marks", "Paravis", [] { return ResultWindow(false, true, false); }});
  shots.push_back({"result-selected", "Paravis", [] { return ResultWindow(false, true, true); }});
  shots.push_back({"result-overview", "Paravis", [] { return Overview(); }});
  shots.push_back({"quality-check", "Paravis", [] { return QualityCheck(false); }});
  shots.push_back({"quality-check-difference", "Paravis", [] { return QualityCheck(true); }});
  shots.push_back({"quality-check-turned", "Paravis", [] { return QualityCheck(true, true); }});
  shots.push_back({"quality-check-metadata", "Paravis", [] { return QualityCheck(false, false, true); }});
  shots.push_back({"result-thumbnails", "Paravis", [] { return ResultWindow(false, true, false, 300); }});
  shots.push_back({"result-reference", "Paravis", [] { return ResultWindow(false, true, false, 0, "scans"); }});
  shots.push_back({"keep-rules", "Paravis", [] { return KeepRules(); }});
  shots.push_back({"review-resume", "Paravis", [] {
                     // As OfferReview asks it when Paravis opens a database with a stored review.
                     std::unique_ptr<QWidget> box = QuestionBox({}, TFrm_Result::ResumeQuestion(12480, 3906), true);
                     return box;
                   }});
  shots.push_back({"quality-check-flip", "Paravis", [] { return QualityCheckCompare(false); }});
  shots.push_back({"quality-check-split", "Paravis", [] { return QualityCheckCompare(true); }});
  shots.push_back({"review-keys", "Paravis",
                   [] { return std::unique_ptr<QWidget>(MakeReviewKeysDialog(nullptr, kInResultWindow)); }});
  shots.push_back({"result-live-tolerance", "Paravis", [] { return ResultWindow(false, false, false, 0, {}, 1); }});
  shots.push_back(
      {"result-live-tolerance-beyond", "Paravis", [] { return ResultWindow(false, false, false, 0, {}, 2); }});
}

}  // namespace paravis
