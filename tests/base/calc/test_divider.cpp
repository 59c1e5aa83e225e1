#include "base/calc/uDivider.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>
#include <ostream>
#include <random>

namespace {

using TSearch = TDividerResult (*)(Extended, Extended, Extended, Extended, Extended, int32_t);

struct TNamedSearch {
  const char* Name;
  TSearch Search;
};
const TNamedSearch Searches[] = {{"SearchDivider", SearchDivider}, {"SearchDividerPlain", SearchDividerPlain}};

struct TInputs {
  const char* Name;
  Extended U1, U2, RI, PMax, DeltaMax;
  int32_t PMax1;

  TDividerResult Run(TSearch Search) const { return Search(U1, U2, RI, PMax, DeltaMax, PMax1); }
};

// Enough digits to give back every bit of an Extended.
std::ostream& operator<<(std::ostream& Out, const TInputs& In) {
  return Out << In.Name << std::setprecision(21) << ": U1 " << In.U1 << ", U2 " << In.U2 << ", RI " << In.RI
             << ", PMax " << In.PMax << ", DeltaMax " << In.DeltaMax << ", PMax1 " << In.PMax1;
}

constexpr Extended Inf = std::numeric_limits<Extended>::infinity();
const Extended NaN = std::numeric_limits<Extended>::quiet_NaN();
constexpr Extended Denormal = std::numeric_limits<Extended>::denorm_min();

Extended Merit(const TDividerResult& R) { return std::max(std::fabs(R.Delta[0]), std::fabs(R.Delta[1])); }

Extended LargestPower(const TDividerResult& R, int32_t Case) {
  Extended Largest = R.Power[Case][0];
  for (Extended P : R.Power[Case]) Largest = std::max(Largest, P);
  return Largest;
}

// The 80 significant bits of an x87 value, so that NaN payloads and signed zeros count.
bool SameBits(Extended A, Extended B) { return std::memcmp(&A, &B, 10) == 0; }

::testing::AssertionResult SameResult(const TDividerResult& Fast, const TDividerResult& Plain) {
  auto Fail = [&]() {
    return ::testing::AssertionFailure() << std::setprecision(21) << "fast count " << Fast.Count << " best "
                                         << Fast.Code << ":" << Fast.I << "," << Fast.J << "," << Fast.K << ","
                                         << Fast.L << " deltas " << Fast.Delta[0] << " " << Fast.Delta[1]
                                         << "; plain count " << Plain.Count << " best " << Plain.Code << ":"
                                         << Plain.I << "," << Plain.J << "," << Plain.K << "," << Plain.L
                                         << " deltas " << Plain.Delta[0] << " " << Plain.Delta[1];
  };
  if (Fast.Count != Plain.Count || Fast.Code != Plain.Code || Fast.I != Plain.I || Fast.J != Plain.J ||
      Fast.K != Plain.K || Fast.L != Plain.L)
    return Fail();
  for (int32_t N = 0; N < 2; ++N) {
    if (!SameBits(Fast.Delta[N], Plain.Delta[N])) return Fail() << " (delta " << N << " bits differ)";
    for (int32_t P = 0; P < 4; ++P)
      if (!SameBits(Fast.Power[N][P], Plain.Power[N][P]))
        return Fail() << " (power " << N << "," << P << ": " << Fast.Power[N][P] << " vs " << Plain.Power[N][P]
                      << ")";
  }
  return ::testing::AssertionSuccess();
}

void ExpectFastMatchesPlain(const TInputs& In) {
  EXPECT_TRUE(SameResult(In.Run(SearchDivider), In.Run(SearchDividerPlain))) << In;
}

const TInputs Defaults{"defaults", 24, 18, 40000, 0.125L, 1, 0};

// ---- Behaviour of the search (both forms) -------------------------------------------

struct TExpectedBest {
  TInputs In;
  int32_t Count;  // -1: not checked
  const char* Combination;
  int32_t R1A, R1B, R2A, R2B;
  Extended Delta0, Delta1;
};

TEST(DividerSearch, FindsTheBestVariant) {
  const TExpectedBest Rows[] = {
      {Defaults, 192, "P-S", 560, 2200, 680, 680, 0.3851L, -0.4513L},
      {{"defaults, power with load", 24, 18, 40000, 0.125L, 1, 1}, -1, "P-P", 820, 1200, 2700, 3300, 0.3991L,
       -0.5132L},
      // Without a load every output falls to 0 V (-100 %), so all accepted variants tie at
      // merit 100 and the first one in the loop order must win: the first with the upper
      // 100 + 100 whose lower pair keeps all powers down to 0.125 W is 100 + 4700.
      {{"all tie", 24, 18, 0, 0.125L, 100, 0}, -1, "S-S", 100, 100, 100, 4700, 28, -100},
  };
  for (const TNamedSearch& S : Searches)
    for (const TExpectedBest& Row : Rows) {
      SCOPED_TRACE(::testing::Message() << S.Name << ", " << Row.In);
      const TDividerResult R = Row.In.Run(S.Search);
      if (Row.Count >= 0) {
        EXPECT_EQ(R.Count, Row.Count);
      }
      EXPECT_GT(R.Count, 0);
      EXPECT_EQ(CombinationText(R.Code), Row.Combination);
      EXPECT_EQ(ResistorValues[R.I], Row.R1A);
      EXPECT_EQ(ResistorValues[R.J], Row.R1B);
      EXPECT_EQ(ResistorValues[R.K], Row.R2A);
      EXPECT_EQ(ResistorValues[R.L], Row.R2B);
      EXPECT_NEAR(R.Delta[0], Row.Delta0, 0.00005L);
      EXPECT_NEAR(R.Delta[1], Row.Delta1, 0.00005L);
    }
}

TEST(DividerSearch, DefaultInputsGiveThePowersOfBothCases) {
  const Extended Expected[2][4] = {{0.06281L, 0.01599L, 0.12004L, 0.12004L}, {0.06604L, 0.01681L, 0.12621L, 0.12621L}};
  for (const TNamedSearch& S : Searches) {
    SCOPED_TRACE(S.Name);
    const TDividerResult R = Defaults.Run(S.Search);
    for (int32_t N = 0; N < 2; ++N)
      for (int32_t P = 0; P < 4; ++P) EXPECT_NEAR(R.Power[N][P], Expected[N][P], 0.000005L) << N << "," << P;
  }
}

TEST(DividerSearch, UnreachableOutputAcceptsNothing) {
  for (const TNamedSearch& S : Searches) EXPECT_EQ(S.Search(18, 24, 40000, 0.125L, 1, 0).Count, 0) << S.Name;
}

// A limit equal to the best variant's error or largest checked power keeps it; one step
// below the limit drops it, so the count falls and another variant becomes the best.
TEST(DividerSearch, ValueEqualToTheLimitIsAccepted) {
  for (const TNamedSearch& S : Searches)
    for (int32_t PMax1 = 0; PMax1 < 2; ++PMax1)
      for (bool LimitPower : {false, true}) {
        SCOPED_TRACE(::testing::Message() << S.Name << ", PMax1 " << PMax1 << (LimitPower ? ", power" : ", error"));
        TInputs In{"loose", 24, 18, 40000, 0.5L, 2, PMax1};
        const TDividerResult Loose = In.Run(S.Search);
        ASSERT_GT(Loose.Count, 0);
        Extended& Limit = LimitPower ? In.PMax : In.DeltaMax;
        Limit = LimitPower ? LargestPower(Loose, PMax1) : Merit(Loose);

        const TDividerResult OnLimit = In.Run(S.Search);
        EXPECT_LE(OnLimit.Count, Loose.Count);
        EXPECT_TRUE(OnLimit.Code == Loose.Code && OnLimit.I == Loose.I && OnLimit.J == Loose.J &&
                    OnLimit.K == Loose.K && OnLimit.L == Loose.L);

        Limit = std::nextafter(Limit, Extended(0));
        const TDividerResult BelowLimit = In.Run(S.Search);
        EXPECT_LT(BelowLimit.Count, OnLimit.Count);
        EXPECT_FALSE(BelowLimit.Code == Loose.Code && BelowLimit.I == Loose.I && BelowLimit.J == Loose.J &&
                     BelowLimit.K == Loose.K && BelowLimit.L == Loose.L);
      }
}

TEST(DividerSearch, CombinationTexts) {
  EXPECT_EQ(CombinationText(0), "S-S");
  EXPECT_EQ(CombinationText(1), "S-P");
  EXPECT_EQ(CombinationText(2), "P-S");
  EXPECT_EQ(CombinationText(3), "P-P");
  EXPECT_EQ(CombinationText(4), "");
}

// ---- The fast search against the plain loop, to the bit ----------------------------

TEST(DividerSearchEquivalence, NamedInputs) {
  const TInputs Rows[] = {
      Defaults,
      {"defaults, power with load", 24, 18, 40000, 0.125L, 1, 1},
      {"no power check", 24, 18, 40000, 0.125L, 1, 2},
      {"U2 above U1", 18, 24, 40000, 0.125L, 1, 0},
      {"U2 above U1, wide limits", 18, 24, 40000, 1000000, 50, 1},
      {"U2 equal to U1", 24, 24, 40000, 1000000, 1, 0},
      {"limits at the field maxima", 1000000, 1000000, 1000000, 1000000, 1000000, 1},
      {"DeltaMax 0", 24, 12, 40000, 1000000, 0, 0},
      {"PMax 0", 24, 18, 40000, 0, 1, 1},
      {"PMax 0, zero input", 0, 18, 40000, 0, 100, 0},
      {"RI 0", 24, 18, 0, 0.125L, 1, 0},
      {"RI 0, DeltaMax 100", 24, 18, 0, 1000000, 100, 1},
      {"RI -0", 24, 18, -0.0L, 1000000, 100, 1},
      {"RI denormal", 24, 18, Denormal, 1000000, 100, 0},
      {"RI 1e-4940", 24, 18, 1e-4940L, 1000000, 100, 1},
      {"RI 1e300", 24, 18, 1e300L, 0.125L, 1, 1},
      {"RI overflows with R2", 24, 18, LDBL_MAX, 1000000, 1000000, 0},
      {"RI infinite", 24, 18, Inf, 1000000, 1000000, 0},
      {"RI NaN", 24, 18, NaN, 1000000, 1000000, 0},
      {"RI -200 divides by zero", 24, 18, -200, 1000000, 1000000, 0},
      {"RI negative", 24, 18, -5000, 1000000, 1000000, 1},
      {"RI negative, lower arm above it", 24, 18, -5000, 1000000, 1, 1},
      {"RI negative, wide error", 24, 18, -5000, 1000000, 50, 0},
      {"RI slightly negative", 24, 18, -18, 1000000, 150, 0},
      {"RI negative, sum changes sign", 24, 18, -1000, 1000000, 1000, 0},
      {"U1 0", 0, 18, 40000, 1, 100, 0},
      {"U1 -0", -0.0L, 18, 40000, 1, 100, 0},
      {"U1 negative", -24, 18, 40000, 1000000, 250, 0},
      {"U2 negative", 24, -18, 40000, 1000000, 250, 1},
      {"both negative", -24, -18, 40000, 0.125L, 1, 0},
      {"U2 0", 24, 0, 40000, 1000000, Inf, 0},
      {"U2 0, DeltaMax NaN", 24, 0, 40000, 1000000, NaN, 1},
      {"U1 infinite", Inf, 18, 40000, 1000000, 1, 0},
      {"U1 infinite, DeltaMax infinite", Inf, 18, 40000, Inf, Inf, 1},
      {"U1 infinite, RI 0", Inf, 18, 0, Inf, Inf, 0},
      {"U1 infinite, RI 1e-4940", Inf, 18, 1e-4940L, Inf, Inf, 0},
      {"U1 infinite, output underflows to 0", Inf, 18, 1e-4948L, Inf, Inf, 0},
      {"U2 0, output underflows to 0", 24, 0, 1e-4948L, Inf, Inf, 0},
      {"U2 infinite", 24, Inf, 40000, Inf, Inf, 0},
      {"U1 NaN", NaN, 18, 40000, Inf, Inf, 0},
      {"DeltaMax NaN", 24, 18, 40000, 0.125L, NaN, 0},
      {"DeltaMax infinite", 24, 18, 40000, 0.125L, Inf, 1},
      {"DeltaMax negative", 24, 18, 40000, 0.125L, -1, 0},
      {"PMax NaN", 24, 18, 40000, NaN, 1, 1},
      {"PMax infinite", 24, 18, 40000, Inf, 5, 0},
      {"huge voltages", 1e300L, 0.75e300L, 40000, 1e600L, 1, 0},
      {"largest voltages", LDBL_MAX, LDBL_MAX / 2, 40000, Inf, Inf, 1},
      {"largest voltages of both signs", LDBL_MAX, -LDBL_MAX, 40000, Inf, Inf, 0},
      {"tiny voltages", 1e-300L, 0.75e-300L, 40000, 1e-600L, 1, 1},
      {"smallest normal voltages", LDBL_MIN, LDBL_MIN / 2, 1000000, 1, 5, 0},
      {"denormal voltages", Denormal * 4, Denormal * 3, 40000, 1, 40, 0},
  };
  for (const TInputs& In : Rows) ExpectFastMatchesPlain(In);
}

// Seeded, so a failure repeats; the inputs are printed with every bit on failure.
class TRandomInputs {
 public:
  explicit TRandomInputs(uint64_t Seed) : FGen(Seed) {}

