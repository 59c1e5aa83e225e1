// Program sound events: named sounds that other units register and play with a
// stereo position. For now only the list of events and the play request exist;
// the request is logged at debug level and produces no sound yet.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

struct TSound {
  bool Enabled = false;
  QString Name;             // event name, also the ini key
  QString FileName;         // the wave file
  QString DefaultFileName;  // "Sounds/" + Name + ".wav", empty for "Warning"
};

// Process-wide list of the registered events, in registration order.
extern std::vector<TSound> Sounds;

// Appends one event per name, enabled unless Disabled.
void AddSounds(const QStringList& Names, bool Disabled);
// Plays event Index placed at X of a screen Width wide (0 = far left).
// An unknown index does nothing.
void PlayEventSound(int32_t Index, int32_t X, int32_t Width);

// The desktop's event sound Index (0 "SystemAsterisk", 2 "SystemHand", 3 ".Default",
// 4 "SystemExclamation", 12 "SystemQuestion", …). Until the sound theme player exists the
// request is only written to the log at debug level.
void PlayWindowsSound(int32_t Index);
