#include "base/expr/uParserMsg.h"

#include "base/format/uOutputFormat.h"
#include "base/messages/uMsg.h"

// In code order: entry N is the text of code N.
constexpr const char* ParserMessageText[ParserMessageCount] = {
    "%1",                                                                            // pmFreeText
    "Unit '%1' successfully compiled",                                               // pmUnitCompiled
    "Program '%1' successfully compiled",                                            // pmProgramCompiled
    "%1",                                                                            // pmFreeText3
    "Insert 'Space' before '%1'",                                                    // pmSpaceBefore
    "Insert 'Space' after '%1'",                                                     // pmSpaceAfter
    "'Space' to 'Tab' in start of line",                                             // pmSpaceToTab
    "'Tab' to 'Space' in middle of line",                                            // pmTabToSpace
    "Remove 'blanks' after %1",                                                      // pmTrailingBlanks
    "Identifier '%1' case mishmash '%2'",                                            // pmIdentifierCase
    "Empty command",                                                                 // pmEmptyCommand
    "%1",                                                                            // pmOutOfRange
    "Variable '%1' is declared but never used in '%2'",                              // pmUnusedVariable
    "Text after final 'END.' - ignored by compiler",                                 // pmTextAfterEnd
    "Illegal number of parameters (%1)",                                             // pmParameterCount
    "%1",                                                                            // pmNumberOutOfRange
    "Unterminated string",                                                           // pmUnterminatedString
    "Illegal character in input file: '%1'",                                         // pmIllegalCharacter
    "Identifier expected but '%1' found",                                            // pmIdentifierExpected
    "Expression expected but '%1' found",                                            // pmExpressionExpected
    "string constant expected but identifier '%1' found",                            // pmStringExpected
    "',' or ';' expected but identifier '%1' found",                                 // pmCommaOrSemicolonExpected
    "',' or ':' expected but identifier '%1' found",                                 // pmCommaOrColonExpected
    "'%1' expected but '%2' found",                                                  // pmTokenExpected
    "Internal error: %1",                                                            // pmInternalError
    "Ordinal variable expected but '%1' found",                                      // pmOrdinalExpected
    "Undeclared identifier '%1'",                                                    // pmUndeclaredIdentifier
    "Missing operator or semicolon",                                                 // pmMissingOperator
    "';' expected but '%1' found",                                                   // pmSemicolonExpected
    "Identifier redeclared: '%1",                                                    // pmIdentifierRedeclared
    "Program or unit '%1' recursively uses itself",                                  // pmRecursiveUse
    "':' expected but '%1' found",                                                   // pmColonExpected
    "Statements not allowed in interface part",                                      // pmStatementsInInterface
    "'begin' expected but '%1' found",                                               // pmBeginExpected
    "Declaration expected but '%1' found",                                           // pmDeclarationExpected
    "Program identifier '%1' does not match file name",                              // pmProgramNameMismatch
    "'program' expected but identifier '%1' found",                                  // pmProgramExpected
    "Unit identifier '%1' does not match file name",                                 // pmUnitNameMismatch
    "'unit' expected but identifier '%1' found",                                     // pmUnitExpected
    "'interface' expected but identifier '%1' found",                                // pmInterfaceExpected
    "'.' expected but '%1'",                                                         // pmPeriodExpected
    "Unexpected end of file in comment started on line %1",                          // pmUnclosedComment
    "Statement expected but end of file found",                                      // pmUnexpectedEnd
    "Line too long, unused chars",                                                   // pmUnusedRest
    "Previous declaration of '%1' was not marked width then 'overload' directive'",  // pmMissingOverload
    "%1",                                                                            // pmNegativeParallel
    "Could not compile used unit '%1'",                                              // pmUnitNotCompiled
    "Could not compile program '%1'",                                                // pmProgramNotCompiled
    "File not found: '%1'",                                                          // pmFileNotFound
    "Compilation terminated; too many errors",                                       // pmTooManyErrors
    "Compile terminated by user",                                                    // pmTerminatedByUser
};
// A text lost from the list above would leave the last code without one.
static_assert(ParserMessageText[pmTerminatedByUser] != nullptr);

void TParserMessages::Add(uint32_t FileNameIndex, uint32_t Line, uint32_t X0, uint32_t X1, const QString& Text,
                          TMessageLevel MsgType, TParserMessageCode Code) {
  FMessages.push_back(TParserMessage{FileNameIndex, Line, X0, X1, Text, MsgType, Code});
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
