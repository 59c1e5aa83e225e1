// Every typed value written to the options file, saved, and read back by a fresh
// object is the value written.
#include "base/format/uOutputFormat.h"
#include "IniTestSupport.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>

using namespace filetest;
using namespace initest;

namespace {

class TIniRoundTrip : public TIniTest {
 protected:
  // Writes every value with Write(Ini, index, value) into a file, then reads each
  // back with Read from a fresh object over the saved file.
  template <typename T, typename TWrite, typename TRead>
  std::vector<T> ThroughFile(const std::vector<T>& Values, TWrite Write, TRead Read) {
    // ThroughFile runs several times per test with the same name, so the old file is removed to
    // keep keys of an earlier call from being read back.
    const QString Name = Path("roundtrip.ini");
    QFile::remove(Name);
    {
      TDIniFile Ini(Name);
      for (size_t I = 0; I < Values.size(); ++I) {
        // The write lambdas take a non-const reference, so each value is copied first.
        T Value = Values[I];
        Write(Ini, "K" + QString::number(I), Value);
      }
      EXPECT_TRUE(Ini.Save());
    }
    // A fresh object parses the saved file, so the result depends on the written bytes and not on
    // what was kept in memory.
    TDIniFile Ini(Name);
    std::vector<T> Result;
    for (size_t I = 0; I < Values.size(); ++I) {
      T Value{};
      Read(Ini, "K" + QString::number(I), Value);
      Result.push_back(Value);
    }
    return Result;
  }

  template <typename T>
  std::vector<T> RWNumThroughFile(const std::vector<T>& Values, T Default) {
    // Every read first resets the value to Default, so a missing key or an unread text shows up as
    // Default instead of the written value.
    return ThroughFile(
        Values, [](TDIniFile& Ini, const QString& Key, T& Value) { Ini.RWNum("N", Key, Value, true); },
        [Default](TDIniFile& Ini, const QString& Key, T& Value) {
          Value = Default;
          Ini.RWNum("N", Key, Value, false);
        });
  }

  // A fixed seed makes every run draw the same samples.
  std::mt19937_64 Random{20240613};
};

template <typename T>
std::vector<T> IntegerSamples(std::mt19937_64& Random, bool WithExtremes = true) {
  // For unsigned T, T(-1) is the maximum and min + 1 is 1, so these cover both ends as well.
  std::vector<T> Values{T(0), T(1), T(-1), T(std::numeric_limits<T>::min() + 1), T(std::numeric_limits<T>::max() - 1)};
  if (WithExtremes) Values.insert(Values.end(), {std::numeric_limits<T>::min(), std::numeric_limits<T>::max()});
  // Converting the 64-bit draw to T keeps only its low bits, which spreads the samples over T's
  // whole range.
  for (int I = 0; I < 200; ++I) Values.push_back(T(Random()));
  return Values;
}

// Bits of a float type with the padding of an extended ignored.
template <typename T>
bool SameBits(T A, T B) {
  // Comparing bits instead of using == tells 0 from -0 and lets a NaN match itself.
  constexpr size_t Size = std::is_same_v<T, long double> ? 10 : sizeof(T);
  return std::memcmp(&A, &B, Size) == 0;
}

// A random finite value with a full mantissa, of magnitude 10^-MaxExp10 .. 10^MaxExp10.
template <typename T>
T RandomFloat(std::mt19937_64& Random, int MaxExp10) {
  // The top 63 random bits divided by 2^63 give a value in [0, 1), so the mantissa lies in [1, 2).
  const Extended Mantissa = 1 + Extended(Random() >> 1) / Extended(uint64_t(1) << 63);
  // 332/100 approximates log2 of 10; for MaxExp10 = 18 the bound is 5976/100 = 59, so Exp2 runs
  // from -59 to 59 and every value stays below 2^63.
  const int Exp2 = int(Random() % uint64_t(2 * MaxExp10 * 332 / 100 + 1)) - MaxExp10 * 332 / 100;
  // Converting to float or double rounds the long mantissa to that type's width.
  const T Value = T(std::ldexp(Mantissa, Exp2));
  return Random() % 2 ? -Value : Value;
}

template <typename T>
std::string FloatMismatches(const std::vector<T>& Written, const std::vector<T>& Read) {
  std::ostringstream Report;
  int Count = 0;
  for (size_t I = 0; I < Written.size(); ++I) {
    if (SameBits(Written[I], Read[I])) continue;
    if (++Count <= 4) {
      // Each mismatch shows the written value, the text that FloatToText writes for it with ofIO,
      // and the value read back, with 21 significant digits.
      Report.precision(21);
      Report << "\n  " << Written[I] << " -> \"" << FloatToText(Written[I], ofIO).toStdString() << "\" -> " << Read[I];
    }
  }
  return Count == 0 ? std::string() : std::to_string(Count) + " of " + std::to_string(Written.size()) + Report.str();
}

}  // namespace

