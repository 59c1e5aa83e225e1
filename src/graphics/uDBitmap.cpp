// Pixel loops of TDBitmap.
//
// Notation: D is the destination pixel, S the colour's (fills) or the source's
// (copies) pixel value, both as 32-bit words in the bitmap's byte order; every
// formula is per channel over the three colour bytes, and the fourth byte of D is
// kept except by ef16. Each effect is a small operation struct whose Apply(D, S)
// carries its formula in a comment; the row loops below are templates over those
// structs, so every effect gets a loop of its own with the operation inlined.
// Two channels are worked on at once where that is exact: red and blue sit in
// 16-bit lanes of 0x00FF00FF, so sums up to 16 × 255 never touch the other lane.
// The common effects also have ApplyV, the same formula on a vector register:
// four pixels in SSE2 (the x86-64 baseline), eight in AVX2 where the processor
// has it. ApplyV and the row loops are written once, as templates over the
// register type, on a few helpers that hold the instruction set; the row loops
// take the widest register there is and finish each row with Apply.
#include "graphics/uDBitmap.h"

#include "base/core/uExceptions.h"
#include "base/messages/uMsg.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#define OHM_PIXEL_SSE2 1
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)  // clang lacks the GCC target pragma
#include <immintrin.h>
#define OHM_PIXEL_AVX2 1
#endif
#endif
#include <new>
#include <type_traits>
#include <vector>

uint32_t EffectDifSum = 0;

namespace {

constexpr uint32_t MaskRB = 0x00FF00FF;
constexpr uint32_t MaskG = 0x0000FF00;
constexpr uint32_t MaskColor = 0x00FFFFFF;
constexpr uint32_t MaskA = 0xFF000000;



// ---- Registers -------------------------------------------------------------------
//
// Each helper stands for one instruction, once on __m128i (SSE2, four pixels) and
// once on __m256i (AVX2, eight pixels); the formulas and row loops use nothing
// else. GCC compiles a function for the target of the place that defines it, so
// the templates over the register type are baseline code even for __m256i. They
// are always inlined (OHM_VECTOR_INLINE): their 256-bit forms then only ever
// exist inside the AVX2 functions that call them, at every optimisation level,
// and a standalone baseline copy, which would pass 256-bit registers in another
// way (GCC's -Wpsabi warning), is never made. They take registers by reference,
// as GCC remarks on a 256-bit argument of baseline code even then.

#if OHM_PIXEL_SSE2
#define OHM_VECTOR_INLINE [[gnu::always_inline]] inline

template <class V>
V Splat(uint32_t X);  // X in every 32-bit lane
template <class V>
V Splat16(uint16_t X);  // X in every 16-bit lane
template <class V>
V Load(const uint32_t* P);

// How the row loops use a register of Bytes bytes: Lanes pixels in each, Unroll
// registers a round, and Blocks: whether keyed rows go first in blocks of four
// registers. Keyed by size, as a register type's attributes do not survive as a
// template argument.
template <size_t Bytes>
struct TWidth;
template <class V>
using TWidthOf = TWidth<sizeof(V)>;

// The byte operations are unsigned and saturating where named so; unpacking
// interleaves the bytes of A and B from the low or high half of each 128-bit
// lane, and Pack16 narrows 16-bit lanes to bytes with unsigned saturation.
template <>
inline __m128i Splat<__m128i>(uint32_t X) { return _mm_set1_epi32(static_cast<int32_t>(X)); }
template <>
inline __m128i Splat16<__m128i>(uint16_t X) { return _mm_set1_epi16(static_cast<int16_t>(X)); }
template <>
inline __m128i Load<__m128i>(const uint32_t* P) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(P)); }
inline void Store(uint32_t* P, __m128i A) { _mm_storeu_si128(reinterpret_cast<__m128i*>(P), A); }
inline __m128i AndV(__m128i A, __m128i B) { return _mm_and_si128(A, B); }
inline __m128i OrV(__m128i A, __m128i B) { return _mm_or_si128(A, B); }
inline __m128i XorV(__m128i A, __m128i B) { return _mm_xor_si128(A, B); }
inline __m128i AddSat8(__m128i A, __m128i B) { return _mm_adds_epu8(A, B); }
inline __m128i SubSat8(__m128i A, __m128i B) { return _mm_subs_epu8(A, B); }
inline __m128i Sub8(__m128i A, __m128i B) { return _mm_sub_epi8(A, B); }
inline __m128i Avg8(__m128i A, __m128i B) { return _mm_avg_epu8(A, B); }
inline __m128i UnpackLo8(__m128i A, __m128i B) { return _mm_unpacklo_epi8(A, B); }
inline __m128i UnpackHi8(__m128i A, __m128i B) { return _mm_unpackhi_epi8(A, B); }
inline __m128i Pack16(__m128i A, __m128i B) { return _mm_packus_epi16(A, B); }
inline __m128i Mul16(__m128i A, __m128i B) { return _mm_mullo_epi16(A, B); }
inline __m128i Add16(__m128i A, __m128i B) { return _mm_add_epi16(A, B); }
template <int N>
inline __m128i Shr16(__m128i A) { return _mm_srli_epi16(A, N); }
inline __m128i CmpEq32(__m128i A, __m128i B) { return _mm_cmpeq_epi32(A, B); }
// A in the lanes where Mask is all ones, else B; SSE2 has no blend instruction.
inline __m128i Select(__m128i Mask, __m128i A, __m128i B) { return OrV(AndV(Mask, A), _mm_andnot_si128(Mask, B)); }
// SSE2 rows run the plain loop: the blocks and the unrolling are tuned for AVX2.
template <>
struct TWidth<16> {
  static constexpr int32_t Lanes = 4, Unroll = 1;
  static constexpr bool Blocks = false;
};

