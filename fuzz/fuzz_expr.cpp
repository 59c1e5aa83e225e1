// Fuzzes the expression front end: tokenizer, expression reader and value readers.
// The first byte chooses the mode: bit 0 reads the rest as raw UTF-16 (else UTF-8), bit 1
// uses a decimal comma with a no-break space between digit groups for ifDisplay; bits 2 to 6
// set the tokenizer's options for a plain token scan (EnableSpace, EnableReturn, comments
// and strings, the letter table). The seeds start with "@" (UTF-8, English separators),
// "B" (UTF-8, comma) or "A" (UTF-16).
#include "base/core/uExceptions.h"
#include "base/expr/uDParser.h"
#include "base/expr/uFunctions.h"
#include "base/expr/uInputFormat.h"
#include "base/expr/uParserMsg.h"
#include "base/format/uOutputFormat.h"

#include <cstdint>
#include <cstring>

namespace {

QString DecodeText(const uint8_t* Data, size_t Size, bool Utf16) {
  if (!Utf16) return QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
  QString Text(qsizetype(Size / 2), Qt::Uninitialized);
  std::memcpy(Text.data(), Data, Size / 2 * 2);  // the bytes need not be aligned for QChar
  return Text;
}

void ReadEveryWay(const QString& Text, TInputFormat Format) {
  try {
    TextToFloatValue(Text, Format, nullptr, -1e9L, 1, 1e9L);
  } catch (const EConvertError&) {
  } catch (const EMathError&) {
  }
  TParserMessages List;
  try {
    TextToFloatValue(Text, Format, &List, 0, 1, 100);
  } catch (const EMathError&) {
  }
  try {
    TextToInt64Value(Text, Format, &List, INT64_MIN, 0, INT64_MAX, 3);
  } catch (const EMathError&) {
  }
  {
    TDParser Parser(Text);
    Parser.Messages = &List;
    Parser.DecimalSep = LocaleSettings.DecimalSep;
    Parser.ThousandSep = LocaleSettings.ThousandSep;
    Parser.EnableMarks = Format == ifDisplay;
    Parser.EnableString = Format == ifDisplay;
    try {
      while (!Parser.Terminated() && Parser.BufferIndex() < Parser.BufferSize()) Parser.ReadFA(-1e4000L, 0, 1e4000L);
    } catch (const EMathError&) {
    }
  }
  TextToMsValue(Text, 0, 5, 4000000000u, Format, &List);
  (void)List.ToString();
  (void)TextToTimeMs(Text, ifIO);
  (void)TextToDateTime(Text, ifIO);
}

// Every token moves the scanner on, except the empty token that ends a run of blanks
// (EnableSpace 1), after which the next one moves again: a scanner that stalls traps here.
void ScanAllTokens(const QString& Text, uint8_t Mode) {
  TParserMessages List;
  TDParser Parser(Text);
  Parser.Messages = &List;
  Parser.EnableSpace = (Mode >> 2) & 3;
  Parser.EnableReturn = Mode & 16;
  Parser.EnableMarks = Parser.EnableString = Mode & 32;
  if (Mode & 64) Parser.LetterCharTable();
  const int64_t MaxTokens = 2 * int64_t(Text.size()) + 2;
  for (int64_t Count = 0; Parser.InputType != itEOI; ++Count) {
    if (Count > MaxTokens) __builtin_trap();
    Parser.ReadInput();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Registered = (RegisterBuiltinFunctions(), true);
  (void)Registered;
  if (Size == 0) return 0;
  const uint8_t Mode = Data[0];
  const QString Text = DecodeText(Data + 1, Size - 1, Mode & 1);
  if (Mode & 2) {
    LocaleSettings.DecimalSep = QStringLiteral(",");
    LocaleSettings.ThousandSep = QString(QChar(0x00A0));
  } else {
    LocaleSettings.DecimalSep = QStringLiteral(".");
    LocaleSettings.ThousandSep = QStringLiteral(",");
  }
  ReadEveryWay(Text, ifIO);
  ReadEveryWay(Text, ifDisplay);
  ScanAllTokens(Text, Mode);
  FreeExprTree();
  return 0;
}
