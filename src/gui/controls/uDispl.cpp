#include "gui/controls/uDispl.h"

#include "graphics/uDBitmap.h"

#include <algorithm>

namespace {

// Segments as bits: a top, b upper right, c lower right, d bottom, e lower left,
// f upper left, g middle.
enum : uint8_t { sa = 1, sb = 2, sc = 4, sd = 8, se = 16, sf = 32, sg = 64 };

uint8_t SegmentsOf(QChar C) {
  static constexpr uint8_t Digits[10] = {
      sa | sb | sc | sd | se | sf,      sb | sc,      sa | sb | sd | se | sg, sa | sb | sc | sd | sg,
      sb | sc | sf | sg,                sa | sc | sd | sf | sg, sa | sc | sd | se | sf | sg, sa | sb | sc,
      sa | sb | sc | sd | se | sf | sg, sa | sb | sc | sd | sf | sg};
  if (C >= u'0' && C <= u'9') return Digits[C.unicode() - u'0'];
  if (C == u'-') return sg;
  return 0;
}

struct TPresetRow {
  uint8_t T, XY, Space;
};
// Size preset -> SizeT and Spacing, SizeX and SizeY, SpaceSX and SpaceSY.
constexpr TPresetRow Presets[5] = {{0, 0, 0}, {1, 3, 1}, {2, 5, 1}, {3, 6, 2}, {4, 10, 3}};

}  // namespace

void TDispl::SetEnabled(bool Value) {
  FEnabled = Value;
  Notify();
}

void TDispl::SetFormat(const QString& Value) {
  FFormat = Value;
  Notify();
}

void TDispl::SetSize(uint8_t Value) {
  if (Value == FSize) return;
  if (Value < 5) {
    const TPresetRow& P = Presets[Value];
    FSizeT = FSpacing = P.T;
    FSizeX = FSizeY = P.XY;
    FSpaceSX = FSpaceSY = P.Space;
  }
  FSize = Value;
  if (FEnabled) Notify();
}

void TDispl::Assign(const TDispl& Source) {
  if (&Source == this) return;
  FEnabled = Source.FEnabled;
  FFormat = Source.FFormat;
  FSizeX = Source.FSizeX;
  FSizeY = Source.FSizeY;
  FSpaceSX = Source.FSpaceSX;
  FSpaceSY = Source.FSpaceSY;
  FSizeT = Source.FSizeT;
  FSpacing = Source.FSpacing;
  FSize = Source.FSize;
  FColorA = Source.FColorA;
  FColorD = Source.FColorD;
  Notify();
}

int32_t TDispl::CellCount(const QString& Text) const {
  return static_cast<int32_t>(std::max(FFormat.size(), Text.size()));
}

// A cell: T + SX + X + SX + T wide, T + SY + Y + SY + T + SY + Y + SY + T high.
QSize TDispl::Measure(const QString& Text) const {
  const int32_t Cells = CellCount(Text);
  if (Cells == 0) return QSize(0, 0);
  const int32_t W = 2 * FSizeT + 2 * FSpaceSX + FSizeX;
  const int32_t H = 3 * FSizeT + 4 * FSpaceSY + 2 * FSizeY;
  return QSize(Cells * W + (Cells - 1) * FSpacing, H);
}

void TDispl::Draw(TDBitmap& Bitmap, int32_t X, int32_t Y, const QString& Text) const {
  const int32_t Cells = CellCount(Text);
  const int32_t T = FSizeT, SX = FSpaceSX, SY = FSpaceSY, LX = FSizeX, LY = FSizeY;
  if (T == 0 || Cells == 0) return;
  const int32_t CellW = 2 * T + 2 * SX + LX;
  const int32_t Lead = Cells - static_cast<int32_t>(Text.size());
  for (int32_t Cell = 0; Cell < Cells; ++Cell) {
    const int32_t I = Cell - Lead;
    const uint8_t On = I >= 0 ? SegmentsOf(Text[I]) : 0;
    const int32_t X0 = X + Cell * (CellW + FSpacing);
    const int32_t XL = X0, XM = X0 + T + SX, XR = X0 + T + 2 * SX + LX;
    const int32_t YT = Y, YU = Y + T + SY, YM = Y + T + 2 * SY + LY, YL = YM + T + SY,
                  YB = Y + 2 * T + 4 * SY + 2 * LY;
    const auto Segment = [&](uint8_t Bit, int32_t SX1, int32_t SY1, int32_t W, int32_t H) {
      if (W > 0 && H > 0) Bitmap.Bar(SX1, SY1, SX1 + W - 1, SY1 + H - 1, (On & Bit) ? FColorA : FColorD, ef16);
    };
    Segment(sa, XM, YT, LX, T);
    Segment(sg, XM, YM, LX, T);
    Segment(sd, XM, YB, LX, T);
    Segment(sf, XL, YU, T, LY);
    Segment(sb, XR, YU, T, LY);
    Segment(se, XL, YL, T, LY);
    Segment(sc, XR, YL, T, LY);
  }
}