#if OHM_PIXEL_AVX2
// Everything up to pop_options is compiled for AVX2 and only called when the
// processor reports it.
#pragma GCC push_options
#pragma GCC target("avx2")
template <>
inline __m256i Splat<__m256i>(uint32_t X) { return _mm256_set1_epi32(static_cast<int32_t>(X)); }
template <>
inline __m256i Splat16<__m256i>(uint16_t X) { return _mm256_set1_epi16(static_cast<int16_t>(X)); }
template <>
inline __m256i Load<__m256i>(const uint32_t* P) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(P)); }
inline void Store(uint32_t* P, __m256i A) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(P), A); }
inline __m256i AndV(__m256i A, __m256i B) { return _mm256_and_si256(A, B); }
inline __m256i OrV(__m256i A, __m256i B) { return _mm256_or_si256(A, B); }
inline __m256i XorV(__m256i A, __m256i B) { return _mm256_xor_si256(A, B); }
inline __m256i AddSat8(__m256i A, __m256i B) { return _mm256_adds_epu8(A, B); }
inline __m256i SubSat8(__m256i A, __m256i B) { return _mm256_subs_epu8(A, B); }
inline __m256i Sub8(__m256i A, __m256i B) { return _mm256_sub_epi8(A, B); }
inline __m256i Avg8(__m256i A, __m256i B) { return _mm256_avg_epu8(A, B); }
inline __m256i UnpackLo8(__m256i A, __m256i B) { return _mm256_unpacklo_epi8(A, B); }
inline __m256i UnpackHi8(__m256i A, __m256i B) { return _mm256_unpackhi_epi8(A, B); }
inline __m256i Pack16(__m256i A, __m256i B) { return _mm256_packus_epi16(A, B); }
inline __m256i Mul16(__m256i A, __m256i B) { return _mm256_mullo_epi16(A, B); }
inline __m256i Add16(__m256i A, __m256i B) { return _mm256_add_epi16(A, B); }
template <int N>
inline __m256i Shr16(__m256i A) { return _mm256_srli_epi16(A, N); }
inline __m256i CmpEq32(__m256i A, __m256i B) { return _mm256_cmpeq_epi32(A, B); }
inline __m256i Select(__m256i Mask, __m256i A, __m256i B) { return _mm256_blendv_epi8(B, A, Mask); }
inline bool AllZero(__m256i A) { return _mm256_testz_si256(A, A) != 0; }
template <>
struct TWidth<32> {
  static constexpr int32_t Lanes = 8, Unroll = 2;
  static constexpr bool Blocks = true;
};
#pragma GCC pop_options
// The 256-bit forms of the templates below are only ever inlined into AVX2 code.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

// R's colour bytes with D's fourth byte.
template <class V>
OHM_VECTOR_INLINE V KeepFourth(const V& D, const V& R) {
  return OrV(AndV(R, Splat<V>(MaskColor)), AndV(D, Splat<V>(MaskA)));
}
#endif

// ---- Effect operations -------------------------------------------------------

// (K × S + (16 − K) × D + Bias) / 16; Bias 0 truncates (fills and copies),
// 8 rounds halves up (per-pixel routines).
template <uint32_t K, uint32_t Bias>
struct OpBlend {
  static uint32_t Apply(uint32_t D, uint32_t S) {
    const uint32_t RB = (((S & MaskRB) * K + (D & MaskRB) * (16 - K) + Bias * 0x00010001u) >> 4) & MaskRB;
    const uint32_t G = (((S & MaskG) * K + (D & MaskG) * (16 - K) + (Bias << 8)) >> 4) & MaskG;
    return RB | G | (D & MaskA);
  }
#if OHM_PIXEL_SSE2
  // Each byte widened to 16 bits, where K × S + (16 − K) × D ≤ 4080 fits;
  // unpacking and packing both stay within 128-bit lanes, so pixel order survives.
  template <class V>
  OHM_VECTOR_INLINE static V ApplyV(const V& D, const V& S) {
    const V Zero = Splat<V>(0);
    return KeepFourth(D, Pack16(Mix16(UnpackLo8(D, Zero), UnpackLo8(S, Zero)),
                                Mix16(UnpackHi8(D, Zero), UnpackHi8(S, Zero))));
  }
  // The formula on 16-bit lanes.
  template <class V>
  OHM_VECTOR_INLINE static V Mix16(const V& D16, const V& S16) {
    return Shr16<4>(Add16(Add16(Mul16(S16, Splat16<V>(K)), Mul16(D16, Splat16<V>(16 - K))), Splat16<V>(Bias)));
  }
#endif
};
// ef08 truncating: (S + D) / 2 without a multiply, as the common bits plus half
// the differing ones (the shift drops each byte's low bit into its neighbour,
// hence the 0x7F mask).
template <>
struct OpBlend<8, 0> {
  static uint32_t Apply(uint32_t D, uint32_t S) {
    return (((S & D) + (((S ^ D) >> 1) & 0x007F7F7Fu)) & MaskColor) | (D & MaskA);
  }
#if OHM_PIXEL_SSE2
  // pavgb rounds up; taking back the low bit where S and D differ in it truncates.
  template <class V>
  OHM_VECTOR_INLINE static V ApplyV(const V& D, const V& S) {
    return KeepFourth(D, Sub8(Avg8(S, D), AndV(XorV(S, D), Splat<V>(0x00010101u))));
  }
#endif
};
template <uint32_t K>
using OpBlendTrunc = OpBlend<K, 0>;
// ef08 truncates in the per-pixel routines too.
template <uint32_t K>
using OpBlendRound = OpBlend<K, K == 8 ? 0 : 8>;

// S, all four bytes.
struct OpReplace {
  static uint32_t Apply(uint32_t, uint32_t S) { return S; }
#if OHM_PIXEL_SSE2
  template <class V>
  OHM_VECTOR_INLINE static V ApplyV(const V&, const V& S) { return S; }
#endif
};

// min(255, D + S): a carry out of a lane becomes 0xFF in that lane.
struct OpAdd {
  static uint32_t Apply(uint32_t D, uint32_t S) {
    uint32_t RB = (D & MaskRB) + (S & MaskRB);
    uint32_t G = (D & MaskG) + (S & MaskG);
    const uint32_t CarryRB = RB & 0x01000100u, CarryG = G & 0x00010000u;
    RB = (RB | (CarryRB - (CarryRB >> 8))) & MaskRB;
    G = (G | (CarryG - (CarryG >> 8))) & MaskG;
    return RB | G | (D & MaskA);
  }
#if OHM_PIXEL_SSE2
  template <class V>
  OHM_VECTOR_INLINE static V ApplyV(const V& D, const V& S) { return AddSat8(D, AndV(S, Splat<V>(MaskColor))); }
#endif
};

// max(0, D − S): each lane lends itself a 0x100; a lane that needed it becomes 0.
struct OpSub {
  static uint32_t Apply(uint32_t D, uint32_t S) {
    uint32_t RB = ((D & MaskRB) | 0x01000100u) - (S & MaskRB);
    uint32_t G = ((D & MaskG) | 0x00010000u) - (S & MaskG);
    const uint32_t KeepRB = RB & 0x01000100u, KeepG = G & 0x00010000u;
    RB &= (KeepRB - (KeepRB >> 8));
    G &= (KeepG - (KeepG >> 8));
    return RB | G | (D & MaskA);
  }
#if OHM_PIXEL_SSE2
  template <class V>
  OHM_VECTOR_INLINE static V ApplyV(const V& D, const V& S) { return SubSat8(D, AndV(S, Splat<V>(MaskColor))); }
#endif
};

inline uint32_t ClampByte(int32_t V) { return static_cast<uint32_t>(V < 0 ? 0 : (V > 255 ? 255 : V)); }

