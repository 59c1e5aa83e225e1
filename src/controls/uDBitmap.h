// The framework's raster image: 32-bit pixels in memory we own, drawn with
// integer pixel loops that combine a colour with each pixel through an effect,
// everything cut to a settable clip window. A QImage wraps the same memory (no
// copy) so that QPainter can draw text and anti-aliased shapes into it.
//
// Rows are kept top-down (row y at Data() + y * ByteX()) because that is the
// layout QImage and QPainter read directly; GetPixelAddr is the way to reach a
// pixel. GLData() is the start of the block (the top row), so an OpenGL upload
// has to flip the rows.
#pragma once

#include "controls/uColor.h"
#include "core/uTypes.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <memory>

// One pixel. The field names follow a colour's own order (red first); a normal
// bitmap stores blue in byte 0 (R), green, red (B) and a fourth byte (A) that is
// never read as alpha. With ChangeRB the bitmap keeps red in byte 0.
union TRGBA {
  struct {
    uint8_t R, G, B, A;
  };
  struct {
    uint16_t RG, BA;
  };
  uint32_t L;
  int32_t I;
  TColor C;
};
static_assert(sizeof(TRGBA) == 4);
using PPixel = TRGBA*;

// How a colour S is combined with a pixel D, per channel.
enum TEffect : uint8_t {
  ef00, ef01, ef02, ef03, ef04, ef05, ef06, ef07, ef08,
  ef09, ef10, ef11, ef12, ef13, ef14, ef15, ef16,
  efAdd, efSub, efAdd127, efSub127, efXor, efNeg, efDif
};

// Grows in every copy with efDif by a measure of the difference between source
// and destination; nothing reads it.
extern uint32_t EffectDifSum;

// The per-pixel effect routines of lines, single points and generated fills: the
// blend levels round to nearest (ef08 truncates), efNeg looks at the pixel.
void PixelEffect(TRGBA& D, uint32_t S, TEffect Effect);
// Combines Count pixels of a row with the pixels of Src, as PixelEffect does.
void PixelsEffect(TRGBA* D, const TRGBA* Src, int32_t Count, TEffect Effect);

class TDBitmap {
 public:
  TDBitmap() = default;
  ~TDBitmap() = default;
  TDBitmap(const TDBitmap&) = delete;
  TDBitmap& operator=(const TDBitmap&) = delete;

  // ---- Size and memory ----------------------------------------------------
  // Nothing when the size is unchanged (so controls may call it on every paint).
  // A size that is absurd or cannot be allocated is reported and leaves the
  // bitmap empty. clNone leaves the new pixels unfilled (zero).
  void SetSize(int32_t NewWidth, int32_t NewHeight, TColor InitialColor);
  void FreeImage() { SetSize(0, 0, clNone); }
  bool Empty() const { return FWidth < 1 || FHeight < 1; }

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  int32_t ByteX() const { return FByteX; }
  int64_t DataSize() const { return int64_t(FByteX) * FHeight; }
  // Row 0 (the top row); null for an empty bitmap.
  TRGBA* Data() const { return FData; }
  // The whole pixel block as one run of DataSize() bytes (top row first).
  TRGBA* GLData() const { return FData; }
  // No range check: (X, Y) must lie on the bitmap.
  TRGBA* GetPixelAddr(int32_t X, int32_t Y) const {
    return reinterpret_cast<TRGBA*>(reinterpret_cast<uint8_t*>(FData) + int64_t(Y) * FByteX) + X;
  }
  bool PixelOnBitmap(int32_t X, int32_t Y) const { return X >= 0 && Y >= 0 && X < FWidth && Y < FHeight; }
  bool PixelOnBitmap(QPoint P) const { return PixelOnBitmap(P.x(), P.y()); }

  // The image over the pixel memory (Format_RGB32, no copy); null when empty.
  // Invalid after SetSize changes the size.
  QImage& Image() { return FImage; }

  // ---- Clip window (inclusive) --------------------------------------------
  int32_t GraphMinX = 0, GraphMinY = 0, GraphMaxX = -1, GraphMaxY = -1;
  QRect GetFullRect() const { return QRect(QPoint(0, 0), QPoint(FWidth - 1, FHeight - 1)); }
  void SetFullRect();
  // Clamped to the bitmap: XMin to 0..width - 1, XMax to XMin..width - 1, Y alike.
  void SetRect(int32_t XMin, int32_t YMin, int32_t XMax, int32_t YMax);
  // right() and bottom() are the last pixels inside.
  QRect CutWindow() const { return QRect(QPoint(GraphMinX, GraphMinY), QPoint(GraphMaxX, GraphMaxY)); }
  void SetCutWindow(const QRect& R) { SetRect(R.left(), R.top(), R.right(), R.bottom()); }
  // Orders the corners and moves them into the clip window; false when nothing is left.
  bool ClipToWindow(int32_t& X1, int32_t& Y1, int32_t& X2, int32_t& Y2) const;

  // ---- Colours and transparency -------------------------------------------
  bool ChangeRB = false;      // pixels kept red first, for OpenGL
  bool Transparent = false;   // protect / skip pixels of TransparentColor
  TColor TransparentColor = clNone;

