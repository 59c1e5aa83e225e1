// Runs the real ohmcalc binary as a user or a script would.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
struct TRun {
  int ExitCode;
  QString Out;
  QString Err;
};

TRun Ohmcalc(const QStringList& Args, const QString& OutputFile = QString()) {
  QProcess P;
  if (!OutputFile.isEmpty()) P.setStandardOutputFile(OutputFile);
  P.start(QStringLiteral(OHMCALC_PATH), Args);
  EXPECT_TRUE(P.waitForFinished(60000));
  return {P.exitCode(), QString::fromUtf8(P.readAllStandardOutput()), QString::fromUtf8(P.readAllStandardError())};
}
}  // namespace

TEST(Ohmcalc, DefaultsFindTheKnownDivider) {
  const TRun R = Ohmcalc({});
  ASSERT_EQ(R.ExitCode, 0) << R.Err.toStdString();
  EXPECT_TRUE(R.Out.startsWith(QStringLiteral("Inputs: U1 = 24 V, U2 = 18 V, RI = 40 k\u03A9, PMax = 0.125 W, DeltaMax = 1 %\n"
                                              "Accepted variants: 192\nCombination: P-S\n")))
      << R.Out.toStdString();
  for (const char* Line : {"R1A = 560 \u03A9", "R1B = 2200 \u03A9", "R2A = 680 \u03A9", "R2B = 680 \u03A9",
                           "Without load: \u03B40 = 0.3851", "With load: \u03B41 = -0.4512"})
    EXPECT_TRUE(R.Out.contains(QString::fromUtf8(Line))) << Line << "\n" << R.Out.toStdString();
}

TEST(Ohmcalc, ExpressionsAndPowerCheckWithLoad) {
  const TRun R = Ohmcalc({"--u1", "2*12", "--u2=sqrt(324)", "--pmax1", "--json"});
  ASSERT_EQ(R.ExitCode, 0) << R.Err.toStdString();
  const QJsonObject Doc = QJsonDocument::fromJson(R.Out.toUtf8()).object();
  const QJsonObject Best = Doc[QStringLiteral("best")].toObject();
  EXPECT_EQ(Best[QStringLiteral("combination")].toString(), QStringLiteral("P-P"));
  EXPECT_EQ(Best[QStringLiteral("resistors")].toArray(), (QJsonArray{820, 1200, 2700, 3300}));
  EXPECT_NEAR(Best[QStringLiteral("delta0")].toDouble(), 0.3991, 1e-4);
  EXPECT_NEAR(Best[QStringLiteral("delta1")].toDouble(), -0.5132, 1e-4);
  EXPECT_EQ(Best[QStringLiteral("powers1")].toArray().size(), 4);
}

TEST(Ohmcalc, NoAcceptedDividerIsNoError) {
  const TRun R = Ohmcalc({"--u1", "24", "--u2", "30", "--json"});
  EXPECT_EQ(R.ExitCode, 0);
  EXPECT_EQ(R.Out.trimmed(),
            QStringLiteral("{\"inputs\": {\"U1\": 24, \"U2\": 30, \"RI\": 40000, \"PMax\": 0.125, \"DeltaMax\": 1}, "
                           "\"count\": 0, \"best\": null}"));
}

TEST(Ohmcalc, BadInputExitsWithTwo) {
  struct Case {
    QStringList Args;
    const char* ErrorPart;
  } Cases[] = {
      {{"--u1", "2000000"}, "Value 2000000 out of range 0..1000000"},
      {{"--ri", "abc"}, "Undeclared identifier 'abc'"},
      {{"--ri", "ln(0)"}, "--ri: Floating point division by zero"},  // a floating error, not a conversion error
      {{"--u2", "0"}, "U2 can't be 0."},
      {{"--u2", "5-5"}, "U2 can't be 0."},
      {{"--bogus"}, "unknown option"},
      {{"--u1"}, "needs a value"},
  };
  for (const Case& C : Cases) {
    const TRun R = Ohmcalc(C.Args);
    EXPECT_EQ(R.ExitCode, 2) << C.ErrorPart;
    EXPECT_TRUE(R.Err.contains(QLatin1String(C.ErrorPart))) << R.Err.toStdString();
    EXPECT_TRUE(R.Out.isEmpty());
  }
}

