#pragma once
// The program's lifecycle: what exists before the main window, what happens once it
// exists, how a second start hands its command line to the first, the run
// statistics, and the order of saving and freeing at the end.

#include "core/uTypes.h"

#include <cstdint>

class QWidget;
class TDIniFile;

// The options file; exists from the start hook to the end hook.
extern TDIniFile* MainIni;

// Run statistics ("Statistics" section). StartTick is taken when the program
// starts; LoadedRunTime is "RunTime" as the last load left it.
extern uint32_t RunCount;
extern int64_t RunTime;
extern uint32_t StartTick;
extern int64_t LoadedRunTime;

// The start hook. A second start hands its command line to the first and ends here
// with exit code 1. SkipInstanceAndLog leaves out the instance check, the log, the
// splash screen and the update check: only MainIni (and the dictionary) come.
void InitializeApplication(bool SkipInstanceAndLog);
// The post-create hook: runs the command line with the main form existing, adds the
// common menu items, refreshes the system-held global options, translates the form.
void InitializeMainForm(QWidget* Form);
// The end hook: saves the registered settings, frees the main form, MainIni and
// the log in that order.
void FinalizeApplication();

// True when this process is the first instance (also when the check could not be
// made, which is reported). Repeated calls in the first instance stay true.
bool CheckSingleInstance();

// Reads or writes the run statistics; registered through the global options.
void RWStatistics(TDIniFile& Ini, bool Save);

// Whether the automatic update check is due at Now: it is on and more than
// "CheckForUpdateDaysPeriod" days have passed since LastUpdate.
bool AutomaticUpdateDue(TDateTime Now);
