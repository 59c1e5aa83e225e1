#include "base/expr/uInputFormat.h"

#include "base/core/uExceptions.h"
#include "base/expr/uDParser.h"
#include "base/expr/uParserMsg.h"
#include "base/format/uOutputFormat.h"
#include "base/messages/uMsg.h"

#include <cmath>
#include <limits>

void SetInputSeparators(TDParser& Parser, TInputFormat InputFormat) {
  Parser.InputFormat = InputFormat;
  if (InputFormat == ifDisplay) {
    Parser.DecimalSep = LocaleSettings.DecimalSep.left(1);
    Parser.ThousandSep = LocaleSettings.ThousandSep.left(1);
  } else {
    Parser.DecimalSep = QStringLiteral(".");
    Parser.ThousandSep = QStringLiteral(",");
  }
}

namespace {

// Nearest integer (ties to even) clamped to T's range; NaN gives 0.
template <typename T>
T RoundClamped(Extended Value) {
  if (std::isnan(Value)) return 0;
  const Extended R = std::nearbyint(Value);
  if (R >= Extended(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  if (R <= Extended(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  return T(R);
}

}  // namespace

// ---- Numbers ------------------------------------------------------------------------------

Extended TextToFloatValue(const QString& Text, TInputFormat InputFormat, TParserMessages* Messages,
                          Extended MinVal, Extended DefVal, Extended MaxVal) {
  if (Messages) {
    TDParser Parser(Text);
    SetInputSeparators(Parser, InputFormat);
    Parser.Messages = Messages;
    return Parser.ReadFA(MinVal, DefVal, MaxVal);
  }
  TParserMessages OwnMessages;  // outlives the parser that reports into it
  Extended Value;
  {
    TDParser Parser(Text);
    SetInputSeparators(Parser, InputFormat);
    Parser.Messages = &OwnMessages;
    // A floating error of the evaluation leaves here with its own class, not as a conversion
    // error: the text read, its value could not be computed. Messages collected before it
    // are dropped with the own list.
    Value = Parser.ReadFA(MinVal, DefVal, MaxVal);
    // Detached before destruction: a rest after the value ("12abc") is not an error here.
    Parser.Messages = nullptr;
  }
  if (OwnMessages.Count() > 0) throw EConvertError(OwnMessages.ToString());
  return Value;
}

int32_t TextToIntValue(const QString& Text, TInputFormat InputFormat, int32_t MinVal, int32_t DefVal,
                       int32_t MaxVal, int32_t Denominator, TParserMessages* Messages) {
  const Extended D = Denominator;
  return RoundClamped<int32_t>(TextToFloatValue(Text, InputFormat, Messages, MinVal / D, DefVal / D, MaxVal / D) * D);
}

uint32_t TextToCardinalValue(const QString& Text, TInputFormat InputFormat, uint32_t MinVal, uint32_t DefVal,
                             uint32_t MaxVal, uint32_t Denominator, TParserMessages* Messages) {
  const Extended D = Denominator;
  return RoundClamped<uint32_t>(TextToFloatValue(Text, InputFormat, Messages, MinVal / D, DefVal / D, MaxVal / D) *
                                D);
}

int64_t TextToInt64Value(const QString& Text, TInputFormat InputFormat, TParserMessages* Messages, int64_t MinVal,
                         int64_t DefVal, int64_t MaxVal, int64_t Denominator) {
  const Extended D = Extended(Denominator);
  return RoundClamped<int64_t>(
      TextToFloatValue(Text, InputFormat, Messages, Extended(MinVal) / D, Extended(DefVal) / D, Extended(MaxVal) / D) *
      D);
}

uint8_t TextToByteValue(const QString& Text, TInputFormat InputFormat, uint8_t DefVal, TParserMessages* Messages) {
  return uint8_t(TextToCardinalValue(Text, InputFormat, 0, DefVal, 255, 1, Messages));
}

// ---- Durations ----------------------------------------------------------------------------

uint32_t TextToMsValue(const QString& Text, uint32_t MinVal, uint32_t DefVal, uint32_t MaxVal,
                       TInputFormat InputFormat, TParserMessages* Messages) {
  TDParser Parser(Text);
  SetInputSeparators(Parser, InputFormat);
  Parser.Messages = Messages;
  const uint32_t Result = Parser.ReadMs(MinVal, DefVal, MaxVal);
  if (Parser.InputType != itEOI) Parser.AddMes(pmUnusedRest);
  return Result;
}
