// Fuzzes the options-file parser and writer. The input is a file's bytes (a leading
// UTF-8 mark is dropped as the file layer drops it). Checked on every input:
// saving the parsed data and parsing the saved text again gives the same text;
// a NUL marks the data as damaged; the typed readers take whatever the values
// hold; and any text, line breaks and NULs included, survives the escaped
// multi-line form through a save and a parse.
#include "base/settings/uDIniFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

QString Saved(TDIniFile& Ini) { return Ini.SaveToText(); }

QString Reparsed(const QString& Text) {
  TDIniFile Ini{QString()};
  Ini.LoadFromText(Text);
  return Ini.SaveToText();
}

// The readers on the first keys of the first sections; long values are cut so that
// the expression reader's own costs stay out of this target.
void ReadTypedValues(TDIniFile& Ini) {
  for (int32_t S = 0; S < std::min(Ini.SectionCount(), 2); ++S) {
    const QString Section = Ini.GetSectionName(S);
    const TIniSection* Record = Ini.GetSection(Section);
    for (int32_t K = 0; K < std::min(Record->KeyCount, 6); ++K) {
      const QString Ident = Record->Keys[size_t(K)].Name;
      if (Record->Keys[size_t(K)].Value.size() > 64) continue;
      Ini.ReadNum(Section, Ident, int32_t(1));
      Ini.ReadNum(Section, Ident, int64_t(1));
      Ini.ReadNum(Section, Ident, Extended(1));
      Ini.ReadBool(Section, Ident, true);
      Ini.ReadDate(Section, Ident, 1);
      Ini.ReadTime(Section, Ident, 1);
      Ini.ReadDateTime(Section, Ident, 1);
      QPoint Point;
      Ini.RWPoint(Section, Ident, Point, false);
      QString Text;
      Ini.RWMultilineString(Section, Ident, Text, false);
      Record = Ini.GetSection(Section);
    }
    QStringList Lines;
    Ini.RWStrings(Section, Lines, false);
    TFileNames Names;
    Ini.RWFileNames(Section, Names, false);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  QByteArray Bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
  if (Bytes.startsWith("\xEF\xBB\xBF")) Bytes.remove(0, 3);
  const QString Text = QString::fromUtf8(Bytes);

  TDIniFile Ini{QString()};
  Ini.LoadFromText(Text);
  // A NUL is always damage; a replacement character and a line before the first section are
  // damage too, so an undamaged text never holds a NUL.
  if (Text.contains(QChar(0)) && !Ini.Damaged()) abort();
  const QString First = Saved(Ini);
  if (Reparsed(First) != First) abort();

  ReadTypedValues(Ini);

  QString Value = Text;
  Ini.RWMultilineString("Fuzz", "Text", Value, true);
  TDIniFile Again{QString()};
  Again.LoadFromText(Saved(Ini));
  QString Read;
  Again.RWMultilineString("Fuzz", "Text", Read, false);
  if (Read != Text) abort();
  return 0;
}
