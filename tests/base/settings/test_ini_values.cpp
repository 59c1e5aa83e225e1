// The typed reads and writes of the options file, the RW family, the key names
// derived from components and the registration of the modules' RW procedures.
#include "base/format/uOutputFormat.h"
#include "IniTestSupport.h"

#include <QObject>
#include <cfloat>

using namespace filetest;
using namespace initest;

namespace TestEnums {
// Q_NAMESPACE and Q_ENUM_NS give the enums a QMetaEnum with identifiers and a type name, which
// RWEnum uses; they need moc, which is why test_ini_values.moc is included at the end.
Q_NAMESPACE
enum TSpeed : uint8_t { spSlow, spMedium, spFast };
Q_ENUM_NS(TSpeed)
enum Plain : uint8_t { plOne, plTwo };
Q_ENUM_NS(Plain)
}  // namespace TestEnums

using TestEnums::TSpeed;

namespace {

class TIniValues : public TIniTest {
 protected:
  // An ini holding the single value Text under [S] K.
  void Store(const char* Text) {
    // Clears the ini first, so the single value is the only content.
    Ini.FreeData();
    Ini.WriteString("S", "K", QString::fromUtf8(Text));
  }
  // "<absent>" lets a missing key be told apart from an empty value.
  QString Stored() { return Ini.ReadString("S", "K", "<absent>"); }
  // Empty file name: the ini is kept in memory only and the file system is never touched.
  TDIniFile Ini{QString()};
};

}  // namespace

TEST_F(TIniValues, IntegerTextsRead) {
  struct TCase {
    const char* Text;
    int64_t Expected;
  };
  // From the cases: leading blanks and commas anywhere are skipped, each minus flips the sign, and
  // reading stops at the first other character, so "0x10" gives 0 and "12 34" gives 12.
  const TCase Cases[] = {
      {" 12abc", 12},       {"abc", 0},        {"", -7},  // empty: the default
      {"1,000", 1000},      {"--5", 5},        {"-5", -5},          {"+-+3", -3},
      {"\t \t42", 42},      {"-", 0},          {"1,2,3,4", 1234},   {", -,1", -1},
      {"12 34", 12},        {"0x10", 0},       {"007", 7},          {" +", 0},
      {"9223372036854775807", INT64_MAX},      {"18446744073709551617", 1},  // wraps, no overflow check
  };
  for (const TCase& Case : Cases) {
    Store(Case.Text);
    EXPECT_EQ(Ini.ReadNum("S", "K", int64_t(-7)), Case.Expected) << '"' << Case.Text << '"';
    // The 32-bit read is the low 32 bits of the 64-bit result.
    EXPECT_EQ(Ini.ReadNum("S", "K", int32_t(-7)), int32_t(uint32_t(uint64_t(Case.Expected)))) << Case.Text;
  }
  Ini.FreeData();
  EXPECT_EQ(Ini.ReadNum("S", "K", int32_t(-7)), -7) << "absent";
  Store("4294967298");
  // 4294967298 is 2^32 + 2, so keeping 32 bits leaves 2.
  EXPECT_EQ(Ini.ReadNum("S", "K", int32_t(0)), 2) << "truncated to 32 bits";
}

TEST_F(TIniValues, BooleansReadAsIntegers) {
  const std::pair<const char*, bool> Cases[] = {{"0", false}, {"1", true}, {"2", true}, {"-1", true},
                                                {"abc", false}, {" 0x", false}, {"", true}};
  for (const auto& [Text, Expected] : Cases) {
    Store(Text);
    EXPECT_EQ(Ini.ReadBool("S", "K", true), Expected) << '"' << Text << '"';
  }
  Ini.WriteBool("S", "K", false);
  EXPECT_EQ(Stored(), "0");
  Ini.WriteBool("S", "K", true);
  EXPECT_EQ(Stored(), "1");
}

TEST_F(TIniValues, FloatsReadAsExpressions) {
  // Values are evaluated as expressions with commas skipped; empty or unparsable text gives the
  // default 9.5.
  const std::pair<const char*, Extended> Cases[] = {
      {"1/4", 0.25L}, {"0.25", 0.25L}, {"2*3-1", 5.0L}, {"-1e3", -1000.0L}, {"1,000.5", 1000.5L},
      {"", 9.5L},     {"abc", 9.5L},   {"(", 9.5L}};
  for (const auto& [Text, Expected] : Cases) {
    Store(Text);
    EXPECT_EQ(Ini.ReadNum("S", "K", 9.5L), Expected) << '"' << Text << '"';
  }
}

