// Number texts: fixed-point integers, shortest float texts, masks, the general float form
// and the locale items they read.
#include "base/core/uExceptions.h"
#include "FormatTestSupport.h"

#include <QTime>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

namespace {

constexpr int64_t Int64Min = std::numeric_limits<int64_t>::min();
constexpr int64_t Int64Max = std::numeric_limits<int64_t>::max();

using NumberText = FormatTest;

struct FixedCase {
  int64_t Value;
  int32_t Decimals;
  TOutputFormat Format;
  const char* Expected;
};

TEST_F(NumberText, FixedPointIntegersInTheFixedFormats) {
  const FixedCase Cases[] = {
      {1234567, 0, ofStandard, "1,234,567"},
      {1234567, 6, ofStandard, "1.234,567"},     // fraction grouped from the decimal point
      {1234567, 7, ofStandard, "0.123,456,7"},
      {-1234567, 2, ofIO, "-12345.67"},
      {5, 2, ofIO, "0.05"},
      {0, 2, ofIO, "0.00"},
      {0, 0, ofIO, "0"},
      {150, -2, ofIO, "1.5"},
      {100, -2, ofIO, "1"},
      {0, 0, ofStandard, "0"},
      {123456, 0, ofStandard, "123,456"},        // no separator before the first digit
      {-1000, 0, ofStandard, "-1,000"},
      {1000000, -6, ofStandard, "1"},
      {1200, -6, ofStandard, "0.001,2"},         // fraction separator only after a digit to its right
      {123, -6, ofStandard, "0.000,123"},
      {-5, -3, ofIO, "-0.005"},
      {Int64Max - 1, 0, ofIO, "9223372036854775806"},
      {Int64Min + 1, 0, ofStandard, "-9,223,372,036,854,775,807"},
      {Int64Max, 0, ofIO, "Out of 64-bit range"},
      {Int64Min, 2, ofStandard, "Out of 64-bit range"},
      {Int64Min, 0, ofDisplay, "Out of 64-bit range"},
  };
  for (const FixedCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Value << " with " << C.Decimals << " decimals, format " << int(C.Format));
    EXPECT_EQ(Int64ToText(C.Value, C.Decimals, C.Format), QString::fromLatin1(C.Expected));
    if (C.Value >= INT32_MIN && C.Value <= INT32_MAX) {
      EXPECT_EQ(IntToText(int32_t(C.Value), C.Decimals, C.Format), QString::fromLatin1(C.Expected));
      if (C.Decimals == 0) {
        EXPECT_EQ(IntToText(int32_t(C.Value), C.Format), QString::fromLatin1(C.Expected));
      }
    }
    if (C.Decimals == 0) {
      EXPECT_EQ(Int64ToText(C.Value, C.Format), QString::fromLatin1(C.Expected));
    }
  }
}

TEST_F(NumberText, SwitchedOffThousandSeparatorLeavesNoGroups) {
  UseThousandSeparator = false;
  EXPECT_EQ(Int64ToText(1234567, 2, ofStandard), "12345.67");
  EXPECT_EQ(Int64ToText(1234567, 7, ofStandard), "0.1234567");
  UseGermanStyleLocale();
  EXPECT_EQ(IntToText(-1234567, ofDisplay), "-1234567");
}

TEST_F(NumberText, OtherBasesUseTheSameLayout) {
  NumericBase = 16;
  EXPECT_EQ(IntToText(255, ofIO), "FF");
  EXPECT_EQ(IntToText(-255, ofIO), "-FF");
  EXPECT_EQ(Int64ToText(0x18, 1, ofIO), "1.8");  // fixed point in sixteenths
  EXPECT_EQ(Int64ToText(0x1000, 0, ofStandard), "1,000");
  NumericBase = 8;
  EXPECT_EQ(Int64ToText(8, 0, ofIO), "10");
}

