/*
 * Checks the built manual in the binary directory: its pages and links, and how ManualFolderFor,
 * ManualUrl and OpenManual resolve against it.
 */
#include "widgets/manual.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <filesystem>
#include <set>
#include <string>

#include "support/einfmsg.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::tTempDir;

const fs::path kBuiltManual = fs::path(PARAVIS_BINARY_DIR) / "manual" / "html";

// Collects each href value once, taking the text between the quotes with any anchor included.
std::set<std::string> Links(const std::string& html) {
  std::set<std::string> links;
  static const QRegularExpression href("href=\"([^\"]*)\"");
  for (const auto& m : href.globalMatch(QString::fromStdString(html))) links.insert(m.captured(1).toStdString());
  return links;
}

// Every chapter is built, reachable from the index, and every link between
// pages leads to a built page (the .md links are rewritten to .html).
TEST(Manual, PagesAreBuiltAndLinkedFromTheIndex) {
  const std::string index = ReadFileBytes(kBuiltManual / "index.html");
  ASSERT_FALSE(index.empty());
  EXPECT_NE(index.find("<title>Paravis and Zoomwell manual</title>"), std::string::npos);
  const auto from_index = Links(index);
  for (const char* page :
       {"paravis-cli.html", "zoomwell.html", "error-window.html", "wait-window.html", "about.html"}) {
    EXPECT_TRUE(from_index.count(page)) << page;
  }
  for (const auto& entry : fs::directory_iterator(kBuiltManual)) {
    const std::string html = ReadFileBytes(entry.path());
    EXPECT_NE(html.find("</html>"), std::string::npos) << entry.path();
    for (const std::string& link : Links(html)) {
      // "about.html#x" gives the page "about.html", and a link without "#" is kept whole;
      // "#use-orphans" gives an empty page, so that id must appear in the same file.
      const std::string page = link.substr(0, link.find('#'));
      // A link within the page names one of its own sections.
      if (page.empty())
        EXPECT_NE(html.find("id=\"" + link.substr(1) + "\""), std::string::npos) << entry.path() << ": " << link;
      else
        EXPECT_TRUE(fs::is_regular_file(kBuiltManual / page)) << entry.path() << ": " << link;
    }
  }
  // Sections have ids a topic can name.
  EXPECT_NE(ReadFileBytes(kBuiltManual / "paravis-cli.html").find("<h2 id=\"use-orphans\">"), std::string::npos);
}

TEST(Manual, InstalledManualBesideTheProgramComesFirst) {
  tTempDir dir;
  fs::create_directories(dir.path() / "bin");
  const std::string bin = (dir.path() / "bin").string() + "/";
  // With no index under the temporary prefix, the build tree's folder is returned; this expects
  // the configured build folder to be kBuiltManual.
  EXPECT_EQ(ManualFolderFor(bin), kBuiltManual.string() + "/");
  dir.WriteFile("share/paravis/manual/index.html", "<html></html>");
  // Once the index exists, the bin folder plus its relative part, normalised, must equal the
  // prefix's share folder.
  EXPECT_EQ(ManualFolderFor(bin), (dir.path() / "share/paravis/manual/").string());
}

TEST(Manual, TopicsResolveToPagesOrTheIndex) {
  const struct {
    const char* topic;
    const char* file;
    const char* fragment;
  } cases[] = {
      {"", "index.html", ""},
      {"zoomwell", "zoomwell.html", ""},
      {"paravis-cli#scan", "paravis-cli.html", "scan"},
      {"/error-window.htm", "error-window.html", ""},
      {"wait-window.md", "wait-window.html", ""},
      {"no-such-page#x", "index.html", ""},
      {"../manual/about", "index.html", ""},
  };
  // The last two cases fall back to the index and lose their fragment: one names a page that does
  // not exist, and the other contains "/" and would leave the manual's folder.
  for (const auto& c : cases) {
    const QUrl url = ManualUrl(c.topic);
    EXPECT_EQ(url.toLocalFile().toStdString(), (kBuiltManual / c.file).string()) << c.topic;
    EXPECT_EQ(url.fragment().toStdString(), c.fragment) << c.topic;
  }
}

TEST(Manual, OpenManualHandsThePageToTheOpener) {
  QUrl opened;
  bool succeed = true;
  // The opener is replaced by one that records the URL and returns `succeed`; the previous opener
  // is put back at the end.
  const tUrlOpener previous = SetUrlOpener([&](const QUrl& url) {
    opened = url;
    return succeed;
  });
  OpenManual("about");
  EXPECT_EQ(opened.toLocalFile().toStdString(), (kBuiltManual / "about.html").string());
  succeed = false;
  // With the opener reporting failure, even the index page makes OpenManual throw.
  EXPECT_THROW(OpenManual(), EInfMsg);
  SetUrlOpener(previous);
}

}  // namespace
}  // namespace paravis