  Extended Uniform(Extended Lo, Extended Hi) { return Lo + (Hi - Lo) * Extended(FGen() >> 11) * 0x1p-53L; }
  Extended LogUniform(Extended LoExp, Extended HiExp) { return std::pow(Extended(10), Uniform(LoExp, HiExp)); }
  bool Chance(Extended P) { return Uniform(0, 1) < P; }
  uint64_t Below(uint64_t N) { return FGen() % N; }

  // What a user types: volts and ohms of every size, limits from strict to loose.
  TInputs Everyday() {
    TInputs In{"everyday", 0, 0, 0, 0, 0, 0};
    In.U1 = Chance(0.02L) ? 0 : LogUniform(-1, 3);
    In.U2 = In.U1 * (Chance(0.1L) ? Uniform(1, 2) : Uniform(0.01L, 1));
    if (In.U2 == 0) In.U2 = 1;
    In.RI = Chance(0.05L) ? 0 : LogUniform(1, 7);
    In.PMax = Chance(0.1L) ? 1000000 : LogUniform(-4, 1) * (In.U1 * In.U1 / 1000 + Extended(0.001L));
    In.DeltaMax = Chance(0.05L) ? 100 : LogUniform(-2, 1.3L);
    In.PMax1 = static_cast<int32_t>(Below(2));
    return In;
  }

