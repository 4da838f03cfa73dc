#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>

#include "tests/ui/MainWindowFixture.h"

namespace sortilex::testing {
namespace {

using MainWindowGrowTest = MainWindowFixture;

TEST_F(MainWindowGrowTest, EnlargingTheWindowGrowsTheNamesGridAndKeepsTheMinimum) {
  start();
  auto* grid = child<QTableWidget>("GroupNameGrid");
  auto* generate = child<QPushButton>("cmdGenerate");
  auto* client = child<QWidget>("client");
  const QRect grid0 = grid->geometry();
  const QRect generate0 = generate->geometry();
  form->resize(form->width() + 300, form->height() + 150);
  QCoreApplication::processEvents();
  const int dw = client->width() - client->minimumWidth();
  const int dh = client->height() - client->minimumHeight();
  EXPECT_GT(dw, 0);
  EXPECT_GT(dh, 0);
  EXPECT_EQ(grid->geometry(), grid0.adjusted(0, 0, dw, dh));
  EXPECT_EQ(generate->geometry(), generate0.translated(0, dh));
  EXPECT_FALSE(grid->geometry().intersects(generate->geometry()));
  // It never shrinks below its laid-out size.
  form->resize(100, 100);
  QCoreApplication::processEvents();
  EXPECT_GE(client->width(), client->minimumWidth());
  EXPECT_EQ(grid->geometry(), grid0);
}

}  // namespace
}  // namespace sortilex::testing
