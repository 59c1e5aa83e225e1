#include "base/core/uTypes.h"

namespace {
// "mlFatalError" → "Fatal Error": drop the prefix, a space before each inner capital.
QString LevelName(const char* Identifier) {
  const QString Id = QString::fromLatin1(Identifier).mid(2);
  QString Result;
  for (int I = 0; I < Id.size(); ++I) {
    if (I > 0 && Id[I].isUpper() && Id[I - 1].isLower()) Result += QLatin1Char(' ');
    Result += Id[I];
  }
  return Result;
}
}  // namespace

const QString MessageLevelStr[mlNone + 1] = {
    LevelName("mlConfirmation"), LevelName("mlDebug"), LevelName("mlInformation"), LevelName("mlWarning"),
    LevelName("mlError"),        LevelName("mlFatalError"), LevelName("mlNone")};
