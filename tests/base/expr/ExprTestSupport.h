// Shared set-up for the expression tests: registered functions, a known locale, message
// checks by code and columns, and running a reader on a thread with a small stack.
#pragma once

#include "base/expr/uDParser.h"
#include "base/expr/uFunctions.h"
#include "base/expr/uParserMsg.h"
#include "base/format/uOutputFormat.h"
#include "base/messages/uMsg.h"
#include "support/ScriptedDialog.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

// QString as gtest prints and compares it readably.
inline std::string Utf8(const QString& S) { return S.toStdString(); }

inline const QString NoBreakSpace = QString(QChar(0x00A0));

// The ten bytes of an extended value in hexadecimal, highest first: compared as texts, two
// values agree bit for bit (0 and -0 differ), and a difference shows where.
inline std::string BitsOf(Extended X) {
  static_assert(sizeof(Extended) >= 10);
  unsigned char Bytes[sizeof(Extended)];
  std::memcpy(Bytes, &X, sizeof X);
  static constexpr char Hex[] = "0123456789abcdef";
  std::string S;
  for (int I = 9; I >= 0; --I) S += {Hex[Bytes[I] >> 4], Hex[Bytes[I] & 15]};
  return S;
}

// Sets the separators a case needs and restores the process-wide settings afterwards.
class TLocaleGuard {
 public:
  TLocaleGuard(const QString& DecimalSep, const QString& ThousandSep) : FSaved(LocaleSettings) {
    LocaleSettings = TLocaleSettings{};
    LocaleSettings.DecimalSep = DecimalSep;
    LocaleSettings.ThousandSep = ThousandSep;
    LocaleSettings.Grouping1 = 3;
    LocaleSettings.LeadingZero = 1;
    LocaleSettings.ShortDateFormat = QStringLiteral("dd/MM/yyyy");
    LocaleSettings.LongTimeFormat = QStringLiteral("HH:mm:ss");
  }
  ~TLocaleGuard() { LocaleSettings = FSaved; }

 private:
  TLocaleSettings FSaved;
};

// Every test of the folder starts with the registry filled and English separators.
class TExprTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterBuiltinFunctions(); }
  TLocaleGuard Locale{QStringLiteral("."), QStringLiteral(",")};
};

// One expected message: its code, the columns of the offending token (counted from 0) and its
// line (0 unless given). Holds, when given, is a part the text must contain: for the codes
// whose whole text the caller builds (pmOutOfRange) or where a parameter is the point.
struct TExpectedMessage {
  TParserMessageCode Code;
  uint32_t X0;
  uint32_t X1;
  QString Holds = {};
  uint32_t Line = 0;
};

inline void ExpectMessages(const TParserMessages& List, const std::vector<TExpectedMessage>& Expected) {
  ASSERT_EQ(List.Count(), int32_t(Expected.size())) << Utf8(List.ToString());
  for (size_t I = 0; I < Expected.size(); ++I) {
    const TParserMessage& M = List.Messages()[I];
    const TExpectedMessage& E = Expected[I];
    SCOPED_TRACE("message " + std::to_string(I) + ": " + Utf8(M.Text));
    EXPECT_EQ(M.Code, E.Code);
    EXPECT_EQ(M.Line, E.Line);
    EXPECT_EQ(M.X0, E.X0);
    EXPECT_EQ(M.X1, E.X1);
    EXPECT_TRUE(M.Text.contains(E.Holds)) << "should hold " << Utf8(E.Holds);
    EXPECT_EQ(M.MsgType, mlError);
  }
}

// Runs Work on a thread whose stack is StackSize bytes, so a reader that recursed with the
// input would crash here instead of passing on the main thread's 8 MiB.
inline void RunWithStack(size_t StackSize, const std::function<void()>& Work) {
  pthread_attr_t Attr;
  pthread_attr_init(&Attr);
  ASSERT_EQ(pthread_attr_setstacksize(&Attr, StackSize), 0);
  pthread_t Thread;
  auto Entry = [](void* Arg) -> void* {
    (*static_cast<const std::function<void()>*>(Arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&Thread, &Attr, Entry, const_cast<std::function<void()>*>(&Work)), 0);
  pthread_join(Thread, nullptr);
  pthread_attr_destroy(&Attr);
}

constexpr size_t SmallStack = 256 * 1024;

// ---- Tokens -------------------------------------------------------------------------------

struct TToken {
  TInput Kind;
  QString Id;
  bool operator==(const TToken&) const = default;
};

inline std::string Describe(const std::vector<TToken>& Tokens) {
  std::string S;
  for (const TToken& T : Tokens) S += std::to_string(int(T.Kind)) + ":'" + Utf8(T.Id) + "' ";
  return S;
}

// Reads to the end (or a bounded number of tokens, so a scanner that stops moving fails
// instead of hanging); the final itEOI is part of the result.
inline std::vector<TToken> ReadAll(TDParser& Parser) {
  std::vector<TToken> Tokens;
  for (int I = 0; I < 1000; ++I) {
    Parser.ReadInput();
    Tokens.push_back({Parser.InputType, Parser.Id});
    if (Parser.InputType == itEOI) break;
  }
  return Tokens;
}

inline void CheckTokens(TDParser& Parser, const std::vector<TToken>& Expected) {
  const std::vector<TToken> Tokens = ReadAll(Parser);
  EXPECT_EQ(Tokens, Expected) << "got " << Describe(Tokens);
}

inline void CheckTokens(const QString& Text, const std::vector<TToken>& Expected) {
  TDParser Parser(Text);
  Parser.DecimalSep = QStringLiteral(".");
  Parser.ThousandSep = QStringLiteral(",");
  CheckTokens(Parser, Expected);
}