template <class Channel>
inline uint32_t PerChannel(uint32_t D, uint32_t S, Channel F) {
  return F(D & 0xFF, S & 0xFF) | (F((D >> 8) & 0xFF, (S >> 8) & 0xFF) << 8) |
         (F((D >> 16) & 0xFF, (S >> 16) & 0xFF) << 16) | (D & MaskA);
}

// D + S − 127, clamped to 0..255.
struct OpAdd127 {
  static uint32_t Apply(uint32_t D, uint32_t S) {
    return PerChannel(D, S, [](uint32_t d, uint32_t s) { return ClampByte(int32_t(d + s) - 127); });
  }
};

// D − S + 127, clamped to 0..255.
struct OpSub127 {
  static uint32_t Apply(uint32_t D, uint32_t S) {
    return PerChannel(D, S, [](uint32_t d, uint32_t s) { return ClampByte(int32_t(d) - int32_t(s) + 127); });
  }
};
// D xor S.
struct OpXor {
  static uint32_t Apply(uint32_t D, uint32_t S) { return D ^ (S & MaskColor); }
#if OHM_PIXEL_SSE2
  template <class V>
  OHM_VECTOR_INLINE static V ApplyV(const V& D, const V& S) { return XorV(D, AndV(S, Splat<V>(MaskColor))); }
#endif
};

// Fills and per-pixel routines: 255 where D < 127, else 0.
struct OpNegOfD {
  static uint32_t Apply(uint32_t D, uint32_t) {
    return PerChannel(D, 0, [](uint32_t d, uint32_t) { return d < 127 ? 255u : 0u; });
  }
};

// Copies: 255 where S < 127, else 0.
struct OpNegOfS {
  static uint32_t Apply(uint32_t D, uint32_t S) {
    return PerChannel(D, S, [](uint32_t, uint32_t s) { return s < 127 ? 255u : 0u; });
  }
};

// Copies: D unchanged; the sum grows per channel by the one's-complement
// magnitude of (S − D) taken as a signed byte.
struct OpDif {
  static uint32_t Apply(uint32_t D, uint32_t S) {
    for (int Shift = 0; Shift < 24; Shift += 8) {
      const int8_t Diff = static_cast<int8_t>(static_cast<uint8_t>((S >> Shift) - (D >> Shift)));
      EffectDifSum += static_cast<uint32_t>(Diff >= 0 ? Diff : ~Diff);
    }
    return D;
  }
};

// Calls V with the operation of Effect; Blend picks truncation or rounding and
// Neg the fill or copy meaning. ef00 calls nothing; efDif only when Dif is given.
template <template <uint32_t> class Blend, class Neg, class Dif, class Visitor>
void VisitEffect(TEffect Effect, Visitor&& V) {
  switch (Effect) {
    case ef01: V(Blend<1>{}); break;
    case ef02: V(Blend<2>{}); break;
    case ef03: V(Blend<3>{}); break;
    case ef04: V(Blend<4>{}); break;
    case ef05: V(Blend<5>{}); break;
    case ef06: V(Blend<6>{}); break;
    case ef07: V(Blend<7>{}); break;
    case ef08: V(Blend<8>{}); break;
    case ef09: V(Blend<9>{}); break;
    case ef10: V(Blend<10>{}); break;
    case ef11: V(Blend<11>{}); break;
    case ef12: V(Blend<12>{}); break;
    case ef13: V(Blend<13>{}); break;
    case ef14: V(Blend<14>{}); break;
    case ef15: V(Blend<15>{}); break;
    case ef16: V(OpReplace{}); break;
    case efAdd: V(OpAdd{}); break;
    case efSub: V(OpSub{}); break;
    case efAdd127: V(OpAdd127{}); break;
    case efSub127: V(OpSub127{}); break;
    case efXor: V(OpXor{}); break;
    case efNeg: V(Neg{}); break;
    case efDif:
      if constexpr (!std::is_void_v<Dif>) V(Dif{});
      break;
    case ef00: break;
  }
}

// ---- Row loops ------------------------------------------------------------------

inline uint32_t* RowOf(TRGBA* Data, int32_t ByteX, int32_t Y, int32_t X) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(Data) + int64_t(Y) * ByteX) + X;
}
inline const uint32_t* RowOf(const TRGBA* Data, int32_t ByteX, int32_t Y, int32_t X) {
  return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(Data) + int64_t(Y) * ByteX) + X;
}

struct TArea {
  TRGBA* Data;
  int32_t ByteX, X1, Y1, X2, Y2;
};

struct TCopy {
  TRGBA* D;
  int32_t DByteX, XD, YD;
  const TRGBA* S;
  int32_t SByteX, XS, YS;
  int32_t W, H;
};

#if OHM_PIXEL_SSE2
template <class Op>
concept HasVector = requires(__m128i Q) { Op::ApplyV(Q, Q); };

// The lanes of P that hold the key: (P & Mask) == Key. Whole says that the mask
// has every bit set, which spares the AND.
template <class V, bool Whole = false>
struct TKeyTest {
  V Key, Mask;
  OHM_VECTOR_INLINE V operator()(const V& P) const { return CmpEq32(Whole ? P : AndV(P, Mask), Key); }
};

// Four registers of pixels, and the lanes of each that hold the key.
template <class V>
struct TBlock {
  static constexpr int32_t Pixels = 4 * TWidthOf<V>::Lanes;
  V Px[4], Hit[4];
  template <class TTest>
  OHM_VECTOR_INLINE void Read(const uint32_t* P, const TTest& Keyed) {
    for (int I = 0; I < 4; ++I) {
      Px[I] = Load<V>(P + I * TWidthOf<V>::Lanes);
      Hit[I] = Keyed(Px[I]);
    }
  }
  OHM_VECTOR_INLINE bool AnyHit() const { return !AllZero(OrV(OrV(Hit[0], Hit[1]), OrV(Hit[2], Hit[3]))); }
};

// One register of pixels at P combined with VS; with Protect, the lanes that
// Keyed picks keep their value.
template <class Op, bool Protect, class V, class TTest>
OHM_VECTOR_INLINE void FillOne(uint32_t* P, const V& VS, const TTest& Keyed) {
  const V D = Load<V>(P);
  V R = Op::ApplyV(D, VS);
  if constexpr (Protect) R = Select(Keyed(D), D, R);
  Store(P, R);
}

// Protected pixels are rare: a block without any is stored whole, skipping the select.
template <class Op, class V, class TTest>
OHM_VECTOR_INLINE void FillBlocks(uint32_t*& P, int32_t& N, const V& VS, const TTest& Keyed) {
  constexpr int32_t L = TWidthOf<V>::Lanes;
  for (; N >= TBlock<V>::Pixels; N -= TBlock<V>::Pixels, P += TBlock<V>::Pixels) {
    TBlock<V> B;
    B.Read(P, Keyed);
    if (!B.AnyHit()) {
      for (int I = 0; I < 4; ++I) Store(P + I * L, Op::ApplyV(B.Px[I], VS));
    } else {
      for (int I = 0; I < 4; ++I) Store(P + I * L, Select(B.Hit[I], B.Px[I], Op::ApplyV(B.Px[I], VS)));
    }
  }
}

