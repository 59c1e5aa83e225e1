#include "base/calc/uESeries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace {

const TESeries AllSeries[] = {TESeries::E3,  TESeries::E6,  TESeries::E12, TESeries::E24,
                              TESeries::E48, TESeries::E96, TESeries::E192};

// The table against the rounded formula 10^(i/n): the standard departs from it only at these
// values (E3 to E12 take theirs from E24).
TEST(ESeries, TablesAreTheFormulaExceptTheKnownIrregularValues) {
  const std::map<TESeries, std::set<int>> Irregular = {
      {TESeries::E3, {47}},
      {TESeries::E6, {33, 47}},
      {TESeries::E12, {27, 33, 39, 47, 82}},
      {TESeries::E24, {27, 30, 33, 36, 39, 43, 47, 82}},
      {TESeries::E48, {}},
      {TESeries::E96, {}},
      {TESeries::E192, {920}}};
  for (TESeries S : AllSeries) {
    SCOPED_TRACE(ESeriesName(S).toStdString());
    const int32_t N = ESeriesSize(S);
    const int16_t* T = ESeriesTable(S);
    std::set<int> Differing;
    for (int32_t I = 0; I < N; ++I) {
      const long Formula = std::lround(std::pow(10.0L, Extended(I) / N + ESeriesDigits(S) - 1));
      if (T[I] != Formula) Differing.insert(T[I]);
      if (I > 0) {
        EXPECT_LT(T[I - 1], T[I]);
      }
    }
    EXPECT_EQ(Differing, Irregular.at(S));
  }
}

// Each series is every second value of the next finer one (E3 of E6 … E96 of E192; E24
// and E48 are separate families).
TEST(ESeries, CoarserSeriesAreEverySecondValueOfTheFiner) {
  const std::pair<TESeries, TESeries> Pairs[] = {{TESeries::E3, TESeries::E6},
                                                 {TESeries::E6, TESeries::E12},
                                                 {TESeries::E12, TESeries::E24},
                                                 {TESeries::E48, TESeries::E96},
                                                 {TESeries::E96, TESeries::E192}};
  for (const auto& [Coarse, Fine] : Pairs) {
    ASSERT_EQ(2 * ESeriesSize(Coarse), ESeriesSize(Fine));
    for (int32_t I = 0; I < ESeriesSize(Coarse); ++I)
      EXPECT_EQ(ESeriesTable(Coarse)[I], ESeriesTable(Fine)[2 * I]) << ESeriesName(Coarse).toStdString() << " " << I;
  }
}

TEST(ESeries, ValuesOverARangeCountEveryDecadeAndBothEnds) {
  struct TRow {
    TESeries Series;
    Extended Min, Max;
    size_t Count;
    Extended First, Last;
  };
  const TRow Rows[] = {
      {TESeries::E3, 1, 1e7L, 22, 1, 1e7L},
      {TESeries::E12, 100, 8200, 24, 100, 8200},
      {TESeries::E24, 10, 1e6L, 121, 10, 1e6L},
      {TESeries::E96, 1, 1e7L, 673, 1, 1e7L},
      {TESeries::E192, 1, 1e7L, 1345, 1, 1e7L},
      {TESeries::E192, 0.1L, 0.99L, 192, 0.1L, 0.988L},
      {TESeries::E24, 4701, 4999, 0, 0, 0},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(ESeriesName(Row.Series).toStdString());
    const std::vector<Extended> V = ESeriesValues(Row.Series, Row.Min, Row.Max);
    ASSERT_EQ(V.size(), Row.Count);
    if (V.empty()) continue;
    EXPECT_EQ(V.front(), Row.First);
    EXPECT_EQ(V.back(), Row.Last);
    EXPECT_TRUE(std::is_sorted(V.begin(), V.end()));
  }
  // Values below 1 Ω are the nearest Extended to the decimal value, as a reader gives them.
  const std::vector<Extended> Small = ESeriesValues(TESeries::E24, 0.1L, 1);
  EXPECT_EQ(Small[16], 0.47L);
  EXPECT_TRUE(ESeriesValues(TESeries::E24, 0, 10).empty());
}

TEST(ESeries, ReadsNames) {
  TESeries S = TESeries::E3;
  EXPECT_TRUE(ESeriesFromName(QStringLiteral("e96"), S));
  EXPECT_EQ(S, TESeries::E96);
  EXPECT_TRUE(ESeriesFromName(QStringLiteral("192"), S));
  EXPECT_EQ(S, TESeries::E192);
  EXPECT_FALSE(ESeriesFromName(QStringLiteral("E7"), S));
  EXPECT_EQ(S, TESeries::E192);
}

}  // namespace
