// The logic group: bitwise operators on numbers rounded to 64-bit integers.
#include "base/expr/uFunctions.h"

#include "base/expr/uFunctionsBuiltin.h"
#include "base/expr/uFunctionsMath.h"

namespace {
using TBitOp = int64_t (*)(int64_t, int64_t);

// Every element of R, rounded, combined with the rounded first element of S.
TVector Step(const TVector& R, const TVector& S, TBitOp Op) {
  const int64_t Operand = RoundToInt64(VectorFirst(S));
  TVector Result(R.size());
  for (size_t I = 0; I < R.size(); ++I) Result[I] = static_cast<Extended>(Op(RoundToInt64(R[I]), Operand));
  return Result;
}

// With one argument it comes back unchanged, not even rounded: only a fold step rounds.
template <TBitOp Op>
TVector Fold(const std::vector<TVector>& Args) {
  if (Args.empty()) return {};
  TVector R = Args.front();
  for (size_t I = 1; I < Args.size(); ++I) R = Step(R, Args[I], Op);
  return R;
}

// The count is taken as its low byte, so negative counts are large ones and give 0.
int64_t ShiftLeft(int64_t X, int64_t Count) {
  const uint8_t N = static_cast<uint8_t>(Count);
  return N >= 64 ? 0 : static_cast<int64_t>(static_cast<uint64_t>(X) << N);
}
int64_t ShiftRight(int64_t X, int64_t Count) {
  const uint8_t N = static_cast<uint8_t>(Count);
  return N >= 64 ? 0 : static_cast<int64_t>(static_cast<uint64_t>(X) >> N);
}
int64_t And(int64_t X, int64_t Y) { return X & Y; }
int64_t Or(int64_t X, int64_t Y) { return X | Y; }
int64_t Xor(int64_t X, int64_t Y) { return X ^ Y; }
int64_t Xnor(int64_t X, int64_t Y) { return ~(X ^ Y); }

// Not a true n-ary nor: each step ors, then keeps only the complement of the first element.
TVector Nor(const std::vector<TVector>& Args) {
  if (Args.empty()) return {};
  TVector R = Args.front();
  for (size_t I = 1; I < Args.size(); ++I)
    R = VectorOf(static_cast<Extended>(~RoundToInt64(VectorFirst(Step(R, Args[I], Or)))));
  return R;
}

TVector False() { return VectorOf(0); }
TVector True() { return VectorOf(1); }
}  // namespace

void RegisterLogicFunctions() {
  const QString G = QStringLiteral("Logic");
  AddFunction(G, QStringLiteral("false"), False, ArticleLink("/wiki/Boolean_algebras_canonically_defined"));
  AddFunction(G, QStringLiteral("true"), True, ArticleLink("/wiki/Truth_value"));
  AddFunction(G, QStringLiteral("shl"), Fold<ShiftLeft>, ArticleLink("/wiki/Logical_shift"));
  AddFunction(G, QStringLiteral("shr"), Fold<ShiftRight>, ArticleLink("/wiki/Logical_shift"));
  AddFunction(G, QStringLiteral("and"), Fold<And>, ArticleLink("/wiki/Logical_conjunction"));
  AddFunction(G, QStringLiteral("or"), Fold<Or>, ArticleLink("/wiki/Logical_disjunction"));
  AddFunction(G, QStringLiteral("nor"), Nor, ArticleLink("/wiki/Logical_NOR"));
  AddFunction(G, QStringLiteral("xor"), Fold<Xor>, ArticleLink("/wiki/Exclusive_or"));
  AddFunction(G, QStringLiteral("xnor"), Fold<Xnor>, ArticleLink("/wiki/Logical_equality"));
}
