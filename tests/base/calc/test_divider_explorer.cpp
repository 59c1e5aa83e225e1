#include "base/calc/uDividerExplorer.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>
#include <thread>

namespace {

constexpr Extended Inf = std::numeric_limits<Extended>::infinity();
constexpr uint8_t OnlySingles = ShapeBit(TArmShape::Single);

bool SameBits(Extended A, Extended B) { return std::memcmp(&A, &B, 10) == 0; }

std::string Describe(const TExplorerQuery& Q) {
  std::ostringstream Out;
  Out << std::setprecision(21) << (Q.Circuit == TCircuit::Divider ? "divider Vin " : "feedback Vref ")
      << (Q.Circuit == TCircuit::Divider ? Q.Vin : Q.Vref) << " Iadj " << Q.Iadj << " Vout " << Q.Vout << " load "
      << Q.Load << " series " << ESeriesName(Q.Series).toStdString() << " " << Q.RangeMin << ".." << Q.RangeMax
      << " stock " << Q.UseStock << ":" << Q.Stock.size() << " exclude " << Q.Exclude.size() << " shapes "
      << int(Q.UpperShapes) << "/" << int(Q.LowerShapes) << " error " << Q.MaxError << " tol " << Q.Tolerance
      << " band " << Q.BandWithinError << " power " << Q.MaxPower << " current " << Q.MinCurrent << ".."
      << Q.MaxCurrent << " total " << Q.MinTotal << ".." << Q.MaxTotal << " rout " << Q.MaxRout << " rank "
      << int(Q.Rank) << " top " << Q.Top;
  return Out.str();
}

std::string ArmString(const TExplorerArm& Arm) { return ArmShapeCode(Arm.Shape).toStdString() + " " + ArmText(Arm).toStdString(); }

::testing::AssertionResult SameAnswer(const TExplorerResult& Fast, const TExplorerResult& Plain) {
  if (Fast.Status != Plain.Status || Fast.Count != Plain.Count || Fast.Best.size() != Plain.Best.size())
    return ::testing::AssertionFailure() << "status " << int(Fast.Status) << "/" << int(Plain.Status) << ", count "
                                         << Fast.Count << "/" << Plain.Count << ", listed " << Fast.Best.size() << "/"
                                         << Plain.Best.size();
  for (size_t I = 0; I < Fast.Best.size(); ++I) {
    const TExplorerVariant &F = Fast.Best[I], &P = Plain.Best[I];
    const bool Same = F.Upper.Shape == P.Upper.Shape && F.Lower.Shape == P.Lower.Shape &&
                      SameBits(F.Upper.A, P.Upper.A) && SameBits(F.Upper.B, P.Upper.B) &&
                      SameBits(F.Lower.A, P.Lower.A) && SameBits(F.Lower.B, P.Lower.B) && SameBits(F.Error, P.Error);
    if (!Same)
      return ::testing::AssertionFailure() << "place " << I << ": fast " << ArmString(F.Upper) << " / "
                                           << ArmString(F.Lower) << ", plain " << ArmString(P.Upper) << " / "
                                           << ArmString(P.Lower);
  }
  return ::testing::AssertionSuccess();
}

void ExpectFastMatchesPlain(const TExplorerQuery& Q) {
  const TExplorerResult Fast = ExploreDividers(Q);
  ASSERT_EQ(Fast.Status, TExplorerStatus::Done) << Fast.Message.toStdString() << "\n" << Describe(Q);
  EXPECT_TRUE(SameAnswer(Fast, ExploreDividersPlain(Q))) << Describe(Q);
}

// ---- Random small queries: the fast search against the plain loop --------------------------

class TRandomQueries {
 public:
  explicit TRandomQueries(uint64_t Seed) : FRng(Seed) {}

