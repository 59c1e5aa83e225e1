// TDBitmap pixel work: every effect against a slow per-channel formula on named
// pixel pairs, clipping at each edge of the clip window, transparency, byte
// order, sizes, lines, frames and the colour guesses.
#include "graphics/uDBitmap.h"
#include "BitmapTestSupport.h"
#include "support/BlendReference.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// One destination colour D and one source colour S, plus a name that appears in the failure trace;
// every pair is run under every effect and both byte orders.
struct TPair {
  const char* Name;
  TColor D, S;
};
// Five pairs cover the extremes (white over black and back) and mid values, so each effect's
// per-channel arithmetic is checked away from the clamps.
const TPair Pairs[] = {
    {"white over black", ColorRGB(0, 0, 0), ColorRGB(255, 255, 255)},
    {"black over white", ColorRGB(255, 255, 255), ColorRGB(0, 0, 0)},
    {"odd mix", ColorRGB(126, 127, 200), ColorRGB(10, 130, 255)},
    {"near threshold", ColorRGB(127, 128, 1), ColorRGB(126, 129, 254)},
    {"rounding halves", ColorRGB(3, 5, 7), ColorRGB(1, 250, 9)},
};

// The string at index E names effect E, so this list must keep the enum's order from ef00 to
// efDif; it is only used to label failures.
const char* EffectName(TEffect E) {
  static const char* Names[] = {"ef00", "ef01", "ef02", "ef03", "ef04", "ef05", "ef06", "ef07", "ef08",
                                "ef09", "ef10", "ef11", "ef12", "ef13", "ef14", "ef15", "ef16", "efAdd",
                                "efSub", "efAdd127", "efSub127", "efXor", "efNeg", "efDif"};
  // Only values ef00 through efDif have an entry here.
  return Names[E];
}

// Fixture with no state of its own; it only supplies the helper that makes a one-colour bitmap.
class TBitmapTest : public ::testing::Test {
 protected:
  // A W × H bitmap of one colour, with both ChangeRB settings checked by callers.
  static void Make(TDBitmap& B, int32_t W, int32_t H, TColor C) {
    // After SetSize the cut window covers the whole bitmap, so the unbounded Bar below paints
    // every pixel; ef16 also clears the fourth byte, giving each pixel a known full 32-bit value.
    B.SetSize(W, H, clNone);
    B.Bar(C, ef16);
  }
};

// ---- Effects -------------------------------------------------------------------

TEST_F(TBitmapTest, EveryEffectMatchesItsFormulaInFillsPixelsAndCopies) {
  // ef00 is left out of this loop because it draws nothing and has its own test below.
  for (bool RB : {false, true}) {
    for (const TPair& P : Pairs) {
      for (int E = ef01; E <= efDif; ++E) {
        const TEffect Effect = TEffect(E);
        SCOPED_TRACE(std::string(P.Name) + " " + EffectName(Effect) + (RB ? " ChangeRB" : ""));
        TDBitmap Fill, Pixel, Copy, Src;
        // ChangeRB is set before Make so the filling Bar already uses the byte order under test.
        for (TDBitmap* B : {&Fill, &Pixel, &Copy, &Src}) B->ChangeRB = RB;
        Make(Fill, 3, 2, P.D);
        Make(Pixel, 3, 2, P.D);
        Make(Copy, 3, 2, P.D);
        Make(Src, 3, 2, P.S);
        // Three drawing paths get the same colours: a whole-bitmap fill, one pixel, and a copy.
        // RefColor takes the path because results can differ by path (see ef04 in the edge-case
        // table).
        Fill.Bar(P.S, Effect);
        Pixel.Pix(1, 1, P.S, Effect);
        Copy.Bmp(0, 0, &Src, Effect);
        EXPECT_COLOR(At(Fill, 2, 1), RefColor(P.D, P.S, Effect, kFill));
        EXPECT_COLOR(At(Pixel, 1, 1), RefColor(P.D, P.S, Effect, kPixel));
        // The neighbour of the drawn pixel must still hold D, so Pix changes only its own pixel.
        EXPECT_COLOR(At(Pixel, 0, 1), P.D);
        // The copy is placed at (0,0) from a source of the same size, so pixel (2,1) blends
        // Src(2,1), which is S, into D.
        EXPECT_COLOR(At(Copy, 2, 1), RefColor(P.D, P.S, Effect, kCopy));
      }
    }
  }
}

