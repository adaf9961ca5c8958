// Tests of the Zoomwell window on the offscreen platform.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <map>

#include "engine/testing/photo_maker.h"
#include "scaler/feeder.h"
#include "scaler/ui/main_window.h"
#include "scaler/ui/picture_list.h"
#include "scaler/ui/progress_window.h"
#include "scaler/ui/scaler_settings.h"
#include "support/einfmsg.h"
#include "support/qt_paths.h"
#include "support/settings.h"
#include "testsupport/program_runner.h"
#include "widgets/error_protocol.h"
#include "widgets/preview_window.h"
#include "widgets/testing/rig.h"
#include "widgets/testing/scripted_dialogs.h"

namespace paravis::scaler_ui {
namespace {

namespace fs = std::filesystem;
using paravis::testing::BuiltProgram;
using paravis::testing::ReadFileBytes;
using paravis::testing::RunProgram;
using paravis::testing::tScriptedDialogs;
using paravis::testing::tTempDir;
using paravis::testing::WaitUntil;

const fs::path kFormats = fs::path(PARAVIS_TESTDATA) / "formats";

// Every test starts without stored settings, in Zoomwell's settings file.
class ScalerWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    QApplication::setApplicationName(QStringLiteral("Zoomwell"));
    SetApplicationRegRoot("Zoomwell");
    fs::remove(IniPath());
  }
  void TearDown() override {
    QApplication::setApplicationName(QStringLiteral("Paravis"));
    SetApplicationRegRoot("Paravis");
  }
  static fs::path IniPath() { return OpenApplicationSettings()->fileName().toStdString(); }
  static std::string IniText() { return ReadFileBytes(IniPath()); }

