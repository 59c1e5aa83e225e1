// Problems found while reading text, collected instead of raised: each entry knows its
// level, line and column range, and reads like "[Error] (1, 5..8): Undeclared identifier 'abc'".
#pragma once

#include "base/core/uTypes.h"

#include <vector>

// The codes of the message table. The table was written for a general source-code reader, so
// most codes are never raised here, but every code keeps its number: the numbers are how
// callers and tests tell messages apart. The "%1" codes carry a text their caller builds.
enum TParserMessageCode : int32_t {
  pmFreeText = 0,                  // "%1"
  pmUnitCompiled = 1,              // "Unit '%1' successfully compiled"
  pmProgramCompiled = 2,           // "Program '%1' successfully compiled"
  pmFreeText3 = 3,                 // "%1"
  pmSpaceBefore = 4,               // "Insert 'Space' before '%1'"
  pmSpaceAfter = 5,                // "Insert 'Space' after '%1'"
  pmSpaceToTab = 6,                // "'Space' to 'Tab' in start of line"
  pmTabToSpace = 7,                // "'Tab' to 'Space' in middle of line"
  pmTrailingBlanks = 8,            // "Remove 'blanks' after %1"
  pmIdentifierCase = 9,            // "Identifier '%1' case mishmash '%2'"
  pmEmptyCommand = 10,             // "Empty command"
  pmOutOfRange = 11,               // "%1": a value outside the caller's range, nesting too deep
  pmUnusedVariable = 12,           // "Variable '%1' is declared but never used in '%2'"
  pmTextAfterEnd = 13,             // "Text after final 'END.' - ignored by compiler"
  pmParameterCount = 14,           // "Illegal number of parameters (%1)"
  pmNumberOutOfRange = 15,         // "%1": an exponent or a number beyond the extended range
  pmUnterminatedString = 16,       // "Unterminated string"
  pmIllegalCharacter = 17,         // "Illegal character in input file: '%1'" (the hex code follows)
  pmIdentifierExpected = 18,       // "Identifier expected but '%1' found"
  pmExpressionExpected = 19,       // "Expression expected but '%1' found"
  pmStringExpected = 20,           // "string constant expected but identifier '%1' found"
  pmCommaOrSemicolonExpected = 21, // "',' or ';' expected but identifier '%1' found"
  pmCommaOrColonExpected = 22,     // "',' or ':' expected but identifier '%1' found"
  pmTokenExpected = 23,            // "'%1' expected but '%2' found"
  pmInternalError = 24,            // "Internal error: %1"
  pmOrdinalExpected = 25,          // "Ordinal variable expected but '%1' found"
  pmUndeclaredIdentifier = 26,     // "Undeclared identifier '%1'"
  pmMissingOperator = 27,          // "Missing operator or semicolon"
  pmSemicolonExpected = 28,        // "';' expected but '%1' found"
  pmIdentifierRedeclared = 29,     // "Identifier redeclared: '%1"
  pmRecursiveUse = 30,             // "Program or unit '%1' recursively uses itself"
  pmColonExpected = 31,            // "':' expected but '%1' found"
  pmStatementsInInterface = 32,    // "Statements not allowed in interface part"
  pmBeginExpected = 33,            // "'begin' expected but '%1' found"
  pmDeclarationExpected = 34,      // "Declaration expected but '%1' found"
  pmProgramNameMismatch = 35,      // "Program identifier '%1' does not match file name"
  pmProgramExpected = 36,          // "'program' expected but identifier '%1' found"
  pmUnitNameMismatch = 37,         // "Unit identifier '%1' does not match file name"
  pmUnitExpected = 38,             // "'unit' expected but identifier '%1' found"
  pmInterfaceExpected = 39,        // "'interface' expected but identifier '%1' found"
  pmPeriodExpected = 40,           // "'.' expected but '%1'"
  pmUnclosedComment = 41,          // "Unexpected end of file in comment started on line %1"
  pmUnexpectedEnd = 42,            // "Statement expected but end of file found"
  pmUnusedRest = 43,               // "Line too long, unused chars"
  pmMissingOverload = 44,          // "Previous declaration of '%1' was not marked ..."
  pmNegativeParallel = 45,         // "%1": a side of "a || b" below 0
  pmUnitNotCompiled = 46,          // "Could not compile used unit '%1'"
  pmProgramNotCompiled = 47,       // "Could not compile program '%1'"
  pmFileNotFound = 48,             // "File not found: '%1'"
  pmTooManyErrors = 49,            // "Compilation terminated; too many errors"
  pmTerminatedByUser = 50          // "Compile terminated by user"
};

struct TParserMessage {
  uint32_t FileNameIndex = 0;
  uint32_t Line = 0;  // counted from 0
  uint32_t X0 = 0;    // first column of the offending token, from 0
  uint32_t X1 = 0;    // column just after it
  QString Text;
  TMessageLevel MsgType = mlError;
  TParserMessageCode Code = pmFreeText;  // the table entry the text was made from
};

// The message texts by code; "%1" and "%2" are parameter places.
constexpr int32_t ParserMessageCount = pmTerminatedByUser + 1;
extern const char* const ParserMessageText[ParserMessageCount];

class TParserMessages {
 public:
  TParserMessages() = default;
  TParserMessages(const TParserMessages&) = delete;
  TParserMessages& operator=(const TParserMessages&) = delete;

  // A text given without a code is a free text, code pmFreeText.
  void Add(uint32_t FileNameIndex, uint32_t Line, uint32_t X0, uint32_t X1, const QString& Text,
           TMessageLevel MsgType, TParserMessageCode Code = pmFreeText);
  void Clear() { FMessages.clear(); }
  int32_t Count() const { return int32_t(FMessages.size()); }
  const std::vector<TParserMessage>& Messages() const { return FMessages; }

  // Every entry formatted, joined by CR LF (none after the last).
  QString ToString() const;
  // Lines is cleared and gets one formatted line per entry.
  void ToStrings(QStringList& Lines) const;
  // Shows a non-empty list as one error, then empties it; an empty list does nothing.
  void ShowAndClear(const QString& FileName);

  static QString Format(const TParserMessage& Message);

 private:
  std::vector<TParserMessage> FMessages;
};
