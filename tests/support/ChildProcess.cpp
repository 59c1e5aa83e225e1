#include "support/ChildProcess.h"

#include "base/core/uServices.h"
#include "base/messages/uMsg.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t StartChild() {
  const pid_t Child = fork();
  if (Child == 0) {
    MainLog = nullptr;
    MessageDialogHook = nullptr;
  }
  return Child;
}

int WaitForExit(pid_t Child) {
  int Status = 0;
  if (waitpid(Child, &Status, 0) != Child) return -1;
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
}

void Send(int Fd) {
  if (write(Fd, "x", 1) != 1) _exit(1);
}

bool Receive(int Fd) {
  char Byte;
  return read(Fd, &Byte, 1) == 1;
}

}  // namespace

void SkipChild() { _exit(ChildSkipped); }

int RunInChild(TChildUser User, const std::function<QString()>& Step) {
  const pid_t Child = StartChild();
  if (Child < 0) return -1;
  if (Child == 0) {
    if (User == TChildUser::Unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(UnprivilegedId) != 0 || setuid(UnprivilegedId) != 0))
      SkipChild();
    const QString Failure = Step();
    if (!Failure.isEmpty()) std::fprintf(stderr, "child: %s\n", qPrintable(Failure));
    _exit(Failure.isEmpty() ? 0 : 1);
  }
  return WaitForExit(Child);
}

bool LimitFileSize(uint64_t Bytes) {
  // The signal would end the process instead of failing the write.
  signal(SIGXFSZ, SIG_IGN);
  const rlimit Limit{rlim_t(Bytes), rlim_t(Bytes)};
  return setrlimit(RLIMIT_FSIZE, &Limit) == 0;
}

void TWriterSignals::Ready() { Send(FReadyFd); }
void TWriterSignals::Saved() { Send(FSavedFd); }

bool TRandomKiller::Kill(const std::function<void(TWriterSignals&)>& Writer, bool AfterOneSave) {
  int Ready[2], Saved[2];
  if (pipe(Ready) != 0 || pipe(Saved) != 0) {
    ADD_FAILURE() << "no pipe";
    return false;
  }
  const pid_t Child = StartChild();
  if (Child == 0) {
    close(Ready[0]);
    close(Saved[0]);
    TWriterSignals Signals(Ready[1], Saved[1]);
    Writer(Signals);
    _exit(1);
  }
  close(Ready[1]);
  close(Saved[1]);
  // The read ends stay open until the writer is dead: a signal into a closed pipe
  // would end it too.
  const bool Started = Child > 0 && Receive(Ready[0]) && (!AfterOneSave || Receive(Saved[0]));
  if (Child > 0) {
    if (Started) usleep(useconds_t(FRandom() % uint32_t(FWindow.count())));
    kill(Child, SIGKILL);
    WaitForExit(Child);
  }
  close(Ready[0]);
  close(Saved[0]);
  if (!Started) ADD_FAILURE() << (Child > 0 ? "the writer ended before it was ready" : "no child process");
  return Started;
}