  // The pixel value of a colour in this bitmap's byte order (fourth byte 0).
  uint32_t ColorToRGBStack(TColor C) const;
  // A pixel value back to a colour (red in the lowest byte).
  TColor PixelToColor(uint32_t L) const;
  // Exchanges red and blue of every pixel in the rows of the clip window.
  void SwapRB();
  // How many pixels have the colour C.
  int64_t BmpColorIn(TColor C) const;
  // Distinct pixel values, counted until the count exceeds Limit.
  int32_t ColorCount(int32_t Limit) const;
  // Guesses TransparentColor from the corner pixels; sets Transparent when found.
  void TryTransparent();
  // Same size, same pixels, same transparency settings.
  void FromBitmap(const TDBitmap& BmpS);

  // ---- Drawing (X2, Y2 inclusive; clNone or ef00 draws nothing) -----------
  void Bar(int32_t XD1, int32_t YD1, int32_t XD2, int32_t YD2, TColor C, TEffect Effect);
  void Bar(const QRect& R, TColor C, TEffect Effect) { Bar(R.left(), R.top(), R.right(), R.bottom(), C, Effect); }
  void Bar(TColor C, TEffect Effect) { Bar(0, 0, FWidth - 1, FHeight - 1, C, Effect); }
  // Fills everything outside the rectangle.
  void AntiBar(int32_t XD1, int32_t YD1, int32_t XD2, int32_t YD2, TColor C, TEffect Effect);
  // Halves every channel (darkens by 50 %).
  void BarBrg(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);

  void Bmp(int32_t XD1, int32_t YD1, const TDBitmap* BmpS, int32_t XS1, int32_t YS1, int32_t XS2, int32_t YS2,
           TEffect Effect);
  void Bmp(int32_t XD1, int32_t YD1, const TDBitmap* BmpS, const QRect& RectS, TEffect Effect) {
    Bmp(XD1, YD1, BmpS, RectS.left(), RectS.top(), RectS.right(), RectS.bottom(), Effect);
  }
  void Bmp(int32_t XD1, int32_t YD1, const TDBitmap* BmpS, TEffect Effect);

  // One pixel with the per-pixel effect, when inside the clip window.
  void Pix(int32_t X, int32_t Y, TColor C, TEffect Effect);
  // Horizontal and vertical lines pixel by pixel; any other line anti-aliased
  // through QPainter (width 1, opaque, effect ignored).
  void Line(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor Color, TEffect Effect);
  // Any line pixel by pixel (Bresenham) with the effect.
  void LineFast(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor Color, TEffect Effect);
  // Thick horizontal or vertical lines; other lines are not drawn.
  void LineFast(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor Color, TEffect Effect, int32_t Width);
  // Anti-aliased line through QPainter, clipped to the clip window; ignores the effect.
  void Line(double X1, double Y1, double X2, double Y2, TColor Color, TEffect Effect, double Width);

  // One-pixel outline touching each pixel once.
  void Rec(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor C, TEffect Effect);
  void Rec(QPoint P1, QPoint P2, TColor C, TEffect Effect) { Rec(P1.x(), P1.y(), P2.x(), P2.y(), C, Effect); }
  // 3-D frame of Lines rings: C1 top and left, C2 bottom and right.
  void Border(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor C1, TColor C2, int32_t Lines, TEffect Effect);
  void Border(const QRect& R, TColor C1, TColor C2, int32_t Lines, TEffect Effect) {
    Border(R.left(), R.top(), R.right(), R.bottom(), C1, C2, Lines, Effect);
  }
  // The whole bitmap, only when Lines is smaller than both sides.
  void Border(TColor C1, TColor C2, int32_t Lines, TEffect Effect);
  // Filled box with a sunken one-ring frame at half the effect's level.
  void BarBorder(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor C, TEffect Effect);
  void BarBorder(const QRect& R, TColor C, TEffect Effect) { BarBorder(R.left(), R.top(), R.right(), R.bottom(), C, Effect); }
  void Cross(int32_t X1, int32_t Y1, int32_t Size, TColor C, TEffect Effect);

  // ---- Shapes, arrows, raster text, clipboard ------------------------------
  // (end of shapes)

  // ---- Generated fills and transforms --------------------------------------
  // (end of generated fills)

  // ---- Picture files --------------------------------------------------------
  // Reads a picture by its extension; false (reported, bitmap empty) when the
  // file is missing or cannot be read.
  bool LoadFromFileEx(const QString& FileName);
  bool LoadFromFile(const QString& FileName) { return LoadFromFileEx(FileName); }
  // (end of picture files)

 private:
  void HorLine(int32_t X1, int32_t X2, int32_t Y, uint32_t S, TEffect Effect);
  void VerLine(int32_t X, int32_t Y1, int32_t Y2, uint32_t S, TEffect Effect);
  bool InsideWindow(int32_t X, int32_t Y) const {
    return X >= GraphMinX && X <= GraphMaxX && Y >= GraphMinY && Y <= GraphMaxY;
  }

  int32_t FWidth = 0;
  int32_t FHeight = 0;
  int32_t FByteX = 0;
  std::unique_ptr<uint8_t[]> FMemory;
  TRGBA* FData = nullptr;
  QImage FImage;
};
