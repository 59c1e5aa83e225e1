// Reading a calculator field: the value is the value reader's, and the report says when the
// text gave no value, had a rest that was dropped, or grouped digits where no group follows.
#include "base/core/uExceptions.h"
#include "base/expr/uFieldReading.h"
#include "base/expr/uInputFormat.h"
#include "ExprTestSupport.h"

namespace {

constexpr Extended MinVal = 0, DefVal = 7, MaxVal = 1000000;

class FieldReading : public TExprTest {};

// The texts of the classification tables below, and some more.
const QString SameValueTexts[] = {
    "", "   ", "12", "2*4k7", "4k7" + QString(QChar(0x03A9)), "3.3V", "12 V", "1 %", "10k " + QString(QChar(0x2126)),
    "%7", "*5", ")", "x", "Avg()", "abc", "abc V", "12abc", "12 34", "MAX(1;2)", "min", "3,3", "3.3", "1,000",
    "1.000,5", "1,0000", "0+max(1,5)", "1500000", "(-5)||10", "1k+10k||10k", "2*", "50%*2", "12&", ".5", "1 2",
};

TEST_F(FieldReading, GivesTheValueReadersValue) {
  for (const bool German : {false, true}) {
    TLocaleGuard Locale(German ? QStringLiteral(",") : QStringLiteral("."),
                        German ? QStringLiteral(".") : QStringLiteral(","));
    for (const TInputFormat Format : {ifIO, ifDisplay}) {
      for (const QString& Text : SameValueTexts) {
        SCOPED_TRACE(Utf8(Text) + (German ? " German" : "") + (Format == ifIO ? " ifIO" : " ifDisplay"));
        TParserMessages List;
        const Extended Expected = TextToFloatValue(Text, Format, &List, MinVal, DefVal, MaxVal);
        EXPECT_EQ(BitsOf(ReadField(Text, Format, MinVal, DefVal, MaxVal).Value), BitsOf(Expected));
      }
    }
  }
}

// Where the expression reader divides by 100, a "%" ending a field is its unit.
TEST_F(FieldReading, PercentAfterTheLastNumberIsAUnit) {
  const struct {
    QString Text;
    Extended Field;
    Extended Reader;
  } Cases[] = {
      {"1%", 1, 0.01L},      {"0.5% ", 0.5L, 0.005L}, {"2*0.5%", 1, 0.01L},
      {"1:30%", 90, 0.9L},   {"50%*2", 1, 1},         {"(1+2)%", 3, 3},  // a rest that is one unit
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Utf8(Case.Text));
    const TFieldReading Reading = ReadField(Case.Text, ifIO, MinVal, DefVal, MaxVal);
    EXPECT_NEAR(double(Reading.Value), double(Case.Field), 1e-15);
    EXPECT_FALSE(Reading.Misleading());
    TParserMessages List;
    EXPECT_NEAR(double(TextToFloatValue(Case.Text, ifIO, &List, MinVal, DefVal, MaxVal)), double(Case.Reader), 1e-15);
  }
}

struct TClassCase {
  QString Text;
  Extended Value;
  bool Empty;
  bool UsedDefault;
  QString Rest;  // RestIgnored when not empty
  bool MisplacedGrouping;
  QString Explanation;  // exactly, or a part of it when it starts with "..."
};

void CheckClassification(const TClassCase& Case, TInputFormat Format) {
  SCOPED_TRACE(Utf8(Case.Text));
  const TFieldReading R = ReadField(Case.Text, Format, MinVal, DefVal, MaxVal);
  EXPECT_NEAR(double(R.Value), double(Case.Value), 1e-12);
  EXPECT_EQ(R.Empty, Case.Empty);
  EXPECT_EQ(R.UsedDefault, Case.UsedDefault);
  EXPECT_EQ(R.RestIgnored, !Case.Rest.isEmpty());
  EXPECT_EQ(Utf8(R.Rest), Utf8(Case.Rest));
  EXPECT_EQ(R.MisplacedGrouping, Case.MisplacedGrouping);
  EXPECT_EQ(R.Misleading(), Case.UsedDefault || !Case.Rest.isEmpty() || Case.MisplacedGrouping);
  if (Case.Explanation.startsWith("..."))
    EXPECT_TRUE(R.Explanation.contains(Case.Explanation.mid(3))) << Utf8(R.Explanation);
  else
    EXPECT_EQ(Utf8(R.Explanation), Utf8(Case.Explanation));
}

