// Files the program holds in memory for its whole run: saved every minute, and
// watched, so that when another program changes one the user is asked whether
// to load it again. The watch is one process-wide list, checked each time the
// application becomes active.
#pragma once

#include "base/files/uRWFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

using TWatchFileChanged = void (*)(const QString& FileName);
using TWatchFileChangedEx = std::function<void(const QString& FileName)>;

struct TWatchedFile {
  int64_t LastWriteTime = 0;  // nanoseconds since 1970 as last seen; 0 = not yet known
  QString FileName;
  bool Changed = false;  // the application itself holds unsaved changes to the file
  TWatchFileChanged OnChange = nullptr;
  TWatchFileChangedEx OnChangeEx;
};

// The watched files in the order they were added.
extern std::vector<TWatchedFile> WatchedFiles;

// Application activation is a GUI event: the GUI layer puts a hook here that runs
// CheckWatchedFiles whenever the application becomes active. The first
// WatchAddFile installs it; FreeWatchedFiles removes it.
struct TWatchActivationHook {
  virtual ~TWatchActivationHook() = default;
  virtual void Install() = 0;
  virtual void Remove() = 0;
};
extern TWatchActivationHook* WatchActivationHook;

// The time is taken now when the file exists, else at its first sighting.
// A plain OnChange is set on the entry itself.
void WatchAddFile(const QString& FileName, const TWatchFileChangedEx& OnChangeEx);
// Removes the first entry naming the same file; nothing happens without one.
void WatchRemoveFile(const QString& FileName);
// Asks about every watched file whose last-write time changed and reloads the
// ones the user agrees to. A call during a pass (an activation while a question
// is open) only makes one more pass follow. Exceptions of the callbacks are
// logged and the pass goes on.
void CheckWatchedFiles();
// Program end: removes the activation hook and empties the list.
void FreeWatchedFiles();

class TDFile : public TRWFile {
 public:
  // The save timer runs from here on, where the thread has an event loop.
  TDFile();
  // Stops the timer and ends the watch; does not save (descendants that must save
  // do so in their own destructor).
  ~TDFile() override;

  // Unwatched while writing, so that the program's own write is not taken for an
  // outside change, and watched again afterwards, even when writing failed (the
  // exception then goes on to the caller).
  void AutoSave();

  uint32_t SaveInterval() const { return FSaveInterval; }
  void SetSaveInterval(uint32_t Value);

 private:
  uint32_t FSaveInterval = 60000;  // milliseconds
  std::unique_ptr<QTimer> FTimer;
};
