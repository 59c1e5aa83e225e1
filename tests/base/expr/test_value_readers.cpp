// The value readers: numbers with and without a caller's message list, integer scaling,
// durations, dates and times.
#include "base/core/uExceptions.h"
#include "base/expr/uInputFormat.h"
#include "ExprTestSupport.h"

#include <QDate>

namespace {

class ValueReaders : public TExprTest {
 protected:
  TParserMessages List;
};

TDateTime Day(int Year, int Month, int DayOfMonth) {
  return TDateTime(QDate(1899, 12, 30).daysTo(QDate(Year, Month, DayOfMonth)));
}

TEST_F(ValueReaders, FloatWithoutAListReturnsTheValueOrRaisesAllMessages) {
  EXPECT_EQ(TextToFloatValue("", ifIO, nullptr, 0, 7, 100), 7);
  EXPECT_EQ(TextToFloatValue("1,000", ifIO, nullptr, 0, 7, 10000), 1000);
  EXPECT_EQ(TextToFloatValue("12abc", ifIO, nullptr, 0, 7, 100), 12);  // the rest is not an error here
  // "max" means the range end only as the first word; later it is the function Max().
  EXPECT_EQ(TextToFloatValue("sqrt(16) + 2*max", ifIO, nullptr, 0, 7, 100), 4);
  try {
    TextToFloatValue("150", ifIO, nullptr, 0, 7, 100);
    FAIL() << "no conversion error";
  } catch (const EConvertError& E) {
    EXPECT_EQ(Utf8(E.Message), "[Error] (1, 4..4): Value 150 out of range 0..100");
  }
  try {
    TextToFloatValue("abc+(1", ifIO, nullptr, 0, 7, 100);
    FAIL() << "no conversion error";
  } catch (const EConvertError& E) {
    EXPECT_EQ(Utf8(E.Message),
              "[Error] (1, 1..4): Undeclared identifier 'abc'\r\n[Error] (1, 7..7): ')' expected but '' found");
  }
}

TEST_F(ValueReaders, FloatWithAListLeavesTheProblemsThere) {
  EXPECT_EQ(TextToFloatValue("12abc", ifIO, &List, 0, 7, 100), 12);
  ExpectMessages(List, {{pmUnusedRest, 2, 5}});
  List.Clear();
  EXPECT_EQ(TextToFloatValue("150", ifIO, &List, 0, 7, 100), 100);
  ExpectMessages(List, {{pmOutOfRange, 3, 3, "Value 150 out of range 0..100"}});
  List.Clear();
  // Blanks after the value are no rest.
  EXPECT_EQ(TextToFloatValue(" 5 \t", ifIO, &List, 0, 7, 100), 5);
  EXPECT_EQ(List.Count(), 0) << Utf8(List.ToString());
}

TEST_F(ValueReaders, DisplayFormatUsesTheLocaleSeparators) {
  TLocaleGuard Comma(QStringLiteral(","), NoBreakSpace);
  EXPECT_EQ(TextToFloatValue("2,5", ifDisplay, nullptr, 0, 7, 100), 2.5L);
  EXPECT_EQ(TextToFloatValue("1 234,5", ifDisplay, nullptr, 0, 7, 1e6L), 1234.5L);
  EXPECT_EQ(TextToFloatValue("2,5", ifIO, nullptr, 0, 7, 100), 25);  // "," groups digits in files
  // In a message the value is written with the locale's decimal comma as well.
  TextToFloatValue("150,5", ifDisplay, &List, 0, 7, 100);
  ExpectMessages(List, {{pmOutOfRange, 5, 5, "Value 150,5 out of range 0..100"}});
}

// The class of what Read throws, or "none".
template <typename TRead>
QString ErrorClassOf(TRead Read) {
  try {
    Read();
  } catch (const Exception& E) {
    return E.ClassName();
  }
  return QStringLiteral("none");
}

// A text that does not read is a conversion error, but only without a list; a value that
// cannot be computed keeps the floating error's own class either way.
TEST_F(ValueReaders, FloatingErrorsKeepTheirClassAndSyntaxErrorsConvertWithoutAList) {
  const struct {
    QString Text;
    const char* WithoutList;
    const char* WithList;
  } Cases[] = {
      {"ln(0)", "EZeroDivide", "EZeroDivide"},
      {"sqrt(-1)", "EInvalidOp", "EInvalidOp"},
      {"10^5000", "EOverflow", "EOverflow"},
      {"1e4932*10", "EOverflow", "EOverflow"},
      {"abc+ln(0)", "EZeroDivide", "EZeroDivide"},  // the floating error wins over the messages
      {"2*(3", "EConvertError", "none"},
      {"abc", "EConvertError", "none"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Utf8(Case.Text));
    EXPECT_EQ(Utf8(ErrorClassOf([&] { TextToFloatValue(Case.Text, ifIO, nullptr, 0, 7, 100); })), Case.WithoutList);
    EXPECT_EQ(Utf8(ErrorClassOf([&] { TextToIntValue(Case.Text, ifIO, 0, 7, 100, 1, nullptr); })), Case.WithoutList);
    EXPECT_EQ(Utf8(ErrorClassOf([&] { TextToFloatValue(Case.Text, ifIO, &List, 0, 7, 100); })), Case.WithList);
  }
  try {
    TextToFloatValue("ln(0)", ifIO, nullptr, 0, 7, 100);
    FAIL() << "no floating error";
  } catch (const EMathError& E) {
    EXPECT_EQ(Utf8(E.Message), "Floating point division by zero");
  }
}

TEST_F(ValueReaders, IntegersAreReadInUnitsOfTheDenominator) {
  EXPECT_EQ(TextToIntValue("1.5", ifIO, 0, 0, 1000, 100, nullptr), 150);
  EXPECT_EQ(TextToIntValue("2.5", ifIO, 0, 0, 1000, 1, nullptr), 2);  // ties to even
  EXPECT_EQ(TextToIntValue("", ifIO, 0, 42, 1000, 1, nullptr), 42);
  EXPECT_EQ(TextToCardinalValue("max", ifIO, 0, 0, 4294967295u, 1, nullptr), 4294967295u);
  EXPECT_EQ(TextToInt64Value("9007199254740993", ifIO, nullptr, INT64_MIN, 0, INT64_MAX, 1), 9007199254740993);
  EXPECT_EQ(TextToInt64Value("min", ifIO, nullptr, INT64_MIN, 0, INT64_MAX, 1), INT64_MIN);
  EXPECT_EQ(TextToByteValue("300", ifIO, 7, &List), 255);
  ExpectMessages(List, {{pmOutOfRange, 3, 3, "Value 300 out of range 0..255"}});
  EXPECT_EQ(TextToByteValue("", ifIO, 7, nullptr), 7);
}

TEST_F(ValueReaders, DurationsCountTheLastNumberAsSeconds) {
  const struct {
    QString Text;
    uint32_t Ms;
  } Cases[] = {
      {"1:30", 90000},   {"1 : 30", 90000},   {"2 : 0 : 0", 7200000}, {"", 5000},      {"  ", 5000},
      {"1.5", 1500},     {"1 : 2 : 3 : 4", 93784000}, {"90", 90000},   {"0 : 0 : 0 : 0 : 7", 7000},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(TextToMsValue(Case.Text, 0, 5000, 1000000000, ifIO, &List), Case.Ms) << Utf8(Case.Text);
    EXPECT_EQ(List.Count(), 0) << Utf8(Case.Text) << ": " << Utf8(List.ToString());
  }
}

TEST_F(ValueReaders, DurationProblemsGoToTheListAndNeverRaise) {
  EXPECT_EQ(TextToMsValue("100", 0, 5000, 60000, ifIO, &List), 60000u);
  ExpectMessages(List, {{pmOutOfRange, 3, 3, "Value 100000 out of range 0..60000"}});
  List.Clear();
  EXPECT_EQ(TextToMsValue("1 : x", 0, 5000, 60000, ifIO, &List), 1000u);
  ASSERT_GE(List.Count(), 2);
  EXPECT_EQ(List.Messages()[0].Code, pmExpressionExpected);
  EXPECT_EQ(List.Messages()[1].Code, pmUnusedRest);
  EXPECT_EQ(TextToMsValue("x", 0, 5000, 60000, ifIO, nullptr), 5000u);
}

TEST_F(ValueReaders, DatesInTheFileFormats) {
  const struct {
    QString Text;
    TDateTime Value;
  } Cases[] = {
      {"2020-02-29", Day(2020, 2, 29)}, {"29.2.2020", Day(2020, 2, 29)}, {"2/29/2020", Day(2020, 2, 29)},
      {"200229", Day(2020, 2, 29)},     {"20200229", Day(2020, 2, 29)},  {"2020:2:29", Day(2020, 2, 29)},
      {"855120", Day(1985, 1, 20)},     {"990101", Day(1999, 1, 1)},     {"", 0},
      {"12345", 0},
  };
  TInstalledDialog Dialog;
  for (const auto& Case : Cases) EXPECT_EQ(TextToDate(Case.Text, ifIO), Case.Value) << Utf8(Case.Text);
  EXPECT_TRUE(Dialog.Shown.empty());
}

TEST_F(ValueReaders, ImpossibleDateIsShownAndGivesZero) {
  TInstalledDialog Dialog;
  EXPECT_EQ(TextToDate("2021-02-29", ifIO), 0);
  ASSERT_EQ(Dialog.Shown.size(), 1u);
  EXPECT_EQ(Utf8(Dialog.Shown[0].Text), "Invalid date %1.");
  EXPECT_EQ(Dialog.Shown[0].Params, QStringList{"2021-02-29"});
  EXPECT_EQ(Dialog.Shown[0].Level, mlError);
}

TEST_F(ValueReaders, TimesReadFromTheRight) {
  const struct {
    QString Text;
    int32_t Ms;
  } Cases[] = {
      {"12:34:56,789", 45296789}, {"1:30", 90000}, {"01:02:03.5", 3723500}, {"90", 90000},
      {"", 0},                    {"12.", 12000},  {"0.05", 50},
  };
  for (const auto& Case : Cases) EXPECT_EQ(TextToTimeMs(Case.Text, ifIO), Case.Ms) << Utf8(Case.Text);
  EXPECT_EQ(TextToTime("12:00:00", ifIO), 0.5);
  EXPECT_EQ(TextToDateTime("2020-02-29 18:00:00\r\nrest", ifIO), Day(2020, 2, 29) + 0.75);
  EXPECT_EQ(TextToDateTime("2020-02-29", ifIO), Day(2020, 2, 29));
  // Before 1899-12-30 the day count is negative and the time is taken off it.
  EXPECT_EQ(TextToDateTime("1899-12-29 06:00:00", ifIO), -1.25);
}

TEST_F(ValueReaders, DisplayDatesAndTimesUseTheLocaleFormats) {
  EXPECT_EQ(TextToDate("29/02/2020", ifDisplay), Day(2020, 2, 29));
  EXPECT_EQ(TextToTimeMs("12:34:56", ifDisplay), 45296000);
  EXPECT_EQ(TextToDateTime("29/02/2020 06:00:00", ifDisplay), Day(2020, 2, 29) + 0.25);
  EXPECT_THROW(TextToDate("2020-02-29", ifDisplay), EConvertError);
  EXPECT_THROW(TextToTime("noon", ifDisplay), EConvertError);
}

}  // namespace
