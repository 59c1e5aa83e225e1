// Numbers as engineers write them (4k7, 100m, 0R47, units after the value) and the parallel
// operator "||": each checked against the same number written out, bit for bit, and the
// texts whose letters belong to a name checked to read as they always did.
#include "base/core/uExceptions.h"
#include "base/expr/uInputFormat.h"
#include "ExprTestSupport.h"

#include <cfloat>

namespace {

// The value a field reader gives, over a range wide enough for every case; no case here may
// give a message.
Extended ReadValue(const QString& Text, TInputFormat Format = ifIO) {
  TParserMessages List;
  const Extended Value = TextToFloatValue(Text, Format, &List, -LDBL_MAX, 0, LDBL_MAX);
  EXPECT_EQ(List.Count(), 0) << Utf8(Text) << ": " << Utf8(List.ToString());
  return Value;
}

struct TSameAs {
  QString Text;
  QString Plain;  // the same number or expression written out
};

template <size_t N>
void ExpectSameBits(const TSameAs (&Cases)[N], TInputFormat Format = ifIO) {
  for (const TSameAs& Case : Cases) {
    SCOPED_TRACE(Utf8(Case.Text) + " = " + Utf8(Case.Plain));
    EXPECT_EQ(BitsOf(ReadValue(Case.Text, Format)), BitsOf(ReadValue(Case.Plain, Format)));
  }
}

class EngineeringNumbers : public TExprTest {};

TEST_F(EngineeringNumbers, ReadToTheBitsOfTheNumberWrittenOut) {
  const QString Micro = QString(QChar(0x00B5)), Mu = QString(QChar(0x03BC));
  const TSameAs Cases[] = {
      {"10k", "10000"},
      {"100m", "0.1"},
      {"2u2", "0.0000022"},
      {"2" + Micro + "2", "0.0000022"},
      {"2" + Mu + "2", "0.0000022"},
      {"1G", "1000000000"},
      {"4k7", "4700"},
      {"2M2", "2200000"},
      {"4R7", "4.7"},
      {"4r7", "4.7"},
      {"0R47", "0.47"},
      {"10R", "10"},
      {"1k05", "1050"},
      {"3K3", "3300"},
      {"1T", "1000000000000"},
      {"100n", "0.0000001"},
      {"47p", "0.000000000047"},
      {"1m5", "0.0015"},
      {"0R1", "0.1"},
      {"4.7k", "4700"},
      {"0.47k", "470"},
      {"1.5m", "0.0015"},
      {".5", "0.5"},
      {".5k", "500"},
      {"0k", "0"},
      {"007k5", "7500"},
      {"1,000k", "1000000"},  // "," groups digits in this format
      {"123456789123456789p", "123456.789123456789"},
      {"-.5", "-0.5"},
      {"-4k7", "-4700"},
      {"-100m", "-0.1"},
      {"2*4k7", "2*4700"},
      {"10k/3", "10000/3"},
      {"1k + 2u2 * 3", "1000 + 0.0000022 * 3"},
      {"0+max(1k; 2k2)", "2200"},
      {"4k7||10k", "4700*10000/(4700+10000)"},
  };
  ExpectSameBits(Cases);
}

TEST_F(EngineeringNumbers, UnitsAfterTheValueChangeNothing) {
  const QString Ohm = QString(QChar(0x03A9)), OhmSign = QString(QChar(0x2126));
  const TSameAs Cases[] = {
      {"4k7" + Ohm, "4700"}, {"4k7" + OhmSign, "4700"}, {"10k" + Ohm + "||10k" + Ohm, "5000"},
      {"3.3V", "3.3"},       {"10kV", "10000"},         {"125mW", "0.125"},
      {"12W", "12"},         {"1e3V", "1000"},          {"3.3V*2", "6.6"},
      {"100" + Ohm, "100"},
  };
  ExpectSameBits(Cases);
}

TEST_F(EngineeringNumbers, FollowTheLocalesDecimalSeparator) {
  TLocaleGuard German(QStringLiteral(","), QStringLiteral("."));
  const TSameAs Cases[] = {
      {"4k7", "4700"}, {"4,7k", "4700"}, {"1.000k", "1000000"}, {"0,47k", "470"}, {"100m", "0,1"},
  };
  ExpectSameBits(Cases, ifDisplay);
}

// The suffix belongs to the number's token, so that a message about the number points at all
// of it.
TEST_F(EngineeringNumbers, SuffixAndUnitArePartOfTheNumberToken) {
  CheckTokens(QStringLiteral("4k7") + QChar(0x03A9) + "+.5",
              {{itInteger, QStringLiteral("4k7") + QChar(0x03A9)}, {itPlus, "+"}, {itInteger, ".5"}, {itEOI, ""}});
  TParserMessages List;
  TDParser Parser(QStringLiteral("1Te4932"));  // 1T, then the name e4932
  Parser.Messages = &List;
  CheckTokens(Parser, {{itInteger, "1"}, {itIdent, "Te4932"}, {itEOI, ""}});
}

// A letter that begins a name, a blank before the next digit (the letter could be an infix
// function) or a base prefix keep the number as it always was.
TEST_F(EngineeringNumbers, NamesAndBasedNumbersReadAsBefore) {
  const struct {
    QString Text;
    std::vector<TToken> Tokens;
  } Cases[] = {
      {"12abc", {{itInteger, "12"}, {itIdent, "abc"}, {itEOI, ""}}},
      {"2max", {{itInteger, "2"}, {itIdent, "max"}, {itEOI, ""}}},
      {"3mod 2", {{itInteger, "3"}, {itIdent, "mod"}, {itInteger, "2"}, {itEOI, ""}}},
      {"5 mod 3", {{itInteger, "5"}, {itIdent, "mod"}, {itInteger, "3"}, {itEOI, ""}}},
      {"2pi", {{itInteger, "2"}, {itIdent, "pi"}, {itEOI, ""}}},
      {"2e3", {{itInteger, "2e3"}, {itEOI, ""}}},
      {"1e3k", {{itInteger, "1e3"}, {itIdent, "k"}, {itEOI, ""}}},
      {"3k 2", {{itInteger, "3"}, {itIdent, "k"}, {itInteger, "2"}, {itEOI, ""}}},
      {"3V 2", {{itInteger, "3"}, {itIdent, "V"}, {itInteger, "2"}, {itEOI, ""}}},
      {"3k (2)", {{itInteger, "3k"}, {itLeftParenthesis, "("}, {itInteger, "2"}, {itRightParenthesis, ")"},
                  {itEOI, ""}}},
      {"2 k", {{itInteger, "2"}, {itIdent, "k"}, {itEOI, ""}}},
      {"1k_", {{itInteger, "1"}, {itIdent, "k_"}, {itEOI, ""}}},
      {"4k7abc", {{itInteger, "4"}, {itIdent, "k7abc"}, {itEOI, ""}}},
      {"4k7e3", {{itInteger, "4"}, {itIdent, "k7e3"}, {itEOI, ""}}},
      {"3V3", {{itInteger, "3"}, {itIdent, "V3"}, {itEOI, ""}}},
      {"2kVA", {{itInteger, "2"}, {itIdent, "kVA"}, {itEOI, ""}}},
      {"4.5k7", {{itInteger, "4.5"}, {itIdent, "k7"}, {itEOI, ""}}},
      {"1:30k", {{itInteger, "1:30"}, {itIdent, "k"}, {itEOI, ""}}},
      {"50%k", {{itInteger, "50%"}, {itIdent, "k"}, {itEOI, ""}}},
      {"1k%", {{itInteger, "1k"}, {itPercent, "%"}, {itEOI, ""}}},
      {"$FF", {{itInteger, "$FF"}, {itEOI, ""}}},
      {"$FFk", {{itInteger, "$FF"}, {itIdent, "k"}, {itEOI, ""}}},
      {"$1V", {{itInteger, "$1"}, {itIdent, "V"}, {itEOI, ""}}},
      {"0x1fM", {{itInteger, "0x1f"}, {itIdent, "M"}, {itEOI, ""}}},
      {"0o17k", {{itInteger, "0o17"}, {itIdent, "k"}, {itEOI, ""}}},
      {"#101m", {{itInteger, "#101"}, {itIdent, "m"}, {itEOI, ""}}},
      {"m k M R", {{itIdent, "m"}, {itIdent, "k"}, {itIdent, "M"}, {itIdent, "R"}, {itEOI, ""}}},
      {". 5", {{itPeriod, "."}, {itInteger, "5"}, {itEOI, ""}}},
      {"x.y", {{itIdent, "x"}, {itPeriod, "."}, {itIdent, "y"}, {itEOI, ""}}},
      {"1|2", {{itInteger, "1"}, {itInteger, "2"}, {itEOI, ""}}},  // a single bar is still no symbol
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Utf8(Case.Text));
    CheckTokens(Case.Text, Case.Tokens);
  }
}

