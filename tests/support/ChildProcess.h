// Steps that must run in a process of their own: as another user, or as a writer
// killed at a random moment. The child starts without the parent's log and message
// dialog (what it would record there nobody could read) and never returns into
// the test program.
#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <sys/types.h>

// The exit code of a child whose step can not run here.
inline constexpr int ChildSkipped = 77;
// Ends the child with ChildSkipped.
[[noreturn]] void SkipChild();

// User and group "nobody".
inline constexpr uid_t UnprivilegedId = 65534;

enum class TChildUser {
  Same,
  // UnprivilegedId when the tests run as root: root reads and writes every file,
  // so a permission fault shows only to another user. The child skips when it
  // can not change.
  Unprivileged,
};

// Runs Step in a child process. The result is its exit code: 0 when Step returned
// an empty text, 1 when it returned what failed (printed on standard error), or
// 128 + the number of the signal that ended it.
int RunInChild(TChildUser User, const std::function<QString()>& Step);

// In a child: from now on every write that would make a file longer than Bytes
// fails (EFBIG), as on a full disk. False when the limit could not be set.
bool LimitFileSize(uint64_t Bytes);

// What a writer in a child process tells the test.
class TWriterSignals {
 public:
  TWriterSignals(int ReadyFd, int SavedFd) : FReadyFd(ReadyFd), FSavedFd(SavedFd) {}
  // Set up, the writing starts now.
  void Ready();
  // One save is complete.
  void Saved();

 private:
  int FReadyFd, FSavedFd;
};

// Kills writers at random moments. The moments spread over Window from the
// writer's start; a window of a few save times hits every step of a save however
// fast this machine (or a sanitizer build) is.
class TRandomKiller {
 public:
  TRandomKiller(std::chrono::microseconds Window, uint32_t Seed) : FWindow(Window), FRandom(Seed) {}
  // Starts Writer in a child process, where it writes until it is killed, and kills
  // it with SIGKILL within the window after it is Ready (after its first Saved as
  // well with AfterOneSave). False, with the test failed, when the child could not
  // be started or ended before it said so.
  bool Kill(const std::function<void(TWriterSignals&)>& Writer, bool AfterOneSave = false);

 private:
  std::chrono::microseconds FWindow;
  std::mt19937 FRandom;
};
