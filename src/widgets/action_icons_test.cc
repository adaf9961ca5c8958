/*
 * Checks the three sources ActionIcon draws from. Theme names resolve to Adwaita icons whose
 * disabled look differs from the normal one, and own names load the resource drawing. With a theme
 * that has nothing, both unknown and known names fall back to the standard style icon. Icons are
 * compared as pictures rendered at 22×22.
 */
#include "widgets/action_icons.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPixmap>

namespace paravis {
namespace {

QImage Picture(const QIcon& icon, QIcon::Mode mode = QIcon::Normal) {
  // Converting to ARGB32 makes QImage equality compare pixels in one format, whatever format the
  // pixmap had.
  return icon.pixmap(QSize(22, 22), mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The names the windows use; every one must come from the theme.
TEST(ActionIcons, ThemeNamesGiveThemeIconsWithGreyedDisabledLook) {
  ChooseIconTheme();
  // The test stops here when Adwaita is not found, since every later check depends on it.
  ASSERT_EQ(QIcon::themeName(), "Adwaita") << "adwaita-icon-theme is not installed";
  EXPECT_FALSE(QIcon::fallbackThemeName().isEmpty());
  for (const char* name : {"document-open", "document-new", "document-save", "edit-delete", "edit-copy", "process-stop",
                           "view-refresh", "zoom-in", "zoom-out", "zoom-fit-best", "go-previous", "go-next",
                           "help-contents", "application-exit", "folder-open"}) {
    SCOPED_TRACE(name);
    const QIcon icon = ActionIcon(name);
    ASSERT_FALSE(icon.isNull());
    // The icon carries the theme name only when it came from the theme, which shows the fallback
    // was not used.
    EXPECT_EQ(icon.name(), name);
    const QImage normal = Picture(icon);
    ASSERT_FALSE(normal.isNull());
    // A Disabled picture unlike the Normal one shows the greyed look.
    EXPECT_NE(Picture(icon, QIcon::Disabled), normal);
  }
  QAction action("Open");
  SetActionIcon(&action, "document-open");
  EXPECT_EQ(action.icon().name(), "document-open");
}

TEST(ActionIcons, OwnDrawingsComeFromTheResources) {
  for (const char* name : {"overkill", "quality-check", "com.kelm.Paravis", "com.kelm.Zoomwell"}) {
    SCOPED_TRACE(name);
    const QString path = OwnIconPath(name);
    ASSERT_TRUE(path.startsWith(":/kelm/"));
    const QIcon icon = ActionIcon(name);
    const QImage normal = Picture(icon);
    ASSERT_FALSE(normal.isNull());
    EXPECT_EQ(normal, Picture(QIcon(path)));
    EXPECT_NE(Picture(icon, QIcon::Disabled), normal);
  }
  EXPECT_TRUE(OwnIconPath("document-open").isEmpty());
}

// Without a fitting theme icon the action still shows Qt's standard icon.
TEST(ActionIcons, UnknownNamesAndMissingThemesFallBackToStandardIcons) {
  struct {
    const char* name;
    QStyle::StandardPixmap expected;
  } const cases[] = {{"no-such-action-icon", QStyle::SP_FileIcon}, {"document-open", QStyle::SP_DialogOpenButton}};
  const QString theme = QIcon::themeName();
  // A theme name that is neither empty nor "hicolor" is kept by ChooseIconTheme, so hasThemeIcon
  // fails and the standard-icon path runs.
  QIcon::setThemeName("no-such-theme");  // a chosen theme that has nothing
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StandardPixmapFor(c.name), c.expected);
    const QImage picture = Picture(ActionIcon(c.name));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture, Picture(QApplication::style()->standardIcon(c.expected)));
  }
  // Restores the previous theme, so the later check and other tests see it again.
  QIcon::setThemeName(theme);
  EXPECT_FALSE(Picture(ActionIcon("no-such-action-icon")).isNull());
}

}  // namespace
}  // namespace paravis
