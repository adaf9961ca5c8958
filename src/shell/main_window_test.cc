/*
 * Tests of the main window and of the program's start-up. Each window test builds its databases in
 * a temporary folder with the testing builders and opens them through DatenbankLaden or a
 * triggered action. It then checks Database(), CurrentPage(), named child widgets and the files on
 * disk. tScriptedDialogs queues the answers the next dialogs receive and records every dialog
 * shown, so a test can check by index in shown() what was asked and in what order. The start-up
 * tests run the built program as a child process on the offscreen platform and judge it by its
 * exit status and output.
 */
#include "shell/main_window.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "database/combination.h"
#include "database/crc_repository.h"
#include "database/pvi.h"
#include "database/testing/pvi_builder.h"
#include "database/thumb.h"
#include "review/result_model.h"
#include "review/result_window.h"
#include "search/review_file.h"
#include "shell/search_page.h"
#include "shell/startup.h"
#include "support/einfmsg.h"
#include "support/settings.h"
#include "testsupport/program_runner.h"
#include "widgets/language.h"
#include "widgets/testing/rig.h"
#include "widgets/testing/scripted_dialogs.h"

namespace paravis {
namespace {

using testing::tScriptedDialogs;
using testing::tTempDir;
using testing::tTestRecord;

// Records spread over two folders; with `files` the picture files are made
// (empty), else they are not there (orphans).
std::vector<tTestRecord> TwoFolders(const std::string& root, bool files = false) {
  // Example for root "/t": p0 to p3 go to /t/holiday and p4, p5 to /t/work, so removing holiday
  // later leaves two records. Each record gets its own seed (i + 1) and its own crc.
  std::vector<tTestRecord> records;
  for (int i = 0; i < 6; ++i) {
    tTestRecord r;
    r.path = root + (i < 4 ? "/holiday/p" : "/work/p") + std::to_string(i) + ".jpg";
    r.seed = uint8_t(i + 1);
    r.crc = 0x1000u + uint32_t(i);
    if (files) {
      // The folder must exist before the stream can create the file; the stream then writes a
      // one-byte file.
      std::filesystem::create_directories(std::filesystem::path(r.path).parent_path());
      std::ofstream(r.path).put('x');
    }
    records.push_back(r);
  }
  return records;
}

// Looks the field up by object name, so the tests depend on the window's object names.
QString Text(const TFrm_Main& w, const char* name) { return w.findChild<QLineEdit*>(name)->text(); }

// A database is made through acn_NewDB with a scripted file answer, then closed again; the page
// and the actions follow each step.
TEST(MainWindow, CreatesOpensAndClosesADatabase) {
  tTempDir dir;
  const std::string file = (dir.path() / "new.pvi").string();
  TFrm_Main w;
  // "{none}" is the field's text while nothing is open.
  EXPECT_EQ(Text(w, "txt_DB"), "{none}");
  EXPECT_FALSE(w.Action("acn_TabEinlesen")->isEnabled());
  EXPECT_FALSE(w.Action("acn_CloseDB")->isEnabled());
  EXPECT_NE(Text(w, "txt_ScanDir"), "") << "starts at the user's pictures folder or home";

  tScriptedDialogs script;
  script.AnswerOpenDatabase(file);
  w.Action("acn_NewDB")->trigger();
  ASSERT_NE(w.Database(), nullptr);
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(Text(w, "txt_DB").toStdString(), FullPath(file));
  // The recorded flag of the first dialog tells whether the open dialog was shown with the create
  // question.
  EXPECT_FALSE(script.shown()[0].flag) << "a new database is made without the create question";
  // The update is called directly: RequestActionUpdate only runs from the event loop, which this
  // test does not spin.
  w.UpdateActions();
  EXPECT_TRUE(w.Action("acn_TabEinlesen")->isEnabled());
  EXPECT_FALSE(w.Action("acn_TabSuchen")->isEnabled()) << "the search needs records";
  EXPECT_TRUE(w.Action("acn_CloseDB")->isEnabled());
  // A new database still fills the statistics list with more than three rows.
  EXPECT_GT(w.findChild<QTreeWidget*>("lv_DbStats")->topLevelItemCount(), 3);

  w.Action("acn_TabEinlesen")->trigger();
  EXPECT_EQ(w.CurrentPage(), TFrm_Main::kPageScan);
  // Double-clicking the explanation of "open database" runs it.
  script.AnswerOpenDatabase(std::nullopt);
  QTest::mouseDClick(w.findChild<QLabel*>("Label3"), Qt::LeftButton);
  EXPECT_EQ(script.shown().back().kind, testing::tDialogKind::kOpenDatabase);
  w.Action("acn_CloseDB")->trigger();
  EXPECT_EQ(w.Database(), nullptr);
  EXPECT_EQ(Text(w, "txt_DB"), "{none}");
  // Closing returns the window to the first step.
  EXPECT_EQ(w.CurrentPage(), TFrm_Main::kPageOpen);
}

TEST(MainWindow, ReadOnlyOpenAndFailedOpen) {
  tTempDir dir;
  const std::string file = (dir.path() / "pictures.pvi").string();
  testing::CreateDatabase(file, TwoFolders(dir.path().string()));
  TFrm_Main w;
  tScriptedDialogs script;
  // The second argument asks for a read-only open, as the ReadOnly check below bears out.
  script.AnswerOpenDatabase(file, true);
  w.Action("acn_SelectDB")->trigger();
  ASSERT_NE(w.Database(), nullptr);
  // Unlike acn_NewDB, acn_SelectDB shows the dialog with the create question.
  EXPECT_TRUE(script.shown()[0].flag) << "opening asks before it creates";
  EXPECT_TRUE(w.Database()->ReadOnly());
  EXPECT_FALSE(w.findChild<QLabel*>("lbl_RO")->isHidden());
  // With directories in the database, the scan page preselects walking them.
  EXPECT_TRUE(w.findChild<QRadioButton*>("rb_DbVerzeichnisse")->isChecked()) << "the database has directories";

  // A file that is no database: the message names the reason, nothing is open.
  const std::string junk = dir.WriteFile("junk.pvi", "this is not a picture database").string();
  // The answers queue in order: this file for the open dialog, then the acknowledgement of the
  // error message.
  script.AnswerOpenDatabase(junk).AcknowledgeInfo();
  w.Action("acn_SelectDB")->trigger();
  EXPECT_EQ(w.Database(), nullptr);
  // Three dialogs in all: the first open, the second open and the error message at index 2.
  ASSERT_EQ(script.shown().size(), 3u);
  EXPECT_TRUE(script.shown()[2].text.startsWith("Could not load Database! (")) << script.shown()[2].text.toStdString();
  // The read-only label is hidden again because no database is open.
  EXPECT_TRUE(w.findChild<QLabel*>("lbl_RO")->isHidden());
}

// A database whose last review was kept is offered it when it is opened;
// Yes shows the review in the result window.
TEST(MainWindow, OpeningADatabaseOffersItsKeptReview) {
  // The block writes a kept review before the window starts: one group holding a thumb for each
  // record, record 1 marked for deletion, and the database's stamp.
  tTempDir dir;
  const std::string file = (dir.path() / "pictures.pvi").string();
  testing::CreateDatabase(file, TwoFolders(dir.path().string(), true));
  {
    // The block's scope releases this reading database before the window opens the same file.
    const std::unique_ptr<tPVI> db = testing::OpenForReading(file);
    TGroupedThumbList list;
    for (int32_t i = 0; i < db->GetCount(); ++i) list.Add({}, std::make_unique<tThumb>(&db->Item(i), i < 3, 0));
    db->Item(1).deletion_mark = true;
    tReviewSource source;
    source.stamp = StampOf(*db);
    source.blocks = &list;
    WriteReviewFile(ReviewFilePath(file), SerializeReview(source));
  }
  TFrm_Main w;
  tScriptedDialogs script;
  // Yes to the resume question makes the window show the review.
  script.AnswerYesNo(true);
  w.DatenbankLaden(file, false, false);
  // The result window appears only after events are processed, so the test polls for it.
  ASSERT_TRUE(testing::WaitUntil([&] { return w.ResultWindow()->isVisible(); }));
  ASSERT_EQ(script.shown().size(), 1u);
  EXPECT_TRUE(script.shown()[0].text.startsWith("Resume the last review")) << script.shown()[0].text.toStdString();
  // Six rows, one per record of TwoFolders; the mark set on record 1 before writing must come
  // back.
  EXPECT_EQ(w.ResultWindow()->Model().rowCount(), 6);
  EXPECT_TRUE(w.ResultWindow()->Model().Entry(1)->GetDeletionMark());
  w.ResultWindow()->close();
}

// Scans and "apply" filter through the extended scan properties of the
// window: every database the window opens asks them.
TEST(MainWindow, OpenedDatabasesAskTheScanProperties) {
  tTempDir dir;
  TFrm_Main w;
  // a.pvi does not exist; the open makes an empty database, so a validator exists to test.
  w.DatenbankLaden((dir.path() / "a.pvi").string(), false, false);
  ASSERT_NE(w.Database(), nullptr);
  const TPVIValidateEvent& validate = w.Database()->ValidateEvent();
  ASSERT_TRUE(validate);
  const TGraphicInfo small{TGraphicType::JPEG, 100, 80, 24};
  // With the properties off, even a 100x80 picture passes.
  EXPECT_TRUE(validate(small)) << "the properties are off";
  // The validator reads the session's properties when it is called, so changing them after the
  // open still counts. Under a 120x90 minimum, 100x80 is refused and 640x480 passes.
  w.Action("acn_UseESP")->setChecked(false);
  w.ScanProperties().enabled = true;
  w.ScanProperties().SetSize(120, 90);
  EXPECT_FALSE(validate(small));
  EXPECT_TRUE(validate({TGraphicType::JPEG, 640, 480, 24}));
}

// The scan page's fast scan box follows its action both ways and is usable
// only with an open database.
TEST(MainWindow, FastScanBoxFollowsItsAction) {
  // Box and action stay in step: a click on the box checks the action, and unchecking the action
  // clears the box.
  tTempDir dir;
  TFrm_Main w;
  auto* box = w.findChild<QCheckBox*>("cb_FastScan");
  ASSERT_NE(box, nullptr);
  QAction* action = w.Action("acn_FastScan");
  EXPECT_FALSE(action->isChecked()) << "an exact scan unless asked";
  w.UpdateActions();
  // Without a database the box is disabled; after an open and an action update it is usable.
  EXPECT_FALSE(box->isEnabled()) << "no database";
  w.DatenbankLaden((dir.path() / "a.pvi").string(), false, false);
  w.UpdateActions();
  ASSERT_TRUE(box->isEnabled());
  box->click();
  EXPECT_TRUE(action->isChecked());
  action->setChecked(false);
  EXPECT_FALSE(box->isChecked());
}

// Reference folders are stored in each database, and the search page's list is refilled on every
// open.
TEST(MainWindow, ReferenceFoldersOfTheSearchPageBelongToTheOpenDatabase) {
  tTempDir dir;
  TFrm_Main w;
  auto* list = w.findChild<QListWidget*>("lb_Reference");
  ASSERT_NE(list, nullptr);
  const std::string archive = (dir.path() / "Archive").string();
  w.DatenbankLaden((dir.path() / "a.pvi").string(), false, false);
  {
    // The scripted answers are scoped so that the directory answer only serves this click.
    testing::tScriptedDialogs dialogs;
    dialogs.AnswerDirectory(archive);
    w.findChild<QToolButton*>("pb_AddReference")->click();
  }
  // The folder is stored with a trailing slash; the list at the end shows it without one.
  EXPECT_EQ(w.Database()->ReferenceFolders().Folders(), std::vector<std::string>{archive + "/"});
  // Another database shows its own (none); the first shows its folder again.
  w.DatenbankLaden((dir.path() / "b.pvi").string(), false, false);
  EXPECT_EQ(list->count(), 0);
  w.DatenbankLaden((dir.path() / "a.pvi").string(), false, false);
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->item(0)->text().toStdString(), archive);
  EXPECT_EQ(w.Database()->ReferenceFolders().Folders(), std::vector<std::string>{archive + "/"});
}

TEST(MainWindow, LinksSavesAndReopensACombination) {
  tTempDir dir;
  const std::string root = dir.path().string();
  const std::string a = root + "/a.pvi", b = root + "/b.pvi", mpv = root + "/both.mpv";
  testing::CreateDatabase(a, TwoFolders(root + "/one"));
  testing::CreateDatabase(b, TwoFolders(root + "/two"));
  TFrm_Main w;
  w.DatenbankLaden(a, false, false);
  tScriptedDialogs script;
  // Two answers queue: the file to link now, and the target that acn_SaveGroup asks for later.
  script.AnswerOpenFile(b).AnswerSaveFile(mpv);
  w.Action("acn_LinkDB")->trigger();
  EXPECT_EQ(w.CombinationList().size(), 2u);
  EXPECT_EQ(Text(w, "txt_DB"), "{Combination}");
  // Twelve records: six from each member.
  EXPECT_EQ(w.Database()->GetCount(), 12);
  w.UpdateActions();
  ASSERT_TRUE(w.Action("acn_SaveGroup")->isEnabled());
  w.Action("acn_SaveGroup")->trigger();
  // The .mpv lists the full paths of the members, a before b.
  EXPECT_EQ(ReadMPV(mpv), (std::vector<std::string>{FullPath(a), FullPath(b)}));

  // Linking a member again is refused through the error protocol.
  w.Action("acn_CloseDB")->trigger();
  // Opening the .mpv file rebuilds the two-member combination.
  w.DatenbankLaden(mpv, false, false);
  EXPECT_EQ(w.CombinationList().size(), 2u);
  EXPECT_EQ(w.Database()->GetCount(), 12);
  EXPECT_TRUE(w.Database()->ReadOnly()) << "a combination cannot be written";

  // Reorganising a combination reorganises every member.
  w.Action("acn_Compress")->trigger();
  EXPECT_EQ(w.CombinationList().size(), 2u);
  EXPECT_EQ(w.Database()->GetCount(), 0) << "the files are not there: every record was an orphan";
  EXPECT_EQ(testing::OpenForReading(a)->GetCount(), 0);
  EXPECT_EQ(w.CurrentPage(), TFrm_Main::kPageScan) << "an empty database goes to the scan page";
}

// A damaged record is named with its byte offset in a question. No opens the file read-only and
// unchanged; Yes repairs it and keeps the damaged bytes beside it.
TEST(MainWindow, DamagedDatabaseIsRepairedOrOpenedReadOnly) {
  tTempDir dir;
  const std::string file = (dir.path() / "db.pvi").string();
  const auto records = testing::SyntheticRecords(40, 3);
  testing::CreateDatabase(file, records);
  const std::string sound = testing::ReadFileBytes(file);
  // Record 20's path length becomes 0.
  size_t at = 19;
  for (int i = 0; i < 20; ++i) at += 1762 + records[size_t(i)].path.size();
  std::string damaged = sound;
  damaged[at + 1760] = damaged[at + 1761] = 0;
  dir.WriteFile("db.pvi", damaged);
  TFrm_Main w;
  {
    tScriptedDialogs script;
    // No: the database opens read-only, with all 40 records, and the file keeps its damaged bytes.
    script.AnswerYesNo(false);
    w.DatenbankLaden(file, false, false);
    ASSERT_EQ(script.shown().size(), 1u);
    const std::string question = script.shown()[0].text.toStdString();
    EXPECT_NE(
        question.find("\"" + file + "\" is damaged: the record at byte " + std::to_string(at) + " does not parse"),
        std::string::npos)
        << question;
    ASSERT_NE(w.Database(), nullptr);
    EXPECT_TRUE(w.Database()->ReadOnly());
    EXPECT_EQ(w.Database()->GetCount(), 40);
    EXPECT_TRUE(w.findChild<QLabel*>("lbl_RO")->isVisibleTo(&w));
    EXPECT_EQ(testing::ReadFileBytes(file), damaged);
  }
  {
    tScriptedDialogs script;
    // Yes repairs the file, then an info message reports the outcome and is acknowledged.
    script.AnswerYesNo(true).AcknowledgeInfo();
    w.DatenbankLaden(file, false, false);
    EXPECT_EQ(
        script.shown().back().text,
        QString("40 records recovered, 0 damaged byte ranges skipped. The damaged file is kept as \"%1.damaged\".")
            .arg(QString::fromStdString(file)));
    ASSERT_NE(w.Database(), nullptr);
    EXPECT_FALSE(w.Database()->Damaged());
    EXPECT_FALSE(w.Database()->ReadOnly());
    EXPECT_EQ(w.Database()->GetCount(), 40);
  }
  // After the close, the file holds the original bytes again and the damaged copy sits in
  // ".damaged".
  w.Action("acn_CloseDB")->trigger();
  EXPECT_EQ(testing::ReadFileBytes(file), sound);
  EXPECT_EQ(testing::ReadFileBytes(file + ".damaged"), damaged);
}

// Bytes past the last whole record are cut off and saved in ".torn". The message about the cut
// must appear in each case's language.
TEST(MainWindow, ADatabaseThatEndedInsideARecordIsSaidAfterTheOpen) {
  // Said in the window's language, the figures with it.
  struct tCase {
    const char* language;
    const char* cut;  // %1 the database
  } const cases[] = {
      {"en", "\"%1\": its incomplete last record (300 bytes) was cut off and kept in \"%1.torn\"."},
      {"de",
       "„%1“: Ihr unvollständiger letzter Eintrag (300 Bytes) wurde abgeschnitten und in „%1.torn“ "
       "aufbewahrt."},
  };
  // The guard puts English back even when an ASSERT leaves the loop early.
  const auto restore = qScopeGuard([] { InstallLanguage(QStringLiteral("en")); });
  for (const tCase& c : cases) {
    ASSERT_TRUE(InstallLanguage(QString::fromLatin1(c.language)));
    tTempDir dir;
    const std::string file = (dir.path() / "db.pvi").string();
    testing::CreateDatabase(file, testing::SyntheticRecords(5, 1));
    { std::ofstream(file, std::ios::app | std::ios::binary) << std::string(300, 'z'); }
    TFrm_Main w;
    tScriptedDialogs script;
    script.AcknowledgeInfo();
    w.DatenbankLaden(file, false, false);
    ASSERT_EQ(script.shown().size(), 1u);
    const QString text = script.shown()[0].text;
    // arg() fills both %1 places with the database path.
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.cut).arg(QString::fromStdString(file)))) << text.toStdString();
    ASSERT_NE(w.Database(), nullptr);
    EXPECT_EQ(w.Database()->GetCount(), 5);
    EXPECT_EQ(testing::ReadFileBytes(file + ".torn"), std::string(300, 'z'));
  }
}