// The fourth byte is set directly, then each effect is applied through both Bar and Pix; every
// effect must leave it alone except ef16, which writes it as zero.
TEST_F(TBitmapTest, FourthByteIsKeptExceptByEf16) {
  TDBitmap B;
  Make(B, 1, 1, clBlack);
  B.GetPixelAddr(0, 0)->A = 0x5A;
  // The loop stops before efDif and skips ef16, which is checked separately after the loop.
  for (int E = ef01; E < efDif; ++E) {
    if (E == ef16) continue;
    B.Bar(ColorRGB(9, 99, 199), TEffect(E));
    B.Pix(0, 0, ColorRGB(9, 99, 199), TEffect(E));
    EXPECT_EQ(B.GetPixelAddr(0, 0)->A, 0x5A) << EffectName(TEffect(E));
  }
  B.Bar(clWhite, ef16);
  EXPECT_EQ(B.GetPixelAddr(0, 0)->A, 0);
}

// ef00 and efDif must leave the destination untouched through both Bar and Bmp; an efDif copy only
// adds to the global EffectDifSum.
TEST_F(TBitmapTest, Ef00AndEfDifLeavePixelsAndDifCopiesCount) {
  TDBitmap B, S;
  Make(B, 2, 2, ColorRGB(10, 20, 30));
  Make(S, 2, 2, ColorRGB(12, 20, 25));  // differences +2, 0, -5 per pixel
  B.Bar(clWhite, ef00);
  B.Bar(clWhite, efDif);
  B.Bmp(0, 0, &S, ef00);
  // Only the increase is measured, so whatever earlier calls added to EffectDifSum does not
  // matter.
  const uint32_t Before = EffectDifSum;
  B.Bmp(0, 0, &S, efDif);
  // Each pixel adds 2 + 0 + 4 = 6; four pixels give 24.
  EXPECT_EQ(EffectDifSum - Before, 4u * (2 + 0 + 4));  // one's complement of -5 is 4
  // The expected count of 4 equals the number of pixels in the 2 × 2 bitmap.
  EXPECT_EQ(B.BmpColorIn(ColorRGB(10, 20, 30)), 4);
}

// ---- The edge cases worth a row each ---------------------------------------------

TEST_F(TBitmapTest, EdgeCaseTable) {
  // Each row supplies a captureless lambda, which converts to the plain function pointer Draw.
  struct TRow {
    const char* Name;
    void (*Draw)(TDBitmap&);
    TColor Before, Expected;
  } Rows[] = {
      {"Bar ef04 white over black truncates", [](TDBitmap& B) { B.Bar(clWhite, ef04); }, clBlack,
       ColorRGB(63, 63, 63)},
      {"line pixel ef04 rounds", [](TDBitmap& B) { B.Line(0, 0, 3, 0, clWhite, ef04); }, clBlack,
       ColorRGB(64, 64, 64)},
      {"Bar ef08", [](TDBitmap& B) { B.Bar(clWhite, ef08); }, clBlack, ColorRGB(127, 127, 127)},
      {"line pixel ef08 truncates", [](TDBitmap& B) { B.Line(0, 0, 0, 3, clWhite, ef08); }, clBlack,
       ColorRGB(127, 127, 127)},
      {"efNeg looks at the pixel", [](TDBitmap& B) { B.Bar(clBlack, efNeg); }, ColorRGB(126, 127, 200),
       ColorRGB(255, 0, 0)},
      {"clNone draws nothing", [](TDBitmap& B) { B.Bar(clNone, ef16); }, clBlack, clBlack},
  };
  // Each row gets a fresh 4 × 4 bitmap filled with Before; every Draw covers pixel (0,0), so only
  // that pixel is checked.
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    TDBitmap B;
    Make(B, 4, 4, R.Before);
    R.Draw(B);
    EXPECT_COLOR(At(B, 0, 0), R.Expected);
  }
}

