// Area-averaging scaling of TDBitmap.
//
// Destination column i covers the units [i × w, (i + 1) × w) of the source's width
// w, and source column s the units [s × NewX, (s + 1) × NewX); rows alike. Every
// source pixel adds its channels times the overlap area to each destination pixel
// it touches, so the weights of one destination pixel add up to w × h, and the
// result is the sum divided by w × h, rounded half up.
//
// The area is separable: each source row is first reduced across to NewX column
// sums (weights of one axis), and those are added down with the other axis's
// weights. A source row is reduced once and kept while the next destination row
// still needs it. The four sums of a pixel (three channels and the weight of the
// key colour, carried in the fourth byte) sit side by side, so that SSE4.1
// multiply-adds handle all four at once; 32-bit lanes hold every sum while
// w × h × 256 < 2^32, and larger pictures take 64-bit lanes without SIMD.
//
// When the picture shrinks vertically and the processor has AVX2, the order turns
// around: the source rows of one destination row are first added down, two rows
// per 16-bit multiply-add, and the one resulting row is reduced across. Each
// destination row then reduces a single row instead of every source row; the
// sums, and so the pixels, are the same.
#include "graphics/uDBitmap.h"

#include <QtGlobal>
#include <immintrin.h>

#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

constexpr uint32_t MaskColor = 0x00FFFFFF;

inline const uint32_t* RowOf(const TRGBA* Data, int32_t ByteX, int32_t Y) {
  return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(Data) + int64_t(Y) * ByteX);
}

// How the source cells of one axis cover the destination cells: cell i takes
// Count[i] source cells from First[i] on, their overlaps (adding up to Src) at
// Weight[Offset[i]...].
struct TCover {
  std::vector<int32_t> First, Count, Offset;
  std::vector<uint32_t> Weight;
  TCover(int32_t Dst, int32_t Src) : First(size_t(Dst)), Count(size_t(Dst)), Offset(size_t(Dst)) {
    for (int32_t I = 0; I < Dst; ++I) {
      const int64_t Lo = int64_t(I) * Src, Hi = Lo + Src;
      const int32_t S0 = int32_t(Lo / Dst), S1 = int32_t((Hi - 1) / Dst);
      First[size_t(I)] = S0;
      Count[size_t(I)] = S1 - S0 + 1;
      Offset[size_t(I)] = int32_t(Weight.size());
      for (int32_t S = S0; S <= S1; ++S)
        Weight.push_back(uint32_t(std::min(Hi, int64_t(S + 1) * Dst) - std::max(Lo, int64_t(S) * Dst)));
    }
  }
};

// ---- Kernels: four lanes per destination pixel (channels 0, 1, 2, key weight) --------

// Reduces one source row across: H[4i + k] = sum of weight × byte k over the cells of column i.
template <class T>
void ReduceRow(const uint32_t* Row, const TCover& Cols, T* H) {
  const int32_t N = int32_t(Cols.First.size());
  for (int32_t I = 0; I < N; ++I) {
    const uint32_t* P = Row + Cols.First[size_t(I)];
    const uint32_t* W = Cols.Weight.data() + Cols.Offset[size_t(I)];
    T S0 = 0, S1 = 0, S2 = 0, S3 = 0;
    for (int32_t S = 0; S < Cols.Count[size_t(I)]; ++S) {
      const T Wt = W[S];
      const uint32_t L = P[S];
      S0 += Wt * (L & 0xFF), S1 += Wt * ((L >> 8) & 0xFF), S2 += Wt * ((L >> 16) & 0xFF), S3 += Wt * (L >> 24);
    }
    T* Out = H + 4 * size_t(I);
    Out[0] = S0, Out[1] = S1, Out[2] = S2, Out[3] = S3;
  }
}

// Acc += Wy × H over Count lanes.
template <class T>
void AddDown(T* Acc, const T* H, uint32_t Wy, size_t Count) {
  for (size_t J = 0; J < Count; ++J) Acc[J] += T(Wy) * H[J];
}