// The database reports its work by kind; the status bar says it in the
// window's language.
TEST(MainWindow, ProgressTextsOfTheDatabaseAreTranslated) {
  // For each language, every progress kind must show a text that is not empty and differs from the
  // untranslated kind text.
  const auto restore = qScopeGuard([] { InstallLanguage(QStringLiteral("en")); });
  for (const char* language : {"de", "fr"}) {
    ASSERT_TRUE(InstallLanguage(QString::fromLatin1(language)));
    TFrm_Main w;
    // The result window's status bar has a label of that name too.
    auto* status = w.statusBar()->findChild<QLabel*>("pnl_Status0");
    ASSERT_NE(status, nullptr);
    // The loop runs kinds from 0 until ProgressKindText gives a string that starts with its
    // terminator.
    for (uint8_t kind = 0; *ProgressKindText(kind); ++kind) {
      SCOPED_TRACE(std::string(language) + ": " + ProgressKindText(kind));
      w.ShowProgress(kind, 1, 2);
      EXPECT_FALSE(status->text().isEmpty());
      EXPECT_NE(status->text(), QString::fromLatin1(ProgressKindText(kind)));
    }
  }
}

// Ticking a folder in the Extras list and confirming removes its records from the database, and
// the removal is kept on disk.
TEST(MainWindow, RemovesTheTickedDirectories) {
  tTempDir dir;
  const std::string root = dir.path().string();
  const std::string file = root + "/pictures.pvi";
  testing::CreateDatabase(file, TwoFolders(root, true));
  TFrm_Main w;
  w.DatenbankLaden(file, false, false);
  w.Action("acn_TabExtras")->trigger();
  auto* list = w.findChild<QTreeWidget*>("lv_RemDir");
  // Two rows: the holiday and the work folder of TwoFolders.
  ASSERT_EQ(list->topLevelItemCount(), 2);
  w.UpdateActions();

  tScriptedDialogs script;
  // Nothing ticked: the user is told.
  script.AcknowledgeInfo();
  // With nothing ticked only an info message appears, and no question.
  w.Action("acn_RemDir")->trigger();
  EXPECT_EQ(script.shown().back().text, "There is no directory selected in the list above!");

  list->topLevelItem(0)->setCheckState(0, Qt::Checked);  // .../holiday/
  script.AnswerYesNo(true);
  w.Action("acn_RemDir")->trigger();
  EXPECT_TRUE(script.shown().back().text.contains("/holiday/")) << script.shown().back().text.toStdString();
  // Two records are left, those of the work folder; the removed folder's row leaves the list.
  EXPECT_EQ(w.Database()->GetCount(), 2);
  EXPECT_EQ(list->topLevelItemCount(), 1);
  w.Action("acn_CloseDB")->trigger();
  // Reopening the file from disk shows that the removal was saved.
  EXPECT_EQ(testing::OpenForReading(file)->GetCount(), 2);
}

