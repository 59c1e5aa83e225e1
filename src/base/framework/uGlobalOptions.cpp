#include "base/framework/uGlobalOptions.h"

#include "base/core/uServices.h"
#include "base/files/uFile.h"
#include "base/framework/uProjectInfo.h"
#include "base/settings/uDIniFile.h"

#include <algorithm>
#include <array>
#include <climits>

TDIniFile* MainIni = nullptr;

uint32_t RunCount = 0;
int64_t RunTime = 0;
uint32_t StartTick = TickCount();
int64_t LoadedRunTime = 0;

TDateTime LastUpdate = 0;

namespace {

// How a value is kept: a check box keeps only its lowest bit, the others are
// clamped into their bounds after loading.
enum TGlobalKind : uint8_t { gkCheck, gkSpin, gkColor };

struct TGlobalOptionInfo {
  const char* Name;
  TGlobalKind Kind;
  int32_t Default;
  int32_t Minimum;
  int32_t Maximum;
};

constexpr std::array<TGlobalOptionInfo, GlobalOptionCount> BuiltInOptions = {{
    {"StartMenuIcon", gkCheck, 1, 0, 0},
    {"DesktopIcon", gkCheck, 1, 0, 0},
    {"QuickLaunchIcon", gkCheck, 1, 0, 0},
    {"RunAfterStartUp", gkCheck, 0, 0, 0},
    {"ShowSplashScreenWhenApplicationStarts", gkCheck, 1, 0, 0},
    {"WindowBackgroundTexture", gkCheck, 1, 0, 0},
    {"WindowBackgroundColor", gkColor, int32_t(0xFF00000F), INT32_MIN, INT32_MAX},  // the button-face colour
    {"AutomaticallyCheckForUpdate", gkCheck, 1, 0, 0},
    {"CheckForUpdateDaysPeriod", gkSpin, 14, 0, 365},
}};

const QString GlobalSection = QStringLiteral("Global Options");
const QString OptionsSection = QStringLiteral("Options");
const QString StatisticsSection = QStringLiteral("Statistics");

// Older releases kept these two options in section "Options"; a key found there
// becomes the option's default, so it counts only while "Global Options" lacks it.
struct TLegacyKey {
  const char* Key;
  TGlobalOption Option;
};
constexpr std::array<TLegacyKey, 2> LegacyKeys = {{
    {"ViewSplashScreen", goShowSplashScreenWhenApplicationStarts},
    {"AutomaticallyCheckForUpdate", goAutomaticallyCheckForUpdate},
}};

constexpr std::array<int32_t, GlobalOptionCount> BuiltInDefaults() {
  std::array<int32_t, GlobalOptionCount> Result{};
  for (size_t I = 0; I < Result.size(); ++I) Result[I] = BuiltInOptions[I].Default;
  return Result;
}

// Constant-initialised, so that windows created during static start-up already see
// the defaults. Defaults can change at run time (legacy keys), so they live beside
// the values.
std::array<int32_t, GlobalOptionCount> Defaults = BuiltInDefaults();
std::array<int32_t, GlobalOptionCount> GlobalParams = BuiltInDefaults();

void RWLegacyKeys(TDIniFile& Ini, bool Save) {
  for (const TLegacyKey& Legacy : LegacyKeys) {
    const QString Key = QString::fromLatin1(Legacy.Key);
    if (Save)
      Ini.DeleteValue(OptionsSection, Key);
    else if (Ini.ValueExists(OptionsSection, Key))
      Defaults[Legacy.Option] = Ini.ReadNum(OptionsSection, Key, Defaults[Legacy.Option]);
  }
}

void RWGlobalParams(TDIniFile& Ini, bool Save) {
  for (size_t I = 0; I < BuiltInOptions.size(); ++I) {
    const TGlobalOptionInfo& Info = BuiltInOptions[I];
    int32_t& Value = GlobalParams[I];
    if (!Save) Value = Defaults[I];
    Ini.RWNum(GlobalSection, QString::fromLatin1(Info.Name), Value, Save);
    if (Save) continue;
    if (Info.Kind == gkCheck)
      Value &= 1;
    else
      Value = std::clamp(Value, Info.Minimum, Info.Maximum);
  }
}

}  // namespace

void InitGlobalOptions() {
  Defaults = GlobalParams = BuiltInDefaults();
  LastUpdate = 0;
}

int32_t GlobalParam(TGlobalOption Option) { return GlobalParams.at(Option); }

void SetGlobalParam(TGlobalOption Option, int32_t Value) { GlobalParams.at(Option) = Value; }

QString GlobalOptionName(TGlobalOption Option) { return QString::fromLatin1(BuiltInOptions.at(Option).Name); }

bool GetBackgroundTexture() { return GlobalParam(goWindowBackgroundTexture) != 0; }

TColor GetBackgroundColor() { return GlobalParam(goWindowBackgroundColor); }

void RWGlobalOptions(TDIniFile& Ini, bool Save) {
  RWLegacyKeys(Ini, Save);
  RWStatistics(Ini, Save);
  RWGlobalParams(Ini, Save);
  Ini.RWDateTime(OptionsSection, QStringLiteral("LastUpdate"), LastUpdate, Save);
}

void RWStatistics(TDIniFile& Ini, bool Save) {
  // Unsigned subtraction: one wrap of the 32-bit tick counter during the run is harmless.
  if (Save) RunTime = LoadedRunTime + int64_t(uint32_t(TickCount() - StartTick));
  QString Version = Save ? GetProjectInfoValue(piProductVersion) : QString();
  Ini.RWString(StatisticsSection, QStringLiteral("Version"), Version, Save);
  Ini.RWNum(StatisticsSection, QStringLiteral("RunCount"), RunCount, Save);
  Ini.RWNum(StatisticsSection, QStringLiteral("RunTime"), RunTime, Save);
  uint32_t Reads = ReadCount;
  int64_t ReadTotal = ReadBytes;
  uint32_t Writes = WriteCount;
  int64_t WriteTotal = WriteBytes;
  Ini.RWNum(StatisticsSection, QStringLiteral("ReadCount"), Reads, Save);
  Ini.RWNum(StatisticsSection, QStringLiteral("ReadBytes"), ReadTotal, Save);
  Ini.RWNum(StatisticsSection, QStringLiteral("WriteCount"), Writes, Save);
  Ini.RWNum(StatisticsSection, QStringLiteral("WriteBytes"), WriteTotal, Save);
  if (Save) return;
  ReadCount = Reads;
  ReadBytes = ReadTotal;
  WriteCount = Writes;
  WriteBytes = WriteTotal;
  ++RunCount;
  LoadedRunTime = RunTime;
}

bool AutomaticUpdateDue(TDateTime Now) {
  return GlobalParam(goAutomaticallyCheckForUpdate) != 0 &&
         Now - LastUpdate > TDateTime(GlobalParam(goCheckForUpdateDaysPeriod));
}
