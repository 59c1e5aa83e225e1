#include "base/text/uTextFilter.h"

#include <QLocale>
#include <QStringView>
#include <algorithm>
#include <array>
#include <vector>

namespace {

// Each replacement followed by the characters it stands for: the letters and
// signs of the Central European single-byte code page above ASCII.
constexpr std::pair<char16_t, std::u16string_view> FoldGroups[] = {
    {u'A', u"ĄÁÂĂÄ"}, {u'C', u"ĆÇČ"}, {u'D', u"ĎĐ"}, {u'E', u"€ÉĘËĚ"}, {u'I', u"ÍÎ"},
    {u'L', u"ŁĽĹ"}, {u'N', u"ŃŇ"}, {u'O', u"ÓÔŐÖ"}, {u'R', u"®ŔŘ"}, {u'S', u"ŠŚŞ"},
    {u'T', u"ŤŢ"}, {u'U', u"ŮÚŰÜ"}, {u'Y', u"Ý"}, {u'Z', u"ŽŹŻ"},
    {u'a', u"ąáâăä"}, {u'b', u"ß"}, {u'c', u"©ćçč"}, {u'd', u"ďđ"}, {u'e', u"éęëě"},
    {u'i', u"íî"}, {u'l', u"łľĺ"}, {u'n', u"ńň"}, {u'o', u"¤óôőö"}, {u'r', u"ŕř"},
    {u's', u"šśş"}, {u't', u"™ťţ"}, {u'u', u"µůúűü"}, {u'x', u"×"}, {u'y', u"ý"}, {u'z', u"žźż"},
    {u' ', u"\u00A0ˇ˘¨˛¸˝˙"}, {u'"', u"„“”"}, {u'\'', u"‚‘’´"}, {u'+', u"†‡±"},
    {u'-', u"\u2013\u2014¬\u00AD"}, {u'.', u"…•·"}, {u'%', u"‰"}, {u'/', u"÷"},
    {u'<', u"‹«"}, {u'>', u"›»"}, {u'|', u"¦"}, {u'~', u"°"}, {u'\x15', u"§"}, {u'\x14', u"¶"}};

// Latin-1 and Latin Extended-A in one direct table (U+00A0..U+017F); the few
// signs beyond it (dashes, quotes, the euro) in a sorted list.
struct TFoldTable {
  static constexpr char16_t First = 0x00A0, Last = 0x017F;
  std::array<char16_t, Last - First + 1> Map{};
  std::vector<std::pair<char16_t, char16_t>> Beyond;
  TFoldTable() {
    for (const auto& [To, From] : FoldGroups)
      for (const char16_t C : From) {
        if (C >= First && C <= Last) Map[C - First] = To;
        else Beyond.emplace_back(C, To);
      }
    std::sort(Beyond.begin(), Beyond.end());
  }
  char16_t Fold(char16_t C) const {
    if (C >= First && C <= Last) return Map[C - First] ? Map[C - First] : C;
    const auto It = std::lower_bound(Beyond.begin(), Beyond.end(), std::make_pair(C, char16_t(0)));
    return It != Beyond.end() && It->first == C ? It->second : C;
  }
};

const TFoldTable& FoldTable() {
  static const TFoldTable Table;
  return Table;
}

}  // namespace

QString RemoveDiacriticMarks(const QString& Text) {
  const TFoldTable& Table = FoldTable();
  QString Result = Text;
  // Plain ASCII needs no copy: the loop finds nothing to change and the
  // implicitly shared text is returned untouched.
  const qsizetype N = Result.size();
  const QChar* S = Text.constData();
  QChar* D = nullptr;
  for (qsizetype I = 0; I < N; ++I) {
    const char16_t C = S[I].unicode();
    if (C < 0x80) continue;
    const char16_t To = Table.Fold(C);
    if (To == C) continue;
    if (!D) D = Result.data();
    D[I] = QChar(To);
  }
  return Result;
}

TTextFilter::TTextFilter() = default;

