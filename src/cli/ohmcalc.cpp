// ohmcalc: the divider search from the command line, for scripts and for machines
// without a desktop. Reads the same five expressions as the window and prints the
// counter and the best divider.
#include "base/calc/uDivider.h"
#include "base/core/uExceptions.h"
#include "base/expr/uFieldReading.h"
#include "base/expr/uFunctions.h"
#include "base/expr/uInputFormat.h"
#include "base/format/uOutputFormat.h"
#include "base/framework/uProjectInfo.h"
#include "base/messages/uMsg.h"

#include <QStringList>
#include <cerrno>
#include <cstdio>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitBadInput = 2;
constexpr int ExitWriteFailed = 3;

const char* const Usage =
    "Usage: ohmcalc [OPTION]...\n"
    "Search the best voltage divider made of four E12 resistors (100 ohm to 8.2 kohm).\n"
    "Every value is an arithmetic expression such as 2*12, sqrt(324), 3!, max or min.\n"
    "\n"
    "  --u1 EXPR     input voltage in V (default 24)\n"
    "  --u2 EXPR     wanted output voltage in V (default 18, must not be 0)\n"
    "  --ri EXPR     load resistance in ohm (default 40000)\n"
    "  --pmax EXPR   largest power per resistor in W (default 0.125)\n"
    "  --delta EXPR  largest error of the output voltage in % (default 1)\n"
    "                every value lies in 0..1000000\n"
    "  --pmax1       check the power limit with the load connected (default: without)\n"
    "  --json        print one JSON object with machine-format numbers\n"
    "  --locale      read and write numbers with the user's locale (decimal and\n"
    "                thousand separators) instead of '.' and ','\n"
    "  --help        show this help and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "Numbers as engineers write them:\n"
    "  10k = 10000, 2M2 = 2200000, 4k7 = 4700, 1k05 = 1050, 100m = 0.1, 2u2 = 0.0000022,\n"
    "  100n, 47p; 4R7 = 4.7, 0R47 = 0.47; .5 = 0.5 (prefixes p n u \u00B5 m k M G T).\n"
    "  A unit may follow a value: 3.3V, 4k7\u03A9, 125mW, 1%, 12 V.\n"
    "  a||b is a and b in parallel, a*b/(a+b): --ri '10k||22k' (quote || in a shell).\n"
    "  Example: ohmcalc --u1 12V --u2 3.3V --ri 10k --pmax 250m --delta 0.5%\n"
    "\n"
    "Every value is checked: a value that gives no number (such as 'x' or '%7'), one\n"
    "with text after it that would be ignored ('12 34', '10 kilo') or one with a\n"
    "grouping separator where no three digits follow ('3,3') is refused.\n"
    "The values as read are printed first (Inputs: ...; \"inputs\" in JSON).\n"
    "\n"
    "Exit status: 0 when the search ran (also when no divider is acceptable),\n"
    "2 for a bad option or value, 3 when the result could not be written.\n";

struct TInputField {
  const char* Option;
  const char* Name;
  Extended Default;
  const char* Unit;
  QString Text;
  Extended Value = 0;
};

// The values as read, first in the output: what the search was given is never a guess.
QString HumanInputs(const TInputField (&Fields)[5], TOutputFormat Format) {
  QStringList Parts;
  for (const TInputField& F : Fields)
    Parts << QLatin1String(F.Name) + QStringLiteral(" = ") + EngineeringText(F.Value, QString::fromUtf8(F.Unit), Format);
  return QStringLiteral("Inputs: ") + Parts.join(QStringLiteral(", ")) + QLatin1Char('\n');
}

QString JsonInputs(const TInputField (&Fields)[5]) {
  QStringList Parts;
  for (const TInputField& F : Fields)
    Parts << QLatin1Char('"') + QLatin1String(F.Name) + QStringLiteral("\": ") + FloatToText(F.Value, ofIO);
  return QStringLiteral("\"inputs\": {") + Parts.join(QStringLiteral(", ")) + QStringLiteral("}, ");
}