// The whole registers of a row of N pixels at P, each pixel combined with S,
// with P and N moved past them. The choice of FillOne is a select and an
// unconditional store, so protected rows run at nearly the same speed.
template <class V, class Op, bool Protect>
OHM_VECTOR_INLINE void FillVectors(uint32_t*& P, int32_t& N, uint32_t S, uint32_t Key, uint32_t Mask) {
  constexpr int32_t L = TWidthOf<V>::Lanes, Round = TWidthOf<V>::Unroll * L;
  const V VS = Splat<V>(S);
  if constexpr (Protect && TWidthOf<V>::Blocks) {
    if (Mask == 0xFFFFFFFFu)
      FillBlocks<Op>(P, N, VS, TKeyTest<V, true>{Splat<V>(Key), Splat<V>(Mask)});
    else
      FillBlocks<Op>(P, N, VS, TKeyTest<V>{Splat<V>(Key), Splat<V>(Mask)});
  }
  const TKeyTest<V> Keyed{Splat<V>(Key), Splat<V>(Mask)};
  for (; N >= Round; N -= Round, P += Round)
    for (int32_t I = 0; I < Round; I += L) FillOne<Op, Protect>(P + I, VS, Keyed);
  for (; N >= L; N -= L, P += L) FillOne<Op, Protect>(P, VS, Keyed);
}

// One register of pixels at P combined with the source pixels at Q; with Skip,
// the lanes whose source Keyed picks keep their value.
template <class V, class Op, bool Skip>
OHM_VECTOR_INLINE void CopyOne(uint32_t* P, const uint32_t* Q, const TKeyTest<V>& Keyed) {
  const V D = Load<V>(P), S = Load<V>(Q);
  V R = Op::ApplyV(D, S);
  if constexpr (Skip) R = Select(Keyed(S), D, R);
  Store(P, R);
}

// Skipped pixels come in patches: a block without any is combined whole, and a
// plain copy then never reads the destination.
template <class Op, class V>
OHM_VECTOR_INLINE void CopyBlocks(uint32_t*& P, const uint32_t*& Q, int32_t& N, const TKeyTest<V>& Keyed) {
  constexpr int32_t L = TWidthOf<V>::Lanes;
  for (; N >= TBlock<V>::Pixels; N -= TBlock<V>::Pixels, P += TBlock<V>::Pixels, Q += TBlock<V>::Pixels) {
    TBlock<V> B;
    B.Read(Q, Keyed);
    if (!B.AnyHit()) {
      for (int I = 0; I < 4; ++I) {
        V R = B.Px[I];
        if constexpr (!std::is_same_v<Op, OpReplace>) R = Op::ApplyV(Load<V>(P + I * L), B.Px[I]);
        Store(P + I * L, R);
      }
    } else {
      for (int I = 0; I < 4; ++I) {
        const V D = Load<V>(P + I * L);
        Store(P + I * L, Select(B.Hit[I], D, Op::ApplyV(D, B.Px[I])));
      }
    }
  }
}

// The whole registers of a row of N pixels at P combined with the source pixels
// at Q, with P, Q and N moved past them.
template <class V, class Op, bool Skip>
OHM_VECTOR_INLINE void CopyVectors(uint32_t*& P, const uint32_t*& Q, int32_t& N, uint32_t Key) {
  constexpr int32_t L = TWidthOf<V>::Lanes, Round = TWidthOf<V>::Unroll * L;
  const TKeyTest<V> Keyed{Splat<V>(Key), Splat<V>(MaskColor)};
  if constexpr (Skip && TWidthOf<V>::Blocks) CopyBlocks<Op>(P, Q, N, Keyed);
  for (; N >= Round; N -= Round, P += Round, Q += Round)
    for (int32_t I = 0; I < Round; I += L) CopyOne<V, Op, Skip>(P + I, Q + I, Keyed);
  for (; N >= L; N -= L, P += L, Q += L) CopyOne<V, Op, Skip>(P, Q, Keyed);
}

// Whether any of the N pixels at Q has the colour bytes Key, a block at a time.
template <class V>
OHM_VECTOR_INLINE bool HasColor(const uint32_t* Q, int32_t N, uint32_t Key) {
  const TKeyTest<V> Keyed{Splat<V>(Key), Splat<V>(MaskColor)};
  for (; N >= TBlock<V>::Pixels; N -= TBlock<V>::Pixels, Q += TBlock<V>::Pixels) {
    TBlock<V> B;
    B.Read(Q, Keyed);
    if (B.AnyHit()) return true;
  }
  for (; N > 0; --N, ++Q)
    if ((*Q & MaskColor) == Key) return true;
  return false;
}
#endif

// A row of N pixels at P, each combined with S; with a key, pixels whose
// (D & Mask) equals Key keep their value.
template <class Op, bool Protect>
inline void FillRow(uint32_t* P, int32_t N, uint32_t S, uint32_t Key, uint32_t Mask) {
#if OHM_PIXEL_SSE2
  if constexpr (HasVector<Op>) FillVectors<__m128i, Op, Protect>(P, N, S, Key, Mask);
#endif
  for (; N > 0; --N, ++P) {
    const uint32_t D = *P, R = Op::Apply(D, S);
    *P = Protect && (D & Mask) == Key ? D : R;
  }
}

// A row of N pixels at P combined with the source pixels at Q; with Skip,
// source pixels whose colour bytes equal Key leave their destination alone.
template <class Op, bool Skip>
inline void CopyRow(uint32_t* P, const uint32_t* Q, int32_t N, uint32_t Key) {
#if OHM_PIXEL_SSE2
  if constexpr (HasVector<Op>) CopyVectors<__m128i, Op, Skip>(P, Q, N, Key);
#endif
  for (; N > 0; --N, ++P, ++Q) {
    const uint32_t D = *P, R = Op::Apply(D, *Q);
    *P = Skip && (*Q & MaskColor) == Key ? D : R;
  }
}

#if OHM_PIXEL_AVX2
// The row loops at eight pixels a register; the SSE2 and scalar forms inline
// into them for the rest of each row.
#pragma GCC push_options
#pragma GCC target("avx2")

template <class Op, bool Protect>
void FillRowWide(uint32_t* P, int32_t N, uint32_t S, uint32_t Key, uint32_t Mask) {
  if constexpr (HasVector<Op>) FillVectors<__m256i, Op, Protect>(P, N, S, Key, Mask);
  FillRow<Op, Protect>(P, N, S, Key, Mask);
}

