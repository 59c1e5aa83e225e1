// The explorer's pictures: which points form the front, which point the mouse is on, which
// axes go logarithmic, and the drawn arms checked by their pixels.
#include "graphics/uExplorerPictures.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(ExplorerPlot, ParetoFrontKeepsThePointsNoneBeats) {
  struct TCase {
    const char* Name;
    std::vector<TPlotPoint> Points;
    std::vector<uint8_t> Front;
  };
  const TCase Cases[] = {
      {"empty", {}, {}},
      {"one", {{1e-4, 0.5}}, {1}},
      // A staircase of trade-offs and one point beaten by the middle one in both.
      {"staircase", {{1e-4, 0.8}, {2e-4, 0.3}, {3e-4, 0.1}, {2.5e-4, 0.4}}, {1, 1, 1, 0}},
      // The sign of the error does not matter, its size does.
      {"signs", {{1e-4, -0.2}, {2e-4, 0.1}, {3e-4, -0.15}}, {1, 1, 0}},
      // Same current: only the smaller error; same error: only the smaller current.
      {"ties", {{1e-4, 0.3}, {1e-4, 0.2}, {2e-4, 0.2}}, {0, 1, 0}},
      // Two equal points share their place on the front.
      {"equal", {{1e-4, 0.2}, {1e-4, 0.2}, {5e-5, 0.9}}, {1, 1, 1}},
  };
  for (const TCase& C : Cases) EXPECT_EQ(ParetoFront(C.Points), C.Front) << C.Name;
}

TEST(ExplorerPlot, AxesGoLogarithmicOverMoreThanTwoDecades) {
  TExplorerPlot Plot;
  Plot.SetPoints({{1e-4, 0.1}, {5e-4, 0.9}});
  EXPECT_FALSE(Plot.LogCurrent());
  EXPECT_FALSE(Plot.LogError());
  // Errors of exactly 0 sit at the floor of a log axis instead of breaking it.
  Plot.SetPoints({{1e-6, 0}, {1e-3, 0.001}, {2e-3, 0.5}});
  EXPECT_TRUE(Plot.LogCurrent());
  EXPECT_TRUE(Plot.LogError());
  Plot.SetSize(400, 300);
  for (int32_t I = 0; I < 3; ++I) {
    const QPointF At = Plot.Place(I);
    EXPECT_TRUE(At.x() >= 0 && At.x() <= 400 && At.y() >= 0 && At.y() <= 300) << I;
  }
  EXPECT_GT(Plot.Place(0).y(), Plot.Place(2).y());  // the smaller error lower down
  EXPECT_LT(Plot.Place(0).x(), Plot.Place(1).x());
}

TEST(ExplorerPlot, HitTestFindsTheNearestPointWithinItsRadius) {
  TExplorerPlot Plot;
  Plot.SetSize(400, 300);
  // Points 1 and 2 coincide.
  Plot.SetPoints({{1e-4, 0.8}, {3e-4, 0.3}, {3e-4, 0.3}, {2e-4, 0.5}});
  for (int32_t I : {0, 3}) {
    const QPointF At = Plot.Place(I);
    EXPECT_EQ(Plot.HitTest(At.x() + 3, At.y() - 2), I);
    EXPECT_EQ(Plot.HitTest(At.x() + 30, At.y() + 30), -1);
  }
  const QPointF Shared = Plot.Place(1);
  const int32_t Hit = Plot.HitTest(Shared.x(), Shared.y());
  EXPECT_TRUE(Hit == 1 || Hit == 2);
  EXPECT_EQ(Plot.HitTest(Shared.x() + 6.5, Shared.y()), -1);
  EXPECT_EQ(Plot.HitTest(Shared.x() + 6.5, Shared.y(), 7), Hit);

  // Near two points the nearer one wins.
  TExplorerPlot Two;
  Two.SetSize(400, 300);
  Two.SetPoints({{1e-4, 0.5}, {1e-4, 0.6}});
  const QPointF A = Two.Place(0), B = Two.Place(1);
  const QPointF NearerA = (A + B) / 2 + (A - B) * 0.1;
  EXPECT_EQ(Two.HitTest(NearerA.x(), NearerA.y(), 1000), 0);
  EXPECT_EQ(Two.HitTest(B.x(), B.y() + 1, 1000), 1);
}

TEST(ExplorerPlot, MarksTheSelectedPointAndTheFront) {
  EnsureApplication();
  TExplorerPlot Plot;
  Plot.SetSize(320, 240);
  Plot.SetPoints({{1e-4, 0.8}, {3e-4, 0.1}, {2e-4, 0.9}});
  TDBitmap Bitmap;
  Bitmap.SetSize(320, 240, clWhite);
  Plot.Draw(Bitmap, 2, -1);
  const QImage& Image = Bitmap.Image();
  auto Colour = [&](QPointF At) { return QColor(Image.pixel(int(At.x()), int(At.y()))); };
  // Front points are filled orange, the others blue.
  EXPECT_GT(Colour(Plot.Place(0)).red(), 180);
  EXPECT_LT(Colour(Plot.Place(0)).blue(), 100);
  EXPECT_GT(Colour(Plot.Place(2)).blue(), Colour(Plot.Place(2)).red());
  // The selection is a red ring 8 pixels out.
  const QColor Ring = Colour(Plot.Place(2) + QPointF(8, 0));
  EXPECT_GT(Ring.red(), 180);
  EXPECT_LT(Ring.green(), 120);
  const QColor NoRing = Colour(Plot.Place(1) + QPointF(8, 0));
  EXPECT_FALSE(NoRing.red() > 180 && NoRing.green() < 120);
}

TEST(ExplorerSchematic, DrawsEachArmShape) {
  EnsureApplication();
  TExplorerQuery Query;
  TExplorerVariant V;
  V.Lower = {TArmShape::Single, 10000, 0, 10000};
  V.Output[0] = V.Output[1] = 6;
  const QColor Body(255, 250, 235);
  // The upper arm runs from y 20 to 117 at x 93 on a 260 x 240 picture: a parallel pair has
  // its boxes 22 pixels to either side, a single or a series pair on the wire itself.
  struct TCase {
    TArmShape Shape;
    bool Middle, Sides;
  };
  for (const TCase& C : {TCase{TArmShape::Single, true, false}, TCase{TArmShape::Series, true, false},
                         TCase{TArmShape::Parallel, false, true}}) {
    V.Upper = {C.Shape, 4700, C.Shape == TArmShape::Single ? 0.0L : 4700.0L, 4700};
    TDBitmap Bitmap;
    Bitmap.SetSize(260, 240, clWhite);
    DrawSchematic(Bitmap, Query, &V, {});
    const QImage& Image = Bitmap.Image();
    const int32_t Y = C.Shape == TArmShape::Series ? 44 : 68;
    EXPECT_EQ(QColor(Image.pixel(93, Y)) == Body, C.Middle) << int(C.Shape);
    EXPECT_EQ(QColor(Image.pixel(71, Y)) == Body, C.Sides) << int(C.Shape);
    EXPECT_EQ(QColor(Image.pixel(115, Y)) == Body, C.Sides) << int(C.Shape);
  }
  // Without a variant only the note: no resistor anywhere.
  TDBitmap Empty;
  Empty.SetSize(260, 240, clWhite);
  DrawSchematic(Empty, Query, nullptr, {});
  bool AnyBody = false;
  for (int32_t Y = 0; Y < 240; ++Y)
    for (int32_t X = 0; X < 260; ++X) AnyBody = AnyBody || QColor(Empty.Image().pixel(X, Y)) == Body;
  EXPECT_FALSE(AnyBody);
}

}  // namespace
