// A data view listing resistor series values in a real X window, used as a
// person would, through the X server's own input (xdotool): sort by a header,
// sort by a second key with Ctrl, widen a column by its border, filter through
// Ctrl+F and the find dialog, select with Shift+Down and copy. What the X
// server shows must be what the view painted. With OHM_SHOT_DIR set, a
// screenshot of each step is saved there.
#include "base/calc/uESeries.h"
#include "base/format/uOutputFormat.h"
#include "gui/controls/uDForm.h"
#include "gui/controls/uDView.h"
#include "gui/dialogs/uFindDialog.h"
#include "support/GuiTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDeadlineTimer>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Runs xdotool while this process keeps handling its events, then lets the
// input it made reach the widgets.
bool XDo(const QStringList& Args) {
  QProcess P;
  P.start(QStringLiteral("xdotool"), Args);
  if (!P.waitForStarted(5000)) return false;
  const QDeadlineTimer Limit(15000);
  while (P.state() != QProcess::NotRunning && !Limit.hasExpired()) QTest::qWait(10);
  QTest::qWait(120);
  return P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
}

QStringList At(QWidget* W, QPoint P) {
  const QPoint G = W->mapToGlobal(P);
  // No --sync: it waits for a movement that never comes when the pointer is
  // already there (a second click on the same header).
  return {QStringLiteral("mousemove"), QString::number(G.x()), QString::number(G.y()), QStringLiteral("sleep"),
          QStringLiteral("0.05")};
}

// A click at P of W, with Ctrl held when asked; slower than a double click.
bool Click(QWidget* W, QPoint P, bool Ctrl = false) {
  QStringList A = At(W, P);
  if (Ctrl) A << QStringLiteral("keydown") << QStringLiteral("ctrl");
  A << QStringLiteral("click") << QStringLiteral("1");
  if (Ctrl) A << QStringLiteral("keyup") << QStringLiteral("ctrl");
  const bool Done = XDo(A);
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  return Done;
}

bool Keys(const QString& Sequence) {
  return XDo(QStringList{QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("--delay"),
                         QStringLiteral("30")} +
             Sequence.split(QLatin1Char(' ')));
}

bool Focus(QWidget* W) {
  return XDo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(W->window()->winId())});
}

struct TSeriesRow {
  QString Series, Value, Decade;
};

class ViewX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs a real X display";
    for (const TESeries S : {TESeries::E6, TESeries::E12, TESeries::E24})
      for (const Extended V : ESeriesValues(S, 10, 9100))
        Rows.push_back({ESeriesName(S), EngineeringText(V, QStringLiteral("\u03A9"), ofDisplay),
                        IntToText(int32_t(std::floor(std::log10(double(V)))), ofDisplay)});
  }

  QImage Screenshot(QWidget& W) {
    QTest::qWait(150);  // let the X server receive the last paint
    return W.screen()->grabWindow(W.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  }
  void Shot(QWidget& W, const char* Name) {
    const QString Dir = qEnvironmentVariable("OHM_SHOT_DIR");
    if (Dir.isEmpty()) return;
    QDir().mkpath(Dir);
    Screenshot(W).save(Dir + QStringLiteral("/view-") + QString::fromLatin1(Name) + QStringLiteral(".png"));
  }

  std::vector<TSeriesRow> Rows;
};