  TExplorerQuery Next() {
    TExplorerQuery Q;
    if (Chance(30)) {
      Q.Circuit = TCircuit::Feedback;
      Q.Vref = Pick<Extended>({0.6L, 0.8L, 1.2L, 1.25L, Uniform(0.5L, 2.5L)});
      Q.Iadj = Chance(50) ? 0 : Uniform(0, 100e-6L);
      Q.Vout = Q.Vref * Uniform(1.05L, 12);
    } else {
      Q.Vin = Pick<Extended>({3.3L, 5, 12, 24, Uniform(1, 50)});
      Q.Vout = Q.Vin * Uniform(0.02L, 0.98L);
      if (Chance(40)) Q.Load = std::pow(10.0L, Uniform(1, 6));
    }
    PickValues(Q);
    Q.UpperShapes = uint8_t(1 + FRng() % 7);
    Q.LowerShapes = uint8_t(1 + FRng() % 7);
    Q.MaxError = Pick<Extended>({0.1L, 0.5L, 1, 2, 5, 20, 150});
    if (Chance(40)) Q.Tolerance = Pick<Extended>({0.1L, 0.5L, 1, 5});
    Q.BandWithinError = Chance(50);
    const Extended Scale = Q.Circuit == TCircuit::Divider ? Q.Vin : Q.Vout;
    if (Chance(40)) Q.MaxPower = Scale * Scale / std::pow(10.0L, Uniform(1, 5));
    if (Chance(20)) Q.MinCurrent = Scale / std::pow(10.0L, Uniform(2, 6));
    if (Chance(20)) Q.MaxCurrent = Q.MinCurrent + Scale / std::pow(10.0L, Uniform(1, 5));
    if (Chance(15)) Q.MinTotal = std::pow(10.0L, Uniform(1, 5));
    if (Chance(15)) Q.MaxTotal = Q.MinTotal + std::pow(10.0L, Uniform(2, 6));
    if (Chance(15)) Q.MaxRout = std::pow(10.0L, Uniform(1, 5));
    Q.Rank = static_cast<TRankBy>(FRng() % 3);
    Q.Top = Pick({0, 1, 5, 20, 20, 100});
    if (Chance(35)) OneLimitOnAVariant(Q);
    return Q;
  }

 private:
  bool Chance(int32_t Percent) { return int32_t(FRng() % 100) < Percent; }
  Extended Uniform(Extended Low, Extended High) {
    return Low + (High - Low) * Extended(FRng() >> 11) / Extended(uint64_t(1) << 53);
  }
  template <typename T>
  T Pick(std::initializer_list<T> Items) {
    return Items.begin()[FRng() % Items.size()];
  }

  // Few enough values that the plain loop stays quick: about 6 to 25.
  void PickValues(TExplorerQuery& Q) {
    if (Chance(25)) {
      Q.UseStock = true;
      const int32_t Count = 3 + int32_t(FRng() % 18);
      for (int32_t I = 0; I < Count; ++I)
        Q.Stock.push_back(Chance(50) ? std::round(std::pow(10.0L, Uniform(1, 5))) : std::pow(10.0L, Uniform(0, 5)));
    } else {
      struct TChoice {
        TESeries Series;
        Extended Decades;
      };
      const TChoice C = Pick<TChoice>({{TESeries::E3, 6}, {TESeries::E6, 3}, {TESeries::E12, 2},
                                       {TESeries::E24, 1}, {TESeries::E48, 0.45L}, {TESeries::E96, 0.2L},
                                       {TESeries::E192, 0.1L}});
      Q.Series = C.Series;
      Q.RangeMin = std::pow(10.0L, std::round(Uniform(0, 4) * 4) / 4);
      Q.RangeMax = Q.RangeMin * std::pow(10.0L, C.Decades * Uniform(0.5L, 1));
    }
    if (Chance(20)) {
      QString Problem;
      const std::vector<Extended> Values = ExplorerValues(Q, Problem);
      for (int32_t I = 0; I < 2 && !Values.empty(); ++I) Q.Exclude.push_back(Values[FRng() % Values.size()]);
    }
  }

