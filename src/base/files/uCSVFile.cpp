#include "base/files/uCSVFile.h"

namespace {

bool IsSeparator(QChar C) { return C == u'\t' || C == u',' || C == u';'; }

constexpr QChar Quote = u'"';

// Appends the field ending here, or stores it while the fixed count has room.
void StoreField(QString&& Field, int32_t Number, int32_t ColumnCount, TArrayOfString& Fields) {
  if (ColumnCount == 0)
    Fields.append(std::move(Field));
  else if (Number < ColumnCount)
    Fields[Number] = std::move(Field);
}

}  // namespace

// Quotes never reach a field: outside quotes a quote starts quoting, inside them a
// doubled quote is one literal quote and a single one ends quoting. So "x;y";z is
// two fields, and a"b"c is the one field abc.
void SplitCSVLine(const QString& Line, int32_t ColumnCount, TArrayOfString& Fields) {
  Fields.resize(0);
  if (ColumnCount > 0) Fields.resize(ColumnCount);
  QString Field;
  int32_t Number = 0;
  bool Quoted = false;
  const qsizetype Length = Line.size();
  const QChar* Text = Line.constData();
  for (qsizetype I = 0; I < Length; ++I) {
    const QChar C = Text[I];
    if (C == Quote) {
      if (Quoted && I + 1 < Length && Text[I + 1] == Quote) {
        Field += Quote;
        ++I;
      } else {
        Quoted = !Quoted;
      }
    } else if (!Quoted && IsSeparator(C)) {
      StoreField(std::move(Field), Number++, ColumnCount, Fields);
      Field = QString();
    } else {
      Field += C;
    }
  }
  StoreField(std::move(Field), Number, ColumnCount, Fields);
}

TCSVFile::TCSVFile(int32_t ColumnCount) : FColumnCount(ColumnCount < 0 ? 0 : ColumnCount) {}

TCSVFile::~TCSVFile() { Close(); }

bool TCSVFile::Open(const QString& FileName) {
  FLineIndex = 0;
  return FFile.Open(FileName, fmReadOnly, FILE_FLAG_SEQUENTIAL_SCAN);
}

bool TCSVFile::Close() { return FFile.Opened() ? FFile.Close() : true; }

bool TCSVFile::Eof() const { return !FFile.Opened() || FFile.Eof(); }

TArrayOfString TCSVFile::ReadLine() {
  TArrayOfString Fields;
  if (!FFile.Opened()) return Fields;
  if (FColumnCount > 0) Fields.resize(FColumnCount);
  for (;;) {
    if (FFile.Eof()) return Fields;
    FFile.Readln(FLine);
    if (FLine.isEmpty() || (FLine.front() == u'#' && !AcceptRemark)) continue;
    SplitCSVLine(FLine, FColumnCount, Fields);
    ++FLineIndex;
    return Fields;
  }
}