// The columns for ReduceRowSse41 in one array, each with its weights in pairs:
// eight 16-bit lanes (w0, w1) × 4 per pair of source pixels, (w, 0) × 4 for an
// odd last one.
struct TPairWeights {
  struct TColumn {
    int32_t First, Count, Lane;
  };
  std::vector<TColumn> Columns;
  std::vector<int16_t> Lanes;
  explicit TPairWeights(const TCover& Cols) : Columns(Cols.First.size()) {
    for (size_t I = 0; I < Cols.First.size(); ++I) {
      Columns[I] = {Cols.First[I], Cols.Count[I], int32_t(Lanes.size())};
      const uint32_t* W = Cols.Weight.data() + Cols.Offset[I];
      for (int32_t S = 0; S < Cols.Count[I]; S += 2) {
        const int16_t W0 = int16_t(W[S]), W1 = int16_t(S + 1 < Cols.Count[I] ? W[S + 1] : 0);
        for (int N = 0; N < 4; ++N) Lanes.push_back(W0), Lanes.push_back(W1);
      }
    }
  }
  // Every weight must fit a signed 16-bit lane.
  static bool Fits(const TCover& Cols) {
    return std::all_of(Cols.Weight.begin(), Cols.Weight.end(), [](uint32_t W) { return W < 32768; });
  }
};

// Two source pixels at a time: their bytes are spread to 16-bit lanes (b0, b1, g0,
// g1, r0, r1, k0, k1), and one multiply-add with (w0, w1) per lane pair gives the
// four weighted sums of both pixels.
__attribute__((target("sse4.1"))) void ReduceRowSse41(const uint32_t* Row, const TPairWeights& Pairs,
                                                       uint32_t* H) {
  const __m128i Spread = _mm_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
  const TPairWeights::TColumn* Column = Pairs.Columns.data();
  const TPairWeights::TColumn* const End = Column + Pairs.Columns.size();
  const int16_t* const Lanes = Pairs.Lanes.data();
  for (; Column != End; ++Column, H += 4) {
    const uint32_t* P = Row + Column->First;
    const int16_t* W = Lanes + Column->Lane;
    const int32_t Count = Column->Count;
    __m128i Sum = _mm_setzero_si128();
    int32_t S = 0;
    for (; S + 1 < Count; S += 2, W += 8) {
      const __m128i Two = _mm_shuffle_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(P + S)), Spread);
      Sum = _mm_add_epi32(Sum, _mm_madd_epi16(Two, _mm_loadu_si128(reinterpret_cast<const __m128i*>(W))));
    }
    if (S < Count) {  // the odd last pixel; nothing past the row is read
      const __m128i One = _mm_shuffle_epi8(_mm_cvtsi32_si128(int(P[S])), Spread);
      Sum = _mm_add_epi32(Sum, _mm_madd_epi16(One, _mm_loadu_si128(reinterpret_cast<const __m128i*>(W))));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(H), Sum);
  }
}

__attribute__((target("sse4.1"))) void AddDownSse41(uint32_t* Acc, const uint32_t* H, uint32_t Wy, size_t Count) {
  const __m128i Weight = _mm_set1_epi32(int(Wy));
  for (size_t J = 0; J < Count; J += 4) {
    auto* A = reinterpret_cast<__m128i*>(Acc + J);
    const __m128i Product = _mm_mullo_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(H + J)), Weight);
    _mm_storeu_si128(A, _mm_add_epi32(_mm_loadu_si128(A), Product));
  }
}

// Two 16-bit weights in one 32-bit lane, as a multiply-add pairs them.
inline int32_t PairOf(uint32_t W0, uint32_t W1) { return int32_t(W0 | (W1 << 16)); }