// Frame from (0,0) to (4,3) with a ring one pixel wide. The top and left edges are white and the
// bottom and right edges black. The two corners where they meet, (4,0) and (0,3), get the mid grey
// 127, and the inside stays red.
TEST_F(TBitmapTest, OneRingBorderWhiteBlackLeavesMidGreyCorners) {
  TDBitmap B;
  Make(B, 5, 4, clRed);
  B.Border(0, 0, 4, 3, clWhite, clBlack, 1, ef16);
  EXPECT_COLOR(At(B, 4, 0), ColorRGB(127, 127, 127));
  EXPECT_COLOR(At(B, 0, 3), ColorRGB(127, 127, 127));
  EXPECT_COLOR(At(B, 0, 0), clWhite);
  EXPECT_COLOR(At(B, 3, 0), clWhite);
  EXPECT_COLOR(At(B, 0, 2), clWhite);
  EXPECT_COLOR(At(B, 1, 3), clBlack);
  EXPECT_COLOR(At(B, 4, 3), clBlack);
  EXPECT_COLOR(At(B, 4, 1), clBlack);
  EXPECT_COLOR(At(B, 2, 1), clRed);
}

// Collects the raw 32-bit values row by row, fourth byte included, so two bitmaps compare as
// wholes.
std::vector<uint32_t> Pixels(const TDBitmap& B) {
  std::vector<uint32_t> V;
  for (int32_t Y = 0; Y < B.Height(); ++Y)
    for (int32_t X = 0; X < B.Width(); ++X) V.push_back(B.GetPixelAddr(X, Y)->L);
  return V;
}

// Giving the corners in reverse order must paint the same pixels. Rectangles lying wholly left,
// right, above or below the 6 × 5 bitmap must change nothing; for example {6,0,9,4} starts at x 6,
// which equals the width.
TEST_F(TBitmapTest, ReversedBarEqualsOrderedAndOutsideDrawsNothing) {
  TDBitmap A, B;
  Make(A, 6, 5, clBlack);
  Make(B, 6, 5, clBlack);
  A.Bar(1, 1, 4, 3, clLime, ef16);
  B.Bar(4, 3, 1, 1, clLime, ef16);
  EXPECT_EQ(Pixels(A), Pixels(B));
  const std::vector<uint32_t> Before = Pixels(B);
  const int32_t Outside[][4] = {{-5, 0, -1, 4}, {6, 0, 9, 4}, {0, -3, 5, -1}, {0, 5, 5, 8}};
  for (const auto& R : Outside) B.Bar(R[0], R[1], R[2], R[3], clRed, ef16);
  EXPECT_EQ(Pixels(B), Before);
}

// Source pixel values encode their position, so a shifted copy is easy to check.
void MakeNumbered(TDBitmap& B, int32_t W, int32_t H) {
  // Pixel (3,2) becomes 0x010203. The 0x010000 keeps every value non-zero, so a copied pixel never
  // looks like an unchanged black one.
  B.SetSize(W, H, clBlack);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) B.GetPixelAddr(X, Y)->L = uint32_t(0x010000 + Y * 256 + X);
}

// The bitmap is copied onto itself, shifted up one and left two. Results are compared with an
// untouched twin, so any source pixel overwritten before being read would show.
TEST_F(TBitmapTest, SelfCopyToNegativePointCopiesOnlyTheOverlap) {
  TDBitmap B, Original;
  MakeNumbered(B, 5, 4);
  MakeNumbered(Original, 5, 4);
  B.Bmp(-2, -1, &B, ef16);
  for (int32_t Y = 0; Y < 4; ++Y)
    for (int32_t X = 0; X < 5; ++X) {
      // For example (2,2) takes the old (4,3), while (3,0) has no source at x 5, is clipped, and
      // keeps its own value.
      const bool FromSource = X + 2 < 5 && Y + 1 < 4;
      const uint32_t Expected = (FromSource ? Original.GetPixelAddr(X + 2, Y + 1) : Original.GetPixelAddr(X, Y))->L;
      EXPECT_EQ(B.GetPixelAddr(X, Y)->L, Expected) << X << "," << Y;
    }
}

