// The blend effects in their obviously correct form, one channel at a time: the
// reference the bitmap's pixel loops are checked against.
#pragma once

#include "graphics/uDBitmap.h"

#include <algorithm>

// Where the effect is applied. Fills and copies truncate the ef01…ef15 mixes,
// a single pixel rounds them (but for the half mix ef08); the negation of a copy
// looks at the source, that of a fill at the target.
enum TBlendKind { kFill, kPixel, kCopy };

inline int RefChannel(int D, int S, TEffect E, TBlendKind Kind) {
  if (E >= ef01 && E <= ef15) {
    const int K = E;
    const int Bias = (Kind == kPixel && E != ef08) ? 8 : 0;
    return (K * S + (16 - K) * D + Bias) / 16;
  }
  switch (E) {
    case ef16: return S;
    case efAdd: return std::min(255, D + S);
    case efSub: return std::max(0, D - S);
    case efAdd127: return std::clamp(D + S - 127, 0, 255);
    case efSub127: return std::clamp(D - S + 127, 0, 255);
    case efXor: return D ^ S;
    case efNeg: return (Kind == kCopy ? S : D) < 127 ? 255 : 0;
    default: return D;
  }
}

// S applied over D with effect E.
inline TColor RefColor(TColor D, TColor S, TEffect E, TBlendKind Kind) {
  return ColorRGB(RefChannel(RedOf(D), RedOf(S), E, Kind), RefChannel(GreenOf(D), GreenOf(S), E, Kind),
                  RefChannel(BlueOf(D), BlueOf(S), E, Kind));
}
