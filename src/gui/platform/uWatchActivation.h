// Connects the check of the watched files to the application becoming active.
#pragma once

// Puts the activation hook into WatchActivationHook; the start hook calls it once
// the application object exists. The connection itself is made by the first
// WatchAddFile.
void InitWatchActivation();
