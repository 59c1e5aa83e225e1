// Byte sizes, durations, dates and times as text.
#include "base/core/uServices.h"
#include "FormatTestSupport.h"

#include <cmath>
#include <limits>

namespace {

constexpr int64_t Int64Min = std::numeric_limits<int64_t>::min();
constexpr int64_t Int64Max = std::numeric_limits<int64_t>::max();
constexpr double MsPerDay = 86400000.0;

using SizeText = FormatTest;
using DurationText = FormatTest;
using DateText = FormatTest;

TEST_F(SizeText, BytesInPowersOf1024) {
  const struct {
    int64_t Value;
    TOutputFormat Format;
    const char* Expected;  // "_" stands for a no-break space
  } Cases[] = {
      {0, ofIO, "0 bytes"},
      {1, ofIO, "1 byte"},
      {1023, ofIO, "1023 bytes"},
      {1023, ofStandard, "1,023 bytes"},
      {1024, ofIO, "1 KiB"},
      {1536, ofIO, "1.5 KiB"},
      {1100, ofIO, "1.07 KiB"},
      {10239, ofIO, "10 KiB"},  // rounds up to 10 but keeps the decimals of its row
      {10240, ofIO, "10 KiB"},
      {102399, ofIO, "100 KiB"},
      {1048575, ofIO, "1024 KiB"},
      {1048576, ofIO, "1 MiB"},
      {5000000000, ofIO, "4.66 GiB"},
      {-2048, ofIO, "-2 KiB"},
      {-1, ofIO, "-1 byte"},
      {int64_t(1) << 40, ofIO, "1 TiB"},
      {int64_t(1) << 50, ofIO, "1 PiB"},
      {int64_t(1) << 60, ofIO, "1 EiB"},
      {int64_t(3) << 59, ofIO, "1.5 EiB"},
      {Int64Max, ofIO, "8 EiB"},
      {Int64Min, ofIO, "-8 EiB"},  // no overflow on the magnitude of the smallest value
      {1536, ofDisplay, "1,5 KiB"},
      {1048575, ofDisplay, "1_024 KiB"},
  };
  UseGermanStyleLocale();
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Value << ", format " << int(C.Format));
    EXPECT_EQ(BytesToText(C.Value, C.Format), Nbsp(C.Expected));
  }
}

TEST_F(SizeText, PluralSuffixOnlyForOne) {
  for (int32_t Count : {0, 2, -2, std::numeric_limits<int32_t>::min()}) EXPECT_EQ(PluralSuffix(Count), "s") << Count;
  for (int32_t Count : {1, -1}) EXPECT_EQ(PluralSuffix(Count), "") << Count;
}

TEST_F(DurationText, SplitMsCapsWhatSecondsCannotHold) {
  const struct {
    int64_t Value;
    uint32_t H, M, S, Ms;
  } Cases[] = {
      {3723004, 1, 2, 3, 4},
      {-3723004, 1, 2, 3, 4},
      {4294967294999, 1193046, 28, 14, 999},
      {4294967295000, 999, 59, 59, 999},
      {Int64Max, 999, 59, 59, 999},
      {Int64Min, 999, 59, 59, 999},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Value);
    uint32_t H = 0, M = 0, S = 0, Ms = 0;
    SplitMs(C.Value, H, M, S, Ms);
    EXPECT_EQ(H, C.H);
    EXPECT_EQ(M, C.M);
    EXPECT_EQ(S, C.S);
    EXPECT_EQ(Ms, C.Ms);
  }
}

struct DurationCase {
  int64_t Value;
  uint8_t Style;
  int32_t Decimals;
  const char* Expected;
};