TEST_F(TIniValues, ValuesAreWrittenInTheFixedTexts) {
  const TDateTime Date = 45356;  // 2024-03-05
  // 14:07:09.25 is 50829.25 seconds, taken as a fraction of a day.
  const TDateTime Time = (14 * 3600 + 7 * 60 + 9.25) / 86400.0;
  struct TCase {
    const char* Name;
    std::function<void()> Write;
    const char* Expected;
  };
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so its exact digits show that int64
  // values are not written through a floating-point value.
  const TCase Cases[] = {
      {"int32", [&] { Ini.WriteNum("S", "K", int32_t(-1234567)); }, "-1234567"},
      {"int64", [&] { Ini.WriteNum("S", "K", int64_t(9007199254740993)); }, "9007199254740993"},
      {"float", [&] { Ini.WriteNum("S", "K", -0.75L); }, "-0.75"},
      {"float, no grouping", [&] { Ini.WriteNum("S", "K", 1234567.5L); }, "1234567.5"},
      {"date", [&] { Ini.WriteDate("S", "K", Date); }, "2024-03-05"},
      {"date 0", [&] { Ini.WriteDate("S", "K", 0); }, ""},
      {"time", [&] { Ini.WriteTime("S", "K", Time); }, "14:07:09.25"},
      {"time without fraction", [&] { Ini.WriteTime("S", "K", 0.5); }, "12:00:00"},
      {"date-time", [&] { Ini.WriteDateTime("S", "K", Date + Time); }, "2024-03-05 14:07:09.25"},
      {"date-time 0", [&] { Ini.WriteDateTime("S", "K", 0); }, ""},
      {"point",
       [&] {
         QPoint P(12, -34);
         Ini.RWPoint("S", "K", P, true);
       },
       "12;-34"},
      {"multi-line", [&] {
         QString Text = QString::fromUtf8("a\\b\r\nc\td\x01\x7F\xC3\xBC");
         Ini.RWMultilineString("S", "K", Text, true);
       },
       "a\\\\b\\r\\nc\\td\\001\x7F\xC3\xBC"},
  };
  for (const TCase& Case : Cases) {
    Ini.FreeData();
    Case.Write();
    EXPECT_EQ(Stored(), QString::fromUtf8(Case.Expected)) << Case.Name;
  }
}

TEST_F(TIniValues, NonFiniteFloatsLeaveTheStoredOne) {
  // The warnings go to the fixture's Log, which counts the lines checked below.
  Log.Level = mlWarning;
  MainLog = &Log;
  Store("1.5");
  const Extended Values[] = {INFINITY, -INFINITY, NAN};
  // Each non-finite write leaves the stored 1.5 in place and logs one warning.
  for (Extended V : Values) Ini.WriteNum("S", "K", V);
  EXPECT_EQ(Stored(), "1.5");
  EXPECT_EQ(Log.Lines.size(), 3u);
}

TEST_F(TIniValues, FloatsBeyondTheShortTextAreWrittenExactly) {
  // Too large for the fixed-point text, and too many digits for it to read back.
  for (Extended V : {1e30L, 3.55710353927822495743L, -1.9e-18L}) {
    Ini.WriteNum("S", "K", V);
    EXPECT_EQ(Ini.ReadNum("S", "K", Extended(0)), V) << Stored().toStdString();
  }
  // A value the short text can carry is still written in that short form.
  Ini.WriteNum("S", "K", Extended(0.25));
  EXPECT_EQ(Stored(), "0.25");
}

TEST_F(TIniValues, DatesAndTimesRead) {
  Store("2024-03-05");
  // Without a valid stored date the default 1 is returned, as the empty case shows.
  EXPECT_EQ(Ini.ReadDate("S", "K", 1), 45356);
  Store("");
  EXPECT_EQ(Ini.ReadDate("S", "K", 1), 1);
  EXPECT_EQ(Ini.ReadTime("S", "K", 0.25), 0.25);
  Store("06:00:00");
  // 06:00 is a quarter of a day; 18:00 on the date adds 0.75 to its day number.
  EXPECT_EQ(Ini.ReadTime("S", "K", 0), 0.25);
  Store("2024-03-05 18:00:00");
  EXPECT_EQ(Ini.ReadDateTime("S", "K", 1), 45356.75);
}

