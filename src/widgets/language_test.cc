#include "widgets/language.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <set>
#include <string>
#include <vector>

#include "support/settings.h"
#include "widgets/testing/scripted_dialogs.h"

namespace paravis {
namespace {

class LanguageTest : public ::testing::Test {
 protected:
  void SetUp() override { StoreLanguage({}); }
  void TearDown() override {
    InstallLanguage(QStringLiteral("en"));
    StoreLanguage({});
  }
};

// The program's texts, Qt's own texts and the kept texts of open windows
// follow a switch, and the choice is remembered.
TEST_F(LanguageTest, SwitchTranslatesOpenWindowsAndIsRemembered) {
  QMainWindow window;
  QMenu* menu = window.menuBar()->addMenu(QStringLiteral("Language"));
  tLanguageMenu languages(&window, menu);
  auto* label = new QLabel(&window);
  SetTranslated(label, "text", "paravis::Language", "System Default");
  auto* german = window.findChild<QAction*>("acn_LangGerman");
  ASSERT_NE(german, nullptr);
  EXPECT_TRUE(window.findChild<QAction*>("acn_LangEnglish")->isChecked());

  struct tCase {
    const char* action;
    const char* stored;
    const char* hint;       // of acn_LangGerman
    const char* label;      // the kept text
    const char* qt_button;  // Qt's own "Cancel"
  } const cases[] = {
      {"acn_LangGerman", "de", "Oberfläche auf Deutsch umschalten", "Systemsprache", "Abbrechen"},
      {"acn_LangFrench", "fr", "Passer l'interface en allemand", "Langue du système", "Annuler"},
      {"acn_LangEnglish", "en", "Switch translation to German", "System Default", "Cancel"},
  };
  for (const tCase& c : cases) {
    window.findChild<QAction*>(c.action)->trigger();
    EXPECT_EQ(StoredLanguage(), c.stored);
    EXPECT_EQ(german->toolTip(), c.hint) << c.action;
    // Every language keeps its own name, so that it can be found from any other.
    QStringList names;
    for (const char* name : {"acn_LangEnglish", "acn_LangFrench", "acn_LangGerman"})
      names.push_back(window.findChild<QAction*>(name)->text().remove('&'));
    EXPECT_EQ(names, (QStringList{"English", "Français", "Deutsch"})) << c.action;
    EXPECT_EQ(label->text(), c.label) << c.action;
    EXPECT_TRUE(window.findChild<QAction*>(c.action)->isChecked()) << c.action;
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove('&'), c.qt_button) << c.action;
  }

  languages.Update(true);
  EXPECT_FALSE(german->isEnabled()) << "no switch while the window is busy";
  languages.Update(false);
  EXPECT_TRUE(german->isEnabled());
}

TEST_F(LanguageTest, ALanguageWithoutCatalogueFallsBackToEnglish) {
  testing::tScriptedDialogs script;
  script.AcknowledgeInfo();
  SwitchApplicationLanguage(QStringLiteral("it"));
  ASSERT_EQ(script.shown().size(), 1u);
  EXPECT_EQ(script.shown()[0].text, "Translation file \"kelm_it.qm\" not found, so default language was loaded!");
  EXPECT_EQ(CurrentLanguage(), "en");
  EXPECT_EQ(StoredLanguage(), "en") << "the next start uses English too";

  // The system's choice never complains; it is remembered as empty.
  SwitchApplicationLanguage({});
  EXPECT_EQ(script.shown().size(), 1u);
  EXPECT_EQ(StoredLanguage(), "");
}

// Every text of a catalogue is translated: none is left unfinished, and a
// translation equal to the English text is one of the words both languages
// write alike (names, units, abbreviations) - never a text that was merely
// copied over.
TEST(Catalogues, EveryTextIsTranslated) {
  // Written alike in both languages; file-type names and other all-capital
  // abbreviations are accepted by their form.
  const std::set<QString> alike_everywhere = {"Paravis", "OK",  "Info",  "Extras", "WebP", "HEIF/HEIC",
                                              "JPEG XL", "xMF", "RAM :", "GHz",    "Test"};
  const std::set<QString> alike_fr = {"options",    "&Options...", "&Options", "Options",    "Machine",
                                      "Machines :", "Type",        "Total :",  "Protection", " Protection "};
  const std::set<QString> alike_de = {"Thread", "Threads", "Threads :", "Pixel",  "Icon", "KB",
                                      "% (MB)", "Start :", "4. Start",  "Normal", "GB",   "Version: %1"};
  for (const char* language : {"fr", "de"}) {
    SCOPED_TRACE(language);
    QFile file(QStringLiteral(PARAVIS_TRANSLATIONS_DIR "/kelm_%1.ts").arg(language));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const std::set<QString>& alike = std::string(language) == "fr" ? alike_fr : alike_de;
    QXmlStreamReader xml(&file);
    QString context, source;
    std::vector<std::string> copied, unfinished;
    while (!xml.atEnd()) {
      xml.readNext();
      if (!xml.isStartElement()) continue;
      if (xml.name() == u"name") {
        context = xml.readElementText();
      } else if (xml.name() == u"source") {
        source = xml.readElementText();
      } else if (xml.name() == u"translation") {
        const bool done = xml.attributes().value("type").isEmpty();
        const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        const bool abbreviation = !source.isEmpty() && source == source.toUpper();
        if (!done) unfinished.push_back((context + ": " + source).toStdString());
        if (done && text == source && !abbreviation && !alike_everywhere.count(source) && !alike.count(source))
          copied.push_back((context + ": " + source).toStdString());
      }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(unfinished, std::vector<std::string>{});
    EXPECT_EQ(copied, std::vector<std::string>{}) << "left in English";
  }
}

// The catalogues hold every text the sources give to translate, and no
// other: a text changed in the sources without its catalogue entries would
// show in English (and the old entry would linger). Checked by bringing a
// copy of each catalogue up to date the way `make translations` does.
TEST(Catalogues, HoldEveryTextOfTheSources) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* language : {"fr", "de"}) {
    SCOPED_TRACE(language);
    const QString name = QStringLiteral("kelm_%1.ts").arg(language);
    const QString copy = dir.filePath(name);
    QFile original(QStringLiteral(PARAVIS_TRANSLATIONS_DIR "/") + name);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    ASSERT_TRUE(QFile::copy(original.fileName(), copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(QStringLiteral("bash"), {PARAVIS_SOURCE_DIR "/../scripts/update-catalogue.sh", PARAVIS_LUPDATE,
                                           PARAVIS_SOURCE_DIR, language, copy});
    ASSERT_TRUE(lupdate.waitForFinished(120000));
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAll().toStdString();
    QFile updated(copy);
    ASSERT_TRUE(updated.open(QIODevice::ReadOnly));
    EXPECT_TRUE(updated.readAll() == before)
        << "the catalogue misses texts of the sources or holds old ones (make translations, then translate):\n"
        << lupdate.readAll().toStdString();
  }
}

}  // namespace
}  // namespace paravis