TEST_F(FieldReading, TellsHowEachTextWasRead) {
  const QString Ohm = QString(QChar(0x03A9));
  const TClassCase Cases[] = {
      {"", 7, true, false, "", false, ""},
      {"   ", 7, true, false, "", false, ""},
      {" \t\r\n", 7, true, false, "", false, ""},
      {"12", 12, false, false, "", false, ""},
      {"4k7" + Ohm, 4700, false, false, "", false, ""},
      {"3.3V", 3.3L, false, false, "", false, ""},
      {"12 V", 12, false, false, "", false, ""},
      {"10k " + Ohm, 10000, false, false, "", false, ""},
      {"1 %", 1, false, false, "", false, ""},
      {"min", 0, false, false, "", false, ""},
      {"%7", 7, false, true, "%7", false, "'%7' gives no value; the default is used."},
      {"*5", 7, false, true, "*5", false, "'*5' gives no value; the default is used."},
      {")", 7, false, true, ")", false, "')' gives no value; the default is used."},
      {"x", 7, false, true, "", false, "'x' gives no value; the default is used."},
      {"Avg()", 7, false, true, "", false, "'Avg()' gives no value; the default is used."},
      {" V", 7, false, true, "", false, "'V' gives no value; the default is used."},
      {"abc", 7, false, true, "", false, "'abc' gives no value; the default is used. Undeclared identifier 'abc'."},
      {"(-5)||10", 7, false, true, "", false, "...A parallel connection needs values of 0 or more: -5 || 10."},
      {"12abc", 12, false, false, "abc", false, "'abc' after the value is ignored."},
      {"12 34", 12, false, false, "34", false, "'34' after the value is ignored."},
      {"MAX(1;2)", MaxVal, false, false, "(1;2)", false, "'(1;2)' after the value is ignored."},
      {"12&", 12, false, false, "&", false,
       "'&' after the value is ignored. Illegal character in input file: '&' ($26)."},
      {"3,3", 33, false, false, "", true, "',' groups digits in threes here; the decimal separator is '.'."},
      {"1,0000", 10000, false, false, "", true, "...groups digits"},
      {"0+max(1,5)", 15, false, false, "", true, "...groups digits"},
      {"1,000", 1000, false, false, "", false, ""},
      {"100,000.5", 100000.5L, false, false, "", false, ""},
      {"2*", 0, false, false, "", false, "Expression expected but '' found."},
      {"1500000", MaxVal, false, false, "", false, "Value 1500000 out of range 0..1000000."},
      {"1+abc+def", 1, false, false, "", false, "Undeclared identifier 'abc'. (1 more problems.)"},
  };
  for (const TClassCase& Case : Cases) CheckClassification(Case, ifIO);
}

TEST_F(FieldReading, PointGroupsDigitsInAGermanLocale) {
  TLocaleGuard German(QStringLiteral(","), QStringLiteral("."));
  const TClassCase Cases[] = {
      {"3.3", 33, false, false, "", true, "'.' groups digits in threes here; the decimal separator is ','."},
      {"1.000", 1000, false, false, "", false, ""},
      {"1.000,5", 1000.5L, false, false, "", false, ""},
      {"3,3", 3.3L, false, false, "", false, ""},
      {"4k7", 4700, false, false, "", false, ""},
      {".5", 7, false, true, ".5", false, "'.5' gives no value; the default is used."},
  };
  for (const TClassCase& Case : Cases) CheckClassification(Case, ifDisplay);
}

TEST_F(FieldReading, SpaceTypedForANoBreakSpaceGroupsDigitsToo) {
  TLocaleGuard French(QStringLiteral(","), NoBreakSpace);
  CheckClassification({"1 234,5", 1234.5L, false, false, "", false, ""}, ifDisplay);
  CheckClassification({"12 34", 1234, false, false, "", true, "...groups digits"}, ifDisplay);
}

TEST_F(FieldReading, FloatingErrorsRaiseAsInTheValueReader) {
  EXPECT_THROW(ReadField("ln(0)", ifIO, MinVal, DefVal, MaxVal), EZeroDivide);
  EXPECT_THROW(ReadField("sqrt(-1) V", ifIO, MinVal, DefVal, MaxVal), EInvalidOp);
}

}  // namespace