TEST_F(TIniValues, AbsentDateTimeIsZeroEmptyIsTheDefault) {
  Ini.FreeData();
  // Unlike the other reads, a missing key and the stored "~" both give 0, and only an empty value
  // gives the default.
  EXPECT_EQ(Ini.ReadDateTime("S", "K", 123.5), 0) << "absent key";
  Ini.WriteString("S", "Other", "x");
  EXPECT_EQ(Ini.ReadDateTime("S", "K", 123.5), 0) << "absent key in a present section";
  Store("~");
  EXPECT_EQ(Ini.ReadDateTime("S", "K", 123.5), 0) << "the stored absence mark";
  Store("");
  EXPECT_EQ(Ini.ReadDateTime("S", "K", 123.5), 123.5) << "empty value";
}

TEST_F(TIniValues, EnumerationsByIdentifier) {
  TSpeed Speed = TestEnums::spFast;
  Ini.RWEnum("S", Speed, true);
  EXPECT_EQ(Ini.ReadString("S", "Speed", "-"), "spFast") << "key: the type name without its T";
  TestEnums::Plain P = TestEnums::plTwo;
  Ini.RWEnum("S", P, true);
  EXPECT_EQ(Ini.ReadString("S", "Plain", "-"), "plTwo") << "no leading T to drop";

  // Identifiers must match exactly; a number is taken as the value, so "1" gives spMedium, while
  // unknown text, an empty value and -1 leave the starting spFast in place.
  const std::pair<const char*, TSpeed> Reads[] = {
      {"spSlow", TestEnums::spSlow},  {"spMedium", TestEnums::spMedium}, {"SPSLOW", TestEnums::spFast},
      {"nonsense", TestEnums::spFast}, {"1", TestEnums::spMedium},       {"0,2", TestEnums::spFast},
      {"", TestEnums::spFast},        {"-1", TestEnums::spFast}};
  for (const auto& [Text, Expected] : Reads) {
    Ini.WriteString("S", "Speed", QString::fromUtf8(Text));
    TSpeed Read = TestEnums::spFast;
    Ini.RWEnum("S", Read, false);
    EXPECT_EQ(Read, Expected) << '"' << Text << '"';
  }
  int32_t Unnamed = 7;
  // The QMetaEnum is given explicitly here; 7 has no identifier, so it is written as its number.
  Ini.RWEnum("S", QMetaEnum::fromType<TSpeed>(), Unnamed, true);
  EXPECT_EQ(Ini.ReadString("S", "Speed", "-"), "7") << "a value without identifier is kept as its number";
}

TEST_F(TIniValues, PointsRead) {
  const std::tuple<const char*, int, int> Cases[] = {
      {"12;-34", 12, -34}, {"1,000;2,000", 1000, 2000}, {" 5 ; 6", 5, 6}, {"7", 7, 0}, {"x;y", 0, 0}, {"", 1, 2}};
  for (const auto& [Text, X, Y] : Cases) {
    Store(Text);
    QPoint P(1, 2);
    Ini.RWPoint("S", "K", P, false);
    EXPECT_EQ(P, QPoint(X, Y)) << '"' << Text << '"';
  }
}

TEST_F(TIniValues, StringListsAndFileNames) {
  QStringList Lines{"a", "", "c=d"};
  Ini.RWStrings("L", Lines, true);
  Lines = QStringList{"x"};
  Ini.RWStrings("L", Lines, true);
  // Writing the shorter list removes Line1 and Line2 of the longer one.
  EXPECT_EQ(Dump(Ini), "[L]|LineCount=1|Line0=x|") << "stale lines of the longer list are deleted";
  Ini.WriteNum("L", "LineCount", int32_t(3));
  Ini.WriteString("L", "Line2", "z");
  QStringList Loaded{"kept"};
  Ini.RWStrings("L", Loaded, false);
  // Reading appends to the list's existing content.
  EXPECT_EQ(Loaded, (QStringList{"kept", "x", "", "z"})) << "appended; a missing line reads empty";

  TFileNames Names{"/a/b.txt", "/c d/e=f"};
  Ini.RWFileNames("Files", Names, true);
  // section("||", 1) drops the [L] part of the dump and keeps the rest.
  EXPECT_EQ(Dump(Ini).section("||", 1), "[Files]|Count=2|0=/a/b.txt|1=/c d/e=f|");
  TFileNames Read{"old"};
  Ini.RWFileNames("Files", Read, false);
  EXPECT_EQ(Read, Names);
  // A missing section gives an empty list and drops the old content.
  Ini.RWFileNames("None", Read, false);
  EXPECT_TRUE(Read.empty());
}