template <class Op, bool Skip>
void CopyRowWide(uint32_t* P, const uint32_t* Q, int32_t N, uint32_t Key) {
  if constexpr (HasVector<Op>) CopyVectors<__m256i, Op, Skip>(P, Q, N, Key);
  CopyRow<Op, Skip>(P, Q, N, Key);
}

// A solid row: the model fill, eight pixels per store, four stores per round.
void FillSolidWide(uint32_t* P, int32_t N, uint32_t S) {
  const __m256i VS = Splat<__m256i>(S);
  for (; N >= 32; N -= 32, P += 32)
    for (int I = 0; I < 32; I += 8) Store(P + I, VS);
  for (; N >= 8; N -= 8, P += 8) Store(P, VS);
  std::fill_n(P, N, S);
}

// Whether any of the N pixels at Q has the colour bytes Key: HasColor for AVX2.
bool HasColorWide(const uint32_t* Q, int32_t N, uint32_t Key) {
  return HasColor<__m256i>(Q, N, Key);
}

#pragma GCC pop_options

// OHM_PIXEL_NO_AVX2 in the environment keeps the SSE2 loops, to test and time them.
const bool HasAvx2 = [] {
  __builtin_cpu_init();  // may run before libgcc's own constructor has
  return __builtin_cpu_supports("avx2") != 0 && qEnvironmentVariableIsEmpty("OHM_PIXEL_NO_AVX2");
}();
#endif

// The row loops at the widest width the processor runs.
template <class Op, bool Protect>
void FillRowBest(uint32_t* P, int32_t N, uint32_t S, uint32_t Key, uint32_t Mask) {
#if OHM_PIXEL_AVX2
  if (HasAvx2) return FillRowWide<Op, Protect>(P, N, S, Key, Mask);
#endif
  FillRow<Op, Protect>(P, N, S, Key, Mask);
}
template <class Op, bool Skip>
void CopyRowBest(uint32_t* P, const uint32_t* Q, int32_t N, uint32_t Key) {
#if OHM_PIXEL_AVX2
  if (HasAvx2) return CopyRowWide<Op, Skip>(P, Q, N, Key);
#endif
  CopyRow<Op, Skip>(P, Q, N, Key);
}

template <class Op>
void FillArea(const TArea& A, uint32_t S) {
  const int32_t N = A.X2 - A.X1 + 1;
  if constexpr (std::is_same_v<Op, OpReplace>) {
#if OHM_PIXEL_AVX2
    if (HasAvx2) {
      for (int32_t Y = A.Y1; Y <= A.Y2; ++Y) FillSolidWide(RowOf(A.Data, A.ByteX, Y, A.X1), N, S);
      return;
    }
#endif
    // One row made, the others copied from it: memcpy brings the widest stores
    // the processor has, and the model row stays in the first-level cache.
    const uint32_t* First = RowOf(A.Data, A.ByteX, A.Y1, A.X1);
    std::fill_n(RowOf(A.Data, A.ByteX, A.Y1, A.X1), N, S);
    for (int32_t Y = A.Y1 + 1; Y <= A.Y2; ++Y) std::memcpy(RowOf(A.Data, A.ByteX, Y, A.X1), First, size_t(N) * 4);
  } else {
    for (int32_t Y = A.Y1; Y <= A.Y2; ++Y) FillRowBest<Op, false>(RowOf(A.Data, A.ByteX, Y, A.X1), N, S, 0, 0);
  }
}

// Pixels whose (D & Mask) equals Key keep their value.
template <class Op>
void FillAreaProtected(const TArea& A, uint32_t S, uint32_t Key, uint32_t Mask) {
  for (int32_t Y = A.Y1; Y <= A.Y2; ++Y)
    FillRowBest<Op, true>(RowOf(A.Data, A.ByteX, Y, A.X1), A.X2 - A.X1 + 1, S, Key, Mask);
}

template <class Op>
void CopyArea(const TCopy& C) {
  for (int32_t Y = 0; Y < C.H; ++Y) {
    uint32_t* P = RowOf(C.D, C.DByteX, C.YD + Y, C.XD);
    const uint32_t* Q = RowOf(C.S, C.SByteX, C.YS + Y, C.XS);
    if constexpr (std::is_same_v<Op, OpReplace>)
      std::memcpy(P, Q, size_t(C.W) * 4);
    else
      CopyRowBest<Op, false>(P, Q, C.W, 0);
  }
}

// Source pixels whose colour bytes equal Key are skipped.
template <class Op>
void CopyAreaSkipping(const TCopy& C, uint32_t Key) {
  for (int32_t Y = 0; Y < C.H; ++Y) {
    uint32_t* P = RowOf(C.D, C.DByteX, C.YD + Y, C.XD);
    const uint32_t* Q = RowOf(C.S, C.SByteX, C.YS + Y, C.XS);
#if OHM_PIXEL_AVX2
    if constexpr (std::is_same_v<Op, OpReplace>) {
      if (HasAvx2) {
        // A stretch without skipped pixels is looked over first (it stays in the
        // first-level cache) and then copied by memcpy, the C library's fastest copy.
        constexpr int32_t Stretch = 4096;
        for (int32_t X = 0; X < C.W; X += Stretch) {
          const int32_t N = std::min(Stretch, C.W - X);
          if (HasColorWide(Q + X, N, Key))
            CopyRowWide<Op, true>(P + X, Q + X, N, Key);
          else
            std::memcpy(P + X, Q + X, size_t(N) * 4);
        }
        continue;
      }
    }
#endif
    CopyRowBest<Op, true>(P, Q, C.W, Key);
  }
}

inline void SortPair(int32_t& A, int32_t& B) {
  if (A > B) std::swap(A, B);
}

inline uint32_t SwapRBOf(uint32_t L) { return (L & 0xFF00FF00u) | ((L >> 16) & 0xFF) | ((L & 0xFF) << 16); }

}  // namespace

// ---- Per-pixel routines ------------------------------------------------------------

void PixelEffect(TRGBA& D, uint32_t S, TEffect Effect) {
  VisitEffect<OpBlendRound, OpNegOfD, void>(Effect, [&](auto Op) { D.L = decltype(Op)::Apply(D.L, S); });
}

void PixelsEffect(TRGBA* D, const TRGBA* Src, int32_t Count, TEffect Effect) {
  VisitEffect<OpBlendRound, OpNegOfD, void>(Effect, [&](auto Op) {
    for (int32_t I = 0; I < Count; ++I) D[I].L = decltype(Op)::Apply(D[I].L, Src[I].L);
  });
}

// ---- Size and memory -------------------------------------------------------------