void TTextFilter::Changed() {
  FNormalizedValid = false;
  if (FOnUpdate) FOnUpdate(this);
}

void TTextFilter::Clear() {
  FPattern.clear();
  FIgnoreCaseSensitive = true;
  FIgnoreDiacriticMarks = true;
  FWholeWords = false;
  FIntelligentMode = true;
  Changed();
}

void TTextFilter::SetPattern(const QString& Value) {
  if (Value == FPattern) return;
  FPattern = Value;
  Changed();
}

void TTextFilter::SetIgnoreCaseSensitive(bool Value) {
  if (Value == FIgnoreCaseSensitive) return;
  FIgnoreCaseSensitive = Value;
  Changed();
}

void TTextFilter::SetIgnoreDiacriticMarks(bool Value) {
  if (Value == FIgnoreDiacriticMarks) return;
  FIgnoreDiacriticMarks = Value;
  Changed();
}

void TTextFilter::SetWholeWords(bool Value) {
  if (Value == FWholeWords) return;
  FWholeWords = Value;
  Changed();
}

void TTextFilter::SetIntelligentMode(bool Value) {
  if (Value == FIntelligentMode) return;
  FIntelligentMode = Value;
  Changed();
}

void TTextFilter::NormalizeInto(const QString& Text, QString& Out) const {
  // Out keeps its capacity from row to row, so re-filtering a long list
  // allocates nothing for the common text of plain letters.
  static const TFoldTable& Table = FoldTable();
  const qsizetype N = Text.size();
  Out.resize(N);
  const QChar* S = Text.constData();
  QChar* D = Out.data();
  bool Ascii = true;
  for (qsizetype I = 0; I < N; ++I) {
    char16_t C = S[I].unicode();
    if (C >= 0x80) {
      if (FIgnoreDiacriticMarks) C = Table.Fold(C);
      if (C >= 0x80) Ascii = false;
    }
    D[I] = QChar(C);
  }
  if (!FIgnoreCaseSensitive) return;
  if (Ascii) {
    for (qsizetype I = 0; I < N; ++I) {
      const char16_t C = D[I].unicode();
      if (C >= u'a' && C <= u'z') D[I] = QChar(char16_t(C - 32));
    }
  } else {
    // The user's locale decides beyond ASCII (a Turkish i).
    static const QLocale System = QLocale::system();
    Out = System.toUpper(Out);
  }
}

QString TTextFilter::Normalize(const QString& Text) const {
  QString Result;
  NormalizeInto(Text, Result);
  return Result;
}

const QString& TTextFilter::NormalizedPattern() const {
  if (!FNormalizedValid) {
    NormalizeInto(FPattern, FNormalizedPattern);
    FNormalizedValid = true;
  }
  return FNormalizedPattern;
}

bool TTextFilter::Accept(const QString& Text) const {
  thread_local QString T;
  NormalizeInto(Text, T);
  const QString& P = NormalizedPattern();
  if (!FIntelligentMode) return !P.isEmpty() && T.startsWith(P);
  if (P.size() == 1) return !T.isEmpty() && T.at(0) == P.at(0);
  if (T.contains(P)) return true;
  // Word by word: the k-th word of the pattern must begin the k-th word of the
  // text; each space ends a word, so two spaces make an empty word.
  qsizetype PS = 0, TS = 0;
  const qsizetype PN = P.size(), TN = T.size();
  while (PS <= PN) {
    qsizetype PE = P.indexOf(QLatin1Char(' '), PS);
    if (PE < 0) PE = PN;
    qsizetype TE = TS <= TN ? T.indexOf(QLatin1Char(' '), TS) : -1;
    if (TE < 0) TE = TN;
    const QStringView PW = QStringView(P).mid(PS, PE - PS);
    const QStringView TW = TS <= TN ? QStringView(T).mid(TS, TE - TS) : QStringView();
    if (!TW.startsWith(PW)) return false;
    PS = PE + 1;
    TS = TE + 1;
  }
  return true;
}
