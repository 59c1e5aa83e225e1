#include "base/expr/uFunctionsMath.h"

#include "base/core/uExceptions.h"

#include <cfenv>
#include <cmath>

// Same texts as TFloatCheck, so an error reads alike wherever it was detected.
void RaiseInvalidOp() { throw EInvalidOp(QStringLiteral("Invalid floating point operation")); }
void RaiseZeroDivide() { throw EZeroDivide(QStringLiteral("Floating point division by zero")); }
void RaiseOverflow() { throw EOverflow(QStringLiteral("Floating point overflow")); }

Extended CheckedResult(Extended R, std::initializer_list<Extended> Args) {
  if (std::isnan(R)) {
    for (Extended A : Args)
      if (std::isnan(A)) return R;
    RaiseInvalidOp();
  }
  if (std::isinf(R)) {
    for (Extended A : Args)
      if (!std::isfinite(A)) return R;
    RaiseOverflow();
  }
  return R;
}

Extended CheckedDivide(Extended A, Extended B) {
  if (B == 0 && !std::isnan(A)) {
    if (A == 0) RaiseInvalidOp();
    RaiseZeroDivide();
  }
  return CheckedResult(A / B, {A, B});
}

Extended CheckedLn(Extended X) {
  if (X == 0) RaiseZeroDivide();
  return CheckedResult(std::log(X), {X});
}

Extended CheckedPower(Extended Base, Extended Exponent) {
  if (Base == 0 && std::isless(Exponent, 0)) RaiseZeroDivide();
  return CheckedResult(std::pow(Base, Exponent), {Base, Exponent});
}

Extended Gamma(Extended X) {
  if (std::isnan(X) || X == INFINITY) return X;
  if (X == -INFINITY) RaiseInvalidOp();
  if (X <= 0 && X == std::floor(X)) RaiseZeroDivide();  // the poles
  // tgammal raises the overflow and underflow flags on its own way to an infinite or vanishing
  // result; the flags are put back so that a caller's TFloatCheck sees only what the result
  // says: an infinity from a finite argument is an overflow, a result below the smallest
  // extended value is 0 and no error.
  std::fexcept_t Flags;
  std::fegetexceptflag(&Flags, FE_ALL_EXCEPT);
  const Extended R = tgammal(X);
  std::fesetexceptflag(&Flags, FE_ALL_EXCEPT);
  return CheckedResult(R, {X});
}

namespace {
constexpr Extended Two63 = 9223372036854775808.0L;
constexpr Extended Two31 = 2147483648.0L;

int64_t ToInt64(Extended Whole) {
  if (!(Whole >= -Two63 && Whole < Two63)) RaiseInvalidOp();  // NaN fails too
  return static_cast<int64_t>(Whole);
}

int32_t ToInt32(Extended Whole) {
  if (!(Whole >= -Two31 && Whole < Two31)) RaiseInvalidOp();
  return static_cast<int32_t>(Whole);
}
}  // namespace

// nearbyint rounds in the current mode; this program never changes it from to-nearest-even.
int64_t RoundToInt64(Extended X) { return ToInt64(std::nearbyint(X)); }
int64_t TruncToInt64(Extended X) { return ToInt64(std::trunc(X)); }
int32_t FloorToInt32(Extended X) { return ToInt32(std::floor(X)); }
int32_t CeilToInt32(Extended X) { return ToInt32(std::ceil(X)); }
