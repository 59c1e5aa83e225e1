// The chess group: Elo differences, expected scores and rating calculations.
#include "base/expr/uFunctions.h"

#include "base/expr/uFunctionsBuiltin.h"
#include "base/expr/uFunctionsMath.h"

#include <cmath>

namespace {
using TArgs = std::vector<TVector>;

// Elo differences for the score fractions 1.00, 0.99 … 0.51, 0.50.
constexpr int32_t EloDifferences[51] = {
    765, 677, 589, 538, 501, 470, 444, 422, 401, 383, 368, 351, 336, 322, 309, 296, 284,
    273, 262, 251, 240, 230, 220, 211, 202, 193, 184, 175, 166, 158, 149, 141, 133, 125,
    117, 110, 102, 95,  87,  80,  72,  65,  57,  50,  43,  36,  29,  21,  14,  7,   0};
}  // namespace

Extended EloDifference(Extended P) {
  if (P <= 0) return -EloDifferences[0];
  if (P >= 1) return EloDifferences[0];
  const int64_t Percent = RoundToInt64(100 * P);  // NaN throws here
  if (P >= 0.5L) return EloDifferences[100 - Percent];
  return -EloDifferences[Percent];
}

Extended EloProbability(Extended D) {
  int32_t Best = 0;
  Extended BestDistance = std::fabs(EloDifference(0) - D);
  for (int32_t I = 1; I <= 100; ++I) {
    const Extended Distance = std::fabs(EloDifference(I / 100.0L) - D);
    if (Distance < BestDistance) {  // strict: the smaller fraction keeps a tie
      Best = I;
      BestDistance = Distance;
    }
  }
  return Best / 100.0L;
}

namespace {
// One argument: the difference for that score. Ratings r1 … rk followed by a score s:
// the performance (EloDifference(s) + r1 + … + rk) / k.
TVector Elo(const TArgs& Args) {
  if (Args.empty()) return {};
  const size_t K = Args.size() - 1;
  Extended Total = EloDifference(VectorFirst(Args.back()));
  if (K == 0) return VectorOf(Total);
  for (size_t I = 0; I < K; ++I) Total += VectorFirst(Args[I]);
  return VectorOf(CheckedResult(Total / K, {Total}));
}

TVector ArcElo(const TArgs& Args) {
  Extended D = 0;
  for (const TVector& A : Args) D += VectorFirst(A);
  return VectorOf(EloProbability(D));
}

// ([K;] R; e1; s1; e2; s2 …). An even count carries the coefficient K and gives the rating
// change, an odd count gives the performance. Opponents rated 0 or below are skipped; with
// a coefficient, an opponent more than 300 below R counts as exactly 300 below.
TVector RatingCalculation(const TArgs& Args) {
  const size_t N = Args.size();
  if (N < 3) return {};
  const bool HasCoefficient = N % 2 == 0;
  const size_t Own = HasCoefficient ? 1 : 0;
  const Extended R = VectorFirst(Args[Own]);
  const size_t Pairs = (N + 1) / 2 - 1;
  Extended RatingSum = 0, ScoreSum = 0;
  int32_t Counted = 0;
  for (size_t P = 0; P < Pairs; ++P) {
    Extended E = VectorFirst(Args[Own + 1 + 2 * P]);
    if (!std::isgreater(E, 0)) continue;
    if (HasCoefficient && E < R - 300) E = R - 300;
    RatingSum += E;
    ScoreSum += VectorFirst(Args[Own + 2 + 2 * P]);
    ++Counted;
  }
  if (Counted == 0) return {};
  const Extended A = static_cast<Extended>(RoundToInt64(RatingSum / Counted));
  if (!HasCoefficient) return VectorOf(A + EloDifference(ScoreSum / Counted));
  const Extended Expected = RoundToInt64(100 * Counted * EloProbability(R - A)) / 100.0L;
  const Extended K = static_cast<Extended>(RoundToInt64(VectorFirst(Args[0])));
  return VectorOf(CheckedResult((ScoreSum - Expected) * K, {ScoreSum, K}));
}
}  // namespace

void RegisterChessFunctions() {
  const QString G = QStringLiteral("Chess");
  const QString Article = ArticleLink("/wiki/Elo_rating_system#Performance_rating");
  AddFunction(G, QStringLiteral("Elo"), Elo,
              QStringLiteral("Probably Elo difference for result <0..1>. ") + Article);
  AddFunction(G, QStringLiteral("ArcElo"), ArcElo,
              QStringLiteral("Probably result <0..1> for Elo difference. ") + Article);
  AddFunction(G, QStringLiteral("EloC"), RatingCalculation,
              QStringLiteral("([Coef.]; Your elo; 1st opponent elo; 1st opponent result; 2nd opponent elo; "
                             "2nd opponent result...)"));
  AddFunction(G, QStringLiteral("EloDif"), RatingCalculation,
              QStringLiteral("Return elo difference (Coef.; Your elo; 1st opponent elo; 1st opponent result; "
                             "2nd opponent elo; 2nd opponent result...) ") + Article);
  AddFunction(G, QStringLiteral("EloPerfo"), RatingCalculation,
              QStringLiteral("Return Elo performance (Your elo; 1st opponent elo; 1st opponent result; "
                             "2nd opponent elo; 2nd opponent result...) ") + Article);
}
