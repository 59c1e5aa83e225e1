// Scalar arithmetic for the function library that fails the way the x87 traps: hardware
// traps stay off, so each computation that user numbers can make invalid checks its own
// result and throws EInvalidOp, EZeroDivide or EOverflow.
#pragma once

#include "base/core/uTypes.h"

#include <initializer_list>

[[noreturn]] void RaiseInvalidOp();
[[noreturn]] void RaiseZeroDivide();
[[noreturn]] void RaiseOverflow();

// R, computed from Args: a NaN made from numbers is an invalid operation, an infinity made
// from finite numbers an overflow. NaN or infinite arguments pass their result through.
Extended CheckedResult(Extended R, std::initializer_list<Extended> Args);

// A / B; B = 0 throws EZeroDivide (EInvalidOp for 0 / 0).
Extended CheckedDivide(Extended A, Extended B);
// Natural logarithm; 0 throws EZeroDivide, a negative number EInvalidOp.
Extended CheckedLn(Extended X);
// Base raised to Exponent; 0 to a negative power throws EZeroDivide, a negative base to a
// fractional power EInvalidOp, a result too large EOverflow.
Extended CheckedPower(Extended Base, Extended Exponent);
// The Gamma function in extended precision; poles throw EZeroDivide, results beyond the
// extended range (from about Gamma(1755.5) on) EOverflow.
Extended Gamma(Extended X);

// Conversions to integers; NaN, infinities and values outside the target type throw EInvalidOp.
int64_t RoundToInt64(Extended X);  // nearest, ties to even
int64_t TruncToInt64(Extended X);
int32_t FloorToInt32(Extended X);
int32_t CeilToInt32(Extended X);
