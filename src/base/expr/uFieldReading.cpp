#include "base/expr/uFieldReading.h"

#include "base/expr/uDParser.h"
#include "base/expr/uInputFormat.h"
#include "base/format/uOutputFormat.h"

#include <QStringList>

#include <algorithm>

namespace {

// The blanks and line breaks the tokenizer skips.
bool IsBlank(QChar C) { return C == u' ' || C == u'\t' || C == u'\r' || C == u'\n'; }

bool IsBlankText(const QString& Text) {
  return std::all_of(Text.begin(), Text.end(), IsBlank);
}

bool IsUnit(QChar C) {
  return C == u'%' || C == u'V' || C == u'W' || C == QChar(0x03A9) || C == QChar(0x2126);
}

// Text without a unit at its end that follows a blank or a closing bracket ("12 V",
// "(1+2)%"). Such a unit is a token of its own that no expression takes, so the value is the
// same with it; without it, it is no rest and no illegal character.
QString WithoutLoneUnit(const QString& Text) {
  qsizetype End = Text.size();
  while (End > 0 && IsBlank(Text[End - 1])) --End;
  if (End < 2 || !IsUnit(Text[End - 1])) return Text;
  const QChar Before = Text[End - 2];
  if (!IsBlank(Before) && Before != u')' && Before != u']' && Before != u'}') return Text;
  return Text.left(End - 1);
}

// Typed text quoted in an explanation, cut where it would make the explanation long.
QString Quoted(const QString& Text) {
  constexpr qsizetype Longest = 40;
  return QLatin1Char('\'') + (Text.size() > Longest ? Text.left(Longest) + QChar(0x2026) : Text) +
         QLatin1Char('\'');
}

QString AsSentence(const QString& Text) {
  return Text.endsWith(QLatin1Char('.')) ? Text : Text + QLatin1Char('.');
}

QString Explain(const TFieldReading& Reading, const QString& Typed, QChar Separator, const QString& DecimalSep) {
  QStringList Sentences;
  if (Reading.UsedDefault) Sentences << Quoted(Typed) + QStringLiteral(" gives no value; the default is used.");
  if (Reading.MisplacedGrouping)
    Sentences << Quoted(QString(Separator)) + QStringLiteral(" groups digits in threes here; the decimal separator is ") +
                     Quoted(DecimalSep) + QLatin1Char('.');
  if (Reading.RestIgnored && !(Reading.UsedDefault && Reading.Rest == Typed))
    Sentences << Quoted(Reading.Rest) + QStringLiteral(" after the value is ignored.");
  // The reader's own messages, but the rest is told above and one message says enough.
  int32_t Others = 0;
  for (const TParserMessage& Message : Reading.Messages) {
    if (Message.Code == pmUnusedRest) continue;
    if (Others++ == 0) Sentences << AsSentence(Message.Text);
  }
  if (Others > 1)
    Sentences << QStringLiteral("(") + IntToText(Others - 1, ofDisplay) + QStringLiteral(" more problems.)");
  return Sentences.join(QLatin1Char(' '));
}

}  // namespace

TFieldReading ReadField(const QString& Text, TInputFormat InputFormat, Extended MinVal, Extended DefVal,
                        Extended MaxVal) {
  TFieldReading Reading;
  Reading.Empty = IsBlankText(Text);
  const QString Read = WithoutLoneUnit(Text);
  TParserMessages List;  // outlives the parser, whose end checks report into it
  QChar Separator;
  QString DecimalSep;
  {
    TDParser Parser(Read);
    SetInputSeparators(Parser, InputFormat);
    Parser.TrailingPercentIsUnit = true;
    Parser.Messages = &List;
    Reading.Value = Parser.ReadFA(MinVal, DefVal, MaxVal);
    Reading.UsedDefault = !Reading.Empty && Parser.UsedDefault();
    Reading.Rest = Read.mid(Parser.TokenStart()).trimmed();
    Reading.RestIgnored = !Reading.Rest.isEmpty();
    const int32_t Grouping = Parser.MisplacedGroupingAt();
    Reading.MisplacedGrouping = Grouping >= 0;
    if (Reading.MisplacedGrouping) Separator = Read[Grouping];
    DecimalSep = Parser.DecimalSep;
  }
  Reading.Messages = List.Messages();
  Reading.Explanation = Explain(Reading, Text.trimmed(), Separator, DecimalSep);
  return Reading;
}
