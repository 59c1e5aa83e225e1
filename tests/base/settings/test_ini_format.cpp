// The options file on disk and in memory: the exact bytes written, the lenient
// parser, file order, duplicates, lazy parsing and the editing operations.
#include "IniTestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>

using namespace filetest;
using namespace initest;

namespace {

// One WriteString call of a case table, kept as UTF-8 C strings and turned into QStrings with
// fromUtf8 only at the moment of writing.
struct TWrite {
  const char* Section;
  const char* Ident;
  const char* Value;
};

// The check compares ReadRaw with Mark + Expected, so Expected leaves out the mark and begins with
// the CRLF that even an empty save starts with.
struct TSavedBytesCase {
  const char* Name;
  std::vector<TWrite> Writes;
  QByteArray Expected;  // after the mark
};

class TIniFormat : public TIniTest {
 protected:
  // Joins the seconds and nanoseconds of st_mtim into one count, so a rewrite shows even within
  // the same second; EXPECT rather than ASSERT because gtest ASSERT macros only work in void
  // functions.
  int64_t ModifiedNs(const QString& Name) {
    struct stat St;
    EXPECT_EQ(stat(Native(Name).constData(), &St), 0);
    return int64_t(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec;
  }
  // Sets both access and modification time to a whole second with no nanoseconds, so any later
  // rewrite moves the time away from this value.
  void SetModified(const QString& Name, time_t Seconds) {
    const timespec Times[2] = {{Seconds, 0}, {Seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Native(Name).constData(), Times, 0), 0);
  }
};

}  // namespace

TEST_F(TIniFormat, SavedFileHasExactlyTheseBytes) {
  // In the third case the last write goes to the existing [A], so z follows x there instead of
  // opening a third section; sections are split by exactly one empty line, with none after the
  // last.
  const TSavedBytesCase Cases[] = {
      {"one key", {{"S", "K", "V"}}, "\r\n[S]\r\nK=V\r\n"},
      {"nothing written", {}, "\r\n"},
      {"two sections, one empty line between, none after",
       {{"A", "x", "1"}, {"B", "y", "2"}, {"A", "z", ""}},
       "\r\n[A]\r\nx=1\r\nz=\r\n\r\n[B]\r\ny=2\r\n"},
      {"value holding = and non-ASCII", {{"Ω", "k", "a=b=ü"}}, "\r\n[\xCE\xA9]\r\nk=a=b=\xC3\xBC\r\n"},
      {"line breaks cannot forge keys", {{"S", "k", "x\r\n[T]\nevil=1"}}, "\r\n[S]\r\nk=x  [T] evil=1\r\n"},
  };
  for (const TSavedBytesCase& Case : Cases) {
    // Each case saves into its own file, named from the case name with spaces turned into
    // underscores.
    const QString Name = Path(QString::fromUtf8(Case.Name).replace(QLatin1Char(' '), QLatin1Char('_')) + ".ini");
    {
      // The inner scope makes the destructor run before ReadRaw, so any save it does is part of
      // the checked bytes.
      TDIniFile Ini(Name);
      for (const TWrite& W : Case.Writes)
        Ini.WriteString(QString::fromUtf8(W.Section), QString::fromUtf8(W.Ident), QString::fromUtf8(W.Value));
      EXPECT_TRUE(Ini.Save()) << Case.Name;
      EXPECT_TRUE(Ini.FileSaved()) << Case.Name;
    }
    EXPECT_EQ(ReadRaw(Name), Mark + Case.Expected) << Case.Name;
  }
}

TEST_F(TIniFormat, UnchangedSettingsLeaveTheFileAndItsTimeAlone) {
  const QString Name = Path("options.ini");
  {
    TDIniFile Ini(Name);
    Ini.WriteString("S", "K", "V");
    ASSERT_TRUE(Ini.Save());
  }
  // Moving the time far back first means a rewrite by Save, RWData or the destructor would show as
  // a changed time.
  SetModified(Name, 1000000000);
  const int64_t Before = ModifiedNs(Name);
  {
    TDIniFile Ini(Name);
    // The procedure always writes the same text V that the file already holds.
    Ini.RegisterRW(this, [&](bool Save) {
      QString Text = "V";
      Ini.RWString("S", "K", Text, Save);
    });
    Ini.RWData(true);  // every value written again, unchanged
    // RWData(true) saves, so memory and file are in step again.
    EXPECT_TRUE(Ini.FileSaved());
    Ini.WriteString("S", "K", "V");
    EXPECT_FALSE(Ini.FileSaved()) << "any write marks the memory as unsaved";
    // Memory is marked unsaved, yet the check below shows that saving bytes equal to the file
    // leaves its modification time untouched.
    EXPECT_TRUE(Ini.Save());
    Ini.UnregisterRW(this);
  }  // and the destructor
  EXPECT_EQ(ModifiedNs(Name), Before);
}

TEST_F(TIniFormat, ParserIsLenient) {
  struct TCase {
    const char* Name;
    const char* Text;
    const char* Expected;
  };
  // Dump format: each section is "[name]|", each key "key=value|", and a further "|" separates
  // sections; for example "[a]b" gives the name a]b, "[c]]" gives c], and "[]" or a lone "[" give
  // an empty name.
  const TCase Cases[] = {
      {"written form", "\r\n[S]\r\nK=V\r\n", "[S]|K=V|"},
      {"lines before the first section are ignored", "a=1\r\nb\r\n[S]\r\nK=V", "[S]|K=V|"},
      {"a line without = is a key with an empty value", "[S]\r\nflag\r\n", "[S]|flag=|"},
      {"a missing ] keeps the rest of the line", "[Main Window\r\nx=1", "[Main Window]|x=1|"},
      {"only a final ] ends the name", "[a]b\r\n[c]]\r\n[]\r\n[", "[a]b]||[c]]||[]||[]|"},
      {"CR-only line ends", "[S]\rA=1\rB=2\r", "[S]|A=1|B=2|"},
      {"LF-only line ends", "[S]\nA=1\nB=2\n", "[S]|A=1|B=2|"},
      {"mixed line ends, empty lines skipped", "\n\n[S]\r\n\r\rA=1\n\r\nB=2", "[S]|A=1|B=2|"},
      {"value runs to the line end and may hold =", "[S]\na==b=\n", "[S]|a==b=|"},
      {"nothing is trimmed", "[ S ]\n k = v \n", "[ S ]| k = v |"},
      {"; is no comment", "[S]\n;note=1\n#x\n", "[S]|;note=1|#x=|"},
      {"an empty name", "[S]\n=v\n", "[S]|=v|"},
      {"duplicate sections and keys are kept in order", "[A]\nk=1\nk=2\n[B]\n[A]\nk=3",
       "[A]|k=1|k=2||[B]||[A]|k=3|"},
      {"no data", "", ""},
  };
  for (const TCase& Case : Cases)
    EXPECT_EQ(ParsedDump(QString::fromUtf8(Case.Text)), QString::fromUtf8(Case.Expected)) << Case.Name;
}

TEST_F(TIniFormat, ReadsFindTheFirstOfDuplicatesAndSavingKeepsAll) {
  const QString Name = Path("dup.ini");
  WriteRaw(Name, "[A]\r\nk=1\r\nk=2\r\n[B]\r\nx=0\r\n[A]\r\nk=3\r\nm=4\r\n");
  {
    TDIniFile Ini(Name);
    // A lookup stops at the first [A] and within it at the first k.
    EXPECT_EQ(Ini.ReadString("A", "k", "-"), "1");
    EXPECT_EQ(Ini.ReadString("A", "m", "-"), "-") << "a key of the second [A] is not reached";
    // The write replaces the first k in place, so both duplicates and the second [A] keep their
    // positions in the saved text.
    Ini.WriteString("A", "k", "5");
    EXPECT_TRUE(Ini.Save());
  }
  EXPECT_EQ(ReadRaw(Name), Mark + "\r\n[A]\r\nk=5\r\nk=2\r\n\r\n[B]\r\nx=0\r\n\r\n[A]\r\nk=3\r\nm=4\r\n");
}

TEST_F(TIniFormat, NamesAreExact) {
  // With an empty file name the ini lives in memory only.
  TDIniFile Ini{QString()};
  Ini.WriteString("Section", "Key", "1");
  EXPECT_EQ(Ini.ReadString("section", "Key", "-"), "-");
  EXPECT_EQ(Ini.ReadString("Section", "key", "-"), "-");
  EXPECT_EQ(Ini.ReadString("Section ", "Key", "-"), "-");
  EXPECT_EQ(Ini.ReadString("Section", "Key", "-"), "1");
  Ini.WriteString("Section", "", "");
  EXPECT_EQ(Ini.ReadString("Section", "", "-"), "") << "a present empty value is not the default";
}

TEST_F(TIniFormat, NothingIsReadBeforeTheFirstAccess) {
  const QString Name = Path("lazy.ini");
  WriteRaw(Name, "[S]\nK=old\n");
  TDIniFile Ini(Name);
  // Construction reads nothing, and an unread ini counts as saved.
  EXPECT_FALSE(Ini.InMemory());
  EXPECT_TRUE(Ini.FileSaved());
  // Changing the file after construction but before the first access shows that parsing happens at
  // that access.
  WriteRaw(Name, "[S]\nK=new\n");
  EXPECT_EQ(Ini.ReadString("S", "K", ""), "new");
  EXPECT_TRUE(Ini.InMemory());
  WriteRaw(Name, "[S]\nK=newer\n");
  EXPECT_EQ(Ini.ReadString("S", "K", ""), "new") << "parsed once";
  Ini.RWData(false);
  EXPECT_EQ(Ini.ReadString("S", "K", ""), "newer") << "RWData(false) parses anew";
}

TEST_F(TIniFormat, SavingParsesFirstSoUnaskedSettingsSurvive) {
  const QString Name = Path("keep.ini");
  WriteRaw(Name, "[Other]\nx=1\n");
  {
    TDIniFile Ini(Name);
    // No procedure is registered, so this save writes only what parsing the file produced; the
    // result is the same content in CRLF form with the mark.
    Ini.RWData(true);
  }
  EXPECT_EQ(ReadRaw(Name), Mark + "\r\n[Other]\r\nx=1\r\n");
}

TEST_F(TIniFormat, EditingKeepsOrderAndCapacityGrowsInPowersOfTwo) {
  TDIniFile Ini{QString()};
  // Initial order: A is 0, B is 1, C is 2, the second A is 3.
  Ini.LoadFromText("[A]\nk1=1\nk2=2\nk3=3\n[B]\nb=1\n[C]\n[A]\nk1=dup\n");
  Ini.DeleteValue("A", "k2");
  EXPECT_EQ(Dump(Ini), "[A]|k1=1|k3=3||[B]|b=1||[C]||[A]|k1=dup|");
  Ini.DeleteSection("A");
  EXPECT_EQ(Dump(Ini), "[B]|b=1||[C]||[A]|k1=dup|") << "the first [A] goes, the later ones move up";
  // EmptySection drops the keys of B but keeps B itself; the two calls that follow name nothing
  // that exists and change nothing.
  Ini.EmptySection("B");
  Ini.DeleteValue("B", "none");
  Ini.DeleteSection("none");
  // After the deletion the sections are B, C, A, so the new C gets index 3.
  EXPECT_EQ(Ini.AddSection("C"), 3) << "added even when the name exists";
  // AddValue appends to section index 0, B, which is empty, so the new key gets key index 0; index
  // 7 names no section and yields -1.
  EXPECT_EQ(Ini.AddValue(0, "new"), 0);
  EXPECT_EQ(Ini.AddValue(7, "x"), -1);
  EXPECT_EQ(Dump(Ini), "[B]|new=||[C]||[A]|k1=dup||[C]|");
  // ReadSection clears the list first, so "stale" goes, and fills it with key=value lines.
  QStringList Lines{"stale"};
  Ini.ReadSection("A", Lines);
  EXPECT_EQ(Lines, QStringList{"k1=dup"});
  Ini.ReadSection("none", Lines);
  EXPECT_TRUE(Lines.isEmpty());
  EXPECT_EQ(Ini.GetSectionName(-1), "");
  EXPECT_EQ(Ini.GetValueIndex(-1, "k1"), -1);
  EXPECT_EQ(Ini.GetValueIndex(nullptr, "k1"), -1);

  // Keys.size() is the capacity and KeyCount the number used: at least 8 slots, doubled whenever a
  // key no longer fits, so 9 keys need 16 and 33 need 64.
  const std::pair<int, size_t> Capacities[] = {{1, 8}, {8, 8}, {9, 16}, {17, 32}, {33, 64}};
  for (const auto& [Count, Capacity] : Capacities) {
    TDIniFile Grow{QString()};
    for (int I = 0; I < Count; ++I) Grow.WriteString("S", QString::number(I), "v");
    EXPECT_EQ(Grow.GetSection("S")->Keys.size(), Capacity) << Count << " keys";
    EXPECT_EQ(Grow.GetSection("S")->KeyCount, Count);
  }
}

TEST_F(TIniFormat, FreeDataForgetsEverything) {
  TDIniFile Ini{QString()};
  Ini.WriteString("S", "K", "V");
  Ini.FreeData();
  EXPECT_TRUE(Ini.InMemory());
  EXPECT_FALSE(Ini.FileSaved());
  EXPECT_EQ(Ini.SectionCount(), 0);
}

// SaveToFile writes under the new name, removes the old file and makes the new name current.
TEST_F(TIniFormat, SaveToFileMovesToTheNewName) {
  const QString First = Path("first.ini"), Second = Path("second.ini");
  TDIniFile Ini(First);
  Ini.WriteString("S", "K", "V");
  EXPECT_TRUE(Ini.SaveToFile(Second));
  EXPECT_EQ(Ini.FileName(), Second);
  EXPECT_FALSE(Exists(First));
  EXPECT_EQ(ReadRaw(Second), Mark + "\r\n[S]\r\nK=V\r\n");
  // LoadFromFile returns true on a missing file and leaves an empty ini.
  EXPECT_TRUE(Ini.LoadFromFile(First));
  EXPECT_EQ(Ini.FileName(), First);
  EXPECT_EQ(Ini.SectionCount(), 0) << "a missing file is an empty ini";
}

TEST_F(TIniFormat, FilesWithoutMarkOrInUtf16AreRead) {
  struct TCase {
    const char* Name;
    QByteArray Bytes;
  };
  // The UTF-16LE bytes contain NULs, so their length of 16 is given explicitly; the literal would
  // otherwise stop at the first NUL.
  const TCase Cases[] = {
      {"no mark", "[S]\r\nK=\xC3\xBC\r\n"},
      {"UTF-8 mark", "\xEF\xBB\xBF[S]\r\nK=\xC3\xBC\r\n"},
      {"UTF-16LE mark", QByteArray("\xFF\xFE[\0S\0]\0\n\0K\0=\0\xFC\0", 16)},
  };
  for (const TCase& Case : Cases) {
    // Each case overwrites the same file and reads it through a fresh object.
    const QString Name = Path("charset.ini");
    WriteRaw(Name, Case.Bytes);
    TDIniFile Ini(Name);
    EXPECT_EQ(Ini.ReadString("S", "K", "-"), QString::fromUtf8("ü")) << Case.Name;
  }
}