TEST_F(ViewX11, SortFilterResizeAndCopyAsAPersonWould) {
  TDForm Form{nullptr, QStringLiteral("fSeriesList")};
  Form.SetBackground(baStandard);
  Form.resize(420, 300);
  TDView* View = new TDView(&Form);
  View->setObjectName(QStringLiteral("ViewSeries"));
  View->setGeometry(8, 8, 404, 284);
  View->AddColumn(QStringLiteral("Series"), 80, taLeftJustify, true, false);
  View->AddColumn(QStringLiteral("Value"), 120, taRightJustify, true, false);
  View->AddColumn(QStringLiteral("Decade"), 80, taRightJustify, true, false);
  View->SetOnGetRowCount([this](QObject*) { return int32_t(Rows.size()); });
  View->SetOnGetData([this](QObject*, QString& Text, int32_t Col, int32_t Row, const QRect&) {
    const TSeriesRow& R = Rows[size_t(Row)];
    Text = Col == 0 ? R.Series : Col == 1 ? R.Value : R.Decade;
  });
  View->SetRowCount(int32_t(Rows.size()));
  View->DataChanged();
  Form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
  Form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
  View->setFocus();
  QTest::qWait(50);
  Shot(Form, "1-data-order");

  const int32_t RH = View->RowHeight();
  const auto HeaderOf = [&](int32_t X) { return QPoint(X, RH / 2); };
  ASSERT_TRUE(Focus(View));
  // Decade descending, ties by series ascending.
  ASSERT_TRUE(Click(View, HeaderOf(240)));
  ASSERT_TRUE(Click(View, HeaderOf(240)));
  ASSERT_TRUE(Click(View, HeaderOf(40), true));
  XDo(At(View, QPoint(300, 250)));
  EXPECT_EQ(View->SortByIndexes(), (TArrayOfSG{2, 0}));
  EXPECT_EQ(View->SortByOrders(), (TArrayOfBG{1, 0}));
  Shot(Form, "2-sorted-two-keys");

  // The screen shows the view's own picture.
  const QImage Shown = Screenshot(*View);
  QTest::qWait(50);
  const QImage& Painted = View->Bitmap().Image();
  ASSERT_EQ(Shown.size(), Painted.size());
  int32_t Different = 0;
  for (int32_t Y = 0; Y < Shown.height(); ++Y)
    for (int32_t X = 0; X < Shown.width(); ++X)
      if ((Shown.pixel(X, Y) & 0xFFFFFF) != (Painted.pixel(X, Y) & 0xFFFFFF)) ++Different;
  EXPECT_EQ(Different, 0);

  // Widen the value column by dragging its border.
  QStringList Drag = At(View, HeaderOf(199));
  Drag << QStringLiteral("mousedown") << QStringLiteral("1");
  Drag += At(View, HeaderOf(215));
  Drag += At(View, HeaderOf(230));
  Drag << QStringLiteral("mouseup") << QStringLiteral("1");
  ASSERT_TRUE(XDo(Drag));
  EXPECT_EQ(View->Columns()[1].Width, 151);
  Shot(Form, "3-wider-value-column");

  // Ctrl+F and type: only the 4.7 kΩ rows stay.
  ASSERT_TRUE(Keys(QStringLiteral("ctrl+f")));
  TfFindDialog* D = FindDialog();
  ASSERT_NE(D, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(D));
  // Xvfb has no window manager to place it: put it beside the list, where a
  // person would drag it to see the rows.
  D->move(Form.frameGeometry().right() + 20, Form.y());
  QTest::qWait(100);
  ASSERT_TRUE(Focus(D));
  D->cbPattern->setFocus();
  ASSERT_TRUE(XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("4.7 k")}));
  EXPECT_EQ(D->cbPattern->currentText(), QStringLiteral("4.7 k"));
  EXPECT_EQ(View->FilteredRowCount(), 3);  // 4.7 kΩ in E6, E12 and E24
  Shot(Form, "4-filtered");
  Shot(*D, "4-find-dialog");

  // Select the three and copy them.
  ASSERT_TRUE(Focus(View));
  ASSERT_TRUE(Click(View, QPoint(40, RH + RH / 2)));
  ASSERT_TRUE(Keys(QStringLiteral("shift+Down shift+Down ctrl+c")));
  const QString Copied = QGuiApplication::clipboard()->text();
  EXPECT_EQ(Copied.count(QStringLiteral("\r\n")), 3) << Copied.toStdString();
  EXPECT_TRUE(Copied.startsWith(QStringLiteral("E12\t4.7 k\u03A9\t3\r\n"))) << Copied.toStdString();
  Shot(Form, "5-selected");

  // Closing the dialog by Escape shows every row again; the selection stays.
  const QPointer<TfFindDialog> Dialog = D;  // it frees itself when closed
  ASSERT_TRUE(Focus(D));
  ASSERT_TRUE(Keys(QStringLiteral("Escape")));
  EXPECT_TRUE(Dialog.isNull() || !Dialog->isVisible());
  EXPECT_EQ(View->FilteredRowCount(), int32_t(Rows.size()));
  EXPECT_EQ(View->SelCount(), 3);
  Shot(Form, "6-all-rows-again");
}

}  // namespace
