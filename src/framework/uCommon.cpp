#include "framework/uCommon.h"

#include "framework/uStart.h"
#include "settings/uDIniFile.h"

#include <algorithm>
#include <array>
#include <climits>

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

// --- TCommonMenu ---------------------------------------------------------------------

namespace {
TCommonMenu CommonMenuObject;
}  // namespace

TCommonMenu* const CommonMenu = &CommonMenuObject;

void TCommonMenu::RWCommon(bool Save) {
  if (!MainIni) return;
  RWLegacyKeys(*MainIni, Save);
  RWStatistics(*MainIni, Save);
  RWGlobalParams(*MainIni, Save);
  MainIni->RWDateTime(OptionsSection, QStringLiteral("LastUpdate"), LastUpdate, Save);
}

// The File, Options and Help items come with the menu look; until then the menu
// stays as the form made it.
void TCommonMenu::CreateCommonMenu(QWidget* /*Menu*/) {}

// The options dialog comes later; until then the options are edited in the file.
void TCommonMenu::GlobalOptions1Click() {}