// Sums[4x + k] = sum over the row pairs p of W0 × byte k of Rows[2p][x] + W1 × byte k
// of Rows[2p + 1][x], with Pair[p] = PairOf(W0, W1), for N pixels. The bytes of two
// rows are interleaved so one multiply-add weighs both; a chunk of four pixels
// keeps its sums in registers until every row has been added.
__attribute__((target("avx2"))) void SumRowsAvx2(uint32_t* Sums, const uint32_t* const* Rows, const int32_t* Pair,
                                                  int32_t Pairs, int32_t N) {
  int32_t X = 0;
  for (; X + 4 <= N; X += 4) {
    __m256i Lo = _mm256_setzero_si256(), Hi = _mm256_setzero_si256();
    for (int32_t P = 0; P < Pairs; ++P) {
      const __m256i W = _mm256_set1_epi32(Pair[P]);
      const __m128i RA = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Rows[2 * P] + X));
      const __m128i RB = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Rows[2 * P + 1] + X));
      Lo = _mm256_add_epi32(Lo, _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_unpacklo_epi8(RA, RB)), W));
      Hi = _mm256_add_epi32(Hi, _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_unpackhi_epi8(RA, RB)), W));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Sums + 4 * X), Lo);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Sums + 4 * X + 8), Hi);
  }
  for (; X < N; ++X)
    for (int K = 0; K < 4; ++K) {
      uint32_t Sum = 0;
      for (int32_t P = 0; P < Pairs; ++P)
        Sum += (uint32_t(Pair[P]) & 0xFFFF) * ((Rows[2 * P][X] >> (8 * K)) & 0xFF) +
               (uint32_t(Pair[P]) >> 16) * ((Rows[2 * P + 1][X] >> (8 * K)) & 0xFF);
      Sums[4 * X + K] = Sum;
    }
}

// H[4i + k] = sum of weight × Acc[4s + k] over the source columns s of column i.
__attribute__((target("avx2"))) void ReduceSumsAvx2(const uint32_t* Acc, const TCover& Cols, uint32_t* H) {
  const int32_t N = int32_t(Cols.First.size());
  for (int32_t I = 0; I < N; ++I, H += 4) {
    const uint32_t* P = Acc + 4 * size_t(Cols.First[size_t(I)]);
    const uint32_t* W = Cols.Weight.data() + Cols.Offset[size_t(I)];
    const int32_t Count = Cols.Count[size_t(I)];
    __m128i Sum = _mm_setzero_si128();
    for (int32_t S = 0; S < Count; ++S, P += 4)
      Sum = _mm_add_epi32(Sum, _mm_mullo_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P)),
                                               _mm_set1_epi32(int32_t(W[S]))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(H), Sum);
  }
}

// OHM_PIXEL_NO_AVX2 in the environment keeps the SSE4.1 path, to test and time it.
bool HasAvx2() {
  static const bool Has = __builtin_cpu_supports("avx2") && qEnvironmentVariableIsEmpty("OHM_PIXEL_NO_AVX2");
  return Has;
}

bool HasSse41() {
  static const bool Has = __builtin_cpu_supports("sse4.1");
  return Has;
}

// Exact division by a fixed divisor D through a multiply: floor(N / D) equals the
// high half of N × M with M = floor((2^64 − 1) / D) + 1 whenever N × D < 2^64,
// which holds here (N < 256 × D and D ≤ 2^28).
class TDivider {
 public:
  explicit TDivider(uint64_t D) : FOne(D == 1), FM(D == 1 ? 0 : ~uint64_t(0) / D + 1) {}
  uint32_t operator()(uint64_t N) const {
    return FOne ? uint32_t(N) : uint32_t((static_cast<unsigned __int128>(N) * FM) >> 64);
  }

 private:
  bool FOne;
  uint64_t FM;
};

// The rows of one scaling, with lanes of type T.
template <class T>
class TAreaScaler {
 public:
  TAreaScaler(const TDBitmap& Source, int32_t NewX, int32_t NewY, bool WithKey, uint32_t Key)
      : FSource(Source), FCols(NewX, Source.Width()), FRows(NewY, Source.Height()), FWithKey(WithKey),
        FKey(Key), FArea(uint64_t(Source.Width()) * uint64_t(Source.Height())), FDivide(FArea),
        FLanes(4 * size_t(NewX)), FAcc(FLanes), FMarked(WithKey ? size_t(Source.Width()) : 0),
        FSimd(std::is_same_v<T, uint32_t> && HasSse41() && TPairWeights::Fits(FCols)),
        FPairs(FSimd ? TPairWeights(FCols) : TPairWeights(TCover(0, 1))),
        FDownFirst(std::is_same_v<T, uint32_t> && NewY < Source.Height() && HasAvx2() && TPairWeights::Fits(FRows)) {
    if (FDownFirst) {
      FColumnSums.resize(4 * size_t(Source.Width()));
      if (WithKey) {
        const int32_t Most = *std::max_element(FRows.Count.begin(), FRows.Count.end());
        FMarkedRows.assign(size_t(Most), std::vector<uint32_t>(size_t(Source.Width())));
      }
    } else {
      for (auto& Slot : FCache) Slot.Sums.resize(FLanes);
    }
  }