TEST_F(DurationText, StylesAndFractions) {
  const DurationCase Cases[] = {
      {0, 0, 3, "0.000"},
      {5250, 0, -3, "5.25"},
      {59999, 0, 0, "59"},
      {65000, 0, 0, "1:05"},  // style 0 turns into style 1 from a minute on
      {3723004, 1, 3, "1:02:03.004"},
      {3723004, 3, -3, "01:02:03.004"},
      {5000, 2, 0, "0:00:05"},
      {1500, 1, 1, "0:01.5"},
      {1050, 1, -1, "0:01"},
      {90061000, 4, 0, "1 day; 1:01:01"},
      {777600000, 4, 0, "1 week; 2 days; 0:00:00"},
      {-1500, 0, -3, "-1.5"},
      {4294967295000, 1, 3, "999:59:59.999"},
      {4294967294999, 1, 0, "1193046:28:14"},
      {Int64Min, 1, 0, "-999:59:59"},
      {0, 0, -3, "0"},
      {1500, 0, 4, "1"},          // more than three decimals: none
      {1999, 0, -4, "1"},
      {3723456, 2, 2, "1:02:03.45"},  // the fraction is cut, never rounded
      {3723999, 2, 1, "1:02:03.9"},
      {3723000, 2, 1, "1:02:03.0"},
      {3723004, 2, 2, "1:02:03.00"},
      {3723400, 2, -2, "1:02:03.4"},
      {3723004, 2, -2, "1:02:03"},
      {3723000, 2, -3, "1:02:03"},
      {600000, 1, 0, "10:00"},
      {3600000, 2, 0, "1:00:00"},
      {3600000, 3, 0, "01:00:00"},
      {360000000, 1, 0, "100:00:00"},
      {3723004, 4, 0, "1:02:03"},
      {31536000000 + 604800000 + 86400000 + 3723004, 4, 3, "1 year; 1 week; 1 day; 1:02:03.004"},
      {2 * 31536000000, 4, -3, "2 years; 0:00:00"},
      {-90061000, 4, 0, "-1 day; 1:01:01"},
  };
  for (const DurationCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Value << " ms, style " << int(C.Style) << ", decimals " << C.Decimals);
    EXPECT_EQ(MsToText(C.Value, C.Style, C.Decimals, ofIO), QString::fromLatin1(C.Expected));
    EXPECT_EQ(MsToText(C.Value, C.Style, C.Decimals, ofStandard), QString::fromLatin1(C.Expected));
  }
}

TEST_F(DurationText, DisplayUsesTheLocaleSeparators) {
  UseGermanStyleLocale();
  LocaleSettings.TimeSep = QStringLiteral(".");
  EXPECT_EQ(MsToText(3723004, 3, 3, ofDisplay), "01.02.03,004");
  EXPECT_EQ(MsToText(90061000, 4, 0, ofDisplay), "1 day;1.01.01");
  EXPECT_EQ(MsToText(3723004, 3, 3, ofIO), "01:02:03.004");
}

class WordTranslator : public TTranslator {
 public:
  QString Translate(const QString& Line) override {
    if (Line == "week") return QStringLiteral("Woche");
    if (Line == "days") return QStringLiteral("Tage");
    return Line;
  }
};

TEST_F(DurationText, UnitWordsAreTranslatedWithTheirPlural) {
  WordTranslator Translator;
  TTranslator* const Saved = Dictionary;
  Dictionary = &Translator;
  const QString Text = MsToText(777600000, 4, 0, ofIO);
  const QString OneDay = MsToText(86400000, 4, 0, ofIO);
  Dictionary = Saved;
  EXPECT_EQ(Text, "1 Woche; 2 Tage; 0:00:00");
  EXPECT_EQ(OneDay, "1 day; 0:00:00");
}

// ---------------------------------------------------------------------------

constexpr TDateTime March5th2024 = 45356;
const TDateTime AfternoonOfMarch5th = March5th2024 + 50829250 / MsPerDay;  // 14:07:09.250

TEST_F(DateText, DateFromParts) {
  EXPECT_EQ(DateToText(2024, 3, 5), "2024-03-05");
  EXPECT_EQ(DateToText(1, 1, 1), "0001-01-01");
}

TEST_F(DateText, DateFromValue) {
  const struct {
    TDateTime Value;
    const char* Expected;
  } Cases[] = {
      {March5th2024, "2024-03-05"},
      {0, ""},
      {1, "1899-12-31"},
      {2, "1900-01-01"},
      {-1, "1899-12-29"},
      {-1.25, "1899-12-29"},
      {March5th2024 + 0.75, "2024-03-05"},
      {March5th2024 + 0.9999999999, "2024-03-06"},  // 9 microseconds before midnight
      {-693593, "0001-01-01"},
      {2958465, "9999-12-31"},
      {2958466, "unknown"},
      {-693594, "unknown"},
      {1e300, "unknown"},
      {std::numeric_limits<double>::quiet_NaN(), "unknown"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Value);
    EXPECT_EQ(DateToText(C.Value, ofIO), QString::fromLatin1(C.Expected));
    EXPECT_EQ(DateToText(C.Value, ofStandard), QString::fromLatin1(C.Expected));
  }
}

