// Sounds of the program: the desktop's event sounds that go with messages and the end of
// long work, and program sound events (named sounds that other units register, each with
// its wave file, played with a stereo position) with their "Sounds" dialog.
#pragma once

#include "base/sound/uWave.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct TSound {
  std::unique_ptr<TWave> Wave;  // loaded on first play
  bool Enabled = false;
  bool Used = false;
  QString Name;             // event name, also the ini key
  QString FileName;         // the wave file; a relative name is taken from the program's folders
  QString DefaultFileName;  // "Sounds/" + Name + ".wav", empty for "Warning"
};

// The dialog's working copy of one event.
struct TDSound {
  std::unique_ptr<TWave> Wave;  // a file chosen in the dialog, loaded there
  bool Enabled = false;
  bool Exists = false;
  uint32_t Length = 0;  // milliseconds
  QString FileName;
};

// Process-wide lists of the registered events, in registration order, and their copies.
extern std::vector<TSound> Sounds;
extern std::vector<TDSound> DSounds;
// Section "Sounds": "Enabled" switches every event sound; "Music" is only kept.
extern bool SoundsEnabled;
extern bool MusicEnabled;
// The dialog changed an event: from then on the options file gets every event's keys, not
// only the switches (so that it does not fill with the defaults of every event).
extern bool SoundEventsChanged;

// Appends one event per name, enabled unless Disabled.
void AddSounds(const QStringList& Names, bool Disabled);
// Plays event Index placed at X of a work area Width wide (0 = far left): louder on the
// left the further left it is. An unknown or disabled event plays nothing.
void PlayEventSound(int32_t Index, int32_t X, int32_t Width);

// The desktop's event sound Index (0 "SystemAsterisk", 2 "SystemHand", 3 ".Default",
// 4 "SystemExclamation", 12 "SystemQuestion", …) from the sound theme; an index without a
// theme sound plays nothing.
void PlayWindowsSound(int32_t Index);
// The sound theme's name for Windows sound Index, empty for none.
QString GetWindowsSoundFile(int32_t Index);
// The file of a sound: a relative name is taken beside the program; one in "Sounds/" that
// is not there comes from the installed sounds folder (SoundsDir).
QString ExpandSoundFile(const QString& FileName);
// Plays a wave file by name (a relative name is expanded); an empty name plays nothing.
void PlaySoundFile(const QString& FileName);
// Stops what plays, at once.
void StopSound();
// Reads or writes section "Sounds"; an open dialog shows what was read.
void RWSoundOptions(bool Save);
// Stops the sound, closes the dialog, writes the options and frees every wave.
void FreeSounds();
// The first play or the dialog reads section "Sounds" and keeps it registered.
void RegisterSoundOptions();

// The open "Sounds" dialog puts itself in: shown again after the options were read,
// closed when the sounds are freed.
struct TSoundsDialogHooks {
  std::function<void()> Refresh;
  std::function<void()> Close;
};
extern TSoundsDialogHooks SoundsDialogHooks;
