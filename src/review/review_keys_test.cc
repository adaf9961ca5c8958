// The one table of review keys: the manual lists every row of it (the
// windows' use of it is tested with the result window).
#include "review/review_keys.h"

#include <gtest/gtest.h>

#include <QFile>

namespace paravis {
namespace {

TEST(ReviewKeys, TheManualListsEveryKeyOfTheTable) {
  QFile page(QStringLiteral(PARAVIS_MANUAL_DIR "/review-keys.md"));
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(page.readAll());
  for (const tReviewKey& key : ReviewKeys()) {
    // A row: | keys | what it does |
    const QString row = QStringLiteral("| %1 | %2 |").arg(ReviewKeyText(key, false), QString::fromUtf8(key.what));
    EXPECT_TRUE(text.contains(row)) << row.toStdString();
  }
}

}  // namespace
}  // namespace paravis