TEST_F(TIniValues, CountsFromABrokenFileAreNotBelieved) {
  Ini.LoadFromText("[L]\nLineCount=2000000000\nLine0=a\n[F]\nCount=2147483647\n0=x\n[N]\nCount=-5\n");
  QStringList Lines;
  Ini.RWStrings("L", Lines, false);
  // Only an upper bound is checked; the huge counts must not make the read build lists of that
  // size.
  EXPECT_LE(Lines.size(), 3);
  EXPECT_EQ(Lines.value(0), "a");
  TFileNames Names;
  Ini.RWFileNames("F", Names, false);
  EXPECT_LE(Names.size(), 2u);
  EXPECT_EQ(Names.at(0), "x");
  Ini.RWFileNames("N", Names, false);
  EXPECT_TRUE(Names.empty());
}

TEST_F(TIniValues, FunctionStyleReadsAndWrites) {
  EXPECT_EQ(Ini.RWStringF("S", "s", "saved", "def", true), "saved");
  EXPECT_EQ(Ini.RWStringF("S", "s", "other", "def", false), "saved");
  EXPECT_EQ(Ini.RWStringF("S", "none", "other", "def", false), "def");
  EXPECT_EQ(Ini.RWSGF("S", "i", -3, 5, true), -3);
  EXPECT_EQ(Ini.RWSGF("S", "i", 0, 5, false), -3);
  EXPECT_EQ(Ini.RWSGF("S", "none", 0, 5, false), 5);
  EXPECT_TRUE(Ini.RWBGF("S", "b", true, false, true));
  EXPECT_TRUE(Ini.RWBGF("S", "b", false, false, false));
  EXPECT_FALSE(Ini.RWBGF("S", "none", true, false, false));
  // The decimal separator is set to a comma to show that the stored text still uses a point; the
  // real setting is restored at the end.
  const QString Separator = LocaleSettings.DecimalSep;
  LocaleSettings.DecimalSep = QStringLiteral(",");
  EXPECT_EQ(Ini.RWFGF("S", "f", 2.5L, 0, true), 2.5L);
  EXPECT_EQ(Ini.ReadString("S", "f", ""), "2.5");
  EXPECT_EQ(Ini.RWFGF("S", "f", 0, 0, false), 2.5L);
  EXPECT_EQ(Ini.RWFGF("S", "none", 0, 1.25L, false), 1.25L);
  EXPECT_EQ(LocaleSettings.DecimalSep, ",") << "restored after the call";
  LocaleSettings.DecimalSep = Separator;
}

TEST_F(TIniValues, NarrowNumbersAreTruncatedOnReading) {
  Store("300");
  uint8_t Byte = 1;
  Ini.RWNum("S", "K", Byte, false);
  // 300 modulo 256 is 44; the same bits read as int8_t are 44 too.
  EXPECT_EQ(Byte, 44);
  int8_t Short = 1;
  Ini.RWNum("S", "K", Short, false);
  EXPECT_EQ(Short, 44);
  Store("-1");
  uint32_t Cardinal = 1;
  Ini.RWNum("S", "K", Cardinal, false);
  // -1 kept in 32 bits is UINT32_MAX.
  EXPECT_EQ(Cardinal, UINT32_MAX);
  uint16_t Word = 5;
  Store("");
  Ini.RWNum("S", "K", Word, false);
  EXPECT_EQ(Word, 5) << "empty: the current value stays";
}