  // A window whose model is checked by Qt's model tester all along.
  std::unique_ptr<TFrm_Main> MakeWindow() {
    auto w = std::make_unique<TFrm_Main>();
    tester_ =
        std::make_unique<QAbstractItemModelTester>(w->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    return w;
  }

  std::unique_ptr<QAbstractItemModelTester> tester_;
};

// Triggers an action the way a click does: from the event loop, after the
// window's coalesced action update has run.
void Trigger(TFrm_Main& w, const char* action) {
  // Running pending events first lets the window's coalesced action update finish, so isEnabled
  // reflects the current state. The ASSERT leaves only this helper, so a disabled action is never
  // triggered and the calling test goes on.
  QCoreApplication::processEvents();
  ASSERT_TRUE(w.Action(action)->isEnabled()) << action;
  w.Action(action)->trigger();
}

// Entries are stored as marked-up strings (an "A" in front, a " <WxHxColours>" tail);
// ExtractFileName turns each back into the full path, so tests compare plain paths.
std::vector<std::string> Paths(const tPictureListModel& m) {
  std::vector<std::string> paths;
  for (const std::string& e : m.entries()) paths.push_back(ExtractFileName(e));
  return paths;
}

// Every toggle and field is changed, then saved, so the INI text shows each key's stored form.
TEST_F(ScalerWindow, SavedSettingsAreTextInThePropertiesGroupAndLoadBack) {
  auto w = MakeWindow();
  const tScalerSettings defaults = TFrm_Main::Defaults();
  // Source and target default to the pictures folder, never the program's.
  EXPECT_EQ(w->SourceDir(), DefaultPicturesFolder());
  EXPECT_EQ(w->TargetDir(), DefaultPicturesFolder());
  EXPECT_EQ(w->CurrentSettings().x, defaults.x);

  w->SetSourceDir("/pictures/in");
  w->SetTargetDir("/pictures/out");
  w->Action("acn_Unterverzeichnisse")->trigger();
  w->Action("acn_UseGIF")->trigger();   // off
  w->Action("acn_UseICO")->trigger();   // on
  // Height-proportional mode is stored as ScaleOption=2, matching tScaleOption::HeightProp.
  w->Action("acn_Hoehe")->trigger();    // height prop.: the width field is disabled
  w->Action("acn_640x480")->trigger();  // presets fill both fields all the same
  w->Action("acn_AusgabeBMP")->trigger();
  w->Action("acn_Progress")->trigger();  // off
  w->findChild<QSlider*>("tb_Quality")->setValue(70);
  EXPECT_FALSE(w->findChild<QLineEdit*>("txt_X")->isEnabled());
  EXPECT_TRUE(w->findChild<QLineEdit*>("txt_Y")->isEnabled());
  w->Action("acn_EinstSpeichern")->trigger();

  // Keys come out sorted by name within [Properties]. The 19 Use keys are the 19 type toggles. GIF
  // was switched off and ICO on; XMF stays 0 because it is off by default. DestJPEG stays 1
  // alongside DestBMP=1, so both outputs are chosen.
  EXPECT_EQ(IniText(),
            "[Properties]\n"
            "DestBMP=1\nDestDir=/pictures/out\nDestJPEG=1\nJpegQuality=70\nRemoveBorder=1\nScaleOption=2\n"
            "ShowProgress=0\nSourceDir=/pictures/in\nSubDirs=1\n"
            "UseAVIF=1\nUseBMP=1\nUseGIF=0\nUseHEIF=1\nUseICO=1\nUseJP2=1\nUseJPEG=1\nUseJXL=1\nUsePCD=1\n"
            "UsePCX=1\nUsePNG=1\nUsePPM=1\nUsePSD=1\nUsePSP=1\nUseRAW=1\nUseTGA=1\nUseTIFF=1\nUseWEBP=1\n"
            "UseXMF=0\n"
            "X=640\nY=480\n");

  // Defaults are applied, never written; loading brings the stored values back.
  w->Action("acn_StdEinst")->trigger();
  EXPECT_EQ(w->SourceDir(), DefaultPicturesFolder());
  EXPECT_TRUE(w->Action("acn_BestFit")->isChecked());
  EXPECT_EQ(w->findChild<QLabel*>("lbl_Percent")->text(), "85 %");
  w->Action("acn_EinstLaden")->trigger();
  EXPECT_EQ(w->SourceDir(), "/pictures/in");
  EXPECT_TRUE(w->Action("acn_Hoehe")->isChecked());
  EXPECT_FALSE(w->Action("acn_UseGIF")->isChecked());
  EXPECT_TRUE(w->Action("acn_UseICO")->isChecked());
  EXPECT_FALSE(w->Action("acn_Progress")->isChecked());
  EXPECT_EQ(w->findChild<QLabel*>("lbl_Percent")->text(), "70 %");
  EXPECT_EQ(w->CurrentSettings().x, "640");
}

TEST_F(ScalerWindow, MalformedStoredValuesTakeTheirDefaults) {
  {
    // The block lets the settings object go before the window opens, so the values written here
    // reach the file the window reads.
    auto ini = OpenApplicationSettings();
    for (const auto& [key, value] : std::map<QString, QString>{{"Properties/X", "wide"},
                                                               {"Properties/Y", "-5"},
                                                               {"Properties/ScaleOption", "7"},
                                                               {"Properties/JpegQuality", "500"},
                                                               {"Properties/SubDirs", "2"},
                                                               {"Properties/UseGIF", "0"},
                                                               {"Properties/DestJPEG", "yes"}})
      ini->setValue(key, value);
  }
  auto w = MakeWindow();
  const tScalerSettings d = TFrm_Main::Defaults();
  const tScalerSettings s = w->CurrentSettings();
  // "wide" is no number and "-5" is outside 0..999999, so both fields fall back to the defaults.
  // ScaleOption 7 is none of 1, 2 or 4, so it reads as BestFit. JpegQuality 500 gives 85. "yes"
  // for DestJPEG is no number, so it takes the default, true.
  EXPECT_EQ(s.x, d.x);
  EXPECT_EQ(s.y, d.y);
  EXPECT_EQ(s.scale_option, tScaleOption::BestFit);
  EXPECT_EQ(s.jpeg_quality, 85);
  EXPECT_TRUE(s.sub_dirs);   // any non-zero number is true
  EXPECT_FALSE(s.types[2]);  // UseGIF
  EXPECT_TRUE(s.dest_jpeg);
}

// Each field is emptied in turn. The restored defaults make the other field valid, so the message
// can only name the emptied one.
TEST_F(ScalerWindow, SaveWithAWrongFieldNamesItAndWritesNothing) {
  auto w = MakeWindow();
  for (const char* field : {"txt_X", "txt_Y"}) {
    SCOPED_TRACE(field);
    w->Action("acn_StdEinst")->trigger();
    w->findChild<QLineEdit*>(field)->clear();
    // One info acknowledgement is scripted; shown() records every dialog, so exactly one message
    // is expected.
    tScriptedDialogs dialogs;
    dialogs.AcknowledgeInfo();
    w->Action("acn_EinstSpeichern")->trigger();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    const QString name = QString::fromLatin1(std::string(field) == "txt_X" ? "width" : "height");
    EXPECT_TRUE(dialogs.shown()[0].text.contains(name)) << dialogs.shown()[0].text.toStdString();
    // SetUp removed the file, so its absence proves that the failed save wrote nothing at all.
    EXPECT_FALSE(fs::exists(IniPath()));
  }
}

// A source folder with pictures recognised by content.
class ScalerFolder : public ScalerWindow {
 protected:
  // Names and contents disagree on purpose: JPEG data in photo.bmp and plain text in notes.jpg. A
  // listing by content therefore shows photo.bmp as a JPEG and leaves notes.jpg out.
  void SetUp() override {
    ScalerWindow::SetUp();
    src_ = dir_.path() / "src";
    out_ = dir_.path() / "out";
    fs::create_directories(src_);
    fs::create_directories(out_);
    fs::copy_file(kFormats / "jpeg.jpg", src_ / "photo.bmp");
    fs::copy_file(kFormats / "png.png", src_ / "image.png");
    fs::copy_file(kFormats / "png.png", src_ / "Image.png");  // another file: letter case counts
    fs::copy_file(kFormats / "gif.gif", src_ / "anim.gif");
    dir_.WriteFile("src/notes.jpg", "just text");
  }
  // dir_ is built with the fixture, before SetUp runs, and is shared by every test of the fixture.
  tTempDir dir_;
  fs::path src_, out_;
};

// Expected order: the JPEG first, then both PNGs, then the GIF. "Image.png" precedes "image.png"
// because 'I' sorts before 'i'.
TEST_F(ScalerFolder, AddListsPicturesByContentOnceEach) {
  auto w = MakeWindow();
  w->SetSourceDir(src_.string());
  Trigger(*w, "acn_zufuegen");
  // Grouped by type (JPEG, PNG, GIF), within a type by path.
  EXPECT_EQ(Paths(*w->Model()),
            (std::vector<std::string>{(src_ / "photo.bmp").string(), (src_ / "Image.png").string(),
                                      (src_ / "image.png").string(), (src_ / "anim.gif").string()}));
  EXPECT_EQ(w->Model()->index(0, 0).data(tPictureListModel::kTypeRole).toInt(), static_cast<int>(TGraphicType::JPEG));
  // An entry is "A", the path and " <160x120x16M>", built from the size and colour depth read from
  // the content.
  EXPECT_EQ(w->Model()->entries()[0], "A" + (src_ / "photo.bmp").string() + " <160x120x16M>");
  // The second Add finds the same four files and adds none, so the list keeps 4 rows.
  Trigger(*w, "acn_zufuegen");
  EXPECT_EQ(w->Model()->rowCount(), 4);

  // Remove and crop work on the selection.
  w->List()->selectionModel()->select(w->Model()->index(1, 0), QItemSelectionModel::Select);
  w->List()->selectionModel()->select(w->Model()->index(2, 0), QItemSelectionModel::Select);
  QCoreApplication::processEvents();
  EXPECT_EQ(w->Panel1(), "marked 2 of 4 files");
  // Cropping keeps just the selected rows.
  Trigger(*w, "acn_AuswStehenlassen");
  EXPECT_EQ(Paths(*w->Model()),
            (std::vector<std::string>{(src_ / "Image.png").string(), (src_ / "image.png").string()}));
  // Only row 0 (Image.png) is selected here, so removing it leaves image.png alone.
  w->List()->selectionModel()->select(w->Model()->index(0, 0), QItemSelectionModel::Select);
  Trigger(*w, "acn_AuswEntfernen");
  EXPECT_EQ(Paths(*w->Model()), (std::vector<std::string>{(src_ / "image.png").string()}));
}

// 30 copies plus the 4 pictures from SetUp give 34 files to find.
TEST_F(ScalerFolder, StoppingAnAddKeepsThePicturesFoundSoFar) {
  for (int i = 0; i < 30; ++i) fs::copy_file(kFormats / "png.png", src_ / ("copy" + std::to_string(i) + ".png"));
  auto w = MakeWindow();
  w->SetSourceDir(src_.string());
  QCoreApplication::processEvents();
  // The click on "Stop process" arrives when the walk lets events in (every
  // 10 files), once the window has enabled the action.
  QTimer click;
  // The 0 ms timer fires on every event-loop pass, but it acts only once Stop is enabled, then
  // stops itself so the later Add runs through.
  QObject::connect(&click, &QTimer::timeout, [&] {
    if (!w->Action("acn_WantBreak")->isEnabled()) return;
    w->Action("acn_WantBreak")->trigger();
    click.stop();
  });
  click.start(0);
  // trigger() runs the walk before it returns, so the row counts below are final. Any count
  // between 1 and 33 shows the walk was cut short but kept what it had found.
  w->Action("acn_zufuegen")->trigger();
  EXPECT_GT(w->Model()->rowCount(), 0);
  EXPECT_LT(w->Model()->rowCount(), 34);
  EXPECT_FALSE(w->Busy().IsBusy());
  // The next Add is not stopped and completes the list.
  Trigger(*w, "acn_zufuegen");
  EXPECT_EQ(w->Model()->rowCount(), 34);
}

TEST_F(ScalerFolder, FoldersAreChosenThroughTheDialogsAndAMissingTargetIsMadeOnlyWhenAgreed) {
  auto w = MakeWindow();
  const std::string made = (dir_.path() / "new" / "folder").string();
  tScriptedDialogs dialogs;
  // Six answers are used in order by four triggers. The source pick takes one. Then target picks
  // take a cancel, a folder plus "no" to creating it, and a folder plus "yes".
  dialogs.AnswerDirectory(src_.string())
      .AnswerDirectory(std::nullopt)  // cancelled: the field stays
      .AnswerDirectory(made)
      .AnswerYesNo(false)  // not made: the field stays
      .AnswerDirectory(made)
      .AnswerYesNo(true);
  w->Action("acn_QuellVerz")->trigger();
  EXPECT_EQ(w->SourceDir(), src_.string());
  const std::string before = w->TargetDir();
  w->Action("acn_ZielVerz")->trigger();
  w->Action("acn_ZielVerz")->trigger();
  EXPECT_EQ(w->TargetDir(), before);
  EXPECT_FALSE(fs::exists(made));
  // The third pick creates both missing levels, "new" and "folder".
  w->Action("acn_ZielVerz")->trigger();
  EXPECT_EQ(w->TargetDir(), made);
  EXPECT_TRUE(fs::is_directory(made));
  // Source-is-target copies the target field into the source field.
  w->Action("acn_QuelleIstZiel")->trigger();
  EXPECT_EQ(w->SourceDir(), made);
}

TEST_F(ScalerFolder, ADoubleClickShowsThePictureInThePreview) {
  auto w = MakeWindow();
  w->show();
  w->SetSourceDir(src_.string());
  Trigger(*w, "acn_zufuegen");
  // Emitting the signal stands for the double click. Row 0 is JPEG data named .bmp, and the
  // 160x120 size shows it was loaded by content.
  Q_EMIT w->List()->doubleClicked(w->Model()->index(0, 0));  // the JPEG named .bmp
  ASSERT_NE(PreviewWindow(), nullptr);
  EXPECT_EQ(PreviewWindow()->picture().size(), QSize(160, 120));
  PreviewWindow()->close();
}

TEST_F(ScalerFolder, WrongInputIsRefusedBeforeAnythingStarts) {
  struct tCase {
    const char* what;
    std::function<void(TFrm_Main&)> setup;
    const char* action;
    const char* message_part;
  };
  const std::string missing = (dir_.path() / "missing").string();
  // Each case starts from a valid window (source, target, one PNG entry, 64x64) and breaks exactly
  // one thing. The message part tells which check refused it.
  const tCase cases[] = {
      {"empty source", [](TFrm_Main& w) { w.SetSourceDir(""); }, "acn_zufuegen", "source directory"},
      {"missing source", [&](TFrm_Main& w) { w.SetSourceDir(missing); }, "acn_zufuegen", "does not exist"},
      {"empty list", [](TFrm_Main& w) { w.Model()->Clear(); }, "acn_Interpolieren", "list is empty"},
      {"width 0", [](TFrm_Main& w) { w.findChild<QLineEdit*>("txt_X")->setText("0"); }, "acn_Interpolieren",
       "width must be"},
      {"height 0 with height prop.",
       [](TFrm_Main& w) {
         w.findChild<QLineEdit*>("txt_Y")->setText("0");
         // Height 0 is wrong only in height-proportional mode, so the mode is switched after the
         // field is set.
         w.Action("acn_Hoehe")->trigger();
       },
       "acn_Interpolieren", "height must be"},
      {"empty target", [](TFrm_Main& w) { w.SetTargetDir(""); }, "acn_Interpolieren", "target directory"},
      {"missing target", [&](TFrm_Main& w) { w.SetTargetDir(missing); }, "acn_Interpolieren", "does not exist"},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto w = MakeWindow();
    w->SetSourceDir(src_.string());
    w->SetTargetDir(out_.string());
    w->Model()->Add({MakeListEntry((kFormats / "png.png").string(), TGraphicInfo{TGraphicType::PNG, 1, 1, 24})});
    w->findChild<QLineEdit*>("txt_X")->setText("64");
    w->findChild<QLineEdit*>("txt_Y")->setText("64");
    c.setup(*w);
    // The row count is taken after setup, so the check below shows the refused action left the
    // list untouched.
    const size_t rows = w->Model()->entries().size();
    tScriptedDialogs dialogs;
    dialogs.AcknowledgeInfo();
    Trigger(*w, c.action);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_TRUE(dialogs.shown()[0].text.contains(QString::fromLatin1(c.message_part)))
        << dialogs.shown()[0].text.toStdString();
    EXPECT_FALSE(w->Running());
    EXPECT_FALSE(w->Busy().IsBusy());
    EXPECT_EQ(w->Model()->entries().size(), rows);
    EXPECT_TRUE(fs::is_empty(out_));
  }
}

// Maps each file name to its bytes. Comparing two maps compares both names and contents.
std::map<std::string, std::string> FolderBytes(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = ReadFileBytes(e.path());
  return files;
}

TEST_F(ScalerFolder, ARunWritesTheFilesTheCommandLineWrites) {
  auto w = MakeWindow();
  w->SetSourceDir(src_.string());
  w->SetTargetDir(out_.string());
  // PNG off leaves photo.bmp (JPEG data) and anim.gif from the folder.
  w->Action("acn_UsePNG")->trigger();  // PNG off: the JPEG and the GIF stay
  Trigger(*w, "acn_zufuegen");
  std::vector<std::string> files = Paths(*w->Model());
  ASSERT_EQ(files.size(), 2u);
  // A third picture named on its own, with the name of one already listed.
  fs::create_directories(dir_.path() / "more");
  fs::copy_file(kFormats / "bmp.bmp", dir_.path() / "more" / "anim.bmp");
  // This third picture shares the name "anim" with anim.gif, so one of their outputs gets the
  // suffix seen below, "anim (2).JPG".
  w->Model()->Add(ListSourcePictures({(dir_.path() / "more" / "anim.bmp").string()}, false, ~0u).entries);
  files = Paths(*w->Model());
  ASSERT_EQ(files.size(), 3u);
  w->findChild<QLineEdit*>("txt_X")->setText("64");
  w->findChild<QLineEdit*>("txt_Y")->setText("40");
  w->Action("acn_Stretch")->trigger();
  // BMP is added to JPEG, so each of the 3 pictures gives 2 files, 6 in all.
  w->Action("acn_AusgabeBMP")->trigger();  // BMP and JPEG
  w->findChild<QSlider*>("tb_Quality")->setValue(60);
  ASSERT_TRUE(w->Action("acn_Progress")->isChecked());  // the jobs' reports reach the progress window

  tScriptedDialogs no_dialogs;  // a message or an error list fails the test
  bool ended = false;
  bool progress_shown = false;
  QObject::connect(w.get(), &TFrm_Main::RunEnded, [&] { ended = true; });
  // The 1 ms poll records whether the progress window was ever visible while the run went on.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout,
                   [&] { progress_shown = progress_shown || w->ProgressWindow()->isVisible(); });
  poll.start(1);
  Trigger(*w, "acn_Interpolieren");
  // Busy right after the trigger shows the run goes on after trigger() returns; WaitUntil waits
  // for RunEnded.
  EXPECT_TRUE(w->Busy().IsBusy());
  ASSERT_TRUE(WaitUntil([&] { return ended; }, 60000));
  EXPECT_FALSE(w->Busy().IsBusy());
  // The progress window goes with the run; the main window says it is done.
  EXPECT_TRUE(progress_shown);
  EXPECT_FALSE(w->ProgressWindow()->isVisible()) << "the progress window stayed after the run";
  EXPECT_TRUE(w->ProgressWindow()->Picture().isNull());
  EXPECT_EQ(w->Panel0(), "All pictures have been processed.");

