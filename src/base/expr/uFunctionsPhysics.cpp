// The physics group (the speed of light C is registered with the arithmetic constants).
#include "base/expr/uFunctions.h"

#include "base/expr/uFunctionsBuiltin.h"
#include "base/expr/uFunctionsMath.h"

#include <cmath>

namespace {
constexpr Extended StandardGravity = 9.80665L;  // m/s^2 at the surface
constexpr Extended EarthRadius = 6378000;       // m

// With a distance x > 0 from the centre, the surface value falls with the square of
// x / EarthRadius (inverse-square law).
TVector Gravity(const std::vector<TVector>& Args) {
  if (Args.empty()) return VectorOf(StandardGravity);
  const Extended X = VectorFirst(Args.front());
  if (!std::isgreater(X, 0)) return {};  // also for NaN
  const Extended Ratio = X / EarthRadius;
  return VectorOf(CheckedDivide(StandardGravity, CheckedResult(Ratio * Ratio, {Ratio})));
}
}  // namespace

void RegisterPhysicsFunctions() {
  AddFunction(QStringLiteral("Physics"), QStringLiteral("Gravity"), Gravity,
              ArticleLink("/wiki/Earth's_gravity"));
}