struct DisplayCase {
  int64_t Value;
  int32_t Decimals;
  int32_t NegativeFormat;
  int32_t LeadingZero;
  const char* Expected;  // "_" stands for a no-break space
};

TEST_F(NumberText, DisplayFormatFollowsTheLocale) {
  const DisplayCase Cases[] = {
      {-1234567, 0, 1, 1, "-1_234_567"},
      {-5, 2, 1, 1, "-0,05"},
      {-5, 2, 1, 0, "-,05"},
      {0, -2, 1, 0, ""},
      {0, -2, 1, 1, "0"},
      {1234567, 7, 1, 1, "0,1234567"},  // the locale's second group size is 0: no fraction groups
      {-5, 0, 0, 1, "(5)"},
      {-5, 0, 1, 1, "-5"},
      {-5, 0, 2, 1, "- 5"},
      {-5, 0, 3, 1, "5-"},
      {-5, 0, 4, 1, "5 -"},
      {-5, 0, 9, 1, "-5"},               // unknown placements put the sign in front
      {-12345, 2, 3, 0, "123,45-"},
  };
  UseGermanStyleLocale();
  for (const DisplayCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Value << " with " << C.Decimals << " decimals, negative format "
                                    << C.NegativeFormat << ", leading zero " << C.LeadingZero);
    LocaleSettings.NegativeFormat = C.NegativeFormat;
    LocaleSettings.LeadingZero = C.LeadingZero;
    EXPECT_EQ(Int64ToText(C.Value, C.Decimals, ofDisplay), Nbsp(C.Expected));
  }
}

TEST_F(NumberText, DisplayFormatUsesWholeLocaleStrings) {
  LocaleSettings.DecimalSep = QStringLiteral("<>");
  LocaleSettings.ThousandSep = QStringLiteral("'");
  LocaleSettings.Grouping1 = 2;
  LocaleSettings.Grouping2 = 2;
  LocaleSettings.NegativeSign = QString(QChar(0x2212));
  LocaleSettings.NegativeFormat = 2;
  EXPECT_EQ(Int64ToText(-1234567, 3, ofDisplay), QString(QChar(0x2212)) + " 12'34<>56'7");
}

TEST_F(NumberText, NegativeSignOfTheFixedFormatsIgnoresTheLocale) {
  LocaleSettings.NegativeFormat = 0;
  for (TOutputFormat Format : {ofIO, ofStandard}) {
    QString Text = "5";
    AddNegativeSign(Text, Format);
    EXPECT_EQ(Text, "-5");
  }
  QString Text = "5";
  AddNegativeSign(Text, ofDisplay);
  EXPECT_EQ(Text, "(5)");
}

TEST_F(NumberText, IntToBaseWritesTheMagnitude) {
  const struct {
    int32_t Base;
    int64_t Value;
    const char* Expected;
  } Cases[] = {
      {10, 0, "0"},
      {16, -255, "FF"},
      {2, 5, "101"},
      {36, 35, "Z"},
      {16, Int64Max, "7FFFFFFFFFFFFFFF"},
      {16, Int64Min, "8000000000000000"},
      {1, 42, "42"},  // a base without digits falls back to decimal instead of looping forever
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Value << " in base " << C.Base);
    EXPECT_EQ(IntToBase(C.Base, C.Value), QString::fromLatin1(C.Expected));
  }
}