  // Every input drawn from values at the edges of the Extended range, or everyday.
  TInputs Extreme() {
    static const Extended Pool[] = {0,       -0.0L,    1e-300L,  1e300L,  1000000, LDBL_MAX, -LDBL_MAX,
                                    LDBL_MIN, Denormal, 1e-4940L, 1e-4948L, 1e4000L, Inf,    -Inf,
                                    NaN,     -1,       -18,      -5000,    100,     24,       18,
                                    1e-6L,   0.5L};
    TInputs In = Everyday();
    In.Name = "extreme";
    for (Extended* Field : {&In.U1, &In.U2, &In.RI, &In.PMax, &In.DeltaMax})
      if (Chance(0.4L)) *Field = Pool[Below(std::size(Pool))];
    if (Chance(0.1L)) In.PMax1 = Chance(0.5L) ? -1 : 2;
    return In;
  }

 private:
  std::mt19937_64 FGen;
};

// Random runs are many times cheaper when optimised; keep the sanitizer build short.
#ifdef __OPTIMIZE__
constexpr int32_t RandomRuns = 600;
#else
constexpr int32_t RandomRuns = 40;
#endif

TEST(DividerSearchEquivalence, RandomEverydayInputs) {
  TRandomInputs Random(20240611);
  for (int32_t Run = 0; Run < RandomRuns; ++Run) ExpectFastMatchesPlain(Random.Everyday());
}

TEST(DividerSearchEquivalence, RandomExtremeInputs) {
  TRandomInputs Random(77);
  for (int32_t Run = 0; Run < RandomRuns; ++Run) ExpectFastMatchesPlain(Random.Extreme());
}

// A variant whose error or power equals the limit exactly sits on the edge of the slice
// the fast search rates; so does one a single step beyond it.
TEST(DividerSearchEquivalence, RandomLimitsOnAVariant) {
  TRandomInputs Random(5);
  for (int32_t Run = 0; Run < RandomRuns / 2; ++Run) {
    TInputs In = Random.Everyday();
    In.Name = "limit on a variant";
    const TDividerResult Loose = In.Run(SearchDividerPlain);
    if (Loose.Count == 0) continue;
    switch (Random.Below(4)) {
      case 0: In.DeltaMax = Merit(Loose); break;
      case 1: In.DeltaMax = std::min(std::fabs(Loose.Delta[0]), std::fabs(Loose.Delta[1])); break;
      case 2: In.PMax = LargestPower(Loose, static_cast<int32_t>(Random.Below(2))); break;
      default: In.PMax = Loose.Power[In.PMax1][Random.Below(4)]; break;
    }
    if (Random.Chance(0.3L)) In.DeltaMax = std::nextafter(In.DeltaMax, Extended(0));
    if (Random.Chance(0.3L)) In.PMax = std::nextafter(In.PMax, Extended(0));
    ExpectFastMatchesPlain(In);
  }
}

}  // namespace
