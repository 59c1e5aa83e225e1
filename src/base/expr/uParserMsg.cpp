#include "base/expr/uParserMsg.h"

#include "base/format/uOutputFormat.h"
#include "base/messages/uMsg.h"

// The table was written for a general source-code reader; the expression reader uses only a
// few codes, but every text keeps its number.
const char* const ParserMessageText[ParserMessageCount] = {
    "%1",                                                                            // 0
    "Unit '%1' successfully compiled",                                               // 1
    "Program '%1' successfully compiled",                                            // 2
    "%1",                                                                            // 3
    "Insert 'Space' before '%1'",                                                    // 4
    "Insert 'Space' after '%1'",                                                     // 5
    "'Space' to 'Tab' in start of line",                                             // 6
    "'Tab' to 'Space' in middle of line",                                            // 7
    "Remove 'blanks' after %1",                                                      // 8
    "Identifier '%1' case mishmash '%2'",                                            // 9
    "Empty command",                                                                 // 10
    "%1",                                                                            // 11
    "Variable '%1' is declared but never used in '%2'",                              // 12
    "Text after final 'END.' - ignored by compiler",                                 // 13
    "Illegal number of parameters (%1)",                                             // 14
    "%1",                                                                            // 15
    "Unterminated string",                                                           // 16
    "Illegal character in input file: '%1'",                                         // 17
    "Identifier expected but '%1' found",                                            // 18
    "Expression expected but '%1' found",                                            // 19
    "string constant expected but identifier '%1' found",                            // 20
    "',' or ';' expected but identifier '%1' found",                                 // 21
    "',' or ':' expected but identifier '%1' found",                                 // 22
    "'%1' expected but '%2' found",                                                  // 23
    "Internal error: %1",                                                            // 24
    "Ordinal variable expected but '%1' found",                                      // 25
    "Undeclared identifier '%1'",                                                    // 26
    "Missing operator or semicolon",                                                 // 27
    "';' expected but '%1' found",                                                   // 28
    "Identifier redeclared: '%1",                                                    // 29
    "Program or unit '%1' recursively uses itself",                                  // 30
    "':' expected but '%1' found",                                                   // 31
    "Statements not allowed in interface part",                                      // 32
    "'begin' expected but '%1' found",                                               // 33
    "Declaration expected but '%1' found",                                           // 34
    "Program identifier '%1' does not match file name",                              // 35
    "'program' expected but identifier '%1' found",                                  // 36
    "Unit identifier '%1' does not match file name",                                 // 37
    "'unit' expected but identifier '%1' found",                                     // 38
    "'interface' expected but identifier '%1' found",                                // 39
    "'.' expected but '%1'",                                                         // 40
    "Unexpected end of file in comment started on line %1",                          // 41
    "Statement expected but end of file found",                                      // 42
    "Line too long, unused chars",                                                   // 43
    "Previous declaration of '%1' was not marked width then 'overload' directive'",  // 44
    "%1",                                                                            // 45
    "Could not compile used unit '%1'",                                              // 46
    "Could not compile program '%1'",                                                // 47
    "File not found: '%1'",                                                          // 48
    "Compilation terminated; too many errors",                                       // 49
    "Compile terminated by user",                                                    // 50
};

void TParserMessages::Add(uint32_t FileNameIndex, uint32_t Line, uint32_t X0, uint32_t X1, const QString& Text,
                          TMessageLevel MsgType) {
  FMessages.push_back(TParserMessage{FileNameIndex, Line, X0, X1, Text, MsgType});
}

QString TParserMessages::Format(const TParserMessage& Message) {
  return QLatin1Char('[') + MessageLevelStr[Message.MsgType] + QStringLiteral("] (") +
         Int64ToText(int64_t(Message.Line) + 1, ofDisplay) + QStringLiteral(", ") +
         Int64ToText(int64_t(Message.X0) + 1, ofDisplay) + QStringLiteral("..") +
         Int64ToText(int64_t(Message.X1) + 1, ofDisplay) + QStringLiteral("): ") + Message.Text;
}

QString TParserMessages::ToString() const {
  QString Result;
  for (size_t I = 0; I < FMessages.size(); ++I) {
    if (I > 0) Result += QStringLiteral("\r\n");
    Result += Format(FMessages[I]);
  }
  return Result;
}

void TParserMessages::ToStrings(QStringList& Lines) const {
  Lines.clear();
  Lines.reserve(qsizetype(FMessages.size()));
  for (const TParserMessage& Message : FMessages) Lines.append(Format(Message));
}

void TParserMessages::ShowAndClear(const QString& FileName) {
  if (FMessages.empty()) return;
  if (FileName.isEmpty())
    ShowError(QStringLiteral("Parsing\n%1"), {ToString()});
  else
    ShowError(QStringLiteral("Parsing file %1"), {FileName + QLatin1Char('\n') + ToString()});
  Clear();
}
