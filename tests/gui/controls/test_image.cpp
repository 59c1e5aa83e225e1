// The image view: logical and window coordinates at several zooms, clamped
// offsets, scroll-bar layout, the painted pixels, fit modes, the zoom menu,
// wheel, keyboard and mouse scrolling, the pixel grid, the frame-rate counter
// and the state kept in the options file.
#include "base/core/uServices.h"
#include "base/settings/uDIniFile.h"
#include "gui/controls/uDImage.h"
#include "gui/controls/uDTimer.h"
#include "support/GuiTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

constexpr int32_t PicW = 400, PicH = 300;
constexpr int32_t Bar = 16;  // scroll-bar thickness fixed by the fixture

// Every picture pixel tells where it came from: x and y in the low bytes, their
// high bits above.
uint32_t PixelOf(int32_t X, int32_t Y) {
  return uint32_t(X & 0xFF) | uint32_t(Y & 0xFF) << 8 | uint32_t(X >> 8) << 16 | uint32_t(Y >> 8) << 20;
}
QPoint SourceOf(uint32_t L) { return QPoint(int((L & 0xFF) | ((L >> 16) & 0xF) << 8), int(((L >> 8) & 0xFF) | ((L >> 20) & 0xF) << 8)); }

// Runs the event loop (timers included) for Ms milliseconds.
void Wait(int Ms) {
  QElapsedTimer Clock;
  Clock.start();
  while (Clock.elapsed() < Ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Widgets need the application before any member is constructed.
struct TApplicationFirst {
  TApplicationFirst() { EnsureApplication(); }
};

class TImageView : public ::testing::Test, TApplicationFirst {
 protected:
  void SetUp() override {
    Picture.SetSize(PicW, PicH, clNone);
    for (int32_t Y = 0; Y < PicH; ++Y)
      for (int32_t X = 0; X < PicW; ++X) Picture.GetPixelAddr(X, Y)->L = PixelOf(X, Y);
    Img.resize(200, 150);
    Img.ScrollBarHHeight = Img.ScrollBarVWidth = Bar;
    Img.SetEnableZoom(true);
    Img.SetUserBitmap(&Picture);
    Img.SetUserArea(Picture.GetFullRect());
  }

  uint32_t Pixel(int32_t X, int32_t Y) { return Img.Bitmap().GetPixelAddr(X, Y)->L & 0xFFFFFF; }
  QPoint Painted(int32_t X, int32_t Y) { return SourceOf(Pixel(X, Y)); }

  void Mouse(QEvent::Type Type, QPoint P, Qt::MouseButton Button, Qt::MouseButtons Buttons,
             Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    QMouseEvent E(Type, QPointF(P), QPointF(Img.mapToGlobal(P)), Button, Buttons, Mods);
    QApplication::sendEvent(&Img, &E);
  }
  void Wheel(QPoint P, int Delta, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    QWheelEvent E(QPointF(P), QPointF(Img.mapToGlobal(P)), QPoint(), QPoint(0, Delta), Qt::NoButton, Mods,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(&Img, &E);
  }
  void KeyClick(int Key, Qt::KeyboardModifiers Mods) {
    QKeyEvent Down(QEvent::KeyPress, Key, Mods);
    QApplication::sendEvent(&Img, &Down);
    QKeyEvent Up(QEvent::KeyRelease, Key, Mods);
    QApplication::sendEvent(&Img, &Up);
  }
  QPointF ViewCentre() { return Img.SToL(QPoint(Img.NowMaxWidth() / 2, Img.NowMaxHeight() / 2)); }

  TDBitmap Picture;
  TDImage Img;
};

}  // namespace

TEST_F(TImageView, WindowAndLogicalCoordinatesFollowZoomOffsetsAndUserArea) {
  struct TCase {
    double Zoom;
    QPoint Offset, AreaTopLeft, Screen;
    QPointF Logical;
  } Cases[] = {
      {1, {30, 40}, {0, 0}, {10, 10}, {40, 50}},
      {2, {30, 40}, {0, 0}, {10, 10}, {20, 25}},
      {3, {7, 5}, {0, 0}, {2, 1}, {3, 2}},
      {0.25, {0, 0}, {-100, 50}, {10, 10}, {-60, 90}},
      {1.5, {9, 3}, {10, 20}, {0, 0}, {16, 22}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Zoom);
    Img.SetUserArea(QRect(C.AreaTopLeft, QSize(PicW, PicH)));
    Img.SetZoom(C.Zoom);
    Img.ScrollTo(C.Offset);
    ASSERT_EQ(Img.GetOffset(), C.Offset);
    const QPointF L = Img.SToL(C.Screen);
    EXPECT_DOUBLE_EQ(L.x(), C.Logical.x());
    EXPECT_DOUBLE_EQ(L.y(), C.Logical.y());
    EXPECT_EQ(Img.GetFloPoint(L), QPointF(C.Screen));
    EXPECT_EQ(Img.GetPoint(L.x(), L.y()), C.Screen);
    EXPECT_EQ(Img.GetPosX(L.x()), C.Screen.x());
    EXPECT_EQ(Img.GetPosY(L.y()), C.Screen.y());
  }
}

TEST_F(TImageView, ScrollBarsAppearOnlyWhereTheContentDoesNotFit) {
  struct TCase {
    const char* Name;
    QSize User;
    bool HBar, VBar;
    int32_t NowW, NowH;
  } Cases[] = {
      {"smaller than the view", {100, 100}, false, false, 200, 150},
      {"exactly the view", {200, 150}, false, false, 200, 150},
      {"ten pixels wider", {210, 100}, true, false, 200, 134},
      {"wider, and the bar covers rows", {210, 140}, true, true, 184, 134},
      {"fits only without both bars", {190, 140}, false, false, 200, 150},
      {"taller: the width then needs a bar", {190, 160}, true, true, 184, 134},
      {"taller only", {150, 400}, false, true, 184, 150},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Img.SetUserArea(QRect(QPoint(0, 0), C.User));
    Img.FillBitmap();
    EXPECT_EQ(Img.HorzBarShown(), C.HBar);
    EXPECT_EQ(Img.VertBarShown(), C.VBar);
    EXPECT_EQ(Img.NowMaxWidth(), C.NowW);
    EXPECT_EQ(Img.NowMaxHeight(), C.NowH);
    EXPECT_EQ(Img.ScrollBarHWidth, C.HBar ? C.NowW : 0);
    EXPECT_EQ(Img.ScrollBarVHeight, C.VBar ? C.NowH : 0);
  }
}

TEST_F(TImageView, OffsetsAreClampedAtBothEnds) {
  Img.FillBitmap();
  Img.ScrollTo(-50, -7);
  EXPECT_EQ(Img.GetOffset(), QPoint(0, 0));
  Img.ScrollTo(100000, 100000);
  EXPECT_EQ(Img.GetOffset(), QPoint(PicW - 184, PicH - 134));
  // A content smaller than the view stays at 0 whatever is asked.
  Img.SetZoom(0.25);
  int32_t X = 60, Y = -3;
  Img.OffsetRange(X, Y);
  EXPECT_EQ(QPoint(X, Y), QPoint(0, 0));
  // Offsets left over from a larger zoom are pulled back by the next paint.
  Img.SetZoom(1);
  Img.ScrollTo(216, 166);
  Img.SetZoom(0.5);
  Img.FillBitmap();
  EXPECT_EQ(Img.GetOffset(), QPoint(0, 0));
}

TEST_F(TImageView, PaintedPixelsComeFromTheScrolledZoomedPicture) {
  struct TCase {
    double Zoom;
    QPoint Offset;
    QPoint Screen, Source;
  } Cases[] = {
      {1, {10, 20}, {0, 0}, {10, 20}},
      {1, {10, 20}, {150, 100}, {160, 120}},
      {4, {6, 9}, {0, 0}, {1, 2}},
      {4, {6, 9}, {1, 2}, {1, 2}},
      {4, {6, 9}, {2, 3}, {2, 3}},
      {4, {6, 9}, {101, 50}, {26, 14}},
      {2.5, {0, 0}, {4, 7}, {1, 2}},
      // Below 1 a nearest-pixel copy scaled once: column x shows 4x/3.
      {0.75, {5, 3}, {0, 0}, {6, 4}},
      {0.75, {5, 3}, {100, 60}, {140, 84}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Zoom << " at " << C.Screen.x() << "," << C.Screen.y());
    Img.SetZoom(C.Zoom);
    Img.ScrollTo(C.Offset);
    Img.FillBitmap();
    ASSERT_EQ(Img.GetImageOffset(), C.Offset);
    EXPECT_EQ(Painted(C.Screen.x(), C.Screen.y()), C.Source);
  }
}

TEST_F(TImageView, AreaBesideASmallPictureIsWorkspaceColouredEvenAfterALargerZoom) {
  Img.FillBitmap();  // the whole bitmap full of picture
  Img.SetZoom(0.25);  // 100 x 75
  Img.FillBitmap();
  const uint32_t Workspace = Img.Bitmap().ColorToRGBStack(Img.Color()) & 0xFFFFFF;
  EXPECT_EQ(Painted(99, 74), QPoint(396, 296));
  EXPECT_EQ(Pixel(100, 10), Workspace);
  EXPECT_EQ(Pixel(10, 75), Workspace);
  EXPECT_EQ(Pixel(199, 149), Workspace);
}

TEST_F(TImageView, FitModesChooseTheZoomFromTheVisibleArea) {
  Img.SetDisplayMode(dmFitImage);
  Img.FillBitmap();
  EXPECT_DOUBLE_EQ(Img.Zoom(), 0.5);
  EXPECT_FALSE(Img.HorzBarShown() || Img.VertBarShown());

  // The new zoom shows in the very paint that follows a resize.
  Img.resize(100, 120);
  Img.FillBitmap();
  EXPECT_DOUBLE_EQ(Img.Zoom(), 0.25);
  EXPECT_EQ(Painted(99, 74), QPoint(396, 296));

  Img.resize(200, 150);
  Img.SetUserArea(QRect(0, 0, 400, 900));
  Img.SetDisplayMode(dmFitWidth);
  Img.FillBitmap();
  EXPECT_TRUE(Img.VertBarShown());
  EXPECT_DOUBLE_EQ(Img.Zoom(), 184.0 / 400);

  Img.SetDisplayMode(dmFitHeight);
  Img.FillBitmap();
  EXPECT_DOUBLE_EQ(Img.Zoom(), 150.0 / 900);
  EXPECT_FALSE(Img.HorzBarShown());
}

TEST_F(TImageView, ZoomMenuStepsAndLimits) {
  Img.CreateZoom(nullptr);
  int32_t Changes = 0;
  Img.SetOnZoomChange([&](QObject*) { ++Changes; });
  QAction* In = Img.ZoomAction(TDImage::ziZoomIn);
  QAction* Out = Img.ZoomAction(TDImage::ziZoomOut);
  QAction* One = Img.ZoomAction(TDImage::zi11);
  EXPECT_EQ(In->objectName(), "InZoom");
  EXPECT_EQ(Out->objectName(), "OutZoom");
  EXPECT_EQ(In->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
  // The popup is drawn like the program's other menus.
  EXPECT_NE(Img.PopupMenu()->style(), Img.style());

  EXPECT_TRUE(One->isChecked());
  EXPECT_FALSE(One->isEnabled());
  Img.SetZoom(128);
  EXPECT_EQ(Changes, 0) << "the owner's SetZoom is not a user's zoom";
  In->trigger();
  EXPECT_EQ(Img.Zoom(), 256);
  EXPECT_FALSE(In->isEnabled());
  EXPECT_EQ(Changes, 1);

  Img.SetZoom(1.0 / 128);
  Out->trigger();
  EXPECT_EQ(Img.Zoom(), 1.0 / 256);
  EXPECT_FALSE(Out->isEnabled());
  EXPECT_TRUE(In->isEnabled());

  Img.ZoomAction(TDImage::zi21)->trigger();
  EXPECT_EQ(Img.Zoom(), 2);
  EXPECT_TRUE(Img.ZoomAction(TDImage::zi21)->isChecked());
  EXPECT_TRUE(One->isEnabled());

  Img.ZoomAction(TDImage::ziFitImage)->trigger();
  EXPECT_EQ(Img.DisplayMode(), dmFitImage);
  EXPECT_DOUBLE_EQ(Img.Zoom(), 0.5);
  EXPECT_TRUE(Img.ZoomAction(TDImage::ziFitImage)->isChecked());
  Img.ZoomAction(TDImage::ziZoomIn)->trigger();
  EXPECT_EQ(Img.DisplayMode(), dmCustom);

  Img.ZoomAction(TDImage::ziGrate)->trigger();
  EXPECT_TRUE(Img.Grate);
  EXPECT_TRUE(Img.ZoomAction(TDImage::ziGrate)->isChecked());
}

TEST_F(TImageView, CtrlWheelZoomsInQuarterOctavesAroundTheViewCentre) {
  Img.FillBitmap();
  Img.ScrollTo(100, 80);
  const QPointF Centre = ViewCentre();
  for (int I = 0; I < 4; ++I) Wheel({50, 50}, 120, Qt::ControlModifier);
  EXPECT_EQ(Img.Zoom(), 2) << "four notches away from the user double the zoom";
  EXPECT_NEAR(ViewCentre().x(), Centre.x(), 1.0);
  EXPECT_NEAR(ViewCentre().y(), Centre.y(), 1.0);

  Wheel({50, 50}, -120, Qt::ControlModifier);
  EXPECT_NEAR(Img.Zoom(), 2 / 1.189207115002721, 1e-12);

  Img.LockZoom = true;
  const double Locked = Img.Zoom();
  Wheel({50, 50}, 120, Qt::ControlModifier);
  EXPECT_EQ(Img.Zoom(), Locked);
}

TEST_F(TImageView, WheelScrollsLinesPagesAndSidewaysOverTheHorizontalBar) {
  const int Lines = QApplication::wheelScrollLines();
  struct TCase {
    const char* Name;
    QPoint At;
    int Delta;
    Qt::KeyboardModifiers Mods;
    QPoint Moved;
  } Cases[] = {
      {"towards the user scrolls down", {50, 50}, -120, Qt::NoModifier, {0, 24 * Lines}},
      {"away from the user scrolls up", {50, 50}, 120, Qt::NoModifier, {0, -24 * Lines}},
      {"shift pages", {50, 50}, -120, Qt::ShiftModifier, {0, 134}},
      {"over the horizontal bar", {100, 145}, -120, Qt::NoModifier, {24 * Lines, 0}},
      {"alt is ignored", {50, 50}, -120, Qt::AltModifier, {0, 0}},
  };
  Img.SetZoom(2);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Img.FillBitmap();
    Img.ScrollTo(300, 300);
    Wheel(C.At, C.Delta, C.Mods);
    EXPECT_EQ(Img.GetOffset(), QPoint(300, 300) + C.Moved);
  }
}

TEST_F(TImageView, KeyboardScrolls) {
  struct TCase {
    Qt::Key Key;
    Qt::KeyboardModifiers Mods;
    QPoint Offset;
  } Cases[] = {
      {Qt::Key_PageDown, Qt::NoModifier, {100, 234}},
      {Qt::Key_PageUp, Qt::NoModifier, {100, 0}},
      {Qt::Key_End, Qt::NoModifier, {100, 466}},
      {Qt::Key_Home, Qt::NoModifier, {100, 0}},
      {Qt::Key_Right, Qt::NoModifier, {124, 100}},
      {Qt::Key_Left, Qt::NoModifier, {76, 100}},
      {Qt::Key_Down, Qt::NoModifier, {100, 124}},
      {Qt::Key_Up, Qt::NoModifier, {100, 76}},
      {Qt::Key_PageDown, Qt::ControlModifier, {100, 100}},
  };
  Img.SetZoom(2);  // 800 x 600 in a view of 184 x 134
  Img.FillBitmap();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Key);
    Img.ScrollTo(100, 100);
    KeyClick(C.Key, C.Mods);
    EXPECT_EQ(Img.GetOffset(), C.Offset);
  }
  QGuiApplication::clipboard()->clear();
  KeyClick(Qt::Key_C, Qt::ControlModifier);
  const QImage Copied = QGuiApplication::clipboard()->image();
  ASSERT_EQ(Copied.size(), QSize(200, 150));
  EXPECT_EQ(Copied.pixel(0, 0) & 0xFFFFFF, Pixel(0, 0));
}