TEST_F(TIniRoundTrip, IntegersOfEveryWidth) {
  const auto Check = [&](auto Sample) {
    using T = decltype(Sample);
    // Reseeding for each type makes every type's samples independent of the order of the Check
    // calls.
    Random.seed(1);
    // The two int64 extremes are left out here and checked on their own below.
    const std::vector<T> Values = IntegerSamples<T>(Random, !std::is_same_v<T, int64_t>);
    // The default of 55 differs from most samples, so a value that is lost shows up.
    EXPECT_EQ(RWNumThroughFile(Values, T(55)), Values) << typeid(T).name();
  };
  Check(int8_t());
  Check(uint8_t());
  Check(int16_t());
  Check(uint16_t());
  Check(int32_t());
  Check(uint32_t());
  Check(int64_t());
}

// The number text shows the two extremes of the 64-bit range as the text
// "Out of 64-bit range", which reads back as 0.
TEST_F(TIniRoundTrip, Int64Extremes) {
  const std::vector<int64_t> Values{INT64_MIN, INT64_MAX};
  // Both extremes are expected to read back unchanged.
  EXPECT_EQ(RWNumThroughFile(Values, int64_t(55)), Values);
}

TEST_F(TIniRoundTrip, FloatsOfTheWrittenForms) {
  // Short values that fit the fixed-point text, including zero.
  const std::vector<Extended> Values{0.25L, -0.75L, 1000.0L, 123456.789L, 0.1L, 1e-3L, 1e15L, 0};
  EXPECT_EQ(RWNumThroughFile(Values, 55.0L), Values);
  const std::vector<double> Doubles{0.1, 1.0 / 3, 2.5e-3, 6.02214076e17, -123.456};
  EXPECT_EQ(RWNumThroughFile(Doubles, 55.0), Doubles);
  const std::vector<float> Floats{0.1f, 1.0f / 3, 3.4e-5f, 1e18f, -7.25f};
  EXPECT_EQ(RWNumThroughFile(Floats, 55.0f), Floats);
}

// Random values with full mantissas, all within the range the number text can
// write (below 2^63): each must read back bit for bit.
TEST_F(TIniRoundTrip, RandomFloatsReadBackBitIdentical) {
  std::vector<float> Floats;
  std::vector<double> Doubles;
  std::vector<Extended> Extendeds;
  for (int I = 0; I < 300; ++I) {
    Floats.push_back(RandomFloat<float>(Random, 18));
    Doubles.push_back(RandomFloat<double>(Random, 18));
    Extendeds.push_back(RandomFloat<Extended>(Random, 18));
  }
  // The ends of the range, where the exact form must split its power of two.
  for (Extended E : {LDBL_MAX, -LDBL_MAX, LDBL_MIN, LDBL_TRUE_MIN, -LDBL_TRUE_MIN, 1e-4000L, -3e4000L, 0.1L, 1 / 3.0L})
    Extendeds.push_back(E);
  // A default of 0 means a lost value shows as a mismatch for any nonzero sample.
  EXPECT_EQ(FloatMismatches(Floats, RWNumThroughFile(Floats, 0.0f)), "") << "float";
  EXPECT_EQ(FloatMismatches(Doubles, RWNumThroughFile(Doubles, 0.0)), "") << "double";
  EXPECT_EQ(FloatMismatches(Extendeds, RWNumThroughFile(Extendeds, 0.0L)), "") << "extended";
}