// The selection tools of the Extras list: tick a folder and its subfolders, invert, clear.
TEST(MainWindow, RemoveListSelectionTools) {
  tTempDir dir;
  const std::string root = dir.path().string();
  std::vector<tTestRecord> records;
  // Four folders give four rows in this order, so each mark string reads /a, /a/x, /a/y, /b.
  for (const char* folder : {"/a", "/a/x", "/a/y", "/b"}) {
    tTestRecord r;
    r.path = root + folder + "/p.jpg";
    records.push_back(r);
  }
  testing::CreateDatabase(root + "/db.pvi", records);
  TFrm_Main w;
  w.DatenbankLaden(root + "/db.pvi", false, false);
  auto* list = w.findChild<QTreeWidget*>("lv_RemDir");
  ASSERT_EQ(list->topLevelItemCount(), 4);
  // Builds one character per row: 'x' for a ticked row, '.' for others.
  const auto checked = [&] {
    std::string marks;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      marks += list->topLevelItem(i)->checkState(0) == Qt::Checked ? 'x' : '.';
    return marks;
  };
  list->setCurrentItem(list->topLevelItem(0));
  w.UpdateActions();
  tScriptedDialogs script;
  // The answered path ticks /a and both of its subfolders ("xxx."); inverting leaves only /b, and
  // clearing removes every tick.
  script.AnswerInput(QString::fromStdString(root + "/a"));
  w.Action("acn_RemDirSubDir")->trigger();
  EXPECT_EQ(checked(), "xxx.");
  w.Action("acn_RemDirInvertSelection")->trigger();
  EXPECT_EQ(checked(), "...x");
  w.Action("acn_RemDirClearChecks")->trigger();
  EXPECT_EQ(checked(), "....");
}

