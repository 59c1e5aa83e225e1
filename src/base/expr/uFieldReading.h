// Reading one of the calculator's fields: the value, and what the person who typed the text
// should know about how it was read. A field that silently gives the default, drops half of
// what was typed or takes "3.3" as 33 gives a wrong result nobody sees; this report lets the
// window and ohmcalc show it.
#pragma once

#include "base/core/uTypes.h"
#include "base/expr/uParserMsg.h"

#include <vector>

struct TFieldReading {
  Extended Value = 0;
  bool Empty = false;              // nothing but blanks: the default, as intended
  bool UsedDefault = false;        // not empty, but no value came of it: the default was used
  bool RestIgnored = false;        // text after the value was not read ("12abc", "12 34")
  bool MisplacedGrouping = false;  // a grouping separator without a group of three digits after it
  QString Rest;                    // the text that was not read, trimmed; empty when none
  QString Explanation;             // what is wrong, in short English sentences; empty when all is well
  std::vector<TParserMessage> Messages;  // the reader's messages, as its message list holds them

  // The value is not what the text seems to say.
  bool Misleading() const { return UsedDefault || RestIgnored || MisplacedGrouping; }
};

// Reads Text as TextToFloatValue with a message list does and gives the same value, with the
// units of the calculator's fields: a "%" after the last number is a unit ("1%" is 1, where the
// expression reader takes 50% as 0.5), and a unit at the end after a blank or a bracket
// ("12 V", "1 %", "10k Ω", "(1+2)%") is no rest. A floating error of the expression raises its
// EMathError, as there.
TFieldReading ReadField(const QString& Text, TInputFormat InputFormat, Extended MinVal, Extended DefVal,
                        Extended MaxVal);
