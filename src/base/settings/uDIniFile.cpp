#include "base/settings/uDIniFile.h"

#include "base/core/uExceptions.h"
#include "base/core/uServices.h"
#include "base/expr/uInputFormat.h"
#include "base/expr/uParserMsg.h"
#include "base/format/uOutputFormat.h"
#include "base/messages/uMsg.h"
#include "base/settings/uLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDate>
#include <QFile>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cfloat>

namespace {

// Capacity for Count entries: the smallest power of two that holds them, at least 8.
template <typename T>
void GrowFor(std::vector<T>& Slots, int32_t Count) {
  if (size_t(Count) <= Slots.size()) return;
  Slots.resize(std::max<size_t>(8, std::bit_ceil(size_t(Count))));
}

bool BreaksLine(QChar C) { return C == u'\r' || C == u'\n' || C == u'\0'; }

// Names and values live on one line of the file, and a NUL marks a damaged file.
QString OneLine(const QString& Text) {
  if (std::none_of(Text.cbegin(), Text.cend(), BreaksLine)) return Text;
  QString Result = Text;
  for (QChar& C : Result)
    if (BreaksLine(C)) C = QLatin1Char(' ');
  return Result;
}

// AddEscape keeps control characters without a letter escape as they are; a NUL
// among them would make the file look damaged, so they are written in octal,
// which RemoveEscape reads back.
QString EscapeControls(const QString& Text) {
  const QString Escaped = AddEscape(Text, true);
  QString Result;
  Result.reserve(Escaped.size());
  for (QChar C : Escaped) {
    if (C.unicode() >= 32) {
      Result += C;
      continue;
    }
    const QString Octal = IntToBase(8, C.unicode());
    Result += QLatin1Char('\\') + QString(3 - Octal.size(), QLatin1Char('0')) + Octal;
  }
  return Result;
}

QString OwnerText(const void* Owner) { return Int64ToText(int64_t(reinterpret_cast<uintptr_t>(Owner)), ofIO); }

// Whether the file can be opened for reading now; used after a failed read so that
// the retry at every access stays silent until it can succeed.
bool OpensForReading(const QString& FileName) {
  // Never waits: a pipe in the file's place must not hang the program.
  const int Handle = open(QFile::encodeName(FileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (Handle == -1) return false;
  struct stat St;
  const bool Regular = fstat(Handle, &St) == 0 && S_ISREG(St.st_mode);
  close(Handle);
  return Regular;
}

// A name the system cannot look at (no permission on a folder) counts as existing:
// only a file that is certainly absent may be replaced by defaults.
bool PathExists(const QString& FileName) {
  struct stat St;
  if (stat(QFile::encodeName(FileName).constData(), &St) == 0) return true;
  return errno != ENOENT && errno != ENOTDIR;
}

// Restores the locale's decimal separator when the call ends, also by exception.
class TDotDecimalSeparator {
 public:
  TDotDecimalSeparator() : FSaved(LocaleSettings.DecimalSep) { LocaleSettings.DecimalSep = QStringLiteral("."); }
  ~TDotDecimalSeparator() { LocaleSettings.DecimalSep = FSaved; }
  TDotDecimalSeparator(const TDotDecimalSeparator&) = delete;
  TDotDecimalSeparator& operator=(const TDotDecimalSeparator&) = delete;

 private:
  QString FSaved;
};

}  // namespace

// --- Construction and the file ---------------------------------------------------------

TDIniFile::TDIniFile(const QString& FileName) {
  Open(FileName);
  FFileSaved = true;
}

TDIniFile::~TDIniFile() {
  if (FFileSaved) return;
  try {
    // The last chance to keep this run's changes: asked once more, unless the file is
    // read-only, which the user has been told already.
    if (FReadOnlyTold) {
      SaveGivenUp();
      return;
    }
    Save();
  } catch (const std::exception& E) {
    ReportException(E, QStringLiteral("TDIniFile"));
  }
}

bool TDIniFile::ReadFileText(QString& Text) {
  // The first failure was reported by the file layer; asking again at every access
  // would bury the user in messages.
  if (FLoadFailed && !OpensForReading(FFileName)) return false;
  return ReadStringFromFile(FFileName, Text);
}

bool TDIniFile::LoadFromFile(const QString& FileName) {
  if (!FileName.isEmpty()) FFileName = FileName;
  if (FFileName.isEmpty() || !PathExists(FFileName)) {
    LoadFromText(QString());
    FDamaged = false;
    FLoadFailed = false;
    FFileSaved = true;
    return true;
  }
  FFileSaved = true;
  QString Text;
  if (!ReadFileText(Text)) {
    FLoadFailed = true;
    FInMemory = false;
    return false;
  }
  FLoadFailed = false;
  FRefusalLogged = false;
  LoadFromText(Text);
  FFileSaved = true;
  if (FDamaged)
    MainLogAdd(FFileName + QStringLiteral(", line ") + IntToText(FFirstBadLine, ofIO) + QStringLiteral(": ") +
                   FFirstBadReason + QStringLiteral("; the file is kept as it is before it is saved again"),
               mlWarning);
  return true;
}

// Lines end at CR LF, CR or LF; empty lines are skipped; "[" starts a section; any
// other line is a key of the last section, split at its first "=" (no "=": the
// whole line is the name). Lines before the first section are ignored. Nothing is
// trimmed and there are no comments. Whatever the writer never writes (a NUL, a
// character that stood for bytes that were no UTF-8, a line before the first section)
// marks the text as damaged, so that the file is kept before it is written over.
void TDIniFile::LoadFromText(const QString& Text) {
  for (int32_t I = 0; I < FSectionCount; ++I) FSections[size_t(I)] = TIniSection();
  FSectionCount = 0;
  FDamaged = false;
  FFirstBadLine = 0;
  FFirstBadReason.clear();
  auto Bad = [this](int32_t Line, const char* Reason) {
    if (FDamaged) return;
    FDamaged = true;
    FFirstBadLine = Line;
    FFirstBadReason = QString::fromLatin1(Reason);
  };
  const char16_t* P = reinterpret_cast<const char16_t*>(Text.constData());
  const qsizetype N = Text.size();
  qsizetype Start = 0;
  for (int32_t Line = 1; Start < N; ++Line) {
    qsizetype End = Start;
    qsizetype Equal = -1;
    bool Nul = false, Replaced = false;
    for (; End < N; ++End) {
      const char16_t C = P[End];
      if (C == u'\r' || C == u'\n') break;
      if (C == u'=' && Equal < 0) Equal = End;
      if (C == 0) Nul = true;
      if (C == 0xFFFD) Replaced = true;
    }
    if (Nul) {
      Bad(Line, "a NUL character");
    } else {
      if (Replaced) Bad(Line, "bytes that are no UTF-8 text");
      if (End > Start && P[Start] == u'[') {
        const qsizetype NameEnd = P[End - 1] == u']' && End - Start >= 2 ? End - 1 : End;
        AppendSection(Text.mid(Start + 1, NameEnd - Start - 1));
      } else if (End > Start && FSectionCount > 0) {
        TIniSection& Section = FSections[size_t(FSectionCount - 1)];
        GrowFor(Section.Keys, Section.KeyCount + 1);
        TStringPair& Key = Section.Keys[size_t(Section.KeyCount++)];
        if (Equal < 0) {
          Key.Name = Text.mid(Start, End - Start);
        } else {
          Key.Name = Text.mid(Start, Equal - Start);
          Key.Value = Text.mid(Equal + 1, End - Equal - 1);
        }
      } else if (End > Start) {
        Bad(Line, "a line before the first section");
      }
    }
    Start = End + (End + 1 < N && P[End] == u'\r' && P[End + 1] == u'\n' ? 2 : 1);
  }
  FInMemory = true;
  FFileSaved = false;
}

QString TDIniFile::SaveToText() {
  EnsureLoaded();
  qsizetype Size = 2;
  for (int32_t I = 0; I < FSectionCount; ++I) {
    const TIniSection& Section = FSections[size_t(I)];
    Size += Section.Name.size() + 6;
    for (int32_t K = 0; K < Section.KeyCount; ++K)
      Size += Section.Keys[size_t(K)].Name.size() + Section.Keys[size_t(K)].Value.size() + 3;
  }
  QString Text;
  Text.reserve(Size);
  const QLatin1String LineEnd("\r\n");
  Text += LineEnd;
  for (int32_t I = 0; I < FSectionCount; ++I) {
    const TIniSection& Section = FSections[size_t(I)];
    if (I > 0) Text += LineEnd;
    Text += QLatin1Char('[') + Section.Name + QLatin1Char(']') + LineEnd;
    for (int32_t K = 0; K < Section.KeyCount; ++K) {
      const TStringPair& Key = Section.Keys[size_t(K)];
      Text += Key.Name;
      Text += QLatin1Char('=');
      Text += Key.Value;
      Text += LineEnd;
    }
  }
  return Text;
}

// Beside the file, dated; an existing copy of the same day gets a number.
bool TDIniFile::KeepDamagedCopy() {
  const QDate Today = QDate::currentDate();
  const QString Base = FFileName + QStringLiteral(".damaged-") +
                       DateToText(uint16_t(Today.year()), uint16_t(Today.month()), uint16_t(Today.day()));
  QString Copy = Base;
  for (int32_t N = 1; PathExists(Copy); ++N) Copy = Base + QLatin1Char('-') + IntToText(N, ofIO);
  if (!CopyFileEx(FFileName, Copy, true)) return false;
  ShowWarning(QStringLiteral("The file %1 was damaged (line %2: %3).\nA copy of it is kept as %4."),
              {FFileName, IntToText(FFirstBadLine, ofIO), FFirstBadReason, Copy});
  return true;
}

bool TDIniFile::SaveToFile(const QString& FileName) {
  EnsureLoaded();
  const bool OtherFile = !FileName.isEmpty() && FileName != FFileName;
  if (!OtherFile) {
    if (FFileName.isEmpty()) return FFileSaved = false;
    // The defaults in memory must not replace settings we could not read.
    if (FLoadFailed) {
      if (!FRefusalLogged)
        MainLogAdd(QStringLiteral("Not saved because it could not be read: ") + FFileName, mlWarning);
      FRefusalLogged = true;
      return FFileSaved = false;
    }
    if (FDamaged && !KeepDamagedCopy()) return FFileSaved = false;
  } else {
    FFileName = FileName;
    FLoadFailed = false;
    FInMemory = true;
  }
  FDamaged = false;
  FFileSaved = WriteStringToFile(FFileName, SaveToText(), false, fcUTF8);
  if (!FFileSaved && !OtherFile) SaveGivenUp();
  return FFileSaved;
}

// The file layer asked Retry or Ignore and the user gave up: the old file stays as it
// was. The log says what is lost (the sections, not their values, which may be private).
void TDIniFile::SaveGivenUp() {
  FSaveIgnored = true;
  // Read-only as the file layer sees it: no write permission bits, or none for us.
  struct stat St;
  const QByteArray Native = QFile::encodeName(FFileName);
  FReadOnlyTold = stat(Native.constData(), &St) == 0 && S_ISREG(St.st_mode) &&
                  ((St.st_mode & 0222) == 0 || access(Native.constData(), W_OK) != 0);
  QStringList Sections;
  for (int32_t I = 0; I < FSectionCount; ++I) Sections << FSections[size_t(I)].Name;
  MainLogAdd(QStringLiteral("Not saved: ") + FFileName + QStringLiteral(" keeps its old content; the settings of ") +
                 Sections.join(QStringLiteral(", ")) + QStringLiteral(" made in this run are lost"),
             mlError);
}

void TDIniFile::FreeData() {
  FSections.clear();
  FSectionCount = 0;
  FInMemory = true;
  FFileSaved = false;
}

void TDIniFile::RWData(bool Save) {
  if (!Save) {
    FreeData();
    FInMemory = false;
    // A reload reports a file that is still unreadable once more.
    FLoadFailed = false;
    FRefusalLogged = false;
  }
  // Copied before the call: a procedure may unregister itself.
  for (size_t I = 0; I < FRWList.size(); ++I) {
    const TRWOptions Proc = FRWList[I].Proc;
    Proc(Save);
  }
  // The timer's saves do not ask again about a save the user already gave up.
  if (Save && !FSaveIgnored && !FReadOnlyTold) this->Save();
}

int32_t TDIniFile::SectionCount() {
  EnsureLoaded();
  return FSectionCount;
}

// --- Registration ------------------------------------------------------------------------

void TDIniFile::RegisterRW(const void* Owner, const TRWOptions& RWOptions) {
  if (!RWOptions || reinterpret_cast<uintptr_t>(Owner) < 65536) return;
  if (MainLogEnabled(mlDebug)) MainLogAdd(QStringLiteral("RegisterRW ") + OwnerText(Owner), mlDebug);
  FRWList.push_back({Owner, RWOptions});
  RWOptions(false);
}

void TDIniFile::UnregisterRW(const void* Owner, const TRWOptions& RWOptions) {
  if (MainLogEnabled(mlDebug)) MainLogAdd(QStringLiteral("UnregisterRW ") + OwnerText(Owner), mlDebug);
  if (RWOptions) RWOptions(true);
  const auto Entry =
      std::find_if(FRWList.begin(), FRWList.end(), [Owner](const TRWEntry& E) { return E.Owner == Owner; });
  if (Entry != FRWList.end()) FRWList.erase(Entry);
}

void TDIniFile::UnregisterRW(const void* Owner) {
  const auto Entry =
      std::find_if(FRWList.begin(), FRWList.end(), [Owner](const TRWEntry& E) { return E.Owner == Owner; });
  UnregisterRW(Owner, Entry != FRWList.end() ? TRWOptions(Entry->Proc) : TRWOptions());
}

// --- Queries ------------------------------------------------------------------------------

int32_t TDIniFile::GetSectionIndex(const QString& Section) {
  EnsureLoaded();
  for (int32_t I = 0; I < FSectionCount; ++I)
    if (FSections[size_t(I)].Name == Section) return I;
  return -1;
}

TIniSection* TDIniFile::GetSection(const QString& Section) {
  const int32_t Index = GetSectionIndex(Section);
  return Index >= 0 ? &FSections[size_t(Index)] : nullptr;
}

QString TDIniFile::GetSectionName(int32_t SectionIndex) {
  EnsureLoaded();
  return SectionIndex >= 0 && SectionIndex < FSectionCount ? FSections[size_t(SectionIndex)].Name : QString();
}

int32_t TDIniFile::GetValueIndex(int32_t SectionIndex, const QString& Ident) {
  EnsureLoaded();
  if (SectionIndex < 0 || SectionIndex >= FSectionCount) return -1;
  return GetValueIndex(&FSections[size_t(SectionIndex)], Ident);
}

int32_t TDIniFile::GetValueIndex(const TIniSection* Section, const QString& Ident) {
  if (!Section) return -1;
  for (int32_t K = 0; K < Section->KeyCount; ++K)
    if (Section->Keys[size_t(K)].Name == Ident) return K;
  return -1;
}

QString TDIniFile::GetKeyValue(int32_t SectionIndex, int32_t ValueIndex) {
  EnsureLoaded();
  if (SectionIndex < 0 || SectionIndex >= FSectionCount) return {};
  const TIniSection& Section = FSections[size_t(SectionIndex)];
  return ValueIndex >= 0 && ValueIndex < Section.KeyCount ? Section.Keys[size_t(ValueIndex)].Value : QString();
}

bool TDIniFile::SectionExists(const QString& Section) { return GetSectionIndex(Section) >= 0; }

bool TDIniFile::ValueExists(const QString& Section, const QString& Ident) {
  return GetValueIndex(GetSectionIndex(Section), Ident) >= 0;
}

void TDIniFile::ReadSection(const QString& Section, QStringList& Strings) {
  Strings.clear();
  const TIniSection* S = GetSection(Section);
  if (!S) return;
  Strings.reserve(S->KeyCount);
  for (int32_t K = 0; K < S->KeyCount; ++K)
    Strings << S->Keys[size_t(K)].Name + QLatin1Char('=') + S->Keys[size_t(K)].Value;
}

// --- Editing ------------------------------------------------------------------------------

int32_t TDIniFile::AppendSection(const QString& Section) {
  GrowFor(FSections, FSectionCount + 1);
  FSections[size_t(FSectionCount)].Name = Section;
  return FSectionCount++;
}

int32_t TDIniFile::AddSection(const QString& Section) {
  EnsureLoaded();
  Modified();
  return AppendSection(OneLine(Section));
}

int32_t TDIniFile::AddValue(int32_t SectionIndex, const QString& Ident) {
  EnsureLoaded();
  if (SectionIndex < 0 || SectionIndex >= FSectionCount) return -1;
  Modified();
  TIniSection& Section = FSections[size_t(SectionIndex)];
  GrowFor(Section.Keys, Section.KeyCount + 1);
  Section.Keys[size_t(Section.KeyCount)] = {OneLine(Ident), QString()};
  return Section.KeyCount++;
}

void TDIniFile::EmptySection(const QString& Section) {
  TIniSection* S = GetSection(Section);
  if (!S) return;
  Modified();
  for (int32_t K = 0; K < S->KeyCount; ++K) S->Keys[size_t(K)] = TStringPair();
  S->KeyCount = 0;
}

void TDIniFile::RemoveSectionAt(int32_t SectionIndex) {
  Modified();
  const auto First = FSections.begin() + SectionIndex;
  std::move(First + 1, FSections.begin() + FSectionCount, First);
  FSections[size_t(--FSectionCount)] = TIniSection();
}

void TDIniFile::DeleteSection(const QString& Section) {
  const int32_t Index = GetSectionIndex(Section);
  if (Index >= 0) RemoveSectionAt(Index);
}

void TDIniFile::DeleteValue(const QString& Section, const QString& Ident) {
  TIniSection* S = GetSection(Section);
  const int32_t Index = GetValueIndex(S, Ident);
  if (Index < 0) return;
  Modified();
  const auto First = S->Keys.begin() + Index;
  std::move(First + 1, S->Keys.begin() + S->KeyCount, First);
  S->Keys[size_t(--S->KeyCount)] = TStringPair();
}

QString TDIniFile::ReadString(const QString& Section, const QString& Ident, const QString& Default) {
  const int32_t SectionIndex = GetSectionIndex(Section);
  const int32_t ValueIndex = GetValueIndex(SectionIndex, Ident);
  return ValueIndex >= 0 ? FSections[size_t(SectionIndex)].Keys[size_t(ValueIndex)].Value : Default;
}

void TDIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value) {
  const QString SectionName = OneLine(Section);
  const QString Name = OneLine(Ident);
  int32_t SectionIndex = GetSectionIndex(SectionName);
  if (SectionIndex < 0) SectionIndex = AddSection(SectionName);
  int32_t ValueIndex = GetValueIndex(SectionIndex, Name);
  if (ValueIndex < 0) ValueIndex = AddValue(SectionIndex, Name);
  Modified();
  FSections[size_t(SectionIndex)].Keys[size_t(ValueIndex)].Value = OneLine(Value);
}

// --- Typed values --------------------------------------------------------------------------

int64_t IniTextToInt64(const QString& Text) {
  const char16_t* P = reinterpret_cast<const char16_t*>(Text.constData());
  const qsizetype N = Text.size();
  qsizetype I = 0;
  // Commas count as removed wherever they stand.
  const auto At = [&](auto Test) {
    while (I < N && P[I] == u',') ++I;
    return I < N && Test(P[I]);
  };
  while (At([](char16_t C) { return C == u' ' || C == u'\t'; })) ++I;
  bool Negative = false;
  while (At([](char16_t C) { return C == u'+' || C == u'-'; })) Negative ^= P[I++] == u'-';
  uint64_t Value = 0;  // unsigned: wraps instead of overflowing
  while (At([](char16_t C) { return C >= u'0' && C <= u'9'; })) Value = Value * 10 + uint64_t(P[I++] - u'0');
  return int64_t(Negative ? 0 - Value : Value);
}

bool TDIniFile::ReadBool(const QString& Section, const QString& Ident, bool Default) {
  const QString Text = ReadString(Section, Ident, QString());
  return Text.isEmpty() ? Default : IniTextToInt64(Text) != 0;
}

void TDIniFile::WriteBool(const QString& Section, const QString& Ident, bool Value) {
  WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

int32_t TDIniFile::ReadNum(const QString& Section, const QString& Ident, int32_t Default) {
  const QString Text = ReadString(Section, Ident, QString());
  return Text.isEmpty() ? Default : int32_t(uint32_t(uint64_t(IniTextToInt64(Text))));
}

int64_t TDIniFile::ReadNum(const QString& Section, const QString& Ident, int64_t Default) {
  const QString Text = ReadString(Section, Ident, QString());
  return Text.isEmpty() ? Default : IniTextToInt64(Text);
}

Extended TDIniFile::ReadNum(const QString& Section, const QString& Ident, Extended Default) {
  const QString Text = ReadString(Section, Ident, QString());
  if (Text.isEmpty()) return Default;
  // With a message list the reader reports into it instead of raising; a text that
  // does not read gives Default.
  TParserMessages Messages;
  try {
    return TextToFloatValue(Text, ifIO, &Messages, -LDBL_MAX, Default, LDBL_MAX);
  } catch (const Exception&) {
    return Default;
  }
}

void TDIniFile::WriteNum(const QString& Section, const QString& Ident, int32_t Value) {
  WriteString(Section, Ident, IntToText(Value, ofIO));
}

void TDIniFile::WriteNum(const QString& Section, const QString& Ident, int64_t Value) {
  // The two ends of the range are the number texts' marks of a missing value; a file
  // must keep the number itself.
  const bool End = Value == INT64_MIN || Value == INT64_MAX;
  WriteString(Section, Ident,
              End ? (Value < 0 ? QStringLiteral("-") : QString()) + IntToBase(10, Value) : Int64ToText(Value, ofIO));
}

namespace {
bool ReadsBackAs(const QString& Text, Extended Value) {
  TParserMessages Messages;
  try {
    const Extended Read = TextToFloatValue(Text, ifIO, &Messages, -LDBL_MAX, 0, LDBL_MAX);
    return Messages.Count() == 0 && Read == Value;
  } catch (const Exception&) {
    return false;
  }
}

// The 64-bit mantissa times a power of two: exact in the reader's arithmetic for every
// finite value, where a short decimal text cannot hold all 64 bits. The mantissa is
// written in two 32-bit halves (the number texts stop at signed 64 bits), and powers
// beyond the exponent range are split in two factors.
QString ExactFloatText(Extended Value) {
  int Exponent = 0;
  const uint64_t Mantissa = uint64_t(std::ldexp(std::frexp(std::fabs(Value), &Exponent), 64));
  const int64_t Shift = int64_t(Exponent) - 64;
  QString Text = QStringLiteral("(") + Int64ToText(int64_t(Mantissa >> 32), ofIO) + QStringLiteral("*4294967296+") +
                 Int64ToText(int64_t(Mantissa & 0xFFFFFFFFu), ofIO) + QLatin1Char(')');
  if (Shift > 0) Text += QStringLiteral("*2^") + Int64ToText(Shift, ofIO);
  if (Shift < 0) {
    const int64_t Half = -Shift / 2;
    Text += QStringLiteral("/2^") + Int64ToText(Half, ofIO) + QStringLiteral("/2^") + Int64ToText(-Shift - Half, ofIO);
  }
  return std::signbit(Value) ? QLatin1Char('-') + Text : Text;
}
}  // namespace

// The short fixed-point text where it reads back to the same value; otherwise the exact
// mantissa-and-power form, so that no value changes through the file.
void TDIniFile::WriteNum(const QString& Section, const QString& Ident, Extended Value) {
  if (!std::isfinite(Value)) {
    MainLogAdd(QStringLiteral("Value not written: [") + Section + QStringLiteral("] ") + Ident, mlWarning);
    return;
  }
  QString Text;
  try {
    Text = FloatToText(Value, ofIO);
  } catch (const EMathError&) {
  }
  if (Text.isEmpty() || !ReadsBackAs(Text, Value)) Text = ExactFloatText(Value);
  WriteString(Section, Ident, Text);
}

TDateTime TDIniFile::ReadDate(const QString& Section, const QString& Ident, TDateTime Default) {
  const QString Text = ReadString(Section, Ident, QString());
  return Text.isEmpty() ? Default : TextToDate(Text, ifIO);
}

void TDIniFile::WriteDate(const QString& Section, const QString& Ident, TDateTime Value) {
  WriteString(Section, Ident, DateToText(Value, ofIO));
}

TDateTime TDIniFile::ReadTime(const QString& Section, const QString& Ident, TDateTime Default) {
  const QString Text = ReadString(Section, Ident, QString());
  return Text.isEmpty() ? Default : TextToTime(Text, ifIO);
}

void TDIniFile::WriteTime(const QString& Section, const QString& Ident, TDateTime Value) {
  WriteString(Section, Ident, TimeToText(Value, -3, ofIO));
}

TDateTime TDIniFile::ReadDateTime(const QString& Section, const QString& Ident, TDateTime Default) {
  const QString Text = ReadString(Section, Ident, QStringLiteral("~"));
  if (Text == QLatin1String("~")) return 0;
  return Text.isEmpty() ? Default : TextToDateTime(Text, ifIO);
}

void TDIniFile::WriteDateTime(const QString& Section, const QString& Ident, TDateTime Value) {
  WriteString(Section, Ident, DateTimeToText(Value, -3, ofIO));
}

// --- The RW family --------------------------------------------------------------------------

void TDIniFile::RWString(const QString& Section, const QString& Ident, QString& Value, bool Save) {
  if (Save) WriteString(Section, Ident, Value);
  else Value = ReadString(Section, Ident, Value);
}

void TDIniFile::RWFileName(const QString& Section, const QString& Ident, QString& Value, bool Save) {
  RWString(Section, Ident, Value, Save);
}

void TDIniFile::RWMultilineString(const QString& Section, const QString& Ident, QString& Value, bool Save) {
  if (Save) WriteString(Section, Ident, EscapeControls(Value));
  else Value = RemoveEscape(ReadString(Section, Ident, QString()));
}

void TDIniFile::RWFileNames(const QString& Section, TFileNames& FileNames, bool Save) {
  const QString CountKey = QStringLiteral("Count");
  if (Save) {
    WriteNum(Section, CountKey, int32_t(FileNames.size()));
    for (size_t I = 0; I < FileNames.size(); ++I) WriteString(Section, IntToText(int32_t(I), ofIO), FileNames[I]);
    return;
  }
  FileNames.clear();
  // A count beyond the keys that exist comes from a broken file; it must not make
  // us allocate whatever number it holds.
  const TIniSection* S = GetSection(Section);
  const int32_t Count = std::clamp(ReadNum(Section, CountKey, int32_t(0)), 0, S ? S->KeyCount : 0);
  FileNames.resize(size_t(Count));
  for (int32_t I = 0; I < Count; ++I) FileNames[size_t(I)] = ReadString(Section, IntToText(I, ofIO), QString());
}

void TDIniFile::RWBool(const QString& Section, const QString& Ident, bool& Value, bool Save) {
  if (Save) WriteBool(Section, Ident, Value);
  else Value = ReadBool(Section, Ident, Value);
}

namespace {
// The narrow integers go through the 32-bit reader and writer, truncated on reading.
template <typename T>
void RWNarrow(TDIniFile& Ini, const QString& Section, const QString& Ident, T& Value, bool Save) {
  if (Save) Ini.WriteNum(Section, Ident, int32_t(Value));
  else Value = T(Ini.ReadNum(Section, Ident, int32_t(Value)));
}

template <typename T>
void RWFloat(TDIniFile& Ini, const QString& Section, const QString& Ident, T& Value, bool Save) {
  if (Save) Ini.WriteNum(Section, Ident, Extended(Value));
  else Value = T(Ini.ReadNum(Section, Ident, Extended(Value)));
}
}  // namespace

void TDIniFile::RWNum(const QString& Section, const QString& Ident, int8_t& Value, bool Save) {
  RWNarrow(*this, Section, Ident, Value, Save);
}

void TDIniFile::RWNum(const QString& Section, const QString& Ident, uint8_t& Value, bool Save) {
  RWNarrow(*this, Section, Ident, Value, Save);
}

void TDIniFile::RWNum(const QString& Section, const QString& Ident, int16_t& Value, bool Save) {
  RWNarrow(*this, Section, Ident, Value, Save);
}

void TDIniFile::RWNum(const QString& Section, const QString& Ident, uint16_t& Value, bool Save) {
  RWNarrow(*this, Section, Ident, Value, Save);
}

void TDIniFile::RWNum(const QString& Section, const QString& Ident, int32_t& Value, bool Save) {
  RWNarrow(*this, Section, Ident, Value, Save);
}

void TDIniFile::RWNum(const QString& Section, const QString& Ident, uint32_t& Value, bool Save) {
  if (Save) WriteNum(Section, Ident, int64_t(Value));
  else Value = uint32_t(uint64_t(ReadNum(Section, Ident, int64_t(Value))));
}

void TDIniFile::RWNum(const QString& Section, const QString& Ident, int64_t& Value, bool Save) {
  if (Save) WriteNum(Section, Ident, Value);
  else Value = ReadNum(Section, Ident, Value);
}

void TDIniFile::RWNum(const QString& Section, const QString& Ident, float& Value, bool Save) {
  RWFloat(*this, Section, Ident, Value, Save);
}

void TDIniFile::RWNum(const QString& Section, const QString& Ident, double& Value, bool Save) {
  RWFloat(*this, Section, Ident, Value, Save);
}

void TDIniFile::RWNum(const QString& Section, const QString& Ident, Extended& Value, bool Save) {
  RWFloat(*this, Section, Ident, Value, Save);
}

void TDIniFile::RWEnum(const QString& Section, const QMetaEnum& TypeInfo, int32_t& Value, bool Save) {
  QString Ident = QString::fromLatin1(TypeInfo.enumName());
  if (Ident.startsWith(QLatin1Char('T'))) Ident.remove(0, 1);
  if (Save) {
    const char* Key = TypeInfo.valueToKey(Value);
    WriteString(Section, Ident, Key ? QString::fromLatin1(Key) : IntToText(Value, ofIO));
    return;
  }
  const QString Text = ReadString(Section, Ident, QString());
  if (Text.isEmpty()) return;
  for (int I = 0; I < TypeInfo.keyCount(); ++I)
    if (QLatin1String(TypeInfo.key(I)) == Text) {
      Value = TypeInfo.value(I);
      return;
    }
  if (Text[0] >= u'0' && Text[0] <= u'9') Value = int32_t(uint32_t(uint64_t(IniTextToInt64(Text))));
}

void TDIniFile::RWPoint(const QString& Section, const QString& Ident, QPoint& Value, bool Save) {
  if (Save) {
    WriteString(Section, Ident, IntToText(Value.x(), ofIO) + QLatin1Char(';') + IntToText(Value.y(), ofIO));
    return;
  }
  const QString Text = ReadString(Section, Ident, QString());
  if (Text.isEmpty()) return;
  const qsizetype Separator = Text.indexOf(QLatin1Char(';'));
  Value.setX(int32_t(IniTextToInt64(Text)));
  Value.setY(Separator < 0 ? 0 : int32_t(IniTextToInt64(Text.mid(Separator + 1))));
}

void TDIniFile::RWDate(const QString& Section, const QString& Ident, TDateTime& Value, bool Save) {
  if (Save) WriteDate(Section, Ident, Value);
  else Value = ReadDate(Section, Ident, Value);
}

void TDIniFile::RWTime(const QString& Section, const QString& Ident, TDateTime& Value, bool Save) {
  if (Save) WriteTime(Section, Ident, Value);
  else Value = ReadTime(Section, Ident, Value);
}

void TDIniFile::RWDateTime(const QString& Section, const QString& Ident, TDateTime& Value, bool Save) {
  if (Save) WriteDateTime(Section, Ident, Value);
  else Value = ReadDateTime(Section, Ident, Value);
}

QString TDIniFile::RWStringF(const QString& Section, const QString& Ident, const QString& SaveVal,
                             const QString& DefVal, bool Save) {
  if (!Save) return ReadString(Section, Ident, DefVal);
  WriteString(Section, Ident, SaveVal);
  return SaveVal;
}

int32_t TDIniFile::RWSGF(const QString& Section, const QString& Ident, int32_t SaveVal, int32_t DefVal, bool Save) {
  if (!Save) return ReadNum(Section, Ident, DefVal);
  WriteNum(Section, Ident, SaveVal);
  return SaveVal;
}

bool TDIniFile::RWBGF(const QString& Section, const QString& Ident, bool SaveVal, bool DefVal, bool Save) {
  if (!Save) return ReadBool(Section, Ident, DefVal);
  WriteBool(Section, Ident, SaveVal);
  return SaveVal;
}

Extended TDIniFile::RWFGF(const QString& Section, const QString& Ident, Extended SaveVal, Extended DefVal,
                          bool Save) {
  const TDotDecimalSeparator Dot;
  if (!Save) return ReadNum(Section, Ident, DefVal);
  WriteNum(Section, Ident, SaveVal);
  return SaveVal;
}

void TDIniFile::RWStrings(const QString& Section, QStringList& Strings, bool Save) {
  const QString CountKey = QStringLiteral("LineCount");
  const QString Line = QStringLiteral("Line");
  if (Save) {
    const int32_t Count = int32_t(Strings.size());
    WriteNum(Section, CountKey, Count);
    for (int32_t I = 0; I < Count; ++I) WriteString(Section, Line + IntToText(I, ofIO), Strings[I]);
    for (int32_t I = Count; ValueExists(Section, Line + IntToText(I, ofIO)); ++I)
      DeleteValue(Section, Line + IntToText(I, ofIO));
    return;
  }
  // As in RWFileNames, a count beyond the keys that exist is not believed.
  const TIniSection* S = GetSection(Section);
  const int32_t Limit = std::max(S ? S->KeyCount : 0, int32_t(Strings.size()));
  const int32_t Count = std::clamp(ReadNum(Section, CountKey, int32_t(Strings.size())), 0, Limit);
  Strings.reserve(Strings.size() + Count);
  for (int32_t I = 0; I < Count; ++I) Strings << ReadString(Section, Line + IntToText(I, ofIO), QString());
}

// --- Key names from components ----------------------------------------------------------------

QString ComponentNameToIdent(const QString& Name) {
  qsizetype End = Name.size();
  while (End > 0 && Name[End - 1] >= u'0' && Name[End - 1] <= u'9') --End;
  if (End > 0 && Name[End - 1] == u'_') --End;
  return Name.left(End);
}

QString ControlNameToIdent(const QString& Name) {
  static const QLatin1String Prefixes[] = {QLatin1String("DBUTTON"), QLatin1String("BUTTON"),
                                           QLatin1String("COMBOBOX"), QLatin1String("EDIT"), QLatin1String("MEMO")};
  for (const QLatin1String& Prefix : Prefixes)
    if (Name.startsWith(Prefix, Qt::CaseInsensitive)) return Name.mid(Prefix.size());
  return ComponentNameToIdent(Name);
}
