// Writing GIF: a picture of up to 256 colours keeps them exactly; a richer one
// gets a palette by median cut and is drawn in it with Floyd–Steinberg error
// diffusion. A transparent bitmap keeps its transparent colour as an extra
// palette entry that is never dithered.
#include "graphics/uDBitmap.h"

#include "base/core/uExceptions.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include <gif_lib.h>

namespace {

constexpr uint32_t MaskColor = 0xFFFFFF;

uint32_t ChannelOf(uint32_t L, int32_t Channel) { return (L >> (8 * Channel)) & 0xFF; }

// ---- Palette by median cut ----------------------------------------------------

// Colours are counted in bins of 5 bits a channel; a box is a range of bins.
constexpr int32_t BinBits = 5, BinSide = 1 << BinBits;

int32_t BinIndex(int32_t C0, int32_t C1, int32_t C2) { return (C2 << (2 * BinBits)) | (C1 << BinBits) | C0; }

struct TBin {
  uint32_t Count = 0;
  uint64_t Sum[3] = {0, 0, 0};
};

struct TBox {
  int32_t Lo[3], Hi[3];
  uint64_t Count;
};

class TMedianCut {
 public:
  explicit TMedianCut(const std::vector<TBin>& Bins) : FBins(Bins) {}

  std::vector<uint32_t> Palette(size_t MaxColors) {
    std::vector<TBox> Boxes{Shrink({{0, 0, 0}, {BinSide - 1, BinSide - 1, BinSide - 1}, 0})};
    while (Boxes.size() < MaxColors) {
      // The most populous box that can still be cut, weighted by its longest side.
      int64_t Best = -1;
      uint64_t BestScore = 0;
      for (size_t I = 0; I < Boxes.size(); ++I) {
        const uint64_t Score = Boxes[I].Count * uint64_t(LongestSide(Boxes[I]));
        if (Score > BestScore) BestScore = Score, Best = int64_t(I);
      }
      if (Best < 0) break;
      TBox Second{};
      if (!Split(Boxes[size_t(Best)], Second)) break;
      Boxes.push_back(Second);
    }
    std::vector<uint32_t> Result;
    for (const TBox& Box : Boxes) Result.push_back(MeanColor(Box));
    return Result;
  }

 private:
  int32_t LongestSide(const TBox& B) const {
    return std::max({B.Hi[0] - B.Lo[0], B.Hi[1] - B.Lo[1], B.Hi[2] - B.Lo[2]});
  }

  template <class Visit>
  void ForBins(const TBox& B, Visit V) const {
    for (int32_t C2 = B.Lo[2]; C2 <= B.Hi[2]; ++C2)
      for (int32_t C1 = B.Lo[1]; C1 <= B.Hi[1]; ++C1)
        for (int32_t C0 = B.Lo[0]; C0 <= B.Hi[0]; ++C0) V(C0, C1, C2, FBins[size_t(BinIndex(C0, C1, C2))]);
  }

  // The box cut down to the bins that hold colours, with its population.
  TBox Shrink(TBox B) const {
    TBox R{{BinSide, BinSide, BinSide}, {-1, -1, -1}, 0};
    ForBins(B, [&](int32_t C0, int32_t C1, int32_t C2, const TBin& Bin) {
      if (!Bin.Count) return;
      const int32_t C[3] = {C0, C1, C2};
      for (int K = 0; K < 3; ++K) R.Lo[K] = std::min(R.Lo[K], C[K]), R.Hi[K] = std::max(R.Hi[K], C[K]);
      R.Count += Bin.Count;
    });
    return R.Count ? R : B;
  }

  // Cuts the longest side where half the population lies below.
  bool Split(TBox& B, TBox& Second) const {
    int32_t Axis = 0;
    for (int K = 1; K < 3; ++K)
      if (B.Hi[K] - B.Lo[K] > B.Hi[Axis] - B.Lo[Axis]) Axis = K;
    if (B.Hi[Axis] == B.Lo[Axis]) return false;
    std::vector<uint64_t> Layer(size_t(BinSide), 0);
    ForBins(B, [&](int32_t C0, int32_t C1, int32_t C2, const TBin& Bin) {
      const int32_t C[3] = {C0, C1, C2};
      Layer[size_t(C[Axis])] += Bin.Count;
    });
    uint64_t Below = 0;
    int32_t Cut = B.Lo[Axis];
    for (; Cut < B.Hi[Axis] - 1; ++Cut) {
      Below += Layer[size_t(Cut)];
      if (2 * Below >= B.Count) break;
    }
    TBox First = B;
    Second = B;
    First.Hi[Axis] = Cut;
    Second.Lo[Axis] = Cut + 1;
    B = Shrink(First);
    Second = Shrink(Second);
    return true;
  }

