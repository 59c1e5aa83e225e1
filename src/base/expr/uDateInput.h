// Dates and times read from text, in the fixed file form or in the user's locale form.
#pragma once

#include "base/core/uTypes.h"

// Days since 1899-12-30; empty text gives 0. ifIO shows "Invalid date %1." for an impossible
// date and gives 0; ifDisplay raises EConvertError for text the locale format cannot read.
TDateTime TextToDate(const QString& Text, TInputFormat InputFormat);
// Milliseconds since midnight ("12:34:56,789"); ifDisplay raises EConvertError like TextToDate.
int32_t TextToTimeMs(const QString& Text, TInputFormat InputFormat);
// Fraction of a day.
TDateTime TextToTime(const QString& Text, TInputFormat InputFormat);
// Date, a space, then the time.
TDateTime TextToDateTime(const QString& Text, TInputFormat InputFormat);
