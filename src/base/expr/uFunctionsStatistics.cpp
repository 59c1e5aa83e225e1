// The statistics group: every function takes any number of arguments a1 … an.
#include "base/expr/uFunctions.h"

#include "base/expr/uFunctionsBuiltin.h"
#include "base/expr/uFunctionsMath.h"

#include <cmath>
#include <random>

namespace {
using TArgs = std::vector<TVector>;

Extended CountOf(const TArgs& Args) { return static_cast<Extended>(Args.size()); }

TVector Sum(const TArgs& Args) {
  TVector R;
  for (const TVector& A : Args) R = VectorAdd(R, A);
  return R;
}

// Elementwise mean.
TVector Avg(const TArgs& Args) {
  if (Args.empty()) return {};
  return VectorDiv(Sum(Args), VectorOf(CountOf(Args)));
}

TVector AvgG(const TArgs& Args) {
  if (Args.empty()) return {};
  TVector Q = Args.front();
  for (size_t I = 1; I < Args.size(); ++I) Q = VectorMul(Q, Args[I]);
  return VectorOf(CheckedPower(VectorFirst(Q), 1 / CountOf(Args)));
}

TVector AvgH(const TArgs& Args) {
  if (Args.empty()) return {};
  Extended Reciprocals = 0;
  for (const TVector& A : Args) {
    const Extended R = CheckedDivide(1, VectorSum(A));
    Reciprocals = CheckedResult(Reciprocals + R, {Reciprocals, R});
  }
  return VectorOf(CheckedDivide(CountOf(Args), Reciprocals));
}

TVector Count(const TArgs& Args) { return VectorOf(CountOf(Args)); }

// The whole argument with the extreme element sum; the earlier one wins a tie.
template <bool Smallest>
TVector Extreme(const TArgs& Args) {
  if (Args.empty()) return {};
  size_t Best = 0;
  Extended BestSum = VectorSum(Args[0]);
  for (size_t I = 1; I < Args.size(); ++I) {
    const Extended S = VectorSum(Args[I]);
    if (Smallest ? std::isless(S, BestSum) : std::isgreater(S, BestSum)) {
      Best = I;
      BestSum = S;
    }
  }
  return Args[Best];
}

// Population variance, elementwise; empty for fewer than two arguments.
TVector Variance0(const TArgs& Args) {
  if (Args.size() <= 1) return {};
  const TVector Mean = Avg(Args);
  TVector Squares;
  for (const TVector& A : Args) Squares = VectorAdd(Squares, VectorSqr(VectorSub(A, Mean)));
  return VectorDiv(Squares, VectorOf(CountOf(Args)));
}

TVector Ex(const TArgs& Args) { return VectorSqrt(Variance0(Args)); }

TVector VarianceCoef(const TArgs& Args) {
  if (Args.size() <= 1) return {};
  return VectorSqrt(VectorDiv(Variance0(Args), Avg(Args)));
}

// Mean absolute deviation of the first elements.
TVector Dx(const TArgs& Args) {
  if (Args.size() <= 1) return {};
  const TVector Mean = Avg(Args);
  Extended Total = 0;
  for (const TVector& A : Args) {
    const Extended D = std::fabs(VectorFirst(VectorSub(A, Mean)));
    Total = CheckedResult(Total + D, {Total, D});
  }
  return VectorOf(Total / CountOf(Args));
}

// Population skewness of the first elements: the mean cubed deviation from the mean over
// s^3, s the standard deviation. Equal values have no spread, and 0/0 is invalid.
TVector Skew(const TArgs& Args) {
  if (Args.size() <= 1) return {};
  const Extended Mean = VectorFirst(Avg(Args));
  Extended M3 = 0;
  for (const TVector& A : Args) {
    const Extended D = CheckedResult(VectorFirst(A) - Mean, {VectorFirst(A), Mean});
    const Extended D3 = CheckedResult(D * D * D, {D});
    M3 = CheckedResult(M3 + D3, {M3, D3});
  }
  M3 /= CountOf(Args);
  const Extended S = std::sqrt(VectorFirst(Variance0(Args)));
  return VectorOf(CheckedDivide(M3, CheckedResult(S * S * S, {S})));
}

// Without arguments a fraction in [0, 1) on a grid of 2^31 - 1 steps; otherwise an integer
// in [0, k). A range k of 0 or below leaves nothing to choose from and gives 0.
TVector Random(const TArgs& Args) {
  if (Args.empty()) {
    std::uniform_int_distribution<int32_t> Steps(0, 2147483646);
    return VectorOf(Steps(RandomGenerator()) / 2147483647.0L);
  }
  const int64_t K = RoundToInt64(VectorFirst(Args.front()));
  if (K <= 0) return VectorOf(0);
  std::uniform_int_distribution<int64_t> Below(0, K - 1);
  return VectorOf(static_cast<Extended>(Below(RandomGenerator())));
}
}  // namespace

void RegisterStatisticsFunctions() {
  const QString G = QStringLiteral("Statistics");
  AddFunction(G, QStringLiteral("Avg"), Avg, ArticleLink("/wiki/Arithmetic_mean"));
  AddFunction(G, QStringLiteral("AvgG"), AvgG, ArticleLink("/wiki/Geometric_mean"));
  AddFunction(G, QStringLiteral("AvgH"), AvgH, ArticleLink("/wiki/Harmonic_mean"));
  AddFunction(G, QStringLiteral("Count"), Count, ArticleLink("/wiki/Count_data"));
  AddFunction(G, QStringLiteral("Min"), Extreme<true>, ArticleLink("/wiki/Minimum"));
  AddFunction(G, QStringLiteral("Max"), Extreme<false>, ArticleLink("/wiki/Maximum"));
  AddFunction(G, QStringLiteral("Skew"), Skew, ArticleLink("/wiki/Skewness"));
  AddFunction(G, QStringLiteral("Sum"), Sum, ArticleLink("/wiki/Sum"));
  AddFunction(G, QStringLiteral("dx"), Dx, ArticleLink("/wiki/Absolute_deviation"));
  AddFunction(G, QStringLiteral("Variance0"), Variance0, ArticleLink("/wiki/Variance"));
  AddFunction(G, QStringLiteral("ex"), Ex, ArticleLink("/wiki/Standard_deviation"));
  AddFunction(G, QStringLiteral("VarianceCoef"), VarianceCoef, QString());
  AddFunction(G, QStringLiteral("Random"), Random, ArticleLink("/wiki/Random_function"));
}
