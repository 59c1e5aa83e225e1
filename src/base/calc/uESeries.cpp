#include "base/calc/uESeries.h"

#include <cmath>

namespace {

const int16_t E3Table[] = {10, 22, 47};
const int16_t E6Table[] = {10, 15, 22, 33, 47, 68};
const int16_t E12Table[] = {10, 12, 15, 18, 22, 27, 33, 39, 47, 56, 68, 82};
const int16_t E24Table[] = {10, 11, 12, 13, 15, 16, 18, 20, 22, 24, 27, 30,
                            33, 36, 39, 43, 47, 51, 56, 62, 68, 75, 82, 91};
const int16_t E48Table[] = {100, 105, 110, 115, 121, 127, 133, 140, 147, 154, 162, 169, 178, 187, 196, 205,
                            215, 226, 237, 249, 261, 274, 287, 301, 316, 332, 348, 365, 383, 402, 422, 442,
                            464, 487, 511, 536, 562, 590, 619, 649, 681, 715, 750, 787, 825, 866, 909, 953};
const int16_t E96Table[] = {100, 102, 105, 107, 110, 113, 115, 118, 121, 124, 127, 130, 133, 137, 140, 143,
                            147, 150, 154, 158, 162, 165, 169, 174, 178, 182, 187, 191, 196, 200, 205, 210,
                            215, 221, 226, 232, 237, 243, 249, 255, 261, 267, 274, 280, 287, 294, 301, 309,
                            316, 324, 332, 340, 348, 357, 365, 374, 383, 392, 402, 412, 422, 432, 442, 453,
                            464, 475, 487, 499, 511, 523, 536, 549, 562, 576, 590, 604, 619, 634, 649, 665,
                            681, 698, 715, 732, 750, 768, 787, 806, 825, 845, 866, 887, 909, 931, 953, 976};
const int16_t E192Table[] = {
    100, 101, 102, 104, 105, 106, 107, 109, 110, 111, 113, 114, 115, 117, 118, 120, 121, 123, 124, 126,
    127, 129, 130, 132, 133, 135, 137, 138, 140, 142, 143, 145, 147, 149, 150, 152, 154, 156, 158, 160,
    162, 164, 165, 167, 169, 172, 174, 176, 178, 180, 182, 184, 187, 189, 191, 193, 196, 198, 200, 203,
    205, 208, 210, 213, 215, 218, 221, 223, 226, 229, 232, 234, 237, 240, 243, 246, 249, 252, 255, 258,
    261, 264, 267, 271, 274, 277, 280, 284, 287, 291, 294, 298, 301, 305, 309, 312, 316, 320, 324, 328,
    332, 336, 340, 344, 348, 352, 357, 361, 365, 370, 374, 379, 383, 388, 392, 397, 402, 407, 412, 417,
    422, 427, 432, 437, 442, 448, 453, 459, 464, 470, 475, 481, 487, 493, 499, 505, 511, 517, 523, 530,
    536, 542, 549, 556, 562, 569, 576, 583, 590, 597, 604, 612, 619, 626, 634, 642, 649, 657, 665, 673,
    681, 690, 698, 706, 715, 723, 732, 741, 750, 759, 768, 777, 787, 796, 806, 816, 825, 835, 845, 856,
    866, 876, 887, 898, 909, 920, 931, 942, 953, 965, 976, 988};

struct TSeriesInfo {
  const int16_t* Table;
  int32_t Size;
  int32_t Digits;
  const char* Name;
};

const TSeriesInfo Infos[ESeriesCount] = {
    {E3Table, 3, 2, "E3"},    {E6Table, 6, 2, "E6"},    {E12Table, 12, 2, "E12"},  {E24Table, 24, 2, "E24"},
    {E48Table, 48, 3, "E48"}, {E96Table, 96, 3, "E96"}, {E192Table, 192, 3, "E192"}};

const TSeriesInfo& Info(TESeries Series) { return Infos[static_cast<int32_t>(Series)]; }

// 10^N exactly for 0 <= N <= 27 (5^27 still fits the 64-bit mantissa).
Extended PowerOfTen(int32_t N) {
  Extended P = 1;
  for (int32_t I = 0; I < N; ++I) P *= 10;
  return P;
}

// Mantissa * 10^Exponent with one rounding at most: a quotient below 1, a product above.
Extended Scaled(int32_t Mantissa, int32_t Exponent) {
  return Exponent >= 0 ? Extended(Mantissa) * PowerOfTen(Exponent) : Extended(Mantissa) / PowerOfTen(-Exponent);
}

}  // namespace

int32_t ESeriesSize(TESeries Series) { return Info(Series).Size; }
int32_t ESeriesDigits(TESeries Series) { return Info(Series).Digits; }
const int16_t* ESeriesTable(TESeries Series) { return Info(Series).Table; }
QString ESeriesName(TESeries Series) { return QString::fromLatin1(Info(Series).Name); }

bool ESeriesFromName(const QString& Name, TESeries& Series) {
  const QString Text = Name.trimmed().toUpper();
  for (int32_t I = 0; I < ESeriesCount; ++I) {
    const QString Full = QString::fromLatin1(Infos[I].Name);
    if (Text == Full || Text == Full.mid(1)) {
      Series = static_cast<TESeries>(I);
      return true;
    }
  }
  return false;
}

std::vector<Extended> ESeriesValues(TESeries Series, Extended Min, Extended Max) {
  std::vector<Extended> Values;
  if (!(Min > 0) || !(Max >= Min) || !std::isfinite(Max)) return Values;
  const TSeriesInfo& S = Info(Series);
  const Extended Low = Min * (1 - 1e-9L);
  const Extended High = Max * (1 + 1e-9L);
  // Decade of the table's first value (10, 100) is 10^(Digits-1); start one decade below Min.
  const int32_t First = static_cast<int32_t>(std::floor(std::log10(Min))) - 1;
  for (int32_t Decade = First;; ++Decade)
    for (int32_t I = 0; I < S.Size; ++I) {
      const Extended V = Scaled(S.Table[I], Decade - (S.Digits - 1));
      if (V > High) return Values;
      if (V >= Low) Values.push_back(V);
    }
}