// The source rectangle is columns 0 to 1 and rows 0 to 3, placed one down and one right.
// Destination row Y must blend the old row Y − 1 even though that row has already been drawn over.
TEST_F(TBitmapTest, SelfCopyDownwardsReadsTheOldRows) {
  TDBitmap B, Original;
  MakeNumbered(B, 3, 5);
  MakeNumbered(Original, 3, 5);
  B.Bmp(1, 1, &B, 0, 0, 1, 3, ef08);
  for (int32_t Y = 1; Y < 5; ++Y)
    for (int32_t X = 1; X < 3; ++X) {
      // The expected value is rebuilt by blending the two old pixels with a one-pixel ef08 copy,
      // so no blend formula is repeated here.
      TDBitmap Ref;
      Ref.SetSize(1, 1, clNone);
      Ref.GetPixelAddr(0, 0)->L = Original.GetPixelAddr(X, Y)->L;
      TDBitmap One;
      One.SetSize(1, 1, clNone);
      One.GetPixelAddr(0, 0)->L = Original.GetPixelAddr(X - 1, Y - 1)->L;
      Ref.Bmp(0, 0, &One, ef08);
      EXPECT_EQ(B.GetPixelAddr(X, Y)->L, Ref.GetPixelAddr(0, 0)->L) << X << "," << Y;
    }
}

// ---- Clipping ------------------------------------------------------------------------

TEST_F(TBitmapTest, BarIsCutAtEveryEdgeOfTheClipWindow) {
  // Each row reaches past one edge of the window, covers all of it, or lies inside it. The
  // expected pixels are the rectangle cut to the window; for example "left" (−9..3, 2..3) leaves
  // columns 2 to 3 and rows 2 to 3.
  struct TRow {
    const char* Name;
    int32_t X1, Y1, X2, Y2;
  } Rows[] = {{"left", -9, 2, 3, 3}, {"right", 4, 2, 99, 3},  {"top", 3, -9, 4, 2},
              {"bottom", 3, 3, 4, 99}, {"all", -99, -99, 99, 99}, {"inside", 3, 2, 4, 3}};
  // A QRect built from two points includes both corners, so this window is columns 2 to 5 and rows
  // 1 to 4.
  const QRect Window(QPoint(2, 1), QPoint(5, 4));
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    TDBitmap B;
    Make(B, 8, 6, clBlack);
    B.SetCutWindow(Window);
    B.Bar(R.X1, R.Y1, R.X2, R.Y2, clWhite, ef16);
    // Intersecting gives the pixels that should turn white; all others must stay black.
    const QRect Drawn = QRect(QPoint(R.X1, R.Y1), QPoint(R.X2, R.Y2)) & Window;
    for (int32_t Y = 0; Y < 6; ++Y)
      for (int32_t X = 0; X < 8; ++X)
        EXPECT_COLOR(At(B, X, Y), Drawn.contains(X, Y) ? clWhite : clBlack) << X << "," << Y;
  }
}

// A copied pixel must fall inside both windows: the source window in source coordinates and the
// destination window in destination coordinates. Every other pixel must keep the value 0 left by
// the black ef16 fill.
TEST_F(TBitmapTest, BmpIsCutAtEveryEdgeOfBothClipWindows) {
  struct TRow {
    const char* Name;
    int32_t XD, YD;
    QRect SourceWindow, DestWindow;
  } Rows[] = {
      {"dest left", -2, 1, QRect(0, 0, 4, 4), QRect(0, 0, 8, 6)},
      {"dest right", 6, 1, QRect(0, 0, 4, 4), QRect(0, 0, 8, 6)},
      {"dest top", 1, -3, QRect(0, 0, 4, 4), QRect(0, 0, 8, 6)},
      {"dest bottom", 1, 4, QRect(0, 0, 4, 4), QRect(0, 0, 8, 6)},
      {"dest window", 0, 0, QRect(0, 0, 4, 4), QRect(1, 1, 2, 2)},
      {"source window", 2, 1, QRect(1, 2, 2, 1), QRect(0, 0, 8, 6)},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    TDBitmap S, D;
    MakeNumbered(S, 4, 4);
    S.SetCutWindow(R.SourceWindow);
    Make(D, 8, 6, clBlack);
    D.SetCutWindow(R.DestWindow);
    D.Bmp(R.XD, R.YD, &S, ef16);
    for (int32_t Y = 0; Y < 6; ++Y)
      for (int32_t X = 0; X < 8; ++X) {
        // The source coordinate that lands on (X,Y). In "source window", source pixels (1,2) and
        // (2,2) land at (3,3) and (4,3).
        const QPoint P(X - R.XD, Y - R.YD);
        const bool Copied = R.SourceWindow.contains(P) && R.DestWindow.contains(X, Y);
        EXPECT_EQ(D.GetPixelAddr(X, Y)->L, Copied ? S.GetPixelAddr(P.x(), P.y())->L : 0u) << X << "," << Y;
      }
  }
}