void TDBitmap::SetSize(int32_t NewWidth, int32_t NewHeight, TColor InitialColor) {
  NewWidth = std::clamp(NewWidth, 0, 1 << 29);
  NewHeight = std::clamp(NewHeight, 0, 1 << 30);
  if (NewWidth == FWidth && NewHeight == FHeight) return;
  FImage = QImage();
  FMemory.reset();
  FData = nullptr;
  FWidth = FHeight = FByteX = 0;
  if (NewWidth > 0 && NewHeight > 0) {
    const int64_t Bytes = int64_t(NewWidth) * NewHeight * 4;  // at most 2^61: no overflow
    uint8_t* Block = Bytes <= MaxBytes ? new (MemoryAlignment, std::nothrow) uint8_t[size_t(Bytes)] : nullptr;
    if (!Block) {
      ReportException(Exception(QStringLiteral("Out of memory.")), QStringLiteral("TDBitmap"));
    } else {
      FMemory.reset(Block);
      FData = reinterpret_cast<TRGBA*>(Block);
      FWidth = NewWidth;
      FHeight = NewHeight;
      FByteX = NewWidth * 4;
      const uint32_t Fill = InitialColor == clNone ? 0 : ColorToRGBStack(InitialColor);
      std::fill_n(reinterpret_cast<uint32_t*>(Block), size_t(Bytes / 4), Fill);
      FImage = QImage(Block, FWidth, FHeight, FByteX, QImage::Format_RGB32);
    }
  }
  SetFullRect();
}

void TDBitmap::SetFullRect() {
  GraphMinX = GraphMinY = 0;
  GraphMaxX = FWidth - 1;
  GraphMaxY = FHeight - 1;
}

void TDBitmap::SetRect(int32_t XMin, int32_t YMin, int32_t XMax, int32_t YMax) {
  GraphMinX = std::clamp(XMin, 0, std::max(FWidth - 1, 0));
  GraphMaxX = std::clamp(XMax, GraphMinX, std::max(FWidth - 1, GraphMinX));
  GraphMinY = std::clamp(YMin, 0, std::max(FHeight - 1, 0));
  GraphMaxY = std::clamp(YMax, GraphMinY, std::max(FHeight - 1, GraphMinY));
  if (Empty()) GraphMaxX = GraphMaxY = -1;
}

bool TDBitmap::ClipToWindow(int32_t& X1, int32_t& Y1, int32_t& X2, int32_t& Y2) const {
  SortPair(X1, X2);
  SortPair(Y1, Y2);
  if (X2 < GraphMinX || X1 > GraphMaxX || Y2 < GraphMinY || Y1 > GraphMaxY) return false;
  X1 = std::max(X1, GraphMinX);
  Y1 = std::max(Y1, GraphMinY);
  X2 = std::min(X2, GraphMaxX);
  Y2 = std::min(Y2, GraphMaxY);
  return true;
}

// ---- Colours and transparency -----------------------------------------------------

uint32_t TDBitmap::ColorToRGBStack(TColor C) const {
  const uint32_t L = static_cast<uint32_t>(ColorToRGB(C)) & MaskColor;
  return ChangeRB ? L : SwapRBOf(L);
}

TColor TDBitmap::PixelToColor(uint32_t L) const {
  L &= MaskColor;
  return static_cast<TColor>(ChangeRB ? L : SwapRBOf(L));
}

void TDBitmap::SwapRB() {
  if (Empty()) return;
  for (int32_t Y = GraphMinY; Y <= GraphMaxY; ++Y) {
    uint32_t* P = RowOf(FData, FByteX, Y, 0);
    for (int32_t X = 0; X < FWidth; ++X) P[X] = SwapRBOf(P[X]);
  }
}

int64_t TDBitmap::BmpColorIn(TColor C) const {
  if (Empty() || C == clNone) return 0;
  const uint32_t Key = ColorToRGBStack(C);
  int64_t Count = 0;
  for (int32_t Y = 0; Y < FHeight; ++Y) {
    const uint32_t* P = RowOf(FData, FByteX, Y, 0);
    for (int32_t X = 0; X < FWidth; ++X) Count += (P[X] & MaskColor) == Key;
  }
  return Count;
}

// A sorted list serves the usual few colours; past 1024 a table over the 2^24
// colour values takes over, so photographs are counted in linear time.
int32_t TDBitmap::ColorCount(int32_t Limit) const {
  std::vector<uint32_t> Found;
  std::vector<uint8_t> Seen;  // 2^24 counters once the list is given up
  int32_t Count = 0;
  for (int32_t Y = 0; Y < FHeight; ++Y) {
    const uint32_t* P = RowOf(FData, FByteX, Y, 0);
    for (int32_t X = 0; X < FWidth; ++X) {
      if (Seen.empty()) {
        const auto It = std::lower_bound(Found.begin(), Found.end(), P[X]);
        if (It != Found.end() && *It == P[X]) continue;
        Found.insert(It, P[X]);
        Count = static_cast<int32_t>(Found.size());
        if (Count > 1024) {
          Seen.assign(size_t(1) << 24, 0);
          Count = 0;
          for (uint32_t L : Found)
            if (!Seen[L & MaskColor]) Seen[L & MaskColor] = 1, ++Count;
        }
      } else if (!Seen[P[X] & MaskColor]) {
        Seen[P[X] & MaskColor] = 1;
        ++Count;
      }
      if (Count > Limit) return Count;
    }
  }
  return Count;
}

void TDBitmap::TryTransparent() {
  if (FWidth < 2 || FHeight < 2) return;
  const int32_t W = FWidth, H = FHeight;
  std::vector<std::pair<uint32_t, int32_t>> Tally;
  auto Add = [&](int32_t X, int32_t Y) {
    const uint32_t L = GetPixelAddr(X, Y)->L;
    for (auto& [Value, N] : Tally)
      if (Value == L) return void(++N);
    Tally.push_back({L, 1});
  };
  // The value with a unique highest count, or none.
  auto Winner = [&](uint32_t& Value) {
    int32_t Best = 0, Ties = 0;
    for (const auto& [L, N] : Tally) {
      if (N > Best) Best = N, Ties = 1, Value = L;
      else if (N == Best) ++Ties;
    }
    return Ties == 1;
  };
  Add(0, 0), Add(W - 1, 0), Add(0, H - 1), Add(W - 1, H - 1);
  uint32_t Value = 0;
  bool Found = Winner(Value);
  if (!Found && H >= 3) {
    Add(0, H - 2), Add(W - 1, H - 2), Add(W - 2, 0), Add(W - 2, H - 1);
    Found = Winner(Value);
  }
  if (!Found) {
    Add(0, 1), Add(W - 1, 1), Add(1, 0), Add(1, H - 1);
    Found = Winner(Value);
  }
  TransparentColor = Found ? PixelToColor(Value) : clNone;
  if (Found) Transparent = true;
}