  // One limit set exactly to a value some variant has, so that variants sit on it.
  void OneLimitOnAVariant(TExplorerQuery& Q) {
    TExplorerQuery Loose = Q;
    Loose.MaxError = 1000;
    Loose.BandWithinError = false;
    Loose.MaxPower = Inf;
    Loose.MinCurrent = Loose.MinTotal = 0;
    Loose.MaxCurrent = Loose.MaxTotal = Loose.MaxRout = Inf;
    Loose.Top = 50;
    const TExplorerResult R = ExploreDividersPlain(Loose);
    if (R.Best.empty()) return;
    const TExplorerVariant& V = R.Best[FRng() % R.Best.size()];
    switch (FRng() % 6) {
      case 0: Q.MaxError = std::fabs(V.Error); break;
      case 1: Q.MaxPower = *std::max_element(&V.Power[0][0], &V.Power[0][0] + 8); break;
      case 2: Q.MinCurrent = V.Current; Q.MaxCurrent = std::max(Q.MaxCurrent, V.Current); break;
      case 3: Q.MaxCurrent = V.Current; Q.MinCurrent = std::min(Q.MinCurrent, V.Current); break;
      case 4: Q.MaxTotal = V.Upper.R + V.Lower.R; Q.MinTotal = std::min(Q.MinTotal, Q.MaxTotal); break;
      default:
        Q.MaxError = std::max(std::fabs(V.BandLow), std::fabs(V.BandHigh));
        Q.BandWithinError = true;
        break;
    }
  }