// The expected window shows the last two arguments act as width and height. Starting at x −5 with
// width 40 is clamped to columns 0 to 9, and y 3 with height 1 gives row 3 only.
TEST_F(TBitmapTest, SetRectClampsToTheBitmap) {
  TDBitmap B;
  Make(B, 10, 6, clBlack);
  B.SetRect(-5, 3, 40, 1);
  EXPECT_EQ(B.CutWindow(), QRect(QPoint(0, 3), QPoint(9, 3)));
  // Resizing to a new size resets the window to the whole bitmap.
  B.SetSize(4, 4, clBlack);
  EXPECT_EQ(B.CutWindow(), QRect(0, 0, 4, 4));
}

// ---- Transparency ------------------------------------------------------------------

TEST_F(TBitmapTest, BarProtectsTheTransparentColour) {
  // With Transparent set, Bar skips pixels equal to TransparentColor: at ef08 the black pixel
  // turns grey while the fuchsia one is untouched.
  TDBitmap B;
  Make(B, 3, 1, clBlack);
  B.Pix(1, 0, clFuchsia, ef16);
  B.Transparent = true;
  B.TransparentColor = clFuchsia;
  B.Bar(clWhite, ef08);
  EXPECT_COLOR(At(B, 0, 0), ColorRGB(127, 127, 127));
  EXPECT_COLOR(At(B, 1, 0), clFuchsia);
  // ef16 compares the whole pixel: a fourth byte of its own lifts the protection.
  B.GetPixelAddr(1, 0)->A = 1;
  // This fuchsia pixel has a fourth byte of 0 from ef16, so it still matches and keeps its colour.
  B.Pix(2, 0, clFuchsia, ef16);
  B.Bar(clLime, ef16);
  EXPECT_COLOR(At(B, 1, 0), clLime);
  EXPECT_COLOR(At(B, 2, 0), clFuchsia);
}

// With the key clNone, nothing in the source is skipped, so the fuchsia pixel is copied too.
TEST_F(TBitmapTest, TransparentSourceSkipsItsColourUnlessItIsNone) {
  for (TColor Key : {clFuchsia, clNone}) {
    SCOPED_TRACE(Key == clNone ? "clNone" : "fuchsia");
    TDBitmap S, D;
    Make(S, 2, 1, clFuchsia);
    S.Pix(1, 0, clLime, ef16);
    S.Transparent = true;
    S.TransparentColor = Key;
    Make(D, 2, 1, clBlack);
    D.Bmp(0, 0, &S, ef16);
    EXPECT_COLOR(At(D, 0, 0), Key == clNone ? clFuchsia : clBlack);
    EXPECT_COLOR(At(D, 1, 0), clLime);
  }
}

// ---- Byte order and memory ---------------------------------------------------------