void TDBitmap::FromBitmap(const TDBitmap& BmpS) {
  if (&BmpS == this) return;
  SetSize(BmpS.FWidth, BmpS.FHeight, clNone);
  if (FData && BmpS.FData) std::memcpy(FData, BmpS.FData, size_t(DataSize()));
  Transparent = BmpS.Transparent;
  TransparentColor = BmpS.TransparentColor;
}

// ---- Fills -----------------------------------------------------------------------------

void TDBitmap::Bar(int32_t XD1, int32_t YD1, int32_t XD2, int32_t YD2, TColor C, TEffect Effect) {
  if (!FData || C == clNone || Effect == ef00 || Effect == efDif) return;
  if (!ClipToWindow(XD1, YD1, XD2, YD2)) return;
  const TArea A{FData, FByteX, XD1, YD1, XD2, YD2};
  const uint32_t S = ColorToRGBStack(C);
  if (Transparent && TransparentColor != clNone) {
    // ef16 rewrites the fourth byte too, so only an exact pixel is protected there.
    const uint32_t Key = ColorToRGBStack(TransparentColor);
    const uint32_t Mask = Effect == ef16 ? 0xFFFFFFFFu : MaskColor;
    VisitEffect<OpBlendTrunc, OpNegOfD, void>(Effect, [&](auto Op) {
      FillAreaProtected<decltype(Op)>(A, S, Key, Mask);
    });
  } else {
    VisitEffect<OpBlendTrunc, OpNegOfD, void>(Effect, [&](auto Op) { FillArea<decltype(Op)>(A, S); });
  }
}

void TDBitmap::AntiBar(int32_t XD1, int32_t YD1, int32_t XD2, int32_t YD2, TColor C, TEffect Effect) {
  SortPair(XD1, XD2);
  SortPair(YD1, YD2);
  // Each bar is cut by Bar itself; INT32 limits stand for "to the edge".
  if (YD1 > INT32_MIN) Bar(INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, YD1 - 1, C, Effect);
  if (YD2 < INT32_MAX) Bar(INT32_MIN / 2, YD2 + 1, INT32_MAX / 2, INT32_MAX / 2, C, Effect);
  if (XD1 > INT32_MIN) Bar(INT32_MIN / 2, YD1, XD1 - 1, YD2, C, Effect);
  if (XD2 < INT32_MAX) Bar(XD2 + 1, YD1, INT32_MAX / 2, YD2, C, Effect);
}

void TDBitmap::BarBrg(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  if (!FData || !ClipToWindow(X1, Y1, X2, Y2)) return;
  for (int32_t Y = Y1; Y <= Y2; ++Y) {
    uint32_t* P = RowOf(FData, FByteX, Y, X1);
    for (int32_t N = X2 - X1 + 1; N > 0; --N, ++P) *P = ((*P >> 1) & 0x007F7F7Fu) | (*P & MaskA);
  }
}

// ---- Copies ------------------------------------------------------------------------------

void TDBitmap::Bmp(int32_t XD1, int32_t YD1, const TDBitmap* BmpS, TEffect Effect) {
  if (BmpS) Bmp(XD1, YD1, BmpS, 0, 0, BmpS->FWidth - 1, BmpS->FHeight - 1, Effect);
}

void TDBitmap::Bmp(int32_t XD1, int32_t YD1, const TDBitmap* BmpS, int32_t XS1, int32_t YS1, int32_t XS2,
                   int32_t YS2, TEffect Effect) {
  if (Effect == ef00 || !BmpS || !BmpS->FData || !FData) return;
  SortPair(XS1, XS2);
  SortPair(YS1, YS2);
  // Work in 64 bits: callers pass "to the end" as huge values.
  int64_t xs1 = XS1, ys1 = YS1, xs2 = XS2, ys2 = YS2, xd = XD1, yd = YD1;
  if (xs1 < BmpS->GraphMinX) xd += BmpS->GraphMinX - xs1, xs1 = BmpS->GraphMinX;
  if (ys1 < BmpS->GraphMinY) yd += BmpS->GraphMinY - ys1, ys1 = BmpS->GraphMinY;
  xs2 = std::min<int64_t>(xs2, BmpS->GraphMaxX);
  ys2 = std::min<int64_t>(ys2, BmpS->GraphMaxY);
  if (xd < GraphMinX) xs1 += GraphMinX - xd, xd = GraphMinX;
  if (yd < GraphMinY) ys1 += GraphMinY - yd, yd = GraphMinY;
  xs2 = std::min<int64_t>(xs2, xs1 + (GraphMaxX - xd));
  ys2 = std::min<int64_t>(ys2, ys1 + (GraphMaxY - yd));
  if (xs1 >= BmpS->FWidth || ys1 >= BmpS->FHeight || xs1 > xs2 || ys1 > ys2) return;

  TCopy C{FData, FByteX, int32_t(xd), int32_t(yd), BmpS->FData, BmpS->FByteX,
          int32_t(xs1), int32_t(ys1), int32_t(xs2 - xs1 + 1), int32_t(ys2 - ys1 + 1)};
  // A copy within one bitmap reads from a snapshot, so overlapping rows see the old pixels.
  std::vector<uint32_t> Snapshot;
  if (BmpS == this) {
    Snapshot.resize(size_t(C.W) * C.H);
    for (int32_t Y = 0; Y < C.H; ++Y)
      std::memcpy(&Snapshot[size_t(Y) * C.W], RowOf(FData, FByteX, C.YS + Y, C.XS), size_t(C.W) * 4);
    C.S = reinterpret_cast<const TRGBA*>(Snapshot.data());
    C.SByteX = C.W * 4;
    C.XS = C.YS = 0;
  }
  if (BmpS->Transparent && BmpS->TransparentColor != clNone) {
    const uint32_t Key = BmpS->ColorToRGBStack(BmpS->TransparentColor);
    VisitEffect<OpBlendTrunc, OpNegOfS, OpDif>(Effect, [&](auto Op) { CopyAreaSkipping<decltype(Op)>(C, Key); });
  } else {
    VisitEffect<OpBlendTrunc, OpNegOfS, OpDif>(Effect, [&](auto Op) { CopyArea<decltype(Op)>(C); });
  }
}

// ---- Pixels and lines ------------------------------------------------------------------

void TDBitmap::Pix(int32_t X, int32_t Y, TColor C, TEffect Effect) {
  if (!FData || C == clNone || !InsideWindow(X, Y)) return;
  PixelEffect(*GetPixelAddr(X, Y), ColorToRGBStack(C), Effect);
}

// X1 > X2 draws nothing: frames rely on empty edges staying empty.
void TDBitmap::HorLine(int32_t X1, int32_t X2, int32_t Y, uint32_t S, TEffect Effect) {
  if (Y < GraphMinY || Y > GraphMaxY) return;
  X1 = std::max(X1, GraphMinX);
  X2 = std::min(X2, GraphMaxX);
  for (TRGBA* P = X1 <= X2 ? GetPixelAddr(X1, Y) : nullptr; X1 <= X2; ++X1, ++P) PixelEffect(*P, S, Effect);
}