TEST_F(NumberText, MaskPlacesDigitsAndSigns) {
  const struct {
    const char* Mask;
    int64_t Value;
    uint8_t Base;
    const char* Expected;
  } Cases[] = {
      {"0000", 7, 10, "0007"},
      {"00", 123, 10, "23"},  // digits that do not fit are dropped
      {"##0", 7, 10, "  7"},
      {"###", 0, 10, "  0"},
      {"00000000", 255, 16, "000000FF"},
      {"+000", -42, 10, "-042"},
      {"+000", 42, 10, "+042"},
      {"-00", 5, 10, " 05"},
      {"0,000", 1234, 10, "1,234"},
      {"0,000", 234, 10, "0 234"},
      {"0.00", 5, 10, "0.05"},
      {"##.##", 50, 10, "  .5 "},  // "#" blanks leading and trailing zeros
      {"00x00", 1234, 10, "1234"},   // other mask characters write nothing
      {"0", Int64Min, 10, "Out of 64-bit range"},
      {"0", Int64Max, 10, "Out of 64-bit range"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << "mask " << C.Mask << ", value " << C.Value);
    NumericBase = C.Base;
    EXPECT_EQ(IntToMaskText(QString::fromLatin1(C.Mask), C.Value), QString::fromLatin1(C.Expected));
  }
}

struct FloatCase {
  Extended Value;
  TOutputFormat Format;
  const char* Expected;
};

TEST_F(NumberText, FloatToTextGivesTheFewestDecimals) {
  const FloatCase Cases[] = {
      {0.125L, ofIO, "0.125"},
      {2.5L, ofIO, "2.5"},
      {1000, ofIO, "1000"},
      {1000, ofStandard, "1,000"},
      {-0.75L, ofIO, "-0.75"},
      {123456.789L, ofIO, "123456.789"},
      {123456.789L, ofStandard, "123,456.789"},
      {0.1L, ofIO, "0.1"},
      {Extended(0.1), ofIO, "0.1"},  // the double's error is below the tolerance
      {1e-5L, ofIO, "0.00001"},
      {Extended(1e-5), ofIO, "0.00001"},
      {-2.5L, ofIO, "-2.5"},
      {0, ofIO, "0"},
      {-0.0L, ofIO, "0"},
      {1e18L, ofIO, "1000000000000000000"},
      {9.2e18L, ofIO, "9200000000000000000"},
      {-9.2e18L, ofStandard, "-9,200,000,000,000,000,000"},
      // The loop stops at 18 digits with a half left over: ties go to the even digit.
      {1e17L + 0.25L, ofIO, "100000000000000000.2"},
      {1e17L + 0.75L, ofIO, "100000000000000000.8"},
      {1234.5678L, ofStandard, "1,234.567,8"},
      {0.01L, ofStandard, "0.01"},  // no group separator is left behind by dropped zeros
      {-9223372036854775808.0L, ofIO, "Out of 64-bit range"},
  };
  for (const FloatCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << double(C.Value) << ", format " << int(C.Format));
    EXPECT_EQ(FloatToText(C.Value, C.Format), QString::fromLatin1(C.Expected));
  }
}

TEST_F(NumberText, FloatToTextShowsTheErrorOfADouble) {
  // The double nearest 123456.789 is off by 4.3e-12, far above the extended tolerance:
  // its text runs to the 18-digit limit instead of stopping at 123456.789.
  const QString Text = FloatToText(Extended(123456.789), ofIO);
  EXPECT_TRUE(Text.startsWith("123456.789000000")) << Text.toStdString();
  EXPECT_GT(Text.size(), 18);
}

TEST_F(NumberText, FloatToTextInTheDisplayFormat) {
  UseGermanStyleLocale();
  EXPECT_EQ(FloatToText(-0.75L, ofDisplay), "-0,75");
  EXPECT_EQ(FloatToText(1234.5L, ofDisplay), Nbsp("1_234,5"));
  LocaleSettings.LeadingZero = 0;
  EXPECT_EQ(FloatToText(-0.75L, ofDisplay), "-,75");
  LocaleSettings.NegativeFormat = 3;
  EXPECT_EQ(FloatToText(-0.5L, ofDisplay), ",5-");
}