TEST_F(EngineeringNumbers, APointGroupingDigitsStartsNoNumber) {
  TDParser Parser(QStringLiteral(".5"));
  Parser.DecimalSep = QStringLiteral(",");
  Parser.ThousandSep = QStringLiteral(".");
  CheckTokens(Parser, {{itPeriod, "."}, {itInteger, "5"}, {itEOI, ""}});
  TDParser Comma(QStringLiteral(",5"));  // a comma separates arguments, even as decimal mark
  Comma.DecimalSep = QStringLiteral(",");
  Comma.ThousandSep = QStringLiteral(".");
  CheckTokens(Comma, {{itComma, ","}, {itInteger, "5"}, {itEOI, ""}});
}

// ---- The parallel operator ----------------------------------------------------------------

class ParallelOperator : public TExprTest {};

TEST_F(ParallelOperator, JoinsLikeMultiplicationFromTheLeft) {
  const TSameAs Cases[] = {
      {"10k||10k", "5000"},
      {"10k||10k||10k", "(10000*10000/(10000+10000))*10000/((10000*10000/(10000+10000))+10000)"},
      {"2*10k||10k", "20000*10000/(20000+10000)"},
      {"10k||10k*2", "10000"},
      {"1k + 10k||10k", "6000"},
      {"(1k+1k)||2k", "1000"},
      {"-5||10", "-(5*10/(5+10))"},  // the minus takes the whole term, as in -7 mod 3
      {"1k5||1k5 || 1k5", "500"},
  };
  ExpectSameBits(Cases);
  EXPECT_NEAR(double(ReadValue("10k||10k||10k")), 3333.3333333333, 1e-9);
  EXPECT_NEAR(double(ReadValue("2*10k||10k")), 6666.6666666666, 1e-9);
}