// The reason of the first write to standard output that failed; 0 while all went well.
int OutputError = 0;

void Print(const QString& Text, FILE* Stream = stdout) {
  const QByteArray Bytes = Text.toUtf8();
  errno = 0;
  const size_t Written = std::fwrite(Bytes.constData(), 1, size_t(Bytes.size()), Stream);
  if (Written != size_t(Bytes.size()) && Stream == stdout && OutputError == 0) OutputError = errno ? errno : EIO;
}

// A result that did not reach its file (a full disk, a closed pipe) must not look like
// success to the script that called us; the stream is flushed here, where the failure can
// still be told.
int FinishOutput(int ExitCode) {
  errno = 0;
  if (std::fflush(stdout) != 0 && OutputError == 0) OutputError = errno ? errno : EIO;
  if (OutputError == 0 && std::ferror(stdout)) OutputError = EIO;
  if (OutputError == 0) return ExitCode;
  Print(QStringLiteral("ohmcalc: the result could not be written: %1\n").arg(ErrorCodeToStr(uint32_t(OutputError))),
        stderr);
  return ExitWriteFailed;
}

QString HumanReport(const TDividerResult& R, TOutputFormat Format) {
  QString Out = QStringLiteral("Accepted variants: ") + IntToText(R.Count, ofIO) + QLatin1Char('\n');
  if (R.Count == 0) return Out;
  const int32_t Index[4] = {R.I, R.J, R.K, R.L};
  const char* const Names[4] = {"1A", "1B", "2A", "2B"};
  Out += QStringLiteral("Combination: ") + CombinationText(R.Code) + QLatin1Char('\n');
  for (int N = 0; N < 4; ++N)
    Out += QStringLiteral("R%1 = %2 \u03A9\n").arg(QLatin1String(Names[N]), IntToText(ResistorValues[Index[N]], 0, Format));
  for (int Case = 0; Case < 2; ++Case) {
    Out += (Case == 0 ? QStringLiteral("Without load: \u03B40 = ") : QStringLiteral("With load: \u03B41 = ")) +
           FloatToText(R.Delta[Case], Format) + QStringLiteral(" %\n");
    for (int N = 0; N < 4; ++N)
      Out += QStringLiteral("  P%1 = %2 W\n").arg(QLatin1String(Names[N]), FloatToText(R.Power[Case][N], Format));
  }
  return Out;
}

QString JsonReport(const TDividerResult& R, const TInputField (&Fields)[5]) {
  QString Out = QStringLiteral("{") + JsonInputs(Fields) + QStringLiteral("\"count\": ") + IntToText(R.Count, ofIO);
  if (R.Count == 0) return Out + QStringLiteral(", \"best\": null}\n");
  const int32_t Index[4] = {R.I, R.J, R.K, R.L};
  Out += QStringLiteral(", \"best\": {\"combination\": \"") + CombinationText(R.Code) + QStringLiteral("\", \"resistors\": [");
  for (int N = 0; N < 4; ++N) Out += (N ? QStringLiteral(", ") : QString()) + IntToText(ResistorValues[Index[N]], ofIO);
  Out += QLatin1Char(']');
  for (int Case = 0; Case < 2; ++Case) {
    Out += (Case == 0 ? QStringLiteral(", \"delta0\": ") : QStringLiteral(", \"delta1\": ")) +
           FloatToText(R.Delta[Case], ofIO);
    Out += Case == 0 ? QStringLiteral(", \"powers0\": [") : QStringLiteral(", \"powers1\": [");
    for (int N = 0; N < 4; ++N) Out += (N ? QStringLiteral(", ") : QString()) + FloatToText(R.Power[Case][N], ofIO);
    Out += QLatin1Char(']');
  }
  return Out + QStringLiteral("}}\n");
}

}  // namespace