TEST_F(DateText, DisplayDateUsesTheShortDateFormat) {
  LocaleSettings.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
  EXPECT_EQ(DateToText(March5th2024, ofDisplay), "05.03.2024");
  EXPECT_EQ(DateToText(0, ofDisplay), "");
  EXPECT_EQ(DateToText(2958466, ofDisplay), "unknown");
  EXPECT_EQ(DateToText(std::numeric_limits<double>::infinity(), ofDisplay), "unknown");
  LocaleSettings.ShortDateFormat.clear();  // nothing read from the locale: ISO order
  EXPECT_EQ(DateToText(March5th2024, ofDisplay), "2024-03-05");
}

TEST_F(DateText, TimeOfDay) {
  const struct {
    TDateTime Value;
    int32_t Decimals;
    const char* Expected;
  } Cases[] = {
      {0.5, 3, "12:00:00.000"},
      {0.5, -3, "12:00:00"},
      {0, 0, "00:00:00"},
      {0, 3, "00:00:00.000"},
      {1.5, 0, "36:00:00"},  // a day or more counts on in hours
      {50829250 / MsPerDay, -3, "14:07:09.25"},
      {50829250 / MsPerDay, 3, "14:07:09.250"},
      {-0.25, 0, "-06:00:00"},
      {std::numeric_limits<double>::quiet_NaN(), 0, "unknown"},
      {1e300, 0, "unknown"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Value << ", decimals " << C.Decimals);
    EXPECT_EQ(TimeToText(C.Value, C.Decimals, ofIO), QString::fromLatin1(C.Expected));
  }
}

TEST_F(DateText, DisplayTimeUsesTheLongTimeFormat) {
  LocaleSettings.LongTimeFormat = QStringLiteral("HH.mm.ss");
  EXPECT_EQ(TimeToText(0.5, 3, ofDisplay), "12.00.00");
  EXPECT_EQ(TimeToText(1.75, 0, ofDisplay), "18.00.00");
  EXPECT_EQ(TimeToText(std::numeric_limits<double>::quiet_NaN(), 0, ofDisplay), "unknown");
  LocaleSettings.LongTimeFormat = QStringLiteral("hh:mm:ss AP");
  EXPECT_EQ(TimeToText(AfternoonOfMarch5th, 0, ofDisplay), "02:07:09 PM");
  LocaleSettings.LongTimeFormat.clear();
  EXPECT_EQ(TimeToText(0.5, 0, ofDisplay), "12:00:00");
}

TEST_F(DateText, DateAndTime) {
  const struct {
    TDateTime Value;
    int32_t Decimals;
    TOutputFormat Format;
    const char* Expected;
  } Cases[] = {
      {0, 3, ofIO, ""},
      {0, 0, ofStandard, ""},
      {AfternoonOfMarch5th, 3, ofIO, "2024-03-05 14:07:09.250"},
      {AfternoonOfMarch5th, -3, ofIO, "2024-03-05 14:07:09.25"},
      {AfternoonOfMarch5th, 0, ofStandard, "2024-03-05 14:07:09"},
      {March5th2024, -3, ofIO, "2024-03-05 00:00:00"},
      // Rounded to milliseconds before the split: the date carries instead of "24:00:00".
      {March5th2024 + 86399999.6 / MsPerDay, 3, ofIO, "2024-03-06 00:00:00.000"},
      {0.5, 0, ofIO, " 12:00:00"},  // day 0 has no date text; the reader takes it back
      {-1.25, 0, ofIO, "1899-12-29 06:00:00"},
      {1e300, 0, ofIO, "unknown"},
      {2958466, 0, ofIO, "unknown"},
      {std::numeric_limits<double>::quiet_NaN(), 0, ofIO, "unknown"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Value << ", decimals " << C.Decimals << ", format " << int(C.Format));
    EXPECT_EQ(DateTimeToText(C.Value, C.Decimals, C.Format), QString::fromLatin1(C.Expected));
  }
}

TEST_F(DateText, DisplayDateAndTime) {
  LocaleSettings.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
  LocaleSettings.LongTimeFormat = QStringLiteral("HH:mm:ss");
  EXPECT_EQ(DateTimeToText(AfternoonOfMarch5th, 0, ofDisplay), "05.03.2024 14:07:09");
  EXPECT_EQ(DateTimeToText(0, 0, ofDisplay), "");
  EXPECT_EQ(DateTimeToText(2958466, 0, ofDisplay), "unknown");
}

}  // namespace