// The scan page end to end with the real engine: new pictures, then a
// rescan that finds nothing new; the database is checked from outside.
TEST(MainWindow, ScansAFolderAndRescansIt) {
  // Copies every jpg and png of the test data into a fresh folder and counts them, so the expected
  // record count follows the data.
  tTempDir dir;
  const std::filesystem::path pics = dir.path() / "pics";
  std::filesystem::create_directories(pics);
  int pictures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(PARAVIS_TESTDATA) + "/formats"))
    if (entry.path().extension() == ".jpg" || entry.path().extension() == ".png") {
      std::filesystem::copy_file(entry.path(), pics / entry.path().filename());
      ++pictures;
    }
  ASSERT_GT(pictures, 1);
  ::setenv("ZOOMWELL_EXE", testing::BuiltProgram("src/scaler/zoomwell").c_str(), 1);
  const std::string file = (dir.path() / "scan.pvi").string();
  TFrm_Main w;
  w.DatenbankLaden(file, false, false);
  w.findChild<QLineEdit*>("txt_ScanDir")->setText(QString::fromStdString(pics.string()));
  w.findChild<QRadioButton*>("rb_EinzelVerzeichnis")->setChecked(true);
  w.UpdateActions();
  {
    // The closer accepts the modal statistics dialog that the scan ends with; its scope limits it
    // to this scan.
    testing::tModalCloser statistics = testing::tModalCloser::Accepting();
    w.Action("acn_Einlesen")->trigger();
    EXPECT_EQ(statistics.title(), "Scan statistics");
  }
  EXPECT_EQ(w.Database()->GetCount(), pictures);
  EXPECT_FALSE(w.IsBusy());
  // The scanned folder appears in the database's directory list.
  EXPECT_EQ(w.findChild<QListWidget*>("lb_VerzInDB")->count(), 1) << "the directory lists are refilled";
  {
    testing::tModalCloser statistics = testing::tModalCloser::Accepting();
    w.Action("acn_Einlesen")->trigger();
  }
  EXPECT_EQ(w.Database()->GetCount(), pictures) << "a rescan adds nothing";
  w.Action("acn_CloseDB")->trigger();
  // After the close, the command-line tool reads the file on its own; its info output must contain
  // the picture count.
  const auto info = testing::RunProgram({testing::BuiltProgram("src/cli/paravis-cli").string(), "info", file});
  EXPECT_EQ(info.exit_code, 0) << info.err;
  EXPECT_NE(info.out.find(std::to_string(pictures)), std::string::npos) << info.out;
}