TEST_F(NumberText, EngineeringTextPrefixesOnlyWhereItShortensTheNumber) {
  struct TCase {
    Extended Value;
    const char* Unit;
    const char* Text;
  };
  const TCase Cases[] = {
      {10000, "\u03A9", "10 k\u03A9"},   {4700, "\u03A9", "4.7 k\u03A9"},  {1000, "\u03A9", "1 k\u03A9"},
      {999, "\u03A9", "999 \u03A9"},     {2200000, "\u03A9", "2.2 M\u03A9"}, {1e9L, "Hz", "1 GHz"},
      {3.3L, "V", "3.3 V"},             {0.125L, "W", "0.125 W"},          {0.001L, "F", "0.001 F"},
      {0.00047L, "F", "470 \u00B5F"},   {4.7e-8L, "F", "47 nF"},           {4.7e-12L, "F", "4.7 pF"},
      {1e-15L, "F", "0.001 pF"},        {-4700, "\u03A9", "-4.7 k\u03A9"}, {0, "V", "0 V"},
      {250000, "%", "250000 %"},        {5e15L, "\u03A9", "5000 T\u03A9"},
  };
  for (const TCase& Case : Cases)
    EXPECT_EQ(EngineeringText(Case.Value, QString::fromUtf8(Case.Unit), ofIO), QString::fromUtf8(Case.Text))
        << Case.Text;
  UseGermanStyleLocale();
  EXPECT_EQ(EngineeringText(4700, QStringLiteral("\u03A9"), ofDisplay), QStringLiteral("4,7 k\u03A9"));
  EXPECT_EQ(EngineeringText(1e32L, QStringLiteral("\u03A9"), ofIO), FloatToGeneralText(1e20L) + QStringLiteral(" T\u03A9"));
}

TEST_F(NumberText, FloatToTextInOtherBases) {
  NumericBase = 16;
  EXPECT_EQ(FloatToText(0.5L, ofIO), "0.8");
  EXPECT_EQ(FloatToText(255.75L, ofIO), "FF.C");
}

TEST_F(NumberText, FloatToTextRejectsWhatNoIntegerHolds) {
  const Extended Inf = std::numeric_limits<Extended>::infinity();
  for (Extended Value : {std::numeric_limits<Extended>::quiet_NaN(), Inf, -Inf, 1e19L, -1e19L, 9.3e18L}) {
    SCOPED_TRACE(testing::Message() << double(Value));
    EXPECT_THROW(FloatToText(Value, ofIO), EInvalidOp);
  }
}

TEST_F(NumberText, GeneralFloatText) {
  const Extended Inf = std::numeric_limits<Extended>::infinity();
  const struct {
    Extended Value;
    const char* Expected;
  } Cases[] = {
      {0.0001L, "0.0001"},
      {0.00001L, "1E-5"},
      {1e14L, "100000000000000"},
      {1e15L, "1E15"},
      {123.456L, "123.456"},
      {-5, "-5"},
      {2000000, "2000000"},
      {1.5e20L, "1.5E20"},
      {2e-7L, "2E-7"},
      {-1.25e-300L, "-1.25E-300"},
      {0, "0"},
      {1.0L / 3, "0.333333333333333"},
      {2.0L / 3, "0.666666666666667"},
      {999999999999999.5L, "1E15"},  // rounding to 15 digits moves it into exponent form
      {123456789012345678.0L, "1.23456789012346E17"},
      {std::numeric_limits<Extended>::quiet_NaN(), "NAN"},
      {Inf, "INF"},
      {-Inf, "-INF"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Expected);
    EXPECT_EQ(FloatToGeneralText(C.Value), QString::fromLatin1(C.Expected));
  }
  LocaleSettings.DecimalSep = QStringLiteral(",.");
  EXPECT_EQ(FloatToGeneralText(-1.5L), "-1,5");
  EXPECT_EQ(FloatToGeneralText(2.5e-9L), "2,5E-9");
}

// ---------------------------------------------------------------------------
// Locale items