TEST_F(ParallelOperator, ShortAndOpenCircuits) {
  const TSameAs Cases[] = {
      {"0||10k", "0"}, {"10k||0", "0"}, {"0||0", "0"}, {"1/0||10k", "10000"}, {"10k||(1/0)", "10000"}, {"1/0||0", "0"},
  };
  ExpectSameBits(Cases);
  // Beyond the square root of the extended range a·b would overflow; the value does not.
  EXPECT_NEAR(double(ReadValue("1e4000||1e4000") / 1e3999L), 5.0, 1e-15);
  EXPECT_NEAR(double(ReadValue("1e4932||1e4932") / 1e4931L), 5.0, 1e-15);
}

TEST_F(ParallelOperator, NegativeSideIsTheReadersError) {
  const QString Texts[] = {"(-5)||10", "10k||(1k-2k)", "1k + 2*(0-1)||3"};
  for (const QString& Text : Texts) {
    SCOPED_TRACE(Utf8(Text));
    TParserMessages List;
    EXPECT_EQ(TextToFloatValue(Text, ifIO, &List, -1e9L, 7, 1e9L), 7);
    ASSERT_EQ(List.Count(), 1) << Utf8(List.ToString());
    EXPECT_EQ(List.Messages()[0].Code, pmNegativeParallel);
    EXPECT_TRUE(List.Messages()[0].Text.startsWith("A parallel connection needs values of 0 or more: "))
        << Utf8(List.Messages()[0].Text);
    EXPECT_THROW(TextToFloatValue(Text, ifIO, nullptr, -1e9L, 7, 1e9L), EConvertError);
  }
  TParserMessages List;
  TextToFloatValue("(-5)||10", ifIO, &List, -1e9L, 7, 1e9L);
  ExpectMessages(List, {{pmNegativeParallel, 8, 8, "values of 0 or more: -5 || 10"}});
}

TEST_F(ParallelOperator, MissingSidesReadLikeOtherOperators) {
  TParserMessages List;
  EXPECT_EQ(TextToFloatValue("5||", ifIO, &List, -1e9L, 7, 1e9L), 0);  // as 5* gives 0
  ExpectMessages(List, {{pmExpressionExpected, 3, 3}});
  List.Clear();
  EXPECT_EQ(TextToFloatValue("||5", ifIO, &List, -1e9L, 7, 1e9L), 7);  // as *5: no value
  ExpectMessages(List, {{pmUnusedRest, 0, 2}});
  CheckTokens(QStringLiteral("a || b"), {{itIdent, "a"}, {itParallel, "||"}, {itIdent, "b"}, {itEOI, ""}});
  EXPECT_EQ(Utf8(InputNames[itParallel]), "||");
}

}  // namespace
