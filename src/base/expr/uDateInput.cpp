// Dates and times as the user or a file writes them.
#include "base/expr/uDateInput.h"

#include "base/core/uExceptions.h"
#include "base/format/uOutputFormat.h"
#include "base/messages/uMsg.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <climits>

namespace {

constexpr double MsPerDay = 86400000;

const QDate DateBase(1899, 12, 30);

TDateTime ToDateTime(const QDate& Date, const QTime& Time) {
  return TDateTime(DateBase.daysTo(Date)) + TDateTime(Time.msecsSinceStartOfDay()) / double(MsPerDay);
}

QString LocaleDateFormat() {
  return LocaleSettings.ShortDateFormat.isEmpty() ? QLocale::system().dateFormat(QLocale::ShortFormat)
                                                  : LocaleSettings.ShortDateFormat;
}

QString LocaleTimeFormat() {
  return LocaleSettings.LongTimeFormat.isEmpty() ? QLocale::system().timeFormat(QLocale::LongFormat)
                                                 : LocaleSettings.LongTimeFormat;
}

QDate DisplayTextToDate(const QString& Text) {
  const QDate Date = QDate::fromString(Text, LocaleDateFormat());
  if (!Date.isValid()) throw EConvertError(QLatin1Char('\'') + Text + QStringLiteral("' is not a valid date"));
  return Date;
}

QTime DisplayTextToTime(const QString& Text) {
  const QTime Time = QTime::fromString(Text, LocaleTimeFormat());
  if (!Time.isValid()) throw EConvertError(QLatin1Char('\'') + Text + QStringLiteral("' is not a valid time"));
  return Time;
}

// A decimal integer at the start of Piece: blanks and one sign may lead, reading stops at the
// first non-digit, nothing gives 0.
int64_t LeadingInteger(QStringView Piece) {
  qsizetype I = 0;
  while (I < Piece.size() && (Piece[I] == u' ' || Piece[I] == u'\t')) ++I;
  bool Negative = false;
  if (I < Piece.size() && (Piece[I] == u'+' || Piece[I] == u'-')) Negative = Piece[I++] == u'-';
  int64_t Value = 0;
  for (; I < Piece.size() && Piece[I] >= u'0' && Piece[I] <= u'9'; ++I)
    if (Value < 1000000000000) Value = Value * 10 + (Piece[I].unicode() - u'0');  // far beyond any date
  return Negative ? -Value : Value;
}

// The three numbers of Text split at Separator, in the order they are written.
void SplitDate(const QString& Text, QChar Separator, int64_t (&Parts)[3]) {
  const QList<QStringView> Pieces = QStringView(Text).split(Separator);
  for (int I = 0; I < 3; ++I) Parts[I] = I < Pieces.size() ? LeadingInteger(Pieces[I]) : 0;
}

}  // namespace

TDateTime TextToDate(const QString& Text, TInputFormat InputFormat) {
  if (Text.isEmpty()) return 0;
  if (InputFormat == ifDisplay) return ToDateTime(DisplayTextToDate(Text), QTime(0, 0));

  int64_t Parts[3];
  int64_t Year, Month, Day;
  if (Text.contains(u'/')) {
    SplitDate(Text, u'/', Parts);
    Month = Parts[0], Day = Parts[1], Year = Parts[2];
  } else if (Text.contains(u'-') || Text.contains(u':')) {
    SplitDate(Text, Text.contains(u'-') ? u'-' : u':', Parts);
    Year = Parts[0], Month = Parts[1], Day = Parts[2];
  } else if (Text.contains(u'.')) {
    SplitDate(Text, u'.', Parts);
    Day = Parts[0], Month = Parts[1], Year = Parts[2];
  } else if (Text.size() == 6) {
    const QStringView View(Text);
    Year = LeadingInteger(View.mid(0, 2));
    Year += Year < 30 ? 2000 : 1900;
    Month = LeadingInteger(View.mid(2, 2));
    Day = LeadingInteger(View.mid(4, 2));
  } else if (Text.size() == 8) {
    const QStringView View(Text);
    Year = LeadingInteger(View.mid(0, 4));
    Month = LeadingInteger(View.mid(4, 2));
    Day = LeadingInteger(View.mid(6, 2));
  } else {
    return 0;
  }
  if (Month > 50) Month -= 50;  // a month above 50 has 50 added (855120 is 20 January 1985)
  const bool InRange = Year >= 1 && Year <= 9999 && Month >= 1 && Month <= 12 && Day >= 1 && Day <= 31;
  if (!InRange || !QDate::isValid(int(Year), int(Month), int(Day))) {
    ShowError(QStringLiteral("Invalid date %1."), {Text});
    return 0;
  }
  return ToDateTime(QDate(int(Year), int(Month), int(Day)), QTime(0, 0));
}

int32_t TextToTimeMs(const QString& Text, TInputFormat InputFormat) {
  if (InputFormat == ifDisplay) return DisplayTextToTime(Text).msecsSinceStartOfDay();
  if (Text.isEmpty()) return 0;

  // Fraction of a second after the last "," or "." that is not the final character.
  qsizetype FractionStart = Text.size();
  for (qsizetype I = Text.size() - 2; I >= 0; --I)
    if (Text[I] == u',' || Text[I] == u'.') {
      FractionStart = I;
      break;
    }
  int64_t Total = 0;
  int64_t Place = 100;
  for (qsizetype I = FractionStart + 1; I < Text.size() && Place > 0; ++I)
    if (Text[I] >= u'0' && Text[I] <= u'9') {
      Total += (Text[I].unicode() - u'0') * Place;
      Place /= 10;
    }

  // Whole seconds, minutes and hours, read from the right.
  Place = 1000;
  int32_t Colons = 0;
  for (qsizetype I = FractionStart - 1; I >= 0 && Total <= 100000000; --I) {
    const QChar C = Text[I];
    if (C >= u'0' && C <= u'9') {
      Total += (C.unicode() - u'0') * Place;
      if (Place < 100000000) Place *= 10;
    } else if (C == u':' && Colons < 3) {
      Place = ++Colons == 1 ? 60000 : 3600000;
    }
  }
  return int32_t(std::min<int64_t>(Total, INT32_MAX));
}

TDateTime TextToTime(const QString& Text, TInputFormat InputFormat) {
  return TDateTime(TextToTimeMs(Text, InputFormat)) / double(MsPerDay);
}

TDateTime TextToDateTime(const QString& Text, TInputFormat InputFormat) {
  if (InputFormat == ifDisplay) {
    const QDateTime DateTime = QDateTime::fromString(Text, LocaleDateFormat() + QLatin1Char(' ') + LocaleTimeFormat());
    if (DateTime.isValid()) return ToDateTime(DateTime.date(), DateTime.time());
    return ToDateTime(DisplayTextToDate(Text), QTime(0, 0));
  }
  const qsizetype Space = Text.indexOf(u' ');
  if (Space < 0) return TextToDate(Text, ifIO);
  qsizetype TimeEnd = Text.indexOf(u'\r', Space + 1);
  if (TimeEnd < 0) TimeEnd = Text.size();
  // Before 1899-12-30 the day count is negative while the time of day still counts
  // forward, so -1.25 is 1899-12-29 06:00: the time is taken off, not added.
  const TDateTime Date = TextToDate(Text.left(Space), ifIO);
  const TDateTime Time = TextToTime(Text.mid(Space + 1, TimeEnd - Space - 1), ifIO);
  return Date < 0 ? Date - Time : Date + Time;
}
