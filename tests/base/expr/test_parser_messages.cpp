// The parser's message list: entry format, parameter filling, the 100-message limit and
// showing the list as one error.
#include "ExprTestSupport.h"

namespace {

class ParserMessages : public TExprTest {
 protected:
  TParserMessages List;
};

TEST_F(ParserMessages, EmptyTokenAtALineStartIsColumnOne) {
  TDParser Parser(QString{});
  Parser.Messages = &List;
  Parser.AddMes(pmEmptyCommand);
  EXPECT_EQ(Utf8(List.ToString()), "[Error] (1, 1..1): Empty command");
  EXPECT_EQ(List.Messages()[0].Code, pmEmptyCommand);
  Parser.ReadInput();  // end of input: nothing left to report at destruction
}

TEST_F(ParserMessages, ToStringJoinsEntriesWithCrLf) {
  EXPECT_EQ(List.ToString(), QString());
  List.Add(0, 0, 4, 7, QStringLiteral("First"), mlError);
  List.Add(0, 1233, 0, 2, QStringLiteral("Second"), mlFatalError, pmInternalError);
  EXPECT_EQ(Utf8(List.ToString()), "[Error] (1, 5..8): First\r\n[Fatal Error] (1,234, 1..3): Second");
  EXPECT_EQ(List.Messages()[0].Code, pmFreeText);  // a text without a code
  EXPECT_EQ(List.Messages()[1].Code, pmInternalError);
  QStringList Lines{QStringLiteral("old")};
  List.ToStrings(Lines);
  EXPECT_EQ(Lines.size(), 2);
  EXPECT_EQ(Utf8(Lines[1]), "[Fatal Error] (1,234, 1..3): Second");
}

TEST_F(ParserMessages, ParametersAreFilledInOnePass) {
  TDParser Parser(QStringLiteral("x"));
  Parser.Messages = &List;
  Parser.ReadInput();
  Parser.AddMes(pmTokenExpected, {QStringLiteral("%2"), QStringLiteral("%1")});
  Parser.AddMes(pmUndeclaredIdentifier, {QStringLiteral("%1%1")});
  Parser.AddMes(pmIdentifierCase, {QStringLiteral("a")});  // one parameter leaves "%2" alone
  ExpectMessages(List, {{pmTokenExpected, 0, 1}, {pmUndeclaredIdentifier, 0, 1}, {pmIdentifierCase, 0, 1}});
  EXPECT_EQ(Utf8(List.Messages()[0].Text), "'%2' expected but '%1' found");
  EXPECT_EQ(Utf8(List.Messages()[1].Text), "Undeclared identifier '%1%1'");
  EXPECT_EQ(Utf8(List.Messages()[2].Text), "Identifier 'a' case mishmash '%2'");
  Parser.ReadInput();
}

TEST_F(ParserMessages, WithoutAListMessagesAreDropped) {
  TDParser Parser(QStringLiteral("&&& 1 2"));
  Parser.ReadInput();
  EXPECT_EQ(Parser.InputType, itInteger);
  EXPECT_FALSE(Parser.Terminated());
}

TEST_F(ParserMessages, HundredthMessageAddsOneFatalEntry) {
  TDParser Parser(QStringLiteral("x"));
  Parser.Messages = &List;
  Parser.ReadInput();
  for (int I = 0; I < 99; ++I) Parser.AddMes(pmEmptyCommand);
  EXPECT_FALSE(Parser.Terminated());
  Parser.AddMes(pmEmptyCommand);
  EXPECT_TRUE(Parser.Terminated());
  ASSERT_EQ(List.Count(), 101);
  const TParserMessage& Fatal = List.Messages()[100];
  EXPECT_EQ(Fatal.Code, pmTooManyErrors);
  EXPECT_EQ(Fatal.MsgType, mlFatalError);
  EXPECT_EQ(Fatal.X0, 0u);
  EXPECT_EQ(Fatal.X1, 1u);
  Parser.AddMes(pmEmptyCommand);
  EXPECT_EQ(List.Count(), 102);
  EXPECT_EQ(List.Messages()[101].MsgType, mlError);
  Parser.Messages = nullptr;
}

TEST_F(ParserMessages, TooManyErrorsStopTheScanner) {
  // A megabyte of illegal characters costs 101 entries, not a million.
  TDParser Parser(QString(1000000, QLatin1Char('&')) + QStringLiteral("1"));
  Parser.Messages = &List;
  Parser.ReadInput();
  EXPECT_EQ(Parser.InputType, itEOI);
  EXPECT_TRUE(Parser.Terminated());
  EXPECT_EQ(List.Count(), 101);
  Parser.Messages = nullptr;
}

TEST_F(ParserMessages, ShowAndClearShowsOneErrorAndEmptiesTheList) {
  TInstalledDialog Dialog;
  List.ShowAndClear(QStringLiteral("a.txt"));
  EXPECT_TRUE(Dialog.Shown.empty());  // nothing to show

  List.Add(0, 0, 0, 1, QStringLiteral("Bad"), mlError);
  List.ShowAndClear(QStringLiteral("a.txt"));
  ASSERT_EQ(Dialog.Shown.size(), 1u);
  EXPECT_EQ(Utf8(Dialog.Shown[0].Text), "Parsing file %1");
  EXPECT_EQ(Dialog.Shown[0].Params, QStringList{QStringLiteral("a.txt\n[Error] (1, 1..2): Bad")});
  EXPECT_EQ(Dialog.Shown[0].Level, mlError);
  EXPECT_EQ(List.Count(), 0);

  List.Add(0, 0, 0, 1, QStringLiteral("Bad"), mlError);
  List.ShowAndClear(QString());
  ASSERT_EQ(Dialog.Shown.size(), 2u);
  EXPECT_EQ(Utf8(Dialog.Shown[1].Text), "Parsing\n%1");
  EXPECT_EQ(Dialog.Shown[1].Params, QStringList{QStringLiteral("[Error] (1, 1..2): Bad")});
}

}  // namespace