  uint32_t MeanColor(const TBox& B) const {
    uint64_t Sum[3] = {0, 0, 0}, Count = 0;
    ForBins(B, [&](int32_t, int32_t, int32_t, const TBin& Bin) {
      for (int K = 0; K < 3; ++K) Sum[K] += Bin.Sum[K];
      Count += Bin.Count;
    });
    if (!Count) return 0;
    return uint32_t((Sum[0] + Count / 2) / Count) | uint32_t((Sum[1] + Count / 2) / Count) << 8 |
           uint32_t((Sum[2] + Count / 2) / Count) << 16;
  }

  const std::vector<TBin>& FBins;
};

// ---- Nearest palette entry, remembered per 6-bit cell -----------------------------

class TNearest {
 public:
  explicit TNearest(const std::vector<uint32_t>& Palette) : FPalette(Palette), FCache(size_t(1) << 18, -1) {}

  uint8_t Of(int32_t C0, int32_t C1, int32_t C2) {
    const size_t Cell = size_t((C2 >> 2) << 12 | (C1 >> 2) << 6 | (C0 >> 2));
    if (FCache[Cell] < 0) FCache[Cell] = Search((C0 & ~3) + 2, (C1 & ~3) + 2, (C2 & ~3) + 2);
    return uint8_t(FCache[Cell]);
  }

 private:
  int16_t Search(int32_t C0, int32_t C1, int32_t C2) const {
    int32_t Best = 0, BestDistance = INT32_MAX;
    for (size_t I = 0; I < FPalette.size(); ++I) {
      const int32_t D0 = C0 - int32_t(ChannelOf(FPalette[I], 0)), D1 = C1 - int32_t(ChannelOf(FPalette[I], 1)),
                    D2 = C2 - int32_t(ChannelOf(FPalette[I], 2));
      const int32_t Distance = D0 * D0 + D1 * D1 + D2 * D2;
      if (Distance < BestDistance) BestDistance = Distance, Best = int32_t(I);
    }
    return int16_t(Best);
  }

  const std::vector<uint32_t>& FPalette;
  std::vector<int16_t> FCache;
};

// ---- Indexed picture ----------------------------------------------------------------

struct TIndexed {
  std::vector<uint32_t> Palette;  // pixel values (blue in the low byte)
  std::vector<uint8_t> Pixels;    // one index a pixel, rows from the top
  int32_t TransparentIndex = -1;
};

// The exact colours when there are at most MaxColors of them.
bool ExactColors(const TDBitmap& Bmp, bool Keyed, uint32_t Key, size_t MaxColors, TIndexed& Out) {
  std::vector<uint32_t>& Colors = Out.Palette;
  for (int32_t Y = 0; Y < Bmp.Height(); ++Y) {
    const TRGBA* P = Bmp.GetPixelAddr(0, Y);
    for (int32_t X = 0; X < Bmp.Width(); ++X) {
      const uint32_t L = P[X].L & MaskColor;
      if (Keyed && L == Key) continue;
      const auto It = std::lower_bound(Colors.begin(), Colors.end(), L);
      if (It != Colors.end() && *It == L) continue;
      if (Colors.size() == MaxColors) return false;
      Colors.insert(It, L);
    }
  }
  if (Colors.empty()) Colors.push_back(Key);
  const size_t W = size_t(Bmp.Width());
  Out.Pixels.resize(W * size_t(Bmp.Height()));
  const ptrdiff_t Sorted = ptrdiff_t(Colors.size());  // the transparent entry goes after the sorted ones
  if (Keyed) Out.TransparentIndex = int32_t(Colors.size()), Colors.push_back(Key);
  for (int32_t Y = 0; Y < Bmp.Height(); ++Y) {
    const TRGBA* P = Bmp.GetPixelAddr(0, Y);
    for (size_t X = 0; X < W; ++X) {
      const uint32_t L = P[X].L & MaskColor;
      const auto Found = std::lower_bound(Colors.begin(), Colors.begin() + Sorted, L);
      Out.Pixels[size_t(Y) * W + X] = uint8_t(Keyed && L == Key ? Out.TransparentIndex : Found - Colors.begin());
    }
  }
  return true;
}

// Floyd–Steinberg: each pixel's error goes 7/16 right, 3/16 down-left, 5/16 down
// and 1/16 down-right. Transparent pixels neither take nor pass on any error.
void DitheredColors(const TDBitmap& Bmp, bool Keyed, uint32_t Key, size_t MaxColors, TIndexed& Out) {
  std::vector<TBin> Bins(size_t(1) << (3 * BinBits));
  for (int32_t Y = 0; Y < Bmp.Height(); ++Y) {
    const TRGBA* P = Bmp.GetPixelAddr(0, Y);
    for (int32_t X = 0; X < Bmp.Width(); ++X) {
      const uint32_t L = P[X].L & MaskColor;
      if (Keyed && L == Key) continue;
      TBin& Bin = Bins[size_t(BinIndex(int32_t(ChannelOf(L, 0) >> 3), int32_t(ChannelOf(L, 1) >> 3),
                                       int32_t(ChannelOf(L, 2) >> 3)))];
      ++Bin.Count;
      for (int K = 0; K < 3; ++K) Bin.Sum[K] += ChannelOf(L, K);
    }
  }
  Out.Palette = TMedianCut(Bins).Palette(MaxColors);
  TNearest Nearest(Out.Palette);
  const int32_t W = Bmp.Width();
  Out.Pixels.resize(size_t(W) * size_t(Bmp.Height()));
  if (Keyed) Out.TransparentIndex = int32_t(Out.Palette.size()), Out.Palette.push_back(Key);
  // Errors in sixteenths, with one spare cell at each end of the row.
  std::vector<std::array<int32_t, 3>> This(size_t(W) + 2), Next(size_t(W) + 2);
  for (int32_t Y = 0; Y < Bmp.Height(); ++Y) {
    std::fill(Next.begin(), Next.end(), std::array<int32_t, 3>{0, 0, 0});
    const TRGBA* P = Bmp.GetPixelAddr(0, Y);
    for (int32_t X = 0; X < W; ++X) {
      const uint32_t L = P[X].L & MaskColor;
      uint8_t& Index = Out.Pixels[size_t(Y) * size_t(W) + size_t(X)];
      if (Keyed && L == Key) {
        Index = uint8_t(Out.TransparentIndex);
        continue;
      }
      int32_t Want[3];
      for (int K = 0; K < 3; ++K) Want[K] = std::clamp(int32_t(ChannelOf(L, K)) + This[size_t(X) + 1][K] / 16, 0, 255);
      Index = Nearest.Of(Want[0], Want[1], Want[2]);
      for (int K = 0; K < 3; ++K) {
        const int32_t Error = Want[K] - int32_t(ChannelOf(Out.Palette[Index], K));
        This[size_t(X) + 2][K] += Error * 7;
        Next[size_t(X)][K] += Error * 3;
        Next[size_t(X) + 1][K] += Error * 5;
        Next[size_t(X) + 2][K] += Error;
      }
    }
    std::swap(This, Next);
  }
}

int GifWrite(GifFileType* Gif, const GifByteType* Data, int Count) {
  static_cast<QByteArray*>(Gif->UserData)->append(reinterpret_cast<const char*>(Data), Count);
  return Count;
}

}  // namespace