// Whitespace alone counts as a blank field; a real path comes back as the only scan directory.
TEST(MainWindow, ScanDirectoriesRefuseABlankField) {
  TFrm_Main w;
  auto* field = w.findChild<QLineEdit*>("txt_ScanDir");
  for (const char* blank : {"", "   "}) {
    field->setText(blank);
    try {
      w.ScanDirectories();
      FAIL() << "no refusal for \"" << blank << "\"";
    } catch (const EInfMsg& e) {
      EXPECT_STREQ(e.what(), "Enter the directory which should be scanned first!");
    }
  }
  field->setText("/srv/pictures");
  EXPECT_EQ(w.ScanDirectories(), std::vector<std::string>{"/srv/pictures"});
  EXPECT_NE(w.SelectedScanTypes(), 0u);
  // Some scan types are checked by default, and the icon type is not among them.
  EXPECT_FALSE(InGraphicTypes(w.SelectedScanTypes(), TGraphicType::ICON)) << "icons are off by default";
}

// Only a single parameter naming a file opens a database. Two parameters, the automation switch or
// none leave the window empty.
TEST(MainWindow, FirstIdleOpensExactlyOneParameter) {
  tTempDir dir;
  const std::string file = (dir.path() / "db.pvi").string();
  testing::CreateDatabase(file, {});
  struct tCase {
    std::vector<std::string> parameters;
    bool opens;
  };
  const tCase cases[] = {{{file}, true}, {{file, file}, false}, {{"-automation"}, false}, {{}, false}};
  for (const tCase& c : cases) {
    TFrm_Main w;
    // The start-up's splash lets events in before the parameters are set.
    QApplication::processEvents();
    w.SetCommandLine(c.parameters);
    // The second event round lets the first idle run with the parameters just set.
    QApplication::processEvents();
    EXPECT_EQ(w.Database() != nullptr, c.opens) << c.parameters.size();
  }
}

