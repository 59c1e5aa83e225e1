#include "gui/platform/uTermSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

int SignalPipe[2] = {-1, -1};
std::vector<std::function<void()>> Cleanups;
std::function<void(int)> OrderlyEnd;
bool Ending = false;

// Only write(2) here: the rest waits for the event loop, which reads the pipe.
void SignalArrived(int Signal) {
  const int Saved = errno;
  const unsigned char Number = static_cast<unsigned char>(Signal);
  [[maybe_unused]] const ssize_t Written = write(SignalPipe[1], &Number, 1);
  errno = Saved;
}

void SignalRead() {
  unsigned char Number = 0;
  if (read(SignalPipe[0], &Number, 1) != 1) return;
  for (const auto& Cleanup : Cleanups) Cleanup();
  if (OrderlyEnd && !Ending) {
    Ending = true;
    OrderlyEnd(Number);
    return;
  }
  std::signal(Number, SIG_DFL);
  std::raise(Number);
}

}  // namespace

void WatchTermSignals() {
  if (SignalPipe[0] >= 0 || !QCoreApplication::instance()) return;
  if (pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* Notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(Notifier, &QSocketNotifier::activated, Notifier, [] { SignalRead(); });
  struct sigaction Action {};
  Action.sa_handler = SignalArrived;
  sigemptyset(&Action.sa_mask);
  Action.sa_flags = SA_RESTART;
  for (int Signal : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction Old {};
    if (sigaction(Signal, nullptr, &Old) == 0 && Old.sa_handler == SIG_IGN) continue;
    sigaction(Signal, &Action, nullptr);
  }
}

void AddTermSignalCleanup(std::function<void()> Cleanup) { Cleanups.push_back(std::move(Cleanup)); }

void SetTermSignalEnd(std::function<void(int Signal)> End) {
  OrderlyEnd = std::move(End);
  Ending = false;
}
