// Floating-point traps stay disabled; a computation that the user's input can make
// invalid is bracketed by a TFloatCheck, which turns the raised flags into our errors.
#pragma once

#include "base/core/uExceptions.h"

#include <cfenv>

class TFloatCheck {
 public:
  TFloatCheck() { std::feclearexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW); }
  // Throws EInvalidOp, EZeroDivide or EOverflow for a flag raised since construction.
  void Check() const {
    const int Raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    if (Raised & FE_INVALID) throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    if (Raised & FE_DIVBYZERO) throw EZeroDivide(QStringLiteral("Floating point division by zero"));
    if (Raised & FE_OVERFLOW) throw EOverflow(QStringLiteral("Floating point overflow"));
  }
};