QByteArray TDBitmap::WriteGIF() const {
  if (FWidth > 65535 || FHeight > 65535) throw EInOutError(QStringLiteral("Picture format not supported."));
  const bool Keyed = Transparent && TransparentColor != clNone;
  const uint32_t Key = Keyed ? ColorToRGBStack(TransparentColor) : 0;
  const size_t MaxColors = Keyed ? 255 : 256;
  TIndexed Picture;
  if (!ExactColors(*this, Keyed, Key, MaxColors, Picture)) {
    Picture = TIndexed();
    DitheredColors(*this, Keyed, Key, MaxColors, Picture);
  }
  // giflib wants a power of two entries, at least 2.
  int32_t MapSize = 2;
  while (size_t(MapSize) < Picture.Palette.size()) MapSize *= 2;
  std::vector<GifColorType> Colors(size_t(MapSize), GifColorType{0, 0, 0});
  for (size_t I = 0; I < Picture.Palette.size(); ++I) {
    const uint32_t L = Picture.Palette[I];
    Colors[I] = GifColorType{GifByteType(ChannelOf(L, 2)), GifByteType(ChannelOf(L, 1)), GifByteType(ChannelOf(L, 0))};
  }

  QByteArray Bytes;
  int Error = 0;
  GifFileType* Gif = EGifOpen(&Bytes, GifWrite, &Error);
  if (!Gif) throw EInOutError(QString::fromUtf8(GifErrorString(Error)));
  ColorMapObject* Map = GifMakeMapObject(MapSize, Colors.data());
  bool Done = Map != nullptr;
  EGifSetGifVersion(Gif, true);
  Done = Done && EGifPutScreenDesc(Gif, FWidth, FHeight, 8, 0, Map) == GIF_OK;
  if (Done && Picture.TransparentIndex >= 0) {
    GraphicsControlBlock Control{DISPOSAL_UNSPECIFIED, false, 0, Picture.TransparentIndex};
    GifByteType Extension[4];
    const size_t Length = EGifGCBToExtension(&Control, Extension);
    Done = EGifPutExtension(Gif, GRAPHICS_EXT_FUNC_CODE, int(Length), Extension) == GIF_OK;
  }
  Done = Done && EGifPutImageDesc(Gif, 0, 0, FWidth, FHeight, false, nullptr) == GIF_OK;
  for (int32_t Y = 0; Done && Y < FHeight; ++Y)
    Done = EGifPutLine(Gif, &Picture.Pixels[size_t(Y) * size_t(FWidth)], FWidth) == GIF_OK;
  const int Reason = Gif->Error;
  if (EGifCloseFile(Gif, &Error) == GIF_ERROR && Done) Done = false;
  GifFreeMapObject(Map);
  if (!Done) throw EInOutError(QString::fromUtf8(GifErrorString(Reason ? Reason : Error)));
  return Bytes;
}
