// The translation of one text done the plain way: every entry in lookup order,
// with the entry's English text upper-cased and an upper-case copy of the text
// made for each search. Tests compare the dictionary against it, the benchmark
// measures against it.
#pragma once

#include "base/locale/uTextDictionary.h"

namespace reference {

inline QString AsciiUpper(QString Text) {
  for (QChar& C : Text)
    if (C >= u'a' && C <= u'z') C = QChar(C.unicode() - 32);
  return Text;
}

inline bool Boundary(const QString& Line, qsizetype I) {
  if (I < 0 || I >= Line.size()) return true;
  const char16_t C = Line[I].unicode();
  const bool Letter = (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z');
  return C < 128 && !Letter && C != u'_';
}

// For a dictionary whose language is chosen and whose entries are loaded.
inline QString Translate(const TTextDictionary& D, const QString& Text) {
  QString Line;
  for (qsizetype I = 0; I < Text.size(); ++I) {
    if (Text[I] != u'&')
      Line += Text[I];
    else if (I + 1 < Text.size() && Text[I + 1] == u'&')
      Line += Text[++I];
  }
  for (uint32_t Index : D.AIndex) {
    const TDictEntry& E = D.Entries[Index];
    const QString P = AsciiUpper(E.En);
    qsizetype Pos = 0;
    while (Pos + 1 < Line.size()) {
      const qsizetype K = AsciiUpper(Line).indexOf(P, Pos);
      if (K < 0) break;
      const bool Word = Boundary(Line, K - 1) && (K == 0 || Line[K - 1] != u'/') && Boundary(Line, K + P.size());
      if (!Word) {
        Pos = K + P.size();
        continue;
      }
      QString Replacement = E.Other;
      if (Replacement[0] != Line[K] && K == 0 && !(Line[0] >= u'a' && Line[0] <= u'z'))
        Replacement[0] = Replacement[0].toUpper();
      Line.replace(K, P.size(), Replacement);
      Pos = K + Replacement.size();
    }
  }
  return Line;
}

}  // namespace reference
