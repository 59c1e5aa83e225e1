// The value readers: every text field of the program becomes a number, a duration, a date
// or a time through these functions. Numbers are read as expressions ("2*12", "sqrt(2)/2").
#pragma once

#include "base/core/uTypes.h"
#include "base/expr/uDateInput.h"

class TDParser;
class TParserMessages;

// The decimal and grouping separators of InputFormat: "." and "," for ifIO, the locale's for
// ifDisplay. Every number reader sets them this way.
void SetInputSeparators(TDParser& Parser, TInputFormat InputFormat);

// Without a message list any problem of the text raises one EConvertError holding all
// messages (a rest after the value is ignored: "12abc" reads 12). A floating error of the
// expression is no conversion error: it raises its own EMathError class whether or not a list
// is given ("ln(0)" EZeroDivide, "sqrt(-1)" EInvalidOp, "10^5000" EOverflow). With a list the
// value is otherwise always returned (clamped, default or what was read) and the problems stay
// in the list.
Extended TextToFloatValue(const QString& Text, TInputFormat InputFormat, TParserMessages* Messages,
                          Extended MinVal, Extended DefVal, Extended MaxVal);
// The expression read in units of Denominator: with 100, "1.5" gives 150.
int32_t TextToIntValue(const QString& Text, TInputFormat InputFormat, int32_t MinVal, int32_t DefVal,
                       int32_t MaxVal, int32_t Denominator, TParserMessages* Messages);
uint32_t TextToCardinalValue(const QString& Text, TInputFormat InputFormat, uint32_t MinVal, uint32_t DefVal,
                             uint32_t MaxVal, uint32_t Denominator, TParserMessages* Messages);
int64_t TextToInt64Value(const QString& Text, TInputFormat InputFormat, TParserMessages* Messages, int64_t MinVal,
                         int64_t DefVal, int64_t MaxVal, int64_t Denominator);
uint8_t TextToByteValue(const QString& Text, TInputFormat InputFormat, uint8_t DefVal, TParserMessages* Messages);

// A duration such as "1:30", "1 : 30" or "2:0:0" in milliseconds. Never raises: problems go
// to Messages when given, else they are dropped.
uint32_t TextToMsValue(const QString& Text, uint32_t MinVal, uint32_t DefVal, uint32_t MaxVal,
                       TInputFormat InputFormat, TParserMessages* Messages);