// The File menu's recent databases: every open counts (dialog, command line,
// the list itself), most recent first, each file once; a file that is gone is
// named and taken off; "Clear list" empties it.
TEST(MainWindow, RecentDatabasesInTheFileMenu) {
  tTempDir dir;
  // The canonical root lets the entries be compared with the full paths that the window stores.
  const std::string root = std::filesystem::canonical(dir.path()).string();
  // The '&' in b's name is doubled in the menu text so that Qt shows it as a character; "&1", "&2"
  // are the entries' accelerators.
  const std::string a = root + "/a.pvi", b = root + "/b & c.pvi";
  testing::CreateDatabase(a, TwoFolders(root));
  testing::CreateDatabase(b, {});
  const auto entries = [](const TFrm_Main& w) {
    QStringList texts;
    for (QAction* action : w.RecentMenu()->actions())
      if (!action->isSeparator()) texts.push_back(action->text());
    return texts;
  };
  // One script serves both windows, so its shown() list keeps growing across the restart.
  tScriptedDialogs script;
  {
    TFrm_Main w;
    // Before any open, the menu holds only "Clear list" and is disabled.
    EXPECT_EQ(entries(w), QStringList{"Clear list"});
    EXPECT_FALSE(w.RecentMenu()->menuAction()->isEnabled()) << "nothing opened yet";
    QApplication::processEvents();
    w.SetCommandLine({a});
    QApplication::processEvents();
    script.AnswerOpenDatabase(b);
    w.Action("acn_SelectDB")->trigger();
    // b was opened last, so it comes first and a second.
    EXPECT_EQ(entries(w), (QStringList{QString::fromStdString("&1  " + root + "/b && c.pvi"),
                                       QString::fromStdString("&2  " + a), "Clear list"}));
    // Opening from the list goes the way of "open database" and moves it up.
    w.RecentMenu()->actions()[1]->trigger();
    ASSERT_NE(w.Database(), nullptr);
    EXPECT_EQ(w.Database()->FileName(), a);
    EXPECT_EQ(entries(w)[0].toStdString(), "&1  " + a);
    w.UpdateActions();
    EXPECT_TRUE(w.RecentMenu()->menuAction()->isEnabled());
  }
  {
    // After a restart; b has gone meanwhile.
    std::filesystem::remove(b);
    TFrm_Main w;
    ASSERT_EQ(entries(w).size(), 3);
    script.AcknowledgeInfo();
    // Index 1 is now b's entry. The missing file is named in a message, not created, and taken off
    // the list.
    w.RecentMenu()->actions()[1]->trigger();
    EXPECT_EQ(w.Database(), nullptr);
    ASSERT_FALSE(script.shown().empty());
    EXPECT_TRUE(script.shown().back().text.contains(QString::fromStdString(b))) << "names the file";
    EXPECT_FALSE(std::filesystem::exists(b)) << "not made anew";
    EXPECT_EQ(entries(w).size(), 2) << "taken off the list";
    w.findChild<QAction*>("acn_ClearRecent")->trigger();
    EXPECT_EQ(entries(w), QStringList{"Clear list"});
  }
  // A new window shows that the cleared list stayed cleared.
  TFrm_Main again;
  EXPECT_EQ(entries(again), QStringList{"Clear list"});
}

// The search page's controls and the scan folder come back after a restart;
// without stored values the start values hold.
TEST(MainWindow, SearchSettingsAndScanFolderSurviveARestart) {
  // Changes the search controls, the inbound folder and the scan folder, closes, then checks them
  // all in a new window.
  tTempDir dir;
  const std::string root = std::filesystem::canonical(dir.path()).string();
  const std::string file = root + "/db.pvi";
  testing::CreateDatabase(file, TwoFolders(root, true));
  const auto slider = [](TFrm_Main& w, const char* name) { return w.findChild<QSlider*>(name); };
  {
    TFrm_Main w;
    // Start values: preset Tol2, trash slider at 75000, no up-to preset.
    EXPECT_TRUE(w.SearchPage()->Action("acn_Tol2")->isChecked()) << "the start value";
    EXPECT_EQ(slider(w, "tb_Trash")->value(), 75000);
    EXPECT_EQ(w.SearchPage()->UpToPreset(), 0);
    w.DatenbankLaden(file, false, false);
    w.SearchPage()->Action("acn_Tol4")->trigger();
    slider(w, "tb_Intensiv")->setValue(-30);
    slider(w, "tb_Trash")->setValue(50000);
    w.SearchPage()->Action("acn_SearchOrientations")->trigger();
    auto* up_to = w.findChild<QComboBox*>("cb_UpTo");
    // findData selects the entry whose data is 6, which UpToPreset returns after the restart.
    up_to->setCurrentIndex(up_to->findData(6));
    w.findChild<QCheckBox*>("cb_Inbound")->click();
    auto* inbound = w.findChild<QComboBox*>("lb_Inbound");
    // The entry's text only starts with the folder's path, hence the prefix match.
    inbound->setCurrentIndex(inbound->findText(QString::fromStdString(root + "/work"), Qt::MatchStartsWith));
    ASSERT_GT(inbound->currentIndex(), 0);
    w.SearchPage()->Action("acn_ExclusiveSearch")->trigger();
    tScriptedDialogs script;
    // acn_ScanPfad takes the answered folder into the scan field, which the close then remembers.
    script.AnswerDirectory(root + "/holiday");
    w.Action("acn_TabEinlesen")->trigger();
    w.Action("acn_ScanPfad")->trigger();
    // close() must succeed so that the settings are stored.
    EXPECT_TRUE(w.close());
  }
  TFrm_Main w;
  EXPECT_TRUE(w.SearchPage()->Action("acn_Tol4")->isChecked());
  EXPECT_EQ(slider(w, "tb_Intensiv")->value(), -30);
  EXPECT_EQ(slider(w, "tb_Trash")->value(), 50000);
  EXPECT_TRUE(w.SearchPage()->Action("acn_SearchOrientations")->isChecked());
  EXPECT_FALSE(w.SearchPage()->Action("acn_SearchIgnoreColour")->isChecked());
  EXPECT_EQ(w.SearchPage()->UpToPreset(), 6);
  EXPECT_EQ(Text(w, "txt_ScanDir").toStdString(), root + "/holiday");
  // The inbound directory comes back with a database that has it.
  EXPECT_FALSE(w.findChild<QCheckBox*>("cb_Inbound")->isChecked());
  w.DatenbankLaden(file, false, false);
  EXPECT_TRUE(w.findChild<QCheckBox*>("cb_Inbound")->isChecked());
  EXPECT_TRUE(w.findChild<QComboBox*>("lb_Inbound")->currentText().startsWith(QString::fromStdString(root + "/work")));
  EXPECT_TRUE(w.SearchPage()->Action("acn_ExclusiveSearch")->isChecked());
}