TEST_F(TBitmapTest, ByteOrderIsBlueFirstUnlessChangeRB) {
  // ColorRGB(1,2,3) is red 1, green 2, blue 3. Stored blue-first, byte 0 (the field named R) holds
  // 3, and QImage reads the same memory back as red 1.
  TDBitmap B;
  Make(B, 1, 1, ColorRGB(1, 2, 3));
  const TRGBA P = *B.GetPixelAddr(0, 0);
  EXPECT_EQ(P.R, 3);  // byte 0
  EXPECT_EQ(P.G, 2);
  EXPECT_EQ(P.B, 1);
  EXPECT_EQ(P.A, 0);
  EXPECT_EQ(B.Image().pixel(0, 0) & 0xFFFFFF, 0x010203u);  // QImage sees red 1, green 2, blue 3
  B.ChangeRB = true;
  // With ChangeRB set, red stays in the lowest byte, so the value is the same as the TColor.
  EXPECT_EQ(B.ColorToRGBStack(ColorRGB(1, 2, 3)), 0x030201u);
  B.Bar(ColorRGB(1, 2, 3), ef16);
  EXPECT_EQ(B.GetPixelAddr(0, 0)->R, 1);
  B.ChangeRB = false;
  // SwapRB exchanges the two outer bytes of the stored pixel, so reading it with ChangeRB off
  // gives red 1 again.
  B.SwapRB();
  EXPECT_COLOR(At(B, 0, 0), ColorRGB(1, 2, 3));
}

// 3 pixels × 4 bytes make a 12-byte row with no padding, and 4 rows make 48 bytes. The QImage
// shares this memory, and row 0 comes first.
TEST_F(TBitmapTest, ImageWrapsThePixelMemoryAndRowsAreTopDown) {
  TDBitmap B;
  B.SetSize(3, 4, clBlack);
  EXPECT_EQ(B.ByteX(), 12);
  EXPECT_EQ(B.DataSize(), 48);
  EXPECT_EQ(static_cast<const void*>(B.Image().constBits()), static_cast<const void*>(B.Data()));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(B.Data()) % 64, 0u) << "wide loops want whole cache lines";
  // Data is counted in pixels: row 3 × width 3 + column 2 is pixel 11.
  EXPECT_EQ(B.GetPixelAddr(2, 3), B.Data() + 3 * 3 + 2);
  B.Image().setPixel(1, 2, 0xFF112233u);
  EXPECT_COLOR(At(B, 1, 2), ColorRGB(0x11, 0x22, 0x33));
}

// Each row starts from a valid 2 × 2 bitmap. A size that is rejected must drop the old pixels and
// leave 0 × 0 with null Data, including 2^29 × 2^30, whose product overflows int32.
TEST_F(TBitmapTest, SetSizeEdgeCases) {
  struct TRow {
    const char* Name;
    int32_t W, H, ExpectW, ExpectH;
  } Rows[] = {
      {"negative width", -5, 10, 0, 0},      {"zero height", 10, 0, 0, 0},
      {"absurd 100000 x 100000", 100000, 100000, 0, 0},
      {"overflowing int32 product", 1 << 29, 1 << 30, 0, 0}, {"small", 7, 3, 7, 3},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    TDBitmap B;
    B.SetSize(2, 2, clWhite);
    B.SetSize(R.W, R.H, clRed);
    EXPECT_EQ(B.Width(), R.ExpectW);
    EXPECT_EQ(B.Height(), R.ExpectH);
    EXPECT_EQ(B.Data() == nullptr, R.ExpectW == 0);
    EXPECT_EQ(B.Empty(), R.ExpectW == 0);
    B.Bar(clBlue, ef16);  // nothing to draw on must not crash
    B.Bmp(0, 0, &B, ef16);
  }
}

// Asking for the current size must keep both the pixels and the cut window; the colour argument is
// not applied.
TEST_F(TBitmapTest, SameSizeKeepsThePixels) {
  TDBitmap B;
  Make(B, 4, 4, clRed);
  B.SetRect(1, 1, 2, 2);
  B.SetSize(4, 4, clBlue);
  EXPECT_COLOR(At(B, 3, 3), clRed);
  EXPECT_EQ(B.CutWindow(), QRect(1, 1, 2, 2));
}

// ---- Lines and frames ----------------------------------------------------------------