TEST_F(TIniRoundTrip, DatesTimesAndDateTimes) {
  std::vector<TDateTime> Dates, Times, DateTimes;
  Dates.push_back(-693593);  // 0001-01-01
  Dates.push_back(2958465);  // 9999-12-31
  for (int I = 0; I < 300; ++I) {
    // Days run from -693593 to -693593 + 3652058 = 2958465, the same span as the two ends pushed
    // above.
    const int64_t Day = int64_t(Random() % 3652059) - 693593;
    const int64_t Ms = int64_t(Random() % 86400000);
    // Day 0 is left out of the date and date-time samples because WriteDate and WriteDateTime
    // write 0 as an empty text.
    if (Day != 0) Dates.push_back(TDateTime(Day));
    // The time as a fraction of a day, to the millisecond.
    Times.push_back(TDateTime(Ms) / 86400000.0);
    if (Day != 0) DateTimes.push_back(TDateTime(Day) + TDateTime(Ms) / 86400000.0);
  }
  // The last millisecond of the day must not round up into the next day.
  Times.push_back(86399999 / 86400000.0);
  const auto WriteDate = [](TDIniFile& Ini, const QString& Key, TDateTime& V) { Ini.RWDate("D", Key, V, true); };
  const auto ReadDate = [](TDIniFile& Ini, const QString& Key, TDateTime& V) { Ini.RWDate("D", Key, V, false); };
  EXPECT_EQ(ThroughFile(Dates, WriteDate, ReadDate), Dates);
  const auto WriteTime = [](TDIniFile& Ini, const QString& Key, TDateTime& V) { Ini.RWTime("T", Key, V, true); };
  const auto ReadTime = [](TDIniFile& Ini, const QString& Key, TDateTime& V) { Ini.RWTime("T", Key, V, false); };
  EXPECT_EQ(ThroughFile(Times, WriteTime, ReadTime), Times);
  const auto WriteDT = [](TDIniFile& Ini, const QString& Key, TDateTime& V) { Ini.RWDateTime("X", Key, V, true); };
  const auto ReadDT = [](TDIniFile& Ini, const QString& Key, TDateTime& V) { Ini.RWDateTime("X", Key, V, false); };
  EXPECT_EQ(ThroughFile(DateTimes, WriteDT, ReadDT), DateTimes);
}

// -1.25 is 1899-12-29 06:00: the day counts back, the time of day forward.
TEST_F(TIniRoundTrip, DateTimesBefore1899) {
  // Both values have a negative day part and a nonzero time of day.
  const std::vector<TDateTime> Values{-1.25, -693593.5};
  const auto Write = [](TDIniFile& Ini, const QString& Key, TDateTime& V) { Ini.RWDateTime("X", Key, V, true); };
  const auto Read = [](TDIniFile& Ini, const QString& Key, TDateTime& V) { Ini.RWDateTime("X", Key, V, false); };
  EXPECT_EQ(ThroughFile(Values, Write, Read), Values);
}

