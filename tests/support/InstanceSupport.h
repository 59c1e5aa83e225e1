// A later start of the program inside the test's own process.
#pragma once

#include "gui/platform/uSingleInstance.h"
#include "support/GuiTestSupport.h"

#include <atomic>
#include <thread>

// The later start waits for the first instance's acknowledgement, which this thread's
// event loop sends when the first instance lives here too: the claim runs on a thread of
// its own while the loop spins.
inline TInstanceCheck ClaimAsLaterStart(const TInstanceChannel& Channel, const QString& CommandLine,
                                        QString& Reason) {
  std::atomic<bool> Done = false;
  TInstanceCheck Result = icFailed;
  std::thread Start([&] {
    std::unique_ptr<TInstanceServer> Server;
    Result = ClaimSingleInstance(Channel, CommandLine, nullptr, Server, Reason);
    Server.reset();  // a start that became the first here ends at once
    Done = true;
  });
  SpinUntil([&] { return Done.load(); }, 60000);
  Start.join();
  return Result;
}