std::vector<QPoint> Drawn(const TDBitmap& B) {
  // Lists non-black pixels in row-major order, so expected lists are written row by row and the
  // drawing direction cannot change the order.
  std::vector<QPoint> P;
  for (int32_t Y = 0; Y < B.Height(); ++Y)
    for (int32_t X = 0; X < B.Width(); ++X)
      if (At(B, X, Y) != clBlack) P.push_back(QPoint(X, Y));
  return P;
}

TEST_F(TBitmapTest, LineFastFollowsBresenhamInEveryDirectionAndClips) {
  // A run of 5 across and 2 down steps down once at x 2 and again at x 4.
  const std::vector<QPoint> Shallow{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}};
  for (bool Reverse : {false, true}) {
    TDBitmap B;
    Make(B, 6, 4, clBlack);
    if (Reverse)
      B.LineFast(5, 2, 0, 0, clWhite, ef16);
    else
      B.LineFast(0, 0, 5, 2, clWhite, ef16);
    EXPECT_EQ(Drawn(B), Shallow);
  }
  TDBitmap B;
  Make(B, 6, 4, clBlack);
  B.SetRect(1, 0, 5, 3);
  B.LineFast(-1, 4, 4, -1, clWhite, ef16);  // starts left of the window and leaves it at the top
  // (0,3) lies left of the window, and (4,−1) lies outside the bitmap.
  EXPECT_EQ(Drawn(B), (std::vector<QPoint>{{3, 0}, {2, 1}, {1, 2}}));
}