int main(int argc, char** argv) {
  MessagesToStdErr = true;
  LoadLocaleSettings();
  RegisterBuiltinFunctions();

  TInputField Fields[] = {{"--u1", "U1", 24, "V", {}},
                          {"--u2", "U2", 18, "V", {}},
                          {"--ri", "RI", 40000, "\u03A9", {}},
                          {"--pmax", "PMax", 0.125L, "W", {}},
                          {"--delta", "DeltaMax", 1, "%", {}}};
  bool PMax1 = false, Json = false, Locale = false;

  for (int A = 1; A < argc; ++A) {
    const QString Arg = QString::fromLocal8Bit(argv[A]);
    if (Arg == QLatin1String("--help")) {
      Print(QString::fromUtf8(Usage));
      return FinishOutput(ExitOk);
    }
    if (Arg == QLatin1String("--version")) {
      // From the version block the build embeds in this very program.
      Print(GetProjectInfoValue(piInternalName) + QStringLiteral(" (") + GetProjectInfoValue(piProductName) +
            QStringLiteral(") ") + GetProjectInfoValue(piProductVersion) + QLatin1Char('\n') +
            GetProjectInfoValue(piLegalCopyright) + QLatin1Char('\n'));
      return FinishOutput(ExitOk);
    }
    if (Arg == QLatin1String("--pmax1")) { PMax1 = true; continue; }
    if (Arg == QLatin1String("--json")) { Json = true; continue; }
    if (Arg == QLatin1String("--locale")) { Locale = true; continue; }
    TInputField* Field = nullptr;
    QString Value;
    bool HasValue = false;
    for (TInputField& F : Fields) {
      const QString Option = QLatin1String(F.Option);
      if (Arg == Option) {
        Field = &F;
      } else if (Arg.startsWith(Option + QLatin1Char('='))) {
        Field = &F;
        Value = Arg.mid(Option.size() + 1);
        HasValue = true;
      }
    }
    if (!Field) {
      Print(QStringLiteral("ohmcalc: unknown option '%1'; see ohmcalc --help\n").arg(Arg), stderr);
      return ExitBadInput;
    }
    if (!HasValue) {
      if (A + 1 >= argc) {
        Print(QStringLiteral("ohmcalc: option '%1' needs a value\n").arg(Arg), stderr);
        return ExitBadInput;
      }
      Value = QString::fromLocal8Bit(argv[++A]);
    }
    Field->Text = Value;
  }

  const TInputFormat InputFormat = Locale ? ifDisplay : ifIO;
  // Strict where the window only marks the field: a script has nobody to look at a mark,
  // and a value that is not what its text says gives a plausible wrong answer.
  for (TInputField& F : Fields) {
    try {
      const TFieldReading Reading = ReadField(F.Text, InputFormat, 0, F.Default, 1000000);
      if (!Reading.Error.isEmpty()) throw EConvertError(Reading.Error);
      if (Reading.Misleading()) {
        Print(QStringLiteral("ohmcalc: %1 '%2': %3\n").arg(QLatin1String(F.Option), F.Text, Reading.Explanation), stderr);
        return ExitBadInput;
      }
      F.Value = Reading.Value;
    } catch (const Exception& E) {
      Print(QStringLiteral("ohmcalc: %1: %2\n").arg(QLatin1String(F.Option), E.Message), stderr);
      return ExitBadInput;
    }
  }
  if (Fields[1].Value == 0) {
    ShowWarning(QStringLiteral("U2 can't be 0."));
    return ExitBadInput;
  }

  const TDividerResult Result =
      SearchDivider(Fields[0].Value, Fields[1].Value, Fields[2].Value, Fields[3].Value, Fields[4].Value, PMax1 ? 1 : 0);
  try {
    const TOutputFormat Format = Locale ? ofDisplay : ofIO;
    Print(Json ? JsonReport(Result, Fields) : HumanInputs(Fields, Format) + HumanReport(Result, Format));
  } catch (const Exception& E) {
    Print(QStringLiteral("ohmcalc: %1\n").arg(E.Message), stderr);
    return ExitBadInput;
  }
  return FinishOutput(ExitOk);
}