  const fs::path cli_out = dir_.path() / "cli";
  fs::create_directories(cli_out);
  // The command line gets the same size, mode, formats and quality, and the files in the list's
  // order. Equal folders then mean equal names and bytes.
  std::vector<std::string> args = {BuiltProgram("src/scaler/zoomwell").string(),
                                   "scale",
                                   "--out",
                                   cli_out.string(),
                                   "--width",
                                   "64",
                                   "--height",
                                   "40",
                                   "--mode",
                                   "stretch",
                                   "--jpeg",
                                   "--bmp",
                                   "--quality",
                                   "60"};
  args.insert(args.end(), files.begin(), files.end());
  const auto r = RunProgram(args);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto window_files = FolderBytes(out_);
  EXPECT_EQ(window_files.size(), 6u);
  EXPECT_TRUE(window_files.count("anim (2).JPG"));
  EXPECT_TRUE(window_files == FolderBytes(cli_out));
}

// A picture whose border removal took more than a quarter of it is named in
// the error protocol at the end of the run, with the way to keep its borders,
// and so is a damaged one (a file cut short), scaled as far as it was read.
TEST_F(ScalerFolder, PicturesThatLostMuchToBorderRemovalOrAreDamagedAreNamedInTheErrorProtocol) {
  // The framed picture is 400x300. Removal took 282 of 400 columns, which is more than a quarter
  // (100), so the warning is expected.
  const tBitmap24 framed = testing::MakePhotoOnFaintPattern(3);
  const std::vector<uint8_t> bmp = BitmapToBMPFile(framed);
  const std::string file = dir_.WriteFile("more/framed.bmp", std::string(bmp.begin(), bmp.end())).string();
  const std::string whole = ReadFileBytes(kFormats / "jpeg.jpg");
  // Only the first 3/5 of the JPEG's bytes are kept, so the decoder hits the end early.
  const std::string cut = dir_.WriteFile("more/cut.jpg", whole.substr(0, whole.size() * 3 / 5)).string();
  auto w = MakeWindow();
  w->Model()->Add(ListSourcePictures({file}, false, ~0u).entries);
  w->Model()->Add(ListSourcePictures({cut}, false, ~0u).entries);
  w->SetTargetDir(out_.string());
  w->findChild<QLineEdit*>("txt_X")->setText("100");
  w->findChild<QLineEdit*>("txt_Y")->setText("100");
  ASSERT_TRUE(w->Action("acn_RemoveBorder")->isChecked());

  // The error protocol comes up modally at the end: read it and close it.
  std::string shown;
  // The protocol is modal, so the timer fires from inside its event loop. Accepting it closes it
  // and lets the run end.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    TFrm_Fehler* protocol = w->ErrorProtocol();
    if (!protocol->isVisible()) return;
    shown = protocol->findChild<QPlainTextEdit*>()->toPlainText().toStdString();
    protocol->accept();
  });
  poll.start(20);
  bool ended = false;
  QObject::connect(w.get(), &TFrm_Main::RunEnded, [&] { ended = true; });
  Trigger(*w, "acn_Interpolieren");
  ASSERT_TRUE(WaitUntil([&] { return ended; }, 60000));
  EXPECT_THAT(shown, ::testing::HasSubstr("\"" + file +
                                          "\": border removal took 282 of 400 columns and 212 of 300 rows; switch "
                                          "\"remove unnecessary borders\" off and scale it again to keep them"));
  EXPECT_THAT(shown, ::testing::HasSubstr("\"" + cut +
                                          "\": damaged picture: Premature end of JPEG file; scaled as far as it "
                                          "could be read"));
}