// Values as engineers write them are the numbers written out, and the output says what was
// read.
TEST(Ohmcalc, EngineeringNumbersAreTheNumbersWrittenOut) {
  const TRun Plain = Ohmcalc({"--u1", "12", "--u2", "3.3", "--ri", "10000", "--pmax", "0.25", "--delta", "0.5", "--json"});
  const TRun Engineering =
      Ohmcalc({"--u1", "12V", "--u2", "3.3V", "--ri", "10k", "--pmax", "250mW", "--delta", "0.5%", "--json"});
  ASSERT_EQ(Plain.ExitCode, 0) << Plain.Err.toStdString();
  ASSERT_EQ(Engineering.ExitCode, 0) << Engineering.Err.toStdString();
  EXPECT_EQ(Engineering.Out, Plain.Out);
  const QJsonObject Inputs = QJsonDocument::fromJson(Plain.Out.toUtf8()).object()[QStringLiteral("inputs")].toObject();
  EXPECT_EQ(Inputs[QStringLiteral("RI")].toDouble(), 10000);
  EXPECT_EQ(Inputs[QStringLiteral("U2")].toDouble(), 3.3);
  EXPECT_EQ(Inputs[QStringLiteral("DeltaMax")].toDouble(), 0.5);
  const TRun Text = Ohmcalc({"--u1", "12", "--u2", "3.3", "--ri", "10k||10k"});
  ASSERT_EQ(Text.ExitCode, 0) << Text.Err.toStdString();
  EXPECT_TRUE(Text.Out.startsWith(QStringLiteral("Inputs: U1 = 12 V, U2 = 3.3 V, RI = 5 k\u03A9,"))) << Text.Out.toStdString();
}

// A value that is not what its text says is refused, naming the option and the text.
TEST(Ohmcalc, AValueReadOtherwiseThanItSaysIsRefused) {
  struct Case {
    QStringList Args;
    const char* ErrorPart;
  } Cases[] = {
      {{"--u1", "%7"}, "--u1 '%7': '%7' gives no value"},
      {{"--u1", "x"}, "--u1 'x'"},
      {{"--u1", "*5"}, "--u1 '*5'"},
      {{"--ri", "10 kilo"}, "--ri '10 kilo': 'kilo' after the value is ignored"},
      {{"--u2", "12 34"}, "'34' after the value is ignored"},
      {{"--u2", "3,3"}, "--u2 '3,3': ',' groups digits"},
  };
  for (const Case& C : Cases) {
    const TRun R = Ohmcalc(C.Args);
    EXPECT_EQ(R.ExitCode, 2) << C.ErrorPart;
    EXPECT_TRUE(R.Err.contains(QLatin1String(C.ErrorPart))) << R.Err.toStdString();
    EXPECT_TRUE(R.Out.isEmpty());
  }
}

TEST(Ohmcalc, HelpDocumentsEveryOption) {
  const TRun R = Ohmcalc({"--help"});
  EXPECT_EQ(R.ExitCode, 0);
  for (const char* Option : {"--u1", "--u2", "--ri", "--pmax ", "--delta", "--pmax1", "--json", "--locale", "--version"})
    EXPECT_TRUE(R.Out.contains(QLatin1String(Option))) << Option;
  // The notation, with examples.
  for (const char* Example : {"4k7 = 4700", "0R47 = 0.47", "100m = 0.1", "'10k||22k'"})
    EXPECT_TRUE(R.Out.contains(QLatin1String(Example))) << Example;
}

// The version comes from the block the build embeds in the program itself.
TEST(Ohmcalc, VersionComesFromTheEmbeddedBlock) {
  const TRun R = Ohmcalc({"--version"});
  EXPECT_EQ(R.ExitCode, 0);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^ohmcalc \\(Ohmbridge\\) \\d+\\.\\d+\\.\\d+\n")).match(R.Out).hasMatch())
      << R.Out.toStdString();
}

// A result that never reached its file must not look like success to a script.
TEST(Ohmcalc, AFailedWriteIsReportedAndExitsWithThree) {
  for (const QStringList& Args : {QStringList{}, QStringList{"--json"}, QStringList{"--help"}}) {
    const TRun R = Ohmcalc(Args, QStringLiteral("/dev/full"));
    EXPECT_EQ(R.ExitCode, 3) << Args.join(' ').toStdString();
    EXPECT_TRUE(R.Err.contains(QStringLiteral("the result could not be written: Error Code 28 - No space left on device")))
        << R.Err.toStdString();
  }
}