TEST(LocaleItems, GroupingBytesBecomeGroupSizes) {
  const struct {
    const char* Bytes;
    int32_t Grouping1, Grouping2;
  } Cases[] = {
      {"", 0, 0},             // the C locale: no grouping
      {"\x7f", 0, 0},
      {"\3", 3, 0},           // groups of three, repeated
      {"\3\3", 3, 0},         // the same, written out (de_DE, en_US)
      {"\3\2", 3, 2},         // Indian grouping
      {"\3\2\2", 3, 2},
      {"\3\x7f", 3, 0},       // one group, then no further grouping
      {"\3\3\x7f", 3, 3},
      {"\4", 4, 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(C.Bytes)));
    int32_t G1 = -1, G2 = -1;
    GroupingToSizes(QByteArray(C.Bytes), G1, G2);
    EXPECT_EQ(G1, C.Grouping1);
    EXPECT_EQ(G2, C.Grouping2);
  }
}

TEST(LocaleItems, StrftimePatternsBecomeQtPatterns) {
  const struct {
    const char* Strftime;
    const char* Qt;
  } Cases[] = {
      {"%m/%d/%y", "MM/dd/yy"},                   // C
      {"%d.%m.%Y", "dd.MM.yyyy"},                 // de_DE
      {"%m/%d/%Y", "MM/dd/yyyy"},                 // en_US
      {"%-d/%-m/%y", "d/M/yy"},                   // hi_IN
      {"%Y年%m月%d日", "yyyy年MM月dd日"},          // ja_JP
      {"%e. %B %Y", "d. MMMM yyyy"},
      {"%a %b %F", "ddd MMM yyyy-MM-dd"},
      {"%D", "MM/dd/yy"},
      {"%T", "HH:mm:ss"},                         // de_DE, fr_FR
      {"%r", "hh:mm:ss AP"},                      // en_US
      {"%I:%M:%S %p %Z", "hh:mm:ss AP"},          // hi_IN: the time zone is dropped with its blank
      {"%H.%M.%S", "HH.mm.ss"},                   // fi_FI
      {"%k:%M %P", "H:mm ap"},
      {"%OH:%OM:%OS", "HH:mm:ss"},
      {"%Hh%M", "HH'h'mm"},                       // letters are quoted
      {"%d de %B", "dd' de 'MMMM"},
      {"it's %R", "'it''s 'HH:mm"},
      {"%%%H", "%HH"},
      {"%j", ""},
      {"%H%", "HH"},                              // a pattern ending inside a directive
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Strftime);
    EXPECT_EQ(StrftimeToQtPattern(QString::fromUtf8(C.Strftime)), QString::fromUtf8(C.Qt));
  }
  // Qt reads the quoted letters as text.
  EXPECT_EQ(QTime(9, 5).toString(StrftimeToQtPattern("%Hh%M")), "09h05");
}

TEST(LocaleItems, TimeSeparatorFollowsTheHour) {
  const struct {
    const char* Strftime;
    const char* Sep;
  } Cases[] = {
      {"%H:%M:%S", ":"}, {"%H.%M.%S", "."}, {"%T", ":"},           {"%r", ":"},
      {"%I.%M %p", "."}, {"%k-%M", "-"},    {"%H時%M分%S秒", ":"}, {"%Hh%M", ":"},
      {"%H %M", ":"},    {"", ":"},         {"%p %-I,%M", ","},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Strftime);
    EXPECT_EQ(TimeSepOfStrftime(QString::fromUtf8(C.Strftime)), QString::fromUtf8(C.Sep));
  }
}

// Runs LoadLocaleSettings with LC_ALL set to Name in the environment and restores both.
class LocaleLoading : public FormatTest {
 protected:
  void SetUp() override {
    FormatTest::SetUp();
    const char* Old = std::getenv("LC_ALL");
    FHadLcAll = Old != nullptr;
    if (Old) FOldLcAll = Old;
  }
  void TearDown() override {
    if (FHadLcAll)
      setenv("LC_ALL", FOldLcAll.c_str(), 1);
    else
      unsetenv("LC_ALL");
    FormatTest::TearDown();
  }
  static bool LoadFor(const char* Name) {
    setenv("LC_ALL", Name, 1);
    LoadLocaleSettings();
    locale_t Probe = newlocale(LC_ALL_MASK, Name, locale_t(nullptr));
    if (Probe) freelocale(Probe);
    return Probe != nullptr;
  }