void TDBitmap::VerLine(int32_t X, int32_t Y1, int32_t Y2, uint32_t S, TEffect Effect) {
  if (X < GraphMinX || X > GraphMaxX) return;
  Y1 = std::max(Y1, GraphMinY);
  Y2 = std::min(Y2, GraphMaxY);
  for (; Y1 <= Y2; ++Y1) PixelEffect(*GetPixelAddr(X, Y1), S, Effect);
}

void TDBitmap::Line(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor Color, TEffect Effect) {
  if (!FData || Color == clNone || Effect == ef00) return;
  if (Y1 == Y2)
    HorLine(std::min(X1, X2), std::max(X1, X2), Y1, ColorToRGBStack(Color), Effect);
  else if (X1 == X2)
    VerLine(X1, std::min(Y1, Y2), std::max(Y1, Y2), ColorToRGBStack(Color), Effect);
  else
    Line(double(X1), double(Y1), double(X2), double(Y2), Color, Effect, 1.0);
}

void TDBitmap::LineFast(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor Color, TEffect Effect) {
  if (!FData || Color == clNone || Effect == ef00) return;
  const uint32_t S = ColorToRGBStack(Color);
  const int64_t DX = std::abs(int64_t(X2) - X1), DY = -std::abs(int64_t(Y2) - Y1);
  const int32_t SX = X1 < X2 ? 1 : -1, SY = Y1 < Y2 ? 1 : -1;
  int64_t Err = DX + DY;
  for (int32_t X = X1, Y = Y1;;) {
    if (InsideWindow(X, Y)) PixelEffect(*GetPixelAddr(X, Y), S, Effect);
    if (X == X2 && Y == Y2) break;
    const int64_t E2 = 2 * Err;
    if (E2 >= DY) Err += DY, X += SX;
    if (E2 <= DX) Err += DX, Y += SY;
  }
}

void TDBitmap::LineFast(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor Color, TEffect Effect,
                        int32_t Width) {
  if (!FData || Color == clNone || Effect == ef00 || (X1 != X2 && Y1 != Y2)) return;
  Width = std::max(Width, 1);
  const uint32_t S = ColorToRGBStack(Color);
  SortPair(X1, X2);
  SortPair(Y1, Y2);
  for (int32_t I = -((Width - 1) / 2); I <= Width / 2; ++I) {
    const int32_t Grow = std::abs(I);
    if (Y1 == Y2)
      HorLine(X1 - Grow, X2 + Grow, Y1 + I, S, Effect);
    else
      VerLine(X1 + I, Y1 - Grow, Y2 + Grow, S, Effect);
  }
}

void TDBitmap::Line(double X1, double Y1, double X2, double Y2, TColor Color, TEffect Effect, double Width) {
  if (FImage.isNull() || Color == clNone || Effect == ef00) return;
  QPainter Painter(&FImage);
  Painter.setClipRect(CutWindow());
  Painter.setRenderHint(QPainter::Antialiasing);
  // The pixel value in this bitmap's byte order, so that red-first bitmaps get the right colour.
  Painter.setPen(QPen(QColor::fromRgb(0xFF000000u | ColorToRGBStack(Color)), Width));
  Painter.drawLine(QPointF(X1, Y1), QPointF(X2, Y2));
}

// ---- Frames -----------------------------------------------------------------------------

void TDBitmap::Rec(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor C, TEffect Effect) {
  if (!FData || C == clNone || Effect == ef00) return;
  SortPair(X1, X2);
  SortPair(Y1, Y2);
  if (X1 == X2 || Y1 == Y2) return;
  const uint32_t S = ColorToRGBStack(C);
  HorLine(X1, X2 - 1, Y1, S, Effect);
  VerLine(X1, Y1 + 1, Y2, S, Effect);
  HorLine(X1 + 1, X2, Y2, S, Effect);
  VerLine(X2, Y1, Y2 - 1, S, Effect);
}

void TDBitmap::Border(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor C1, TColor C2, int32_t Lines,
                      TEffect Effect) {
  if (!FData || Lines <= 0 || Effect == ef00 || C1 == clNone || C2 == clNone) return;
  SortPair(X1, X2);
  SortPair(Y1, Y2);
  const uint32_t S1 = ColorToRGBStack(C1), S2 = ColorToRGBStack(C2);
  // Channel-wise truncated average: the bit that the halves would lose is dropped per lane.
  const uint32_t Corner = ((S1 & 0xFEFEFEu) >> 1) + ((S2 & 0xFEFEFEu) >> 1) + (S1 & S2 & 0x010101u);
  for (int32_t K = 0; K < Lines; ++K) {
    HorLine(X1 + K, X2 - K - 1, Y1 + K, S1, Effect);
    VerLine(X1 + K, Y1 + K + 1, Y2 - K - 1, S1, Effect);
    HorLine(X1 + K + 1, X2 - K, Y2 - K, S2, Effect);
    VerLine(X2 - K, Y1 + K + 1, Y2 - K - 1, S2, Effect);
    if (InsideWindow(X1 + K, Y2 - K)) PixelEffect(*GetPixelAddr(X1 + K, Y2 - K), Corner, Effect);
    if (InsideWindow(X2 - K, Y1 + K)) PixelEffect(*GetPixelAddr(X2 - K, Y1 + K), Corner, Effect);
  }
}

void TDBitmap::Border(TColor C1, TColor C2, int32_t Lines, TEffect Effect) {
  if (Lines < FWidth && Lines < FHeight) Border(0, 0, FWidth - 1, FHeight - 1, C1, C2, Lines, Effect);
}

void TDBitmap::BarBorder(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor C, TEffect Effect) {
  SortPair(X1, X2);
  SortPair(Y1, Y2);
  // No inner box when the frame is all there is (Bar would reorder the corners).
  if (X2 - X1 >= 2 && Y2 - Y1 >= 2) Bar(X1 + 1, Y1 + 1, X2 - 1, Y2 - 1, C, Effect);
  const TEffect Half = Effect <= ef16 ? TEffect(Effect / 2) : Effect;
  Border(X1, Y1, X2, Y2, clBlack, clWhite, 1, Half);
}

void TDBitmap::Cross(int32_t X1, int32_t Y1, int32_t Size, TColor C, TEffect Effect) {
  if (!FData || C == clNone || Effect == ef00) return;
  const uint32_t S = ColorToRGBStack(C);
  HorLine(X1 - Size, X1 + Size, Y1, S, Effect);
  VerLine(X1, Y1 - Size, Y1 + Size, S, Effect);
}