  // Destination row C into Out.
  void Row(int32_t C, uint32_t* Out) {
    if constexpr (std::is_same_v<T, uint32_t>) {
      if (FDownFirst) {
        SumDownFirst(C);
        Finish(Out);
        return;
      }
    }
    std::fill(FAcc.begin(), FAcc.end(), T(0));
    for (int32_t S = 0; S < FRows.Count[size_t(C)]; ++S) {
      const T* H = Reduced(FRows.First[size_t(C)] + S);
      const uint32_t Wy = FRows.Weight[size_t(FRows.Offset[size_t(C)] + S)];
      if constexpr (std::is_same_v<T, uint32_t>) {
        if (FSimd) {
          AddDownSse41(FAcc.data(), H, Wy, FLanes);
          continue;
        }
      }
      AddDown(FAcc.data(), H, Wy, FLanes);
    }
    Finish(Out);
  }

 private:
  struct TSlot {
    int32_t Y = -1;
    std::vector<T> Sums;
  };

  // The channel sums of destination row C into FAcc, adding the source rows down first.
  void SumDownFirst(int32_t C) {
    const int32_t First = FRows.First[size_t(C)], Count = FRows.Count[size_t(C)];
    const uint32_t* Wy = FRows.Weight.data() + FRows.Offset[size_t(C)];
    FPairRows.clear();
    FPairWeights.clear();
    for (int32_t S = 0; S < Count; S += 2) {
      FPairRows.push_back(SourceRow(First + S, FWithKey ? FMarkedRows[size_t(S)].data() : nullptr));
      if (S + 1 < Count) {
        FPairRows.push_back(SourceRow(First + S + 1, FWithKey ? FMarkedRows[size_t(S + 1)].data() : nullptr));
        FPairWeights.push_back(PairOf(Wy[S], Wy[S + 1]));
      } else {  // an odd last row goes with itself at weight 0
        FPairRows.push_back(FPairRows.back());
        FPairWeights.push_back(PairOf(Wy[S], 0));
      }
    }
    SumRowsAvx2(FColumnSums.data(), FPairRows.data(), FPairWeights.data(), int32_t(FPairWeights.size()),
                FSource.Width());
    ReduceSumsAvx2(FColumnSums.data(), FCols, FAcc.data());
  }

  // Source row Y as the kernels read it: with a key colour, its pixels carry 1 in
  // the fourth byte (written to Marked), so that lane sums their weight.
  const uint32_t* SourceRow(int32_t Y, uint32_t* Marked) {
    const uint32_t* Row = RowOf(FSource.Data(), FSource.ByteX(), Y);
    if (!FWithKey) return Row;
    for (int32_t X = 0; X < FSource.Width(); ++X) {
      const uint32_t L = Row[X] & MaskColor;
      Marked[X] = L | (uint32_t(L == FKey) << 24);
    }
    return Marked;
  }

  // The pixels of a destination row from its sums in FAcc.
  void Finish(uint32_t* Out) const {
    const uint64_t Half = FArea / 2;
    for (size_t I = 0; I < FLanes / 4; ++I) {
      const T* A = &FAcc[4 * I];
      // A key colour that covers half the pixel wins; one that does not touch the
      // pixel never does (half of a single unit would otherwise be 0).
      if (FWithKey && A[3] > 0 && A[3] >= Half) {
        Out[I] = FKey;
        continue;
      }
      Out[I] = FDivide(A[0] + Half) | (FDivide(A[1] + Half) << 8) | (FDivide(A[2] + Half) << 16);
    }
  }

  // The across-sums of source row Y; the two most recent rows are kept, which is
  // every row two neighbouring destination rows share.
  const T* Reduced(int32_t Y) {
    for (TSlot& Slot : FCache)
      if (Slot.Y == Y) return Slot.Sums.data();
    TSlot& Slot = FCache[FNext];
    FNext ^= 1;
    Slot.Y = Y;
    const uint32_t* Row = SourceRow(Y, FMarked.data());
    if constexpr (std::is_same_v<T, uint32_t>) {
      if (FSimd) {
        ReduceRowSse41(Row, FPairs, Slot.Sums.data());
        return Slot.Sums.data();
      }
    }
    ReduceRow(Row, FCols, Slot.Sums.data());
    return Slot.Sums.data();
  }