TEST_F(ScalerFolder, ClosingDuringARunStopsItAndClosesWhenItHasEnded) {
  // Many pictures; the close comes with the first status report.
  std::vector<std::string> entries;
  // Entries are made by hand with a placeholder info, so no Add walk is needed. Each picture
  // writes one JPEG by default.
  for (int i = 0; i < 40; ++i) {
    const fs::path p = src_ / ("copy" + std::to_string(i) + ".png");
    fs::copy_file(kFormats / "png.png", p);
    entries.push_back(MakeListEntry(p.string(), TGraphicInfo{TGraphicType::PNG, 1, 1, 24}));
  }
  auto w = MakeWindow();
  w->Model()->Add(entries);
  w->SetTargetDir(out_.string());
  w->findChild<QLineEdit*>("txt_X")->setText("32");
  w->findChild<QLineEdit*>("txt_Y")->setText("32");
  w->show();
  bool closed_once = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // The first non-empty status text shows the run has started reporting. The close is asked for
    // just once.
    if (!closed_once && !w->Panel0().isEmpty()) {
      closed_once = true;
      w->close();
    }
  });
  poll.start(1);
  Trigger(*w, "acn_Interpolieren");
  ASSERT_TRUE(w->Running());
  ASSERT_TRUE(WaitUntil([&] { return closed_once; }, 20000));
  // The window ignored the close while running, so it stays visible until the run has ended.
  EXPECT_TRUE(w->isVisible());  // closed only once the run has ended
  ASSERT_TRUE(WaitUntil([&] { return !w->isVisible(); }, 60000));
  EXPECT_FALSE(w->Running());
  EXPECT_FALSE(w->Busy().IsBusy());
  // Fewer than 40 outputs show the close stopped the run before every picture was scaled.
  EXPECT_LT(std::distance(fs::directory_iterator(out_), fs::directory_iterator()), 40);
}