 private:
  bool FHadLcAll = false;
  std::string FOldLcAll;
};

TEST_F(LocaleLoading, LeavesTheProcessLocaleAlone) {
  const std::string Before = setlocale(LC_ALL, nullptr);
  LoadFor("C.UTF-8");
  EXPECT_EQ(setlocale(LC_ALL, nullptr), Before);
}

void ExpectPosixSettings() {
  EXPECT_EQ(LocaleSettings.DecimalSep, ".");
  EXPECT_EQ(LocaleSettings.ThousandSep, ",");  // the locale has none: the default stays
  EXPECT_EQ(LocaleSettings.Grouping1, 0);
  EXPECT_EQ(LocaleSettings.Grouping2, 0);
  EXPECT_EQ(LocaleSettings.NegativeSign, "-");
  EXPECT_EQ(LocaleSettings.NegativeFormat, 1);
  EXPECT_EQ(LocaleSettings.LeadingZero, 1);
  EXPECT_EQ(LocaleSettings.ListSep, ";");
  EXPECT_EQ(LocaleSettings.TimeSep, ":");
  EXPECT_EQ(LocaleSettings.ShortDateFormat, "MM/dd/yy");
  EXPECT_EQ(LocaleSettings.LongTimeFormat, "HH:mm:ss");
}

TEST_F(LocaleLoading, ReadsThePosixLocale) {
  LocaleSettings.DecimalSep = "#";
  ASSERT_TRUE(LoadFor("C"));
  ExpectPosixSettings();
}

TEST_F(LocaleLoading, FallsBackToPosixForAnUnknownLocale) {
  LocaleSettings.DecimalSep = "#";
  EXPECT_FALSE(LoadFor("xx_NOWHERE.UTF-8"));
  ExpectPosixSettings();
}

TEST_F(LocaleLoading, ReadsAGermanLocale) {
  if (!LoadFor("de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  EXPECT_EQ(LocaleSettings.DecimalSep, ",");
  EXPECT_EQ(LocaleSettings.ThousandSep, ".");
  EXPECT_EQ(LocaleSettings.Grouping1, 3);
  EXPECT_EQ(LocaleSettings.Grouping2, 0);
  EXPECT_EQ(LocaleSettings.ShortDateFormat, "dd.MM.yyyy");
  EXPECT_EQ(LocaleSettings.LongTimeFormat, "HH:mm:ss");
  EXPECT_EQ(LocaleSettings.TimeSep, ":");
}

TEST_F(NumberText, FixedTextsIgnoreTheProcessLocale) {
  auto Texts = [] {
    return QStringList{FloatToText(1234.5L, ofIO),      FloatToText(-0.75L, ofStandard),
                       Int64ToText(-1234567, 2, ofIO),  Int64ToText(1234567, 3, ofStandard),
                       FloatToGeneralText(1.5e-7L),     FloatToGeneralText(0.25L),
                       MsToText(3723004, 3, 3, ofIO),   BytesToText(1536, ofStandard)};
  };
  const QStringList Expected = Texts();
  const std::string Saved = setlocale(LC_ALL, nullptr);
  if (!setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  const std::string Radix = localeconv()->decimal_point;
  const QStringList Switched = Texts();
  setlocale(LC_ALL, Saved.c_str());
  ASSERT_EQ(Radix, ",");  // the C library itself would now write a comma
  EXPECT_EQ(Switched, Expected);
  EXPECT_EQ(Expected[0], "1234.5");
  EXPECT_EQ(Expected[4], "1.5E-7");
}

}  // namespace