TEST_F(TImageView, SmallMovesAfterAPressNeitherScrollNorChangeTheHoverState) {
  Img.SetHandScroll(true);
  Img.FillBitmap();
  Img.ScrollTo(100, 100);
  Mouse(QEvent::MouseMove, {178, 70}, Qt::NoButton, Qt::NoButton);
  ASSERT_EQ(Img.MouseWhere, mwScroll);
  Mouse(QEvent::MouseButtonPress, {178, 70}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(Img.MouseAction, mwScroll);
  Mouse(QEvent::MouseMove, {185, 75}, Qt::NoButton, Qt::LeftButton);  // onto the bar, 7 pixels
  EXPECT_EQ(Img.GetOffset(), QPoint(100, 100));
  EXPECT_EQ(Img.MouseWhere, mwScroll);
  Mouse(QEvent::MouseMove, {170, 58}, Qt::NoButton, Qt::LeftButton);  // 12 pixels up: the hand moves
  EXPECT_EQ(Img.GetOffset(), QPoint(108, 112));
  Mouse(QEvent::MouseButtonRelease, {170, 58}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(Img.MouseAction, mwNone);
}

TEST_F(TImageView, DraggingTheSliderScrollsByTheContentShare) {
  Img.SetZoom(2);  // 800 x 600; vertical track 134 − 2 × 16 = 102 pixels, slider from y 16
  Img.FillBitmap();
  const QPoint Press(192, 20);
  Mouse(QEvent::MouseButtonPress, Press, Qt::LeftButton, Qt::LeftButton);
  ASSERT_EQ(Img.MouseAction, mwScrollV);
  Mouse(QEvent::MouseMove, Press + QPoint(0, 51), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(Img.GetOffset(), QPoint(0, 600 * 51 / 102));
  Mouse(QEvent::MouseButtonRelease, Press + QPoint(0, 51), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(Img.MouseAction, mwNone);
}

TEST_F(TImageView, HoldingTheTrackBelowTheSliderPagesUntilTheSliderReachesTheMouse) {
  Img.SetZoom(4);  // 1600 x 1200 in 184 x 134
  Img.FillBitmap();
  const QPoint Press(192, 100);
  Mouse(QEvent::MouseButtonPress, Press, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(Img.MouseAction, mwScrollVU2);
  EXPECT_EQ(Img.GetOffset().y(), 134) << "the first page at once";
  Wait(2000);
  // Seven pages put the slider over y 96..106.
  EXPECT_EQ(Img.GetOffset().y(), 7 * 134);
  EXPECT_EQ(Img.MouseAction, mwNone);
  Mouse(QEvent::MouseButtonRelease, Press, Qt::LeftButton, Qt::NoButton);
  Wait(100);
  EXPECT_EQ(Img.GetOffset().y(), 7 * 134);

  // An arrow held steps 24 pixels at a time until released.
  Img.ScrollTo(0, 0);
  Img.FillBitmap();
  Mouse(QEvent::MouseButtonPress, {192, 125}, Qt::LeftButton, Qt::LeftButton);  // the down arrow
  EXPECT_EQ(Img.MouseAction, mwScrollVU);
  EXPECT_EQ(Img.GetOffset().y(), 24);
  Wait(700);
  Mouse(QEvent::MouseButtonRelease, {192, 125}, Qt::LeftButton, Qt::NoButton);
  const int32_t Held = Img.GetOffset().y();
  EXPECT_GE(Held, 48) << "repeats after the first pause";
  EXPECT_EQ(Held % 24, 0);
  Wait(100);
  EXPECT_EQ(Img.GetOffset().y(), Held);
}

TEST_F(TImageView, GrateLinesOnlyFromZoomThreeOneZoomedPixelApart) {
  const uint32_t White = Img.Bitmap().ColorToRGBStack(clWhite);
  const auto Gridded = [&](int32_t X, int32_t Y, QPoint Source) {
    TRGBA P;
    P.L = PixelOf(Source.x(), Source.y());
    PixelEffect(P, White, ef12);
    return Pixel(X, Y) == (P.L & 0xFFFFFF);
  };
  Img.Grate = true;
  Img.SetZoom(4);
  Img.ScrollTo(6, 0);
  Img.FillBitmap();
  // Offset 6: picture column 2 starts at window x 2, column 3 at 6.
  EXPECT_TRUE(Gridded(2, 1, {2, 0}));
  EXPECT_TRUE(Gridded(6, 1, {3, 0}));
  EXPECT_EQ(Pixel(3, 1), PixelOf(2, 0));
  EXPECT_EQ(Pixel(5, 1), PixelOf(2, 0));
  EXPECT_TRUE(Gridded(3, 0, {2, 0})) << "row 0 is a horizontal line";

  Img.SetZoom(2);
  Img.ScrollTo(0, 0);
  Img.FillBitmap();
  EXPECT_EQ(Pixel(2, 1), PixelOf(1, 0));
  EXPECT_EQ(Pixel(0, 0), PixelOf(0, 0));
}

TEST_F(TImageView, OffsetOnRectMovesTheLeastToShowTheRectangle) {
  struct TCase {
    const char* Name;
    QRect Rect;
    QPoint Offset;
  } Cases[] = {
      {"inside", QRect(QPoint(250, 250), QPoint(300, 300)), {200, 200}},
      {"right of the view", QRect(QPoint(400, 250), QPoint(420, 260)), {237, 200}},
      {"left and above", QRect(QPoint(150, 120), QPoint(160, 130)), {150, 120}},
      {"covers the view", QRect(QPoint(100, 100), QPoint(1000, 1000)), {200, 200}},
      {"wider than the view, off to the right", QRect(QPoint(300, 250), QPoint(700, 260)), {300, 200}},
  };
  Img.SetZoom(4);
  Img.FillBitmap();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Img.ScrollTo(200, 200);
    Img.OffsetOnRect(C.Rect);
    EXPECT_EQ(Img.GetOffset(), C.Offset);
  }
}

TEST_F(TImageView, FrameRateIsCountedOverWholeSecondsAndDrawn) {
  static uint32_t Tick = 0;
  uint32_t (*const SystemTicks)() = TickCount;
  TickCount = [] { return Tick; };
  Tick = 50000;
  LastTick = Tick;
  ClockTotal = 5000;
  Img.SetZoom(0.25);  // leaves the top right in the workspace colour
  Img.SetDrawFPS(true);
  Img.FillBitmap();  // opens the first interval
  EXPECT_EQ(Img.FPS(), 0u);
  for (int I = 0; I < 20; ++I) {
    Tick += 50;
    Img.FillBitmap();
  }
  TickCount = SystemTicks;
  LastTick = TickCount();
  EXPECT_EQ(Img.FPS(), 20000u);
  const uint32_t Workspace = Img.Bitmap().ColorToRGBStack(Img.Color()) & 0xFFFFFF;
  int32_t Drawn = 0;
  for (int32_t Y = 2; Y < 16; ++Y)
    for (int32_t X = 140; X < 198; ++X) Drawn += Pixel(X, Y) != Workspace;
  EXPECT_GT(Drawn, 10) << "the rate is written at the top right";
}

TEST_F(TImageView, FailingOwnerDrawingIsReportedAndTheBarsAreStillDrawn) {
  Img.SetOnFill([](QObject*) { throw std::runtime_error("owner failed"); });
  EXPECT_NO_THROW(Img.FillBitmap());
  EXPECT_GT(Img.ScrollBarHWidth, 0);
  EXPECT_NE(Pixel(100, 149), PixelOf(100, 149)) << "the horizontal track is drawn over the picture";
}

TEST_F(TImageView, OnFillDrawsInLogicalCoordinates) {
  Img.SetZoom(2);
  Img.ScrollTo(20, 10);
  Img.SetOnFill([this](QObject*) {
    const QPoint P = Img.GetPoint(30, 40);
    Img.Bitmap().Bar(P.x(), P.y(), P.x() + 1, P.y() + 1, clRed, ef16);
  });
  Img.FillBitmap();
  EXPECT_EQ(Pixel(40, 70), Img.Bitmap().ColorToRGBStack(clRed));
  EXPECT_EQ(Painted(42, 70), QPoint(31, 40));
}

TEST_F(TImageView, StateIsKeptInTheOptionsFile) {
  QTemporaryDir Dir;
  ASSERT_TRUE(Dir.isValid());
  TDIniFile Ini(Dir.filePath("options.ini"));
  QWidget Form;
  Form.setObjectName("fViewer");
  auto Make = [&] {
    auto* I = new TDImage(&Form);
    I->setObjectName("ImagePicture");
    I->resize(200, 150);
    I->SetUserArea(QRect(0, 0, PicW, PicH));
    return I;
  };
  TDImage* Saved = Make();
  Saved->SetZoom(2.5);
  Saved->ScrollTo(30, 40);
  Saved->SetDisplayMode(dmFitWidth);
  Saved->SetZoom(2.5);
  Saved->Center = false;
  Saved->Grate = true;
  Saved->GrateColor = ColorRGB(1, 2, 3);
  Saved->Serialize(Ini, true);
  QStringList Lines;
  Ini.ReadSection("fViewer.ImagePicture", Lines);
  EXPECT_TRUE(Lines.contains("DisplayMode=dmFitWidth")) << Lines.join('|').toStdString();
  EXPECT_TRUE(Lines.contains("Zoom=2.5")) << Lines.join('|').toStdString();

  TDImage* Loaded = Make();
  Loaded->Serialize(Ini, false);
  EXPECT_EQ(Loaded->Zoom(), 2.5);
  EXPECT_EQ(Loaded->GetImageOffset(), Saved->GetImageOffset());
  EXPECT_EQ(Loaded->DisplayMode(), dmFitWidth);
  EXPECT_FALSE(Loaded->Center);
  EXPECT_TRUE(Loaded->Grate);
  EXPECT_EQ(Loaded->GrateColor, ColorRGB(1, 2, 3));

  struct TCase {
    const char* Zoom;  // null: no key
    double Expected;
  } Cases[] = {{nullptr, 1}, {"0", 1}, {"-2", 1}, {"abc", 1}, {"1e9", 256}, {"0.125", 0.125}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Zoom ? C.Zoom : "(none)");
    Ini.EmptySection("fViewer.ImagePicture");
    if (C.Zoom) Ini.WriteString("fViewer.ImagePicture", "Zoom", C.Zoom);
    Loaded->SetZoom(3);
    Loaded->Serialize(Ini, false);
    EXPECT_EQ(Loaded->Zoom(), C.Expected);
  }
}

TEST(TStretchColorOnColor, NearestPixelsAndTheClipWindow) {
  EnsureApplication();
  TDBitmap Src, Dst;
  Src.SetSize(3, 2, clNone);
  for (int32_t Y = 0; Y < 2; ++Y)
    for (int32_t X = 0; X < 3; ++X) Src.GetPixelAddr(X, Y)->L = PixelOf(X, Y);
  Dst.SetSize(8, 6, clBlack);
  Dst.SetRect(1, 0, 7, 5);
  StretchColorOnColor(Dst, 0, 0, 6, 4, Src, 0, 0, 3, 2);
  EXPECT_EQ(Dst.GetPixelAddr(0, 0)->L & 0xFFFFFF, 0u) << "outside the clip window";
  EXPECT_EQ(SourceOf(Dst.GetPixelAddr(1, 1)->L), QPoint(0, 0));
  EXPECT_EQ(SourceOf(Dst.GetPixelAddr(2, 2)->L), QPoint(1, 1));
  EXPECT_EQ(SourceOf(Dst.GetPixelAddr(5, 3)->L), QPoint(2, 1));
  EXPECT_EQ(Dst.GetPixelAddr(6, 0)->L & 0xFFFFFF, 0u) << "beyond the destination rectangle";
  // Shrinking keeps every other pixel.
  TDBitmap Small;
  Small.SetSize(2, 1, clNone);
  TDBitmap Row;
  Row.SetSize(4, 1, clNone);
  for (int32_t X = 0; X < 4; ++X) Row.GetPixelAddr(X, 0)->L = PixelOf(X, 0);
  StretchColorOnColor(Small, 0, 0, 2, 1, Row, 0, 0, 4, 1);
  EXPECT_EQ(SourceOf(Small.GetPixelAddr(1, 0)->L), QPoint(2, 0));
}