// Thickness 3 adds a line above and below the three-pixel centre line, each one pixel longer at
// both ends.
TEST_F(TBitmapTest, ThickLineGrowsItsOuterLines) {
  TDBitmap B;
  Make(B, 9, 5, clBlack);
  B.LineFast(3, 2, 5, 2, clWhite, ef16, 3);
  EXPECT_EQ(Drawn(B), (std::vector<QPoint>{{2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1},
                                           {3, 2}, {4, 2}, {5, 2},
                                           {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}));
}

// Drawing with efAdd of (1,1,1) over black shows any pixel touched twice as (2,2,2). The 4 × 4
// outline has 4 + 4 + 2 + 2 = 12 pixels.
TEST_F(TBitmapTest, RecTouchesEachOutlinePixelOnce) {
  TDBitmap B;
  Make(B, 6, 5, clBlack);
  B.Rec(4, 3, 1, 0, ColorRGB(1, 1, 1), efAdd);
  int32_t Count = 0;
  for (int32_t Y = 0; Y < 5; ++Y)
    for (int32_t X = 0; X < 6; ++X) {
      const bool Edge = X >= 1 && X <= 4 && Y >= 0 && Y <= 3 && (X == 1 || X == 4 || Y == 0 || Y == 3);
      EXPECT_COLOR(At(B, X, Y), Edge ? ColorRGB(1, 1, 1) : clBlack) << X << "," << Y;
      Count += Edge;
    }
  EXPECT_EQ(Count, 12);
  B.Rec(5, 0, 5, 4, clWhite, ef16);  // zero width draws nothing
  EXPECT_COLOR(At(B, 5, 2), clBlack);
}

TEST_F(TBitmapTest, CrossAndBarBorder) {
  TDBitmap B;
  Make(B, 7, 7, clBlack);
  // Arms reach 2 pixels from the centre, so (1,3) is lit and (0,3) is not.
  B.Cross(3, 3, 2, ColorRGB(1, 1, 1), efAdd);
  EXPECT_COLOR(At(B, 3, 3), ColorRGB(2, 2, 2));  // both strokes pass the centre
  EXPECT_COLOR(At(B, 1, 3), ColorRGB(1, 1, 1));
  EXPECT_COLOR(At(B, 3, 5), ColorRGB(1, 1, 1));
  EXPECT_COLOR(At(B, 0, 3), clBlack);
  TDBitmap F;
  Make(F, 5, 5, clWhite);
  // The corners are given in order, and the inside is filled red.
  F.BarBorder(0, 0, 4, 4, clRed, ef16);
  EXPECT_COLOR(At(F, 2, 2), clRed);
  EXPECT_COLOR(At(F, 0, 0), ColorRGB(127, 127, 127));  // black at ef08 over white
  EXPECT_COLOR(At(F, 4, 4), clWhite);
  EXPECT_COLOR(At(F, 4, 0), ColorRGB(191, 191, 191));  // the mid grey corner at ef08
}

TEST_F(TBitmapTest, AntiBarFillsOnlyOutside) {
  TDBitmap B;
  Make(B, 6, 5, clBlack);
  // The corners are given in reverse order; every pixel except columns 1 to 4 and rows 1 to 3 is
  // painted.
  B.AntiBar(4, 3, 1, 1, clWhite, ef16);
  for (int32_t Y = 0; Y < 5; ++Y)
    for (int32_t X = 0; X < 6; ++X)
      EXPECT_COLOR(At(B, X, Y), (X >= 1 && X <= 4 && Y >= 1 && Y <= 3) ? clBlack : clWhite) << X << "," << Y;
}

TEST_F(TBitmapTest, AntiAliasedLineStaysInsideTheClipWindow) {
  TDBitmap B;
  Make(B, 10, 10, clBlack);
  B.SetRect(2, 2, 7, 7);
  B.Line(0, 0, 9, 6, clWhite, ef16);
  // This guards the loop below from passing with nothing drawn.
  EXPECT_FALSE(Drawn(B).empty());
  for (const QPoint& P : Drawn(B)) EXPECT_TRUE(B.CutWindow().contains(P)) << P.x() << "," << P.y();
}

// ---- Colour counting and guessing ---------------------------------------------------

TEST_F(TBitmapTest, ColorCountCountsDistinctValuesUpToTheLimit) {
  TDBitmap B;
  // The 4096 pixels hold the values 0 to 2999, which makes 3000 distinct values.
  B.SetSize(64, 64, clBlack);  // 4096 values: the table takes over past 1024
  for (int32_t Y = 0; Y < 64; ++Y)
    for (int32_t X = 0; X < 64; ++X) B.GetPixelAddr(X, Y)->L = uint32_t((Y * 64 + X) % 3000);
  EXPECT_EQ(B.ColorCount(100000), 3000);
  // Counting stops one past the limit: a limit of 10 returns 11, and 2000 returns 2001.
  EXPECT_EQ(B.ColorCount(10), 11);
  EXPECT_EQ(B.ColorCount(2000), 2001);
  TDBitmap Few;
  Make(Few, 3, 3, clRed);
  Few.Pix(1, 1, clBlue, ef16);
  EXPECT_EQ(Few.ColorCount(100), 2);
}

// Each row paints pixels over a white bitmap and names the colour TryTransparent should choose.
// When no colour wins, or the bitmap is only 1 wide, it must report clNone and leave Transparent
// unset.
TEST_F(TBitmapTest, TryTransparentTable) {
  struct TRow {
    const char* Name;
    int32_t W, H;
    std::vector<std::pair<QPoint, TColor>> Paint;  // over a white bitmap
    TColor Expected;
  } Rows[] = {
      {"uniform corners", 4, 4, {}, clWhite},
      {"three of four corners", 4, 4, {{{3, 3}, clRed}}, clWhite},
      {"tie broken by second ring", 4, 4,
       {{{0, 0}, clRed}, {{3, 0}, clRed}, {{0, 2}, clRed}, {{3, 2}, clRed}, {{2, 0}, clRed}},
       clRed},
      {"third ring decides", 2, 2, {{{0, 0}, clRed}, {{1, 0}, clRed}}, clWhite},
      {"tie everywhere", 2, 2, {{{0, 0}, clRed}, {{1, 1}, clRed}}, clNone},
      {"too small", 1, 5, {}, clNone},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    TDBitmap B;
    Make(B, R.W, R.H, clWhite);
    for (const auto& [P, C] : R.Paint) B.Pix(P.x(), P.y(), C, ef16);
    B.TryTransparent();
    EXPECT_COLOR(B.TransparentColor, R.Expected);
    // Transparent must be set exactly when a colour was chosen.
    EXPECT_EQ(B.Transparent, R.Expected != clNone);
  }
}

}  // namespace