TEST_F(TIniRoundTrip, StringsAndEscapedMultiLineTexts) {
  // Every character but the line breaks and NUL, which a one-line value cannot hold.
  QString Plain = QStringLiteral(" [x]=y; \\n ");
  // Every BMP character below 0x3000 except CR, LF and the surrogate halves, after a prefix of
  // characters that look like ini syntax or escapes.
  for (char16_t C = 1; C < 0x3000; ++C)
    if (C != u'\r' && C != u'\n' && !QChar::isSurrogate(C)) Plain += QChar(C);
  // The empty string must read back as empty and not as the default set below, and spaces must not
  // be trimmed.
  std::vector<QString> Texts{Plain, QString(), QStringLiteral("   "), QStringLiteral("=")};
  const auto WriteString = [](TDIniFile& Ini, const QString& Key, QString& V) { Ini.RWString("S", Key, V, true); };
  const auto ReadString = [](TDIniFile& Ini, const QString& Key, QString& V) {
    // Resetting to a non-empty default makes a lost or empty read visible.
    V = QStringLiteral("default");
    Ini.RWString("S", Key, V, false);
  };
  EXPECT_EQ(ThroughFile(Texts, WriteString, ReadString), Texts);

  // The multi-line samples hold every line-break form, a literal backslash sequence, a character
  // outside the BMP written as a surrogate pair, and zero-width characters.
  std::vector<QString> MultiLine{QStringLiteral("line 1\r\nline 2\nline 3\r"), QStringLiteral("\\n is not a break\\"),
                                 QString::fromUtf16(u"\u00FC\u03A9\u20AC \U0001F600 \u200B\uFEFF"), QString()};
  QString Controls;
  // All code units from 0 to 0xFF, NUL included, which only the escaped multi-line form can carry.
  for (char16_t C = 0; C < 0x100; ++C) Controls += QChar(C);
  MultiLine.push_back(Controls);
  for (int I = 0; I < 50; ++I) {
    QString Random_;
    for (int J = 0; J < 40; ++J) {
      // Drawing below 0xD800 avoids lone surrogates, so every random text is valid UTF-16.
      const char16_t C = char16_t(Random() % 0xD800);
      Random_ += QChar(C);
    }
    MultiLine.push_back(Random_);
  }
  const auto WriteMulti = [](TDIniFile& Ini, const QString& Key, QString& V) {
    Ini.RWMultilineString("M", Key, V, true);
  };
  const auto ReadMulti = [](TDIniFile& Ini, const QString& Key, QString& V) {
    Ini.RWMultilineString("M", Key, V, false);
  };
  EXPECT_EQ(ThroughFile(MultiLine, WriteMulti, ReadMulti), MultiLine);
}

TEST_F(TIniRoundTrip, BooleansPointsListsAndFileNames) {
  // Each read starts from the other value, so a value that was not stored shows.
  const std::vector<bool> Bools{true, false};
  const auto WriteBool = [](TDIniFile& Ini, const QString& Key, bool& V) { Ini.RWBool("B", Key, V, true); };
  const auto ReadBool = [](TDIniFile& Ini, const QString& Key, bool& V) {
    // K0 holds true and starts false, K1 holds false and starts true.
    V = Key == "K1";
    Ini.RWBool("B", Key, V, false);
  };
  EXPECT_EQ(ThroughFile(Bools, WriteBool, ReadBool), Bools);

  // Includes both int32 extremes.
  const std::vector<QPoint> Points{{0, 0}, {-5, 7}, {INT32_MIN, INT32_MAX}, {1920, -1080}};
  const auto WritePoint = [](TDIniFile& Ini, const QString& Key, QPoint& V) { Ini.RWPoint("P", Key, V, true); };
  const auto ReadPoint = [](TDIniFile& Ini, const QString& Key, QPoint& V) { Ini.RWPoint("P", Key, V, false); };
  EXPECT_EQ(ThroughFile(Points, WritePoint, ReadPoint), Points);

  const std::vector<QStringList> Lists{{"a", "", "b=c", " d "}, {}};
  // RWStrings and RWFileNames take a section name, so the keys K0, K1 of ThroughFile become
  // section names here.
  const auto WriteList = [](TDIniFile& Ini, const QString& Key, QStringList& V) { Ini.RWStrings(Key, V, true); };
  const auto ReadList = [](TDIniFile& Ini, const QString& Key, QStringList& V) { Ini.RWStrings(Key, V, false); };
  EXPECT_EQ(ThroughFile(Lists, WriteList, ReadList), Lists);

  const std::vector<TFileNames> Names{{"/home/u/a b.txt", "relative/x", ""}, {}};
  const auto WriteNames = [](TDIniFile& Ini, const QString& Key, TFileNames& V) { Ini.RWFileNames(Key, V, true); };
  const auto ReadNames = [](TDIniFile& Ini, const QString& Key, TFileNames& V) { Ini.RWFileNames(Key, V, false); };
  EXPECT_EQ(ThroughFile(Names, WriteNames, ReadNames), Names);
}