TEST_F(TIniValues, KeyNamesFromComponentNames) {
  const std::pair<const char*, const char*> Components[] = {
      {"Exit1", "Exit"}, {"Item_12", "Item"}, {"Item_", "Item"}, {"Exit", "Exit"}, {"123", ""},
      {"A1b2", "A1b"},   {"", ""},            {"x__3", "x_"}};
  for (const auto& [Name, Ident] : Components) EXPECT_EQ(ComponentNameToIdent(Name), Ident) << Name;
  const std::pair<const char*, const char*> Controls[] = {
      {"ComboBoxTemplate", "Template"}, {"EditU1", "U1"},   {"editName", "Name"},  {"MemoText2", "Text2"},
      {"DButtonPlay", "Play"},          {"ButtonStop", "Stop"}, {"CheckBox1", "CheckBox"}, {"Label_3", "Label"},
      {"Edit", ""}};
  for (const auto& [Name, Ident] : Controls) EXPECT_EQ(ControlNameToIdent(Name), Ident) << Name;
}

TEST_F(TIniValues, RegistrationReadsAtOnceAndUnregistrationWrites) {
  const QString Name = Path("rw.ini");
  WriteRaw(Name, "[M]\nv=5\n");
  TDIniFile File(Name);
  std::vector<std::string> Calls;
  int32_t First = 0, Second = 0;
  int OwnerA = 0, OwnerB = 0;
  const auto A = [&](bool Save) {
    Calls.push_back(Save ? "A save" : "A load");
    File.RWNum("M", "v", First, Save);
  };
  const auto B = [&](bool Save) {
    Calls.push_back(Save ? "B save" : "B load");
    File.RWNum("M", "w", Second, Save);
  };
  // Registering runs the procedure at once with Save false, which loads v = 5.
  File.RegisterRW(&OwnerA, A);
  EXPECT_EQ(First, 5) << "read during registration";
  File.RegisterRW(&OwnerB, B);
  // Neither of the two owner values here adds an entry, and neither does the empty procedure, as
  // the count of 2 shows.
  File.RegisterRW(nullptr, A);
  File.RegisterRW(reinterpret_cast<const void*>(uintptr_t(65535)), A);
  File.RegisterRW(&OwnerA, TRWOptions());
  EXPECT_EQ(File.RWList().size(), 2u) << "null owners and empty procedures are ignored";
  EXPECT_TRUE(Log.Lines.contains("RegisterRW " + Int64ToText(int64_t(reinterpret_cast<uintptr_t>(&OwnerA)), ofIO)));

  First = 6;
  Second = 7;
  Calls.clear();
  // Procedures run in registration order with Save true, and the file is saved afterwards.
  File.RWData(true);
  EXPECT_EQ(Calls, (std::vector<std::string>{"A save", "B save"}));
  EXPECT_EQ(ReadRaw(Name), Mark + "\r\n[M]\r\nv=6\r\nw=7\r\n");

  WriteRaw(Name, "[M]\nv=8\nw=9\n");
  Calls.clear();
  // RWData(false) parses the changed file again before calling each procedure with Save false.
  File.RWData(false);
  EXPECT_EQ(Calls, (std::vector<std::string>{"A load", "B load"}));
  EXPECT_EQ(First, 8);
  EXPECT_EQ(Second, 9);

  Second = 10;
  Calls.clear();
  // Unregistering runs only that owner's procedure with Save true, then removes it.
  File.UnregisterRW(&OwnerB);
  EXPECT_EQ(Calls, (std::vector<std::string>{"B save"}));
  EXPECT_EQ(File.ReadNum("M", "w", int32_t(0)), 10);
  EXPECT_EQ(File.RWList().size(), 1u);
  EXPECT_TRUE(Log.Lines.contains("UnregisterRW " + Int64ToText(int64_t(reinterpret_cast<uintptr_t>(&OwnerB)), ofIO)));
  File.UnregisterRW(&OwnerA, A);
  EXPECT_TRUE(File.RWList().empty());
}

TEST_F(TIniValues, AProcedureMayUnregisterItselfDuringRWData) {
  int Owner = 0;
  int Calls = 0;
  // The first call is the load at registration; the second is the save from RWData.
  Ini.RegisterRW(&Owner, [&](bool Save) {
    ++Calls;
    if (Save && Calls == 2) Ini.UnregisterRW(&Owner, TRWOptions());
  });
  Ini.RWData(true);
  // Removing itself during RWData leaves no further procedure to run and no entry in the list.
  EXPECT_EQ(Calls, 2);
  EXPECT_TRUE(Ini.RWList().empty());
}

#include "test_ini_values.moc"