  std::mt19937_64 FRng;
};

TEST(DividerExplorer, MatchesThePlainLoopOnRandomQueries) {
  TRandomQueries Queries(20240611);
  for (int32_t I = 0; I < 300; ++I) {
    const TExplorerQuery Q = Queries.Next();
    SCOPED_TRACE(::testing::Message() << "query " << I);
    ExpectFastMatchesPlain(Q);
  }
}

// Larger lists, where the slices are long and the walks for the best N prune: every limit
// at once, and a power limit with a load, where lower arms must be rated one by one.
TEST(DividerExplorer, MatchesThePlainLoopOnLargerQueries) {
  TExplorerQuery All;
  All.Vin = 24;
  All.Vout = 5;
  All.Load = 4700;
  All.RangeMin = 100;
  All.RangeMax = 10000;
  All.MaxError = 2;
  All.Tolerance = 1;
  All.BandWithinError = true;
  All.MaxPower = 0.1L;
  All.MinCurrent = 1e-3L;
  All.MaxCurrent = 20e-3L;
  All.MaxRout = 2000;
  TExplorerQuery PowerWithLoad;
  PowerWithLoad.Vin = 12;
  PowerWithLoad.Vout = 6;
  PowerWithLoad.Load = 1000;
  PowerWithLoad.RangeMin = 10;
  PowerWithLoad.RangeMax = 1000;
  PowerWithLoad.MaxError = 5;
  PowerWithLoad.MaxPower = 0.125L;
  TExplorerQuery Feedback;
  Feedback.Circuit = TCircuit::Feedback;
  Feedback.Vref = 0.8L;
  Feedback.Iadj = 1e-6L;
  Feedback.Vout = 3.3L;
  Feedback.RangeMin = 1000;
  Feedback.RangeMax = 100000;
  Feedback.MaxPower = 0.0625L;
  for (const TExplorerQuery& Base : {All, PowerWithLoad, Feedback})
    for (TRankBy Rank : {TRankBy::Error, TRankBy::Parts, TRankBy::Current}) {
      TExplorerQuery Q = Base;
      Q.Rank = Rank;
      ExpectFastMatchesPlain(Q);
    }
}

// ---- Hand-checked cases ----------------------------------------------------------------------

struct THandCase {
  const char* Name;
  TExplorerQuery Query;
  int64_t Count;
  Extended R1, R2;  // the best variant, singles
  Extended Error, BandLow, BandHigh, Current;
};

TExplorerQuery Singles(TExplorerQuery Q) {
  Q.UpperShapes = Q.LowerShapes = OnlySingles;
  return Q;
}

// The counts and errors were worked out by hand from the formulas with exact fractions.
TEST(DividerExplorer, HandCheckedCases) {
  TExplorerQuery A;  // 12 V -> 3.3 V, E24 10k..100k
  A.Vin = 12;
  A.Vout = 3.3L;
  A.RangeMin = 10e3L;
  A.RangeMax = 100e3L;
  TExplorerQuery B;  // LM317: Vref 1.25 V, 50 µA out of the adjust pin through R1
  B.Circuit = TCircuit::Feedback;
  B.Vref = 1.25L;
  B.Iadj = 50e-6L;
  B.Vout = 5;
  B.RangeMin = 100;
  B.RangeMax = 10e3L;
  TExplorerQuery C;  // 5 V -> 3.3 V, 1 % parts, the whole band within 2 %
  C.Vin = 5;
  C.Vout = 3.3L;
  C.RangeMin = 1e3L;
  C.RangeMax = 100e3L;
  C.MaxError = 2;
  C.Tolerance = 1;
  C.BandWithinError = true;
  TExplorerQuery D;  // 12 V -> 5 V into 10 kΩ
  D.Vin = 12;
  D.Vout = 5;
  D.Load = 10e3L;
  D.RangeMin = 1e3L;
  D.RangeMax = 10e3L;
  D.MaxError = 2;
  const THandCase Cases[] = {
      // 47k / 18k: 12 * 18/65 = 3.323077 V; 39k / 15k gives +1.0101 % and is out.
      {"12 V to 3.3 V", Singles(A), 1, 47e3L, 18e3L, 0.699301L, 0.699301L, 0.699301L, 12 / 65e3L},
      // 1.25 (1 + 1500/510) + 50 µA * 1500 = 5.001471 V; next 300 / 100 at +0.3 %.
      {"LM317 to 5 V", Singles(B), 13, 1500, 510, 0.029412L, 0.029412L, 0.029412L, 1.25L / 510 + 50e-6L},
      // 47k / 91k and 4.7k / 9.1k have the same error: the lower current wins.
      {"5 V to 3.3 V, band in 2 %", Singles(C), 38, 47e3L, 91e3L, -0.087835L, -0.770573L, 0.590563L, 5 / 138e3L},
      // 1.2k || 10k = 1071.43 Ω, 12 V * 1071.43 / 2571.43 = 5 V exactly.
      {"12 V to 5 V into 10 kΩ", Singles(D), 19, 1500, 1200, 0, 0, 0, 7 / 1500.0L},
  };
  for (const THandCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const TExplorerResult R = ExploreDividers(Case.Query);
    ASSERT_EQ(R.Status, TExplorerStatus::Done) << R.Message.toStdString();
    EXPECT_EQ(R.Count, Case.Count);
    ASSERT_FALSE(R.Best.empty());
    const TExplorerVariant& V = R.Best[0];
    EXPECT_EQ(V.Upper.R, Case.R1);
    EXPECT_EQ(V.Lower.R, Case.R2);
    EXPECT_NEAR(V.Error, Case.Error, 5e-7L);
    EXPECT_NEAR(V.BandLow, Case.BandLow, 5e-7L);
    EXPECT_NEAR(V.BandHigh, Case.BandHigh, 5e-7L);
    EXPECT_NEAR(V.Current / Case.Current, 1, 1e-15L);
  }
  // The tie of case C: same error, higher current second.
  const TExplorerResult R = ExploreDividers(Singles(C));
  ASSERT_GE(R.Best.size(), 2u);
  EXPECT_EQ(R.Best[1].Upper.R, 4700);
  EXPECT_EQ(R.Best[1].Lower.R, 9100);
  EXPECT_TRUE(SameBits(R.Best[0].Error, R.Best[1].Error));
}

// The quantities of one listed variant, worked out from Ohm's law: 12 V over 39k + 15k, with
// 1 MΩ across the 15k (-0.076 %; without the load 47k / 18k would be best).
TEST(DividerExplorer, ListedVariantCarriesItsPowersAndOutputResistance) {
  TExplorerQuery Q = Singles({});
  Q.Vin = 12;
  Q.Vout = 3.3L;
  Q.RangeMin = 10e3L;
  Q.RangeMax = 100e3L;
  Q.Load = 1e6L;
  const TExplorerResult R = ExploreDividers(Q);
  ASSERT_FALSE(R.Best.empty());
  const TExplorerVariant& V = R.Best[0];
  ASSERT_EQ(V.Upper.R, 39e3L);
  ASSERT_EQ(V.Lower.R, 15e3L);
  const Extended Open = 12 * 15 / 54.0L;
  const Extended R2L = 15e3L * 1e6L / (15e3L + 1e6L);
  const Extended Loaded = 12 * R2L / (39e3L + R2L);
  EXPECT_NEAR(V.Output[0], Open, 1e-15L);
  EXPECT_NEAR(V.Output[1], Loaded, 1e-15L);
  EXPECT_NEAR(V.Error, (Loaded - 3.3L) / 3.3L * 100, 1e-12L);
  EXPECT_NEAR(V.Current, (12 - Loaded) / 39e3L, 1e-18L);
  EXPECT_NEAR(V.Power[0][0], (12 - Open) * (12 - Open) / 39e3L, 1e-18L);
  EXPECT_NEAR(V.Power[1][2], Loaded * Loaded / 15e3L, 1e-18L);
  EXPECT_EQ(V.Power[0][1], 0);
  EXPECT_NEAR(V.TotalPower[0], 12 * 12 / 54e3L, 1e-18L);
  EXPECT_NEAR(V.OutputResistance, 39e3L * 15e3L / 54e3L, 1e-9L);
  EXPECT_EQ(V.Parts, 2);
}

// Ranking by parts puts the only two-resistor answer first; ranking by current the largest
// R1 + R2 within 1 %: 100k + 100k over 76k, which 20k + 56k and 33k + 43k both make; the fixed
// final order then takes the lower pair with the smaller first part.
TEST(DividerExplorer, RanksByPartsAndByCurrent) {
  TExplorerQuery Q;
  Q.Vin = 12;
  Q.Vout = 3.3L;
  Q.RangeMin = 10e3L;
  Q.RangeMax = 100e3L;
  Q.Rank = TRankBy::Parts;
  TExplorerResult R = ExploreDividers(Q);
  ASSERT_GE(R.Best.size(), 2u);
  EXPECT_EQ(R.Best[0].Parts, 2);
  EXPECT_EQ(R.Best[0].Upper.R, 47e3L);
  EXPECT_EQ(R.Best[1].Parts, 3);
  Q.Rank = TRankBy::Current;
  R = ExploreDividers(Q);
  ASSERT_GE(R.Best.size(), 2u);
  for (const TExplorerVariant& V : {R.Best[0], R.Best[1]}) {
    EXPECT_EQ(ArmText(V.Upper), QStringLiteral("100 kΩ + 100 kΩ"));
    EXPECT_NEAR(V.Current, 12 / 276e3L, 1e-18L);
  }
  EXPECT_EQ(ArmText(R.Best[0].Lower), QStringLiteral("20 kΩ + 56 kΩ"));
  EXPECT_EQ(ArmText(R.Best[1].Lower), QStringLiteral("33 kΩ + 43 kΩ"));
}

// A variant is its shapes and parts: a parallel pair of equal value to a single is another
// variant, and two equal parts make a pair.
TEST(DividerExplorer, CountsEveryShapeAndPartsAsItsOwnVariant) {
  TExplorerQuery Q;
  Q.UseStock = true;
  Q.Stock = {1000, 2000};
  Q.Vin = 2;
  Q.Vout = 1;
  Q.MaxError = 0;
  // Exactly half needs R1 = R2. The eight arms by resistance: 500 (1k||1k), 666.7 (1k||2k),
  // 1k (1k and 2k||2k), 2k (2k and 1k+1k), 3k (1k+2k), 4k (2k+2k): 1 + 1 + 4 + 4 + 1 + 1.
  const TExplorerResult R = ExploreDividers(Q);
  EXPECT_EQ(R.Count, 12);
  EXPECT_TRUE(SameAnswer(R, ExploreDividersPlain(Q)));
}

// ---- Refusals and wrong queries ----------------------------------------------------------------

TEST(DividerExplorer, RefusesTooLargeQueriesUpFront) {
  TExplorerQuery Q;
  Q.Series = TESeries::E192;
  Q.RangeMin = 1e-3L;
  Q.RangeMax = 1e12L;  // 15 decades: 2881 values, 8.3 million arm values
  TExplorerResult R = ExploreDividers(Q);
  EXPECT_EQ(R.Status, TExplorerStatus::Refused);
  EXPECT_EQ(R.ArmValueCount, 2881 + 2 * (2881 * 2882 / 2));
  EXPECT_TRUE(R.Message.contains(QStringLiteral("5,000,000"))) << R.Message.toStdString();
  Q.UpperShapes = Q.LowerShapes = OnlySingles;  // singles alone are fine
  EXPECT_EQ(ExploreDividers(Q).Status, TExplorerStatus::Done);

  // A power limit on a divider with a wide error limit: about a quarter of the lower arms may
  // or may not stay under it, and wide slices hold them for most upper arms, some billion
  // variants to rate one by one.
  TExplorerQuery P;
  P.Series = TESeries::E96;
  P.RangeMin = 10;
  P.RangeMax = 1e6L;
  P.MaxError = 50;
  P.MaxPower = 0.01L;
  R = ExploreDividers(P);
  EXPECT_EQ(R.Status, TExplorerStatus::Refused);
  EXPECT_TRUE(R.Message.contains(QStringLiteral("100,000,000"))) << R.Message.toStdString();
}

// ---- Searches on a worker thread ---------------------------------------------------------------

TEST(DividerExplorer, ReportsProgressAndStopsWhenAsked) {
  // Watched to the end: the same answer as unwatched, the progress at its end.
  TExplorerQuery Q;
  Q.Series = TESeries::E96;
  Q.RangeMin = 10;
  Q.RangeMax = 1e6L;
  Q.MaxPower = 0.05L;  // both passes
  TExplorerControl Watched;
  const TExplorerResult Full = ExploreDividers(Q, &Watched);
  ASSERT_EQ(Full.Status, TExplorerStatus::Done) << Full.Message.toStdString();
  EXPECT_EQ(Watched.Progress.load(), 1000);
  EXPECT_TRUE(SameAnswer(Full, ExploreDividers(Q)));

  // Asked before it starts: nothing is counted.
  TExplorerControl Early;
  Early.Stop = true;
  const TExplorerResult None = ExploreDividers(Q, &Early);
  EXPECT_EQ(None.Status, TExplorerStatus::Stopped);
  EXPECT_EQ(None.Count, 0);
  EXPECT_TRUE(None.Best.empty());

  // Asked by another thread halfway through the largest search there is.
  TExplorerQuery Large;
  Large.Series = TESeries::E192;
  Large.RangeMin = 1;
  Large.RangeMax = 1e7L;
  Large.MaxError = 5;
  TExplorerControl Running;
  TExplorerResult Stopped;
  std::thread Worker([&] { Stopped = ExploreDividers(Large, &Running); });
  while (Running.Progress.load() == 0) std::this_thread::yield();
  Running.Stop = true;
  Worker.join();
  EXPECT_EQ(Stopped.Status, TExplorerStatus::Stopped);
  EXPECT_LT(Running.Progress.load(), 1000);
}

TEST(DividerExplorer, NamesTheWrongFieldOfAQuery) {
  struct TCase {
    const char* Expected;
    void (*Spoil)(TExplorerQuery&);
  };
  const TCase Cases[] = {
      {"input voltage", [](TExplorerQuery& Q) { Q.Vin = 0; }},
      {"wanted output", [](TExplorerQuery& Q) { Q.Vout = -1; }},
      {"load", [](TExplorerQuery& Q) { Q.Load = 0; }},
      {"reference", [](TExplorerQuery& Q) { Q.Circuit = TCircuit::Feedback; Q.Vref = 0; }},
      {"adjust-pin", [](TExplorerQuery& Q) { Q.Circuit = TCircuit::Feedback; Q.Iadj = -1e-6L; }},
      {"no load", [](TExplorerQuery& Q) { Q.Circuit = TCircuit::Feedback; Q.Load = 1000; }},
      {"error limit", [](TExplorerQuery& Q) { Q.MaxError = std::numeric_limits<Extended>::quiet_NaN(); }},
      {"tolerance", [](TExplorerQuery& Q) { Q.Tolerance = 100; }},
      {"power limit", [](TExplorerQuery& Q) { Q.MaxPower = 0; }},
      {"current range", [](TExplorerQuery& Q) { Q.MinCurrent = 2; Q.MaxCurrent = 1; }},
      {"total resistance", [](TExplorerQuery& Q) { Q.MinTotal = -1; }},
      {"output resistance", [](TExplorerQuery& Q) { Q.MaxRout = 0; }},
      {"shape", [](TExplorerQuery& Q) { Q.LowerShapes = 0; }},
      {"listed variants", [](TExplorerQuery& Q) { Q.Top = ExplorerMaxTop + 1; }},
      {"range", [](TExplorerQuery& Q) { Q.RangeMin = 2000; Q.RangeMax = 1000; }},
      {"stock value", [](TExplorerQuery& Q) { Q.UseStock = true; Q.Stock = {100, -1}; }},
      {"No resistor value", [](TExplorerQuery& Q) { Q.UseStock = true; Q.Stock = {100}; Q.Exclude = {100}; }},
  };
  for (const TCase& Case : Cases) {
    TExplorerQuery Q;
    Case.Spoil(Q);
    for (const TExplorerResult& R : {ExploreDividers(Q), ExploreDividersPlain(Q)}) {
      EXPECT_EQ(R.Status, TExplorerStatus::Invalid) << Case.Expected;
      EXPECT_TRUE(R.Message.contains(QString::fromUtf8(Case.Expected))) << R.Message.toStdString();
    }
  }
}

// ---- Values: stock lists, exclusion, packages ---------------------------------------------------

TEST(DividerExplorer, ReadsStockListsAndReportsBadLinesByNumber) {
  std::vector<Extended> Values;
  QStringList Errors;
  const QString Text = QStringLiteral(
      "# my drawer\n"
      "4k7\n"
      "10k  # the common one\r\n"
      "\n"
      "0R47\n"
      "4700\n"
      "abc\n"
      "0\n"
      "2M2 ohm\n"
      "1/0\n"
      "   1M\n");
  EXPECT_FALSE(ReadStockList(Text, Values, Errors));
  EXPECT_EQ(Values, (std::vector<Extended>{0.47L, 4700, 10000, 1e6L}));
  ASSERT_EQ(Errors.size(), 4) << Errors.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(Errors[0].startsWith(QStringLiteral("Line 7: "))) << Errors[0].toStdString();
  EXPECT_TRUE(Errors[1].startsWith(QStringLiteral("Line 8: "))) << Errors[1].toStdString();
  EXPECT_TRUE(Errors[2].startsWith(QStringLiteral("Line 9: "))) << Errors[2].toStdString();
  EXPECT_TRUE(Errors[3].startsWith(QStringLiteral("Line 10: "))) << Errors[3].toStdString();

  Values.clear();
  Errors.clear();
  EXPECT_TRUE(ReadStockList(QStringLiteral("100\n220 Ω\n"), Values, Errors));
  EXPECT_EQ(Values, (std::vector<Extended>{100, 220}));
}

TEST(DividerExplorer, ExcludesValuesGivenInAnyNotation) {
  TExplorerQuery Q;
  Q.Series = TESeries::E12;
  Q.RangeMin = 1000;
  Q.RangeMax = 10000;
  Q.Exclude = {4700, 2.2e3L, 0.5L};
  QString Problem;
  const std::vector<Extended> V = ExplorerValues(Q, Problem);
  EXPECT_TRUE(Problem.isEmpty());
  EXPECT_EQ(V.size(), 11u);
  EXPECT_EQ(std::count(V.begin(), V.end(), 4700.0L), 0);
  EXPECT_EQ(std::count(V.begin(), V.end(), 2200.0L), 0);
}

TEST(DividerExplorer, KnowsThePackageRatings) {
  const std::pair<const char*, Extended> Rows[] = {{"0201", 0.05L}, {"0402", 0.0625L}, {"0603", 0.1L},
                                                   {"0805", 0.125L}, {"1206", 0.25L},  {"2010", 0.75L},
                                                   {"2512", 1}};
  for (const auto& [Name, Watts] : Rows) {
    Extended W = 0;
    EXPECT_TRUE(PackagePower(QString::fromLatin1(Name), W)) << Name;
    EXPECT_NEAR(W, Watts, 1e-18L) << Name;
  }
  Extended W = 7;
  EXPECT_FALSE(PackagePower(QStringLiteral("0815"), W));
  EXPECT_EQ(W, 7);
}

}  // namespace