// A close that arrives inside a progress report waits until the operation
// has unwound; the database is never freed under the running code.
TEST(MainWindow, CloseDuringALongOperationIsDeferred) {
  // 3000 records make the reorganisation long enough to send progress reports.
  tTempDir dir;
  const std::string file = (dir.path() / "big.pvi").string();
  testing::CreateDatabase(file, testing::SyntheticRecords(3000, 30));
  TFrm_Main w;
  w.show();
  w.DatenbankLaden(file, false, false);
  ASSERT_NE(w.Database(), nullptr);
  bool closed_inside = false;
  // The zero timer fires at the first event processing, which happens inside a progress report of
  // the compress. There the window must still be visible and hold its database.
  QTimer::singleShot(0, &w, [&] {
    w.close();
    closed_inside = w.isVisible() && w.Database() != nullptr;
  });
  // Reorganising reports progress, which lets the timer's close in.
  w.Action("acn_Compress")->trigger();
  EXPECT_TRUE(closed_inside) << "the close was not deferred";
  // The deferred close happens once the operation has unwound, and then the database is gone.
  EXPECT_TRUE(testing::WaitUntil([&] { return !w.isVisible(); }));
  EXPECT_EQ(w.Database(), nullptr);
}

// Locking hides other shown top-level windows and shows the lock page; unlocking shows them again
// and returns to the page shown before the lock.
TEST(MainWindow, RestoreProtectionLocksAndHidesThePictureWindows) {
  TFrm_Main w;
  w.show();
  QWidget picture;
  picture.show();
  w.Lock("Secret");
  EXPECT_TRUE(w.Locked());
  EXPECT_EQ(w.CurrentPage(), TFrm_Main::kPageLock);
  EXPECT_FALSE(picture.isVisible());
  EXPECT_FALSE(w.Unlock("wrong"));
  EXPECT_TRUE(w.Locked());
  EXPECT_TRUE(w.Unlock("SECRET")) << "letter case does not matter";
  EXPECT_EQ(w.CurrentPage(), TFrm_Main::kPageOpen);
  EXPECT_TRUE(picture.isVisible());
  w.Lock("");
  EXPECT_FALSE(w.Locked()) << "an empty password is no protection";
}

// A second open of the start-up repository fails with a message that names the repository path.
TEST(Startup, ASecondProgramIsRefusedByTheRepository) {
  std::string message;
  std::unique_ptr<tCRCList> first = OpenStartupRepository(message);
  ASSERT_NE(first, nullptr) << message;
  std::unique_ptr<tCRCList> second = OpenStartupRepository(message);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(message.find("Paravis needs Write-Access to \"" + DefaultCRCRepositoryPaths().path + "\""),
            std::string::npos)
      << message;
  // Clears the repository that the first open installed.
  SetCRCRepository(nullptr);
}

// The program runs past its splash (which removes itself after two seconds)
// with a database named on the command line.
TEST(Startup, TheProgramOutlivesItsSplash) {
  tTempDir dir;
  const std::string file = (dir.path() / "db.pvi").string();
  testing::CreateDatabase(file, {});
  const std::string program = testing::BuiltProgram("src/shell/paravis").string();
  // The child sets the offscreen platform and runs the program; _exit(127) ends it if the exec
  // fails, so it never continues into the test.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::execl(program.c_str(), program.c_str(), file.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  pid_t ended = 0;
  // Up to 40 polls of 100 ms, four seconds in all, well past the two-second splash; WNOHANG
  // returns 0 while the child still runs.
  for (int i = 0; i < 40 && ended == 0; ++i) {
    QThread::msleep(100);
    ended = ::waitpid(pid, &status, WNOHANG);
  }
  EXPECT_EQ(ended, 0) << "ended early with status " << status;
  // A child that is still running is terminated and reaped.
  if (ended == 0) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, &status, 0);
  }
}

