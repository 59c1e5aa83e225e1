// The signals that ask a program to end (SIGTERM from a session or `kill`, SIGINT from
// Ctrl+C in a terminal, SIGHUP when the terminal goes) handled in the event loop, where a
// program can still put things back and save, instead of ending it between two statements.
#pragma once

#include <functional>

// Starts watching (once; needs the application object). A signal the user's shell told the
// program to ignore stays ignored.
void WatchTermSignals();

// Runs first at every such signal, in the order added: what must be put back even if the
// program then ends at once (the display's mode).
void AddTermSignalCleanup(std::function<void()> Cleanup);

// The orderly end the first signal asks for (closing the main window saves its options);
// none, or a second signal while that end is under way, ends the program by the signal as
// it would have without us. Empty takes it away.
void SetTermSignalEnd(std::function<void(int Signal)> End);
