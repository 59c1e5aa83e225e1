// The CSV reader: splitting rules as a table, then whole files through the
// buffered file (marks, remarks, column counts, line ends, size, failures).
#include "base/files/uCSVFile.h"
#include "base/files/FileTestSupport.h"

#include <QStringConverter>

using filetest::TFileTest;
using filetest::WriteRaw;

namespace {

struct TSplitCase {
  const char* Name;
  const char16_t* Line;
  int32_t ColumnCount;
  QStringList Expected;
};

const TSplitCase SplitCases[] = {
    {"AllThreeSeparators", u"a\tb;c,d", 0, {"a", "b", "c", "d"}},
    {"QuotedSeparatorStaysInField", u"\"x;y\";z", 0, {"x;y", "z"}},
    {"QuotedTabAndComma", u"\"a\tb,c\",d", 0, {"a\tb,c", "d"}},
    {"QuotePairIsOneQuote", u"\"say \"\"hi\"\"\",x", 0, {"say \"hi\"", "x"}},
    {"QuoteInsideFieldStartsQuoting", u"a\"b;c\"d;e", 0, {"ab;cd", "e"}},
    {"UnclosedQuoteRunsToLineEnd", u"\"a;b", 0, {"a;b"}},
    {"EmptyFieldsKept", u";;", 0, {"", "", ""}},
    {"EmptyQuotedField", u"\"\";x", 0, {"", "x"}},
    {"TwoFieldsInThreeColumns", u"a;b", 3, {"a", "b", ""}},
    {"TwoFieldsInOneColumn", u"a;b", 1, {"a"}},
    {"FixedCountDropsTheRest", u"a,b,c,d", 2, {"a", "b"}},
    {"TrailingSeparatorGivesEmptyField", u"a;", 0, {"a", ""}},
    {"BlanksAreKept", u" a ; b ", 0, {" a ", " b "}},
    {"NonAsciiText", u"\u00C4nderung;zm\u011Bna", 0, {"\u00C4nderung", "zm\u011Bna"}},
};

class CSVSplit : public ::testing::TestWithParam<TSplitCase> {};

TEST_P(CSVSplit, GivesTheExpectedFields) {
  const TSplitCase& C = GetParam();
  TArrayOfString Fields;
  SplitCSVLine(QString::fromUtf16(C.Line), C.ColumnCount, Fields);
  EXPECT_EQ(Fields, C.Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, CSVSplit, ::testing::ValuesIn(SplitCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

class CSVFile : public TFileTest {
 protected:
  // Every data line of the file; LineIndex counted along.
  std::vector<QStringList> ReadAll(const QByteArray& Bytes, int32_t ColumnCount, bool AcceptRemark = false) {
    WriteRaw(Path("t.csv"), Bytes);
    TCSVFile Csv(ColumnCount);
    Csv.AcceptRemark = AcceptRemark;
    EXPECT_TRUE(Csv.Open(Path("t.csv")));
    std::vector<QStringList> Lines;
    while (!Csv.Eof()) Lines.push_back(Csv.ReadLine());
    Count = Csv.LineIndex();
    EXPECT_TRUE(Csv.Close());
    return Lines;
  }
  int32_t Count = 0;
};

TEST_F(CSVFile, SkipsEmptyLinesAndRemarksAndCountsDataLines) {
  const auto Lines = ReadAll("# remark\r\n\r\nOpen;Offnen\r\n\r\n#x;y\r\nSave,Sichern\r\n", 2);
  ASSERT_EQ(Lines.size(), 2u);
  EXPECT_EQ(Lines[0], QStringList({"Open", "Offnen"}));
  EXPECT_EQ(Lines[1], QStringList({"Save", "Sichern"}));
  EXPECT_EQ(Count, 2);
}

TEST_F(CSVFile, RemarksAreDataWhenAccepted) {
  const auto Lines = ReadAll("#a;b\n", 0, true);
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0], QStringList({"#a", "b"}));
}

TEST_F(CSVFile, OnlyRemarksGiveEmptyFieldsAndEof) {
  WriteRaw(Path("r.csv"), "# one\n#two\n\n");
  TCSVFile Csv(2);
  ASSERT_TRUE(Csv.Open(Path("r.csv")));
  EXPECT_EQ(Csv.ReadLine(), QStringList({"", ""}));
  EXPECT_TRUE(Csv.Eof());
  EXPECT_EQ(Csv.LineIndex(), 0);
}

TEST_F(CSVFile, MarksAndEncodingsGiveTheSameFields) {
  const QString Text = QStringLiteral("Open;\u00D6ffnen\nClose;Zav\u0159\u00EDt\n");
  const QByteArray Utf8 = Text.toUtf8();
  QByteArray Utf16("\xFF\xFE", 2);
  for (QChar C : Text) Utf16.append(char(C.unicode() & 0xFF)).append(char(C.unicode() >> 8));
  const auto Plain = ReadAll(Utf8, 2);
  EXPECT_EQ(ReadAll("\xEF\xBB\xBF" + Utf8, 2), Plain);
  EXPECT_EQ(ReadAll(Utf16, 2), Plain);
  ASSERT_EQ(Plain.size(), 2u);
  EXPECT_EQ(Plain[1][1], QStringLiteral("Zav\u0159\u00EDt"));
}

TEST_F(CSVFile, CrLfAndLfLineEndsAreTheSame) {
  EXPECT_EQ(ReadAll("a;b\r\nc;d\r\n", 2), ReadAll("a;b\nc;d", 2));
}

// The buffered file ends lines at LF only and drops CR wherever it stands, so a file
// with CR alone between its lines is one line.
TEST_F(CSVFile, CrOnlyLineEndsJoinTheLines) {
  const auto Lines = ReadAll("a;b\rc;d\r", 0);
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0], QStringList({"a", "bc", "d"}));
}

TEST_F(CSVFile, TenMegabyteLineIsReadWhole) {
  QByteArray Big(10 * 1024 * 1024, 'x');
  const auto Lines = ReadAll("a;" + Big + ";b\nnext;line\n", 0);
  ASSERT_EQ(Lines.size(), 2u);
  ASSERT_EQ(Lines[0].size(), 3);
  EXPECT_EQ(Lines[0][1].size(), Big.size());
  EXPECT_EQ(Lines[0][2], QStringLiteral("b"));
  EXPECT_EQ(Lines[1], QStringList({"next", "line"}));
}

TEST_F(CSVFile, MissingFileIsReportedAndReadsNothing) {
  TCSVFile Csv(2);
  EXPECT_FALSE(Csv.Open(Path("missing.csv")));
  EXPECT_EQ(Dialog.Shown.size(), 1u);
  EXPECT_TRUE(Csv.Eof());
  EXPECT_TRUE(Csv.ReadLine().isEmpty());
  EXPECT_TRUE(Csv.Close());
}

TEST_F(CSVFile, UnopenedReaderIsAtEndAndClosesQuietly) {
  TCSVFile Csv(0);
  EXPECT_TRUE(Csv.Eof());
  EXPECT_TRUE(Csv.Close());
  EXPECT_TRUE(Dialog.Shown.empty());
}

}  // namespace
