#include "gui/sound/uSounds.h"

#include "base/core/uServices.h"
#include "base/format/uOutputFormat.h"

#include <iterator>

std::vector<TSound> Sounds;

void AddSounds(const QStringList& Names, bool Disabled) {
  for (const QString& Name : Names) {
    TSound Sound;
    Sound.Enabled = !Disabled;
    Sound.Name = Name;
    if (Name != QLatin1String("Warning"))
      Sound.DefaultFileName = QStringLiteral("Sounds/") + Name + QStringLiteral(".wav");
    Sound.FileName = Sound.DefaultFileName;
    Sounds.push_back(Sound);
  }
}

void PlayEventSound(int32_t Index, int32_t X, int32_t Width) {
  if (Index < 0 || size_t(Index) >= Sounds.size()) return;
  const TSound& Sound = Sounds[size_t(Index)];
  // Until the wave player exists the request is only recorded, whether enabled or not,
  // so that a missing sound can be traced in the log.
  const QString State = Sound.Enabled ? QStringLiteral(".") : QStringLiteral(" (disabled).");
  MainLogAdd(QStringLiteral("Event sound ") + Sound.Name + QStringLiteral(" at ") + IntToText(X, ofIO) +
                 QStringLiteral(" of ") + IntToText(Width, ofIO) + State,
             mlDebug);
}

void PlayWindowsSound(int32_t Index) {
  static const char* const Names[] = {"SystemAsterisk", "Close",        "SystemHand",  ".Default",
                                      "SystemExclamation", "SystemExit", "Maximize",    "MenuCommand",
                                      "MenuPopup",      "Minimize",     "Open",        "AppGPFault",
                                      "SystemQuestion", "RestoreDown",  "RestoreUp",   "SystemStart"};
  if (Index < 0 || Index >= int32_t(std::size(Names))) return;
  MainLogAdd(QStringLiteral("Play windows sound ") + QLatin1String(Names[Index]) + QStringLiteral("."), mlDebug);
}
