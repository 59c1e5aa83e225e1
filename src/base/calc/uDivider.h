// The divider search: every voltage divider built from four E12 resistors (two per arm,
// each pair in series or in parallel) is rated against the error and power limits, and
// the accepted ones are counted together with the one of smallest worst-case error.
#pragma once

#include "base/core/uTypes.h"

#include <QString>
#include <cstdint>

// The E12 series over the 100 Ω and 1 kΩ decades, in ohms.
extern const int32_t ResistorValues[24];

// Counter and best variant of one search. Code says how the pairs are joined (see
// CombinationText); I, J index the upper pair, K, L the lower pair; Delta is the signed
// output error in percent without (0) and with (1) the load; Power[case] holds P1A, P1B,
// P2A, P2B in watts. The record is meaningful only when Count is above 0.
struct TDividerResult {
  int32_t Count = 0;
  int32_t Code = 0;
  int32_t I = 0;
  int32_t J = 0;
  int32_t K = 0;
  int32_t L = 0;
  Extended Delta[2] = {2147483647, 2147483647};
  Extended Power[2][4] = {};
};

// Accepts a variant when |error| <= DeltaMax in both cases and, in case PMax1 (0 or 1),
// no power exceeds PMax; a NaN error or power rejects. On equal merit the variant first
// in the order code, i, j, k, l wins. Expects U2 != 0; raises nothing.
TDividerResult SearchDivider(Extended U1, Extended U2, Extended RI, Extended PMax, Extended DeltaMax,
                             int32_t PMax1);

// The same search as one straightforward nested loop over all 360,000 variants. It is
// the reference the fast search must match to the bit, kept for tests and benchmarks.
TDividerResult SearchDividerPlain(Extended U1, Extended U2, Extended RI, Extended PMax, Extended DeltaMax,
                                  int32_t PMax1);

// "S-S", "S-P", "P-S" or "P-P" for codes 0 to 3 (upper arm first); empty for any other.
QString CombinationText(int32_t Code);
