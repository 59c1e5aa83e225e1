// Numbers, byte sizes, durations and dates as text: for files (fixed, machine
// readable) and for people (fixed style, or the user's locale).
#pragma once

#include "base/core/uTypes.h"

enum TOutputFormat : uint8_t { ofIO, ofStandard, ofDisplay };

struct TLocaleSettings {
  QString NativeDigits = QStringLiteral("0123456789");
  QString DecimalSep = QStringLiteral(".");
  int32_t Digits = 0;
  QString ThousandSep = QStringLiteral(",");
  int32_t Grouping1 = 0;
  int32_t Grouping2 = 0;
  QString NegativeSign = QStringLiteral("-");
  QString PositiveSign = QStringLiteral("+");
  int32_t NegativeFormat = 1;
  int32_t LeadingZero = 2;
  QString ListSep = QStringLiteral(";");
  QString TimeSep = QStringLiteral(":");
  // The user's date and time formats, for the ofDisplay date texts and readers.
  QString ShortDateFormat;  // Qt date pattern, for example "dd/MM/yyyy"
  QString LongTimeFormat;   // Qt time pattern, for example "HH:mm:ss"
};

// Formatting settings.
// Callers switch these for one call and back; per thread, so that a worker thread that
// writes a log line meanwhile never sees the switched values.
extern thread_local uint8_t NumericBase;          // 10 at start; 2..36
extern thread_local bool UseThousandSeparator;    // true at start
extern TLocaleSettings LocaleSettings;

// Fills LocaleSettings from the user's locale (LC_ALL / LC_NUMERIC / LC_TIME / LANG)
// without touching the process-wide C locale. Called once at start.
void LoadLocaleSettings();

// Steps of LoadLocaleSettings, open for tests since few locales are installed anywhere.
// glibc grouping bytes (GROUPING) as the group sizes of the number texts.
void GroupingToSizes(const QByteArray& Grouping, int32_t& Grouping1, int32_t& Grouping2);
// A strftime pattern (D_FMT, T_FMT) as a Qt date/time pattern; directives Qt cannot show are dropped.
QString StrftimeToQtPattern(const QString& Pattern);
// The character that follows the hour in a strftime time pattern, else ":".
QString TimeSepOfStrftime(const QString& Pattern);

QString IntToText(int32_t Value, TOutputFormat Format);
QString IntToText(int32_t Value, int32_t Decimals, TOutputFormat Format);
QString Int64ToText(int64_t Value, TOutputFormat Format);
QString Int64ToText(int64_t Value, int32_t Decimals, TOutputFormat Format);
// Throws EInvalidOp for values that are not finite or beyond the 64-bit range.
QString FloatToText(Extended Value, TOutputFormat Format);
// A quantity as an engineer writes it: the value, a blank, an SI prefix where one makes
// the number shorter (from 1000 up: k, M, G, T; below 0.001: µ, n, p) and Unit
// ("10 kΩ", "3.3 V", "0.125 W", "470 nF"). A unit of "%" never takes a prefix. Values
// FloatToText can not write are written as FloatToGeneralText writes them.
QString EngineeringText(Extended Value, const QString& Unit, TOutputFormat Format);
QString IntToBase(int32_t Base, int64_t Value);
void AddNegativeSign(QString& Text, TOutputFormat Format);
QString IntToMaskText(const QString& Mask, int64_t Value);

// The short general form of a float used inside messages: up to 15 significant
// digits, exponent form for very large or small magnitudes, locale decimal separator.
QString FloatToGeneralText(Extended Value);

// Sizes, durations, dates.
QString BytesToText(int64_t Value, TOutputFormat Format);
QString PluralSuffix(int32_t Count);
void SplitMs(int64_t Value, uint32_t& Hours, uint32_t& Minutes, uint32_t& Seconds, uint32_t& Milliseconds);
QString MsToText(int64_t Value, uint8_t Style, int32_t Decimals, TOutputFormat Format);
QString DateToText(uint16_t Year, uint16_t Month, uint16_t Day);
QString DateToText(TDateTime Value, TOutputFormat Format);
QString TimeToText(TDateTime Value, int32_t Decimals, TOutputFormat Format);
QString DateTimeToText(TDateTime Value, int32_t Decimals, TOutputFormat Format);