  const TDBitmap& FSource;
  const TCover FCols, FRows;
  const bool FWithKey;
  const uint32_t FKey;
  const uint64_t FArea;
  const TDivider FDivide;
  const size_t FLanes;
  std::vector<T> FAcc;
  std::vector<uint32_t> FMarked;  // a source row with key marks in the fourth byte
  const bool FSimd;  // 32-bit lanes on a processor with SSE4.1, weights below 2^15
  const TPairWeights FPairs;
  const bool FDownFirst;  // 32-bit lanes, shrinking vertically, AVX2, row weights below 2^15
  std::vector<uint32_t> FColumnSums;  // down-first: the source rows added down, 4 lanes per column
  std::vector<std::vector<uint32_t>> FMarkedRows;  // down-first with a key: the marked source rows
  std::vector<const uint32_t*> FPairRows;            // down-first: the rows of one destination row, in pairs
  std::vector<int32_t> FPairWeights;                 // down-first: their weights, PairOf each pair
  TSlot FCache[2];
  int FNext = 0;
};

// Scales Source into Target row by row, asking Interrupt before each row.
template <class T>
void ScaleRows(const TDBitmap& Source, TDBitmap& Target, bool WithKey, uint32_t Key,
               const TInterruptProcedure& Interrupt) {
  const int32_t NewX = Target.Width(), NewY = Target.Height();
  TAreaScaler<T> Scaler(Source, NewX, NewY, WithKey, Key);
  for (int32_t C = 0; C < NewY; ++C) {
    if (Interrupt && Interrupt(int32_t((int64_t(C) * 1024) / NewY))) return;
    Scaler.Row(C, &Target.GetPixelAddr(0, C)->L);
  }
}

}  // namespace

void TDBitmap::Resize(int32_t NewX, int32_t NewY, const TDBitmap* BmpS,
                      const TInterruptProcedure& InterruptProcedure) {
  if (NewX <= 0 || NewY <= 0) return;
  const TDBitmap* Source = BmpS ? BmpS : this;
  const int32_t W = Source->FWidth, H = Source->FHeight;
  if (NewX == W && NewY == H) {
    if (Source != this) FromBitmap(*Source);
    return;
  }
  if (W < 1 || H < 1) {
    SetSize(NewX, NewY, clNone);
    return;
  }
  // Scaling a bitmap into itself goes through a new one that takes its place at the end.
  std::unique_ptr<TDBitmap> Scratch;
  TDBitmap* Target = this;
  if (Source == this) {
    Scratch = std::make_unique<TDBitmap>();
    Scratch->ChangeRB = ChangeRB;
    Target = Scratch.get();
  }
  Target->SetSize(NewX, NewY, clNone);
  if (!Target->FData) return;  // reported by SetSize
  Target->Transparent = Source->Transparent;
  Target->TransparentColor = Source->TransparentColor;

  const bool WithKey = Source->Transparent && Source->TransparentColor != clNone;
  const uint32_t Key = WithKey ? Source->ColorToRGBStack(Source->TransparentColor) : 0;
  // Every lane sum stays below 256 × w × h.
  if (uint64_t(W) * uint64_t(H) < (uint64_t(1) << 24))
    ScaleRows<uint32_t>(*Source, *Target, WithKey, Key, InterruptProcedure);
  else
    ScaleRows<uint64_t>(*Source, *Target, WithKey, Key, InterruptProcedure);

  if (Scratch) {
    std::swap(FWidth, Scratch->FWidth);
    std::swap(FHeight, Scratch->FHeight);
    std::swap(FByteX, Scratch->FByteX);
    std::swap(FMemory, Scratch->FMemory);
    std::swap(FData, Scratch->FData);
    std::swap(FImage, Scratch->FImage);
    Transparent = Scratch->Transparent;
    TransparentColor = Scratch->TransparentColor;
    SetFullRect();
  }
}