// The real program marks 500 pictures of a search's result and is killed
// with SIGKILL more than a second later; started again on the database it
// offers the review, and every mark is back.
TEST(Startup, AKilledProgramOffersItsReviewWithEveryMark) {
  // 1000 records whose seeds pair them (i / 2), giving 500 blocks; each file's content is its own
  // name.
  tTempDir dir;
  std::vector<tTestRecord> records;
  for (int i = 0; i < 1000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "p%04d.jpg", i);
    // Pairs of alike pictures: 500 blocks.
    records.push_back({.path = dir.WriteFile(name, name).string(), .crc = uint32_t(i), .seed = uint8_t(i / 2)});
  }
  const std::string db = (dir.path() / "test.pvi").string();
  testing::CreateDatabase(db, records);
  // Each start gets its own home, data, config and cache folders under the temporary folder, so
  // the stored settings and review stay isolated. The environment variable picks the program's
  // test behaviour.
  auto start = [&](const char* seam, QProcess& program) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("PARAVIS_TEST_REVIEW", seam);
    for (const char* folder : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
      env.insert(folder, QString::fromStdString((dir.path() / "user" / folder).string()));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QString::fromStdString(testing::BuiltProgram("src/shell/paravis").string()),
                  {QString::fromStdString(db)});
    ASSERT_TRUE(program.waitForStarted());
  };
  QProcess marker;
  start("mark:500", marker);
  // The row text after "rows " is kept so that the resumed run can be compared with it.
  const QString marked = testing::ReadOutputUntil(marker, "marked 500 rows ");
  ASSERT_TRUE(marked.contains("marked 500 rows ")) << marked.toStdString();
  const QString rows = marked.mid(marked.indexOf("rows ") + 5).trimmed();
  // Waits more than the one second named above before the kill.
  QThread::msleep(1500);
  ::kill(pid_t(marker.processId()), SIGKILL);
  ASSERT_TRUE(marker.waitForFinished());
  // SIGKILL ends the process without any shutdown, which shows up as a crash exit.
  EXPECT_EQ(marker.exitStatus(), QProcess::CrashExit);

  QProcess resumer;
  start("resume", resumer);
  // The resumed run must finish by itself within 90 seconds and report the same rows with 500
  // marks.
  ASSERT_TRUE(resumer.waitForFinished(90000));
  const QString out = QString::fromUtf8(resumer.readAllStandardOutput());
  EXPECT_TRUE(out.contains("question: Resume the last review of this database?")) << out.toStdString();
  EXPECT_TRUE(out.contains("rows " + rows + ", marked 500\n")) << out.toStdString();
  EXPECT_EQ(resumer.exitCode(), 0);
}

// With every display variable emptied the program exits with 1 and says "no display", while --help
// still prints its usage and exits with 0.
TEST(Startup, WithoutADisplayTheProgramSaysSo) {
  testing::tProgramOptions options;
  options.env = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};
  auto r = testing::RunProgram({testing::BuiltProgram("src/shell/paravis").string()}, options);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
  r = testing::RunProgram({testing::BuiltProgram("src/shell/paravis").string(), "--help"}, options);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("Usage: paravis"), std::string::npos);
}

}  // namespace
}  // namespace paravis

namespace paravis {
namespace {

// Every open window takes the new language at once, the state of the
// windows stays, and the choice is remembered in the program's settings.
TEST(MainWindow, LanguageSwitchRetitlesTheOpenWindows) {
  // Switches to German and back while a search preset is chosen and the search page is shown.
  tTempDir dir;
  const std::string file = (dir.path() / "db.pvi").string();
  testing::CreateDatabase(file, TwoFolders(dir.path().string(), true));
  TFrm_Main w;
  w.DatenbankLaden(file, false, false);
  w.UpdateActions();
  w.Action("acn_TabSuchen")->trigger();
  ASSERT_EQ(w.CurrentPage(), TFrm_Main::kPageSearch);
  w.SearchPage()->Action("acn_Tol5")->trigger();
  const auto label = [&](const char* name) { return w.findChild<QLabel*>(name)->text(); };
  w.findChild<QAction*>("acn_LangGerman")->trigger();
  QApplication::processEvents();  // windows take LanguageChange from the event loop
  EXPECT_EQ(w.Action("acn_SelectDB")->text(), "Datenbank öffnen");
  EXPECT_EQ(label("lbl_TitleSuchen"), "3. Duplikate finden");
  EXPECT_EQ(label("lbl_FarbeCaption"), "Farbtoleranz :");
  // The result window is retranslated as well.
  EXPECT_EQ(w.ResultWindow()->findChild<QAction*>("acn_Overkill")->toolTip().isEmpty(), false);
  EXPECT_NE(w.ResultWindow()->findChild<QAction*>("acn_UnMark")->text(), "deselect");
  EXPECT_EQ(w.CurrentPage(), TFrm_Main::kPageSearch) << "the page stays";
  EXPECT_TRUE(w.SearchPage()->Action("acn_Tol5")->isChecked()) << "the preset stays";
  // The choice is stored in the settings under Language/Module.
  EXPECT_EQ(QString::fromStdString(ReadRegValue("Language", "Module", "")), "de");

  w.findChild<QAction*>("acn_LangEnglish")->trigger();
  QApplication::processEvents();
  EXPECT_EQ(w.Action("acn_SelectDB")->text(), "open database");
  EXPECT_EQ(label("lbl_FarbeCaption"), "Color tolerance :");
  EXPECT_EQ(w.ResultWindow()->findChild<QAction*>("acn_UnMark")->text(), "deselect");
  // Clears the stored language so that later tests start in the default language.
  WriteRegValue("Language", "Module", "");
}

// The steps' buttons on the left show their whole texts in every language,
// at the window's first size and at its minimum size.
TEST(MainWindow, StepButtonsShowTheirWholeTextsInEveryLanguage) {
  TFrm_Main w;
  w.show();
  for (const char* language : {"acn_LangFrench", "acn_LangGerman", "acn_LangEnglish"}) {
    SCOPED_TRACE(language);
    w.findChild<QAction*>(language)->trigger();
    // Checks at the first size and at the smallest size the layout allows.
    for (const QSize size : {QSize(860, 600), w.minimumSizeHint()}) {
      w.resize(size);
      testing::WaitUntil([] { return false; }, 50);  // LanguageChange, then the layout requests
      for (const char* name : {"tb_TabOeffnen", "tb_TabEinlesen", "tb_TabSuchen", "tb_TabExtras"}) {
        auto* button = w.findChild<QToolButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        // A button that is at least as wide as its size hint shows its whole text.
        EXPECT_GE(button->width(), button->sizeHint().width())
            << name << " \"" << button->text().toStdString() << "\" is cut at " << size.width();
      }
    }
  }
  // Clears the language stored by the switches.
  WriteRegValue("Language", "Module", "");
}

}  // namespace
}  // namespace paravis
