// Trigonometric and hyperbolic functions of the first element, angles in radians.
#include "base/expr/uFunctions.h"

#include "base/expr/uFunctionsBuiltin.h"
#include "base/expr/uFunctionsMath.h"

#include <cmath>

namespace {
using TScalar = Extended (*)(Extended);

// A NaN out of a number (ArcSin(2), Sin(inf)) is an invalid operation, an infinity out of
// a finite number (Cosh(20000)) an overflow.
template <TScalar F>
TVector OfFirst(const TVector& A) {
  const Extended X = VectorFirst(A);
  return VectorOf(CheckedResult(F(X), {X}));
}

Extended Sin(Extended X) { return std::sin(X); }
Extended Cos(Extended X) { return std::cos(X); }
Extended Tan(Extended X) { return std::tan(X); }
Extended ArcSin(Extended X) { return std::asin(X); }
Extended ArcCos(Extended X) { return std::acos(X); }
Extended Sinh(Extended X) { return std::sinh(X); }
Extended Cosh(Extended X) { return std::cosh(X); }
Extended Tanh(Extended X) { return std::tanh(X); }
Extended ArcSinh(Extended X) { return std::asinh(X); }
Extended ArcCosh(Extended X) { return std::acosh(X); }
// The poles at +-1 divide by zero; beyond them the NaN is an invalid operation.
Extended ArcTanh(Extended X) {
  if (X == 1 || X == -1) RaiseZeroDivide();
  return std::atanh(X);
}

TVector Pi() { return VectorOf(3.1415926535897932385L); }
}  // namespace

void RegisterGoniometricFunctions() {
  const QString G = QStringLiteral("Goniometic");
  AddFunction(G, QStringLiteral("PI"), Pi, ArticleLink("/wiki/Pi"));
  AddFunction(G, QStringLiteral("Sin"), OfFirst<Sin>, ArticleLink("/wiki/Sine"));
  AddFunction(G, QStringLiteral("Cos"), OfFirst<Cos>, ArticleLink("/wiki/Cosine"));
  AddFunction(G, QStringLiteral("Tan"), OfFirst<Tan>, ArticleLink("/wiki/Tangent"));
  AddFunction(G, QStringLiteral("ArcSin"), OfFirst<ArcSin>, ArticleLink("/wiki/Arcsine"));
  AddFunction(G, QStringLiteral("ArcCos"), OfFirst<ArcCos>, ArticleLink("/wiki/Arccosine"));
  AddFunction(G, QStringLiteral("Sinh"), OfFirst<Sinh>, ArticleLink("/wiki/Hyperbolic_sine"));
  AddFunction(G, QStringLiteral("Cosh"), OfFirst<Cosh>, ArticleLink("/wiki/Hyperbolic_cosine"));
  AddFunction(G, QStringLiteral("Tanh"), OfFirst<Tanh>, ArticleLink("/wiki/Hyperbolic_tangent"));
  AddFunction(G, QStringLiteral("ArcSinh"), OfFirst<ArcSinh>, ArticleLink("/wiki/Arcsinh"));
  AddFunction(G, QStringLiteral("ArcCosh"), OfFirst<ArcCosh>, ArticleLink("/wiki/Arccosh"));
  AddFunction(G, QStringLiteral("ArcTanh"), OfFirst<ArcTanh>, ArticleLink("/wiki/Arctanh"));
}