TEST(ScalerProgressWindow, ReportsMoveTheBarInStepsOfFiveAndNameThePhase) {
  TFrm_Progress w;
  tBitmap24 picture(8, 6);
  struct tStep {
    int phase, percent;
    int bar;
    const char* text;
  } steps[] = {
      {0, 0, 0, "loading"},   {1, 45, 45, "removing borders"},
      {2, 37, 45, "scaling"},  // 37: no multiple of 5
      {2, 255, 0, ""},        {9, 50, 50, ""},
  };
  for (const tStep& s : steps) {
    // Only the 45 % reports carry a picture. The null ones keep the stored picture, which is why
    // 8x6 remains after the loop.
    w.Fortschritt(s.phase, s.percent == 45 ? &picture : nullptr, s.percent);
    EXPECT_EQ(w.BarPosition(), s.bar) << s.phase << "/" << s.percent;
    EXPECT_EQ(w.Status(), s.text) << s.phase << "/" << s.percent;
  }
  EXPECT_EQ(w.Picture().size(), QSize(8, 6));
  w.show();
  w.close();
  // Closing the window drops the picture.
  EXPECT_TRUE(w.Picture().isNull());
}

}  // namespace
}  // namespace paravis::scaler_ui

namespace paravis::scaler_ui {
namespace {

// The window takes the new language at once; the settings keep the choice
// under the key both programs share.
TEST_F(ScalerWindow, LanguageSwitchRetitlesTheWindowAndIsRemembered) {
  auto w = MakeWindow();
  QAction* source = w->Action("acn_QuellVerz");
  ASSERT_EQ(source->text(), "Select source");
  // The check boxes and radio buttons show their actions' texts.
  std::vector<std::pair<QAbstractButton*, QString>> buttons;
  for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
    if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) buttons.emplace_back(b, b->text());
  // At least eight buttons are expected: five check boxes plus the scale-mode radio buttons.
  ASSERT_GE(buttons.size(), 8u) << "five check boxes, the scale modes";
  w->findChild<QAction*>("acn_LangFrench")->trigger();
  QCoreApplication::processEvents();
  EXPECT_EQ(source->text(), "Choisir la source");
  EXPECT_EQ(w->findChild<QGroupBox*>("pnl_1")->title(), "1. Choisir les fichiers source");
  for (const auto& [button, english] : buttons)
    EXPECT_NE(button->text(), english) << button->objectName().toStdString() << " kept its English text";
  // The choice is stored as "fr" under Language/Module, the key both programs share.
  EXPECT_EQ(QString::fromStdString(ReadRegValue("Language", "Module", "")), "fr");
  w->findChild<QAction*>("acn_LangEnglish")->trigger();
  EXPECT_EQ(source->text(), "Select source");
  for (const auto& [button, english] : buttons) EXPECT_EQ(button->text(), english);
  // SetUp clears only Zoomwell's own file, so the shared language key is put back to empty here.
  WriteRegValue("Language", "Module", "");
}

}  // namespace
}  // namespace paravis::scaler_ui
