// The mouse cursor of long operations: the application-starting cursor (arrow with
// hourglass) while work goes on in the background, the hourglass while the user
// has to wait, and the default again at the end.
#pragma once

#include <cstdint>
#include <functional>

// Plays Windows sound Index (0 is the default beep). The sound unit installs itself
// here; while the slot is empty, EndLongOperation plays nothing.
extern std::function<void(int32_t Index)> PlayWindowsSoundHook;

// Without a GUI application object, or off the GUI thread, the cursor is left alone.
void BeginLongOperation(bool Background);
// Sound true plays Windows sound 0 first; the cursor returns to the default.
void EndLongOperation(bool Sound);
