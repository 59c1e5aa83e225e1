// Parts of a test program that a test starts as a child process of its own (a
// second start of the program, a writer to be killed). They are no tests: the
// test program's main runs one when it is started as
//   <program> --ohm-child=NAME
// and ends with its result, before the test framework sees the command line.
#pragma once

// The start of the argument that names the child.
inline constexpr char TestChildOption[] = "--ohm-child=";

using TTestChild = int (*)();
// For OHM_TEST_CHILD; a second child of the same name ends the program at start.
bool RegisterTestChild(const char* Name, TTestChild Child);

// OHM_TEST_CHILD(Name) { ...; return ExitCode; }
#define OHM_TEST_CHILD(Name)                                                                        \
  static int OhmTestChild_##Name();                                                                 \
  [[maybe_unused]] static const bool OhmTestChildRegistered_##Name =                                \
      RegisterTestChild(#Name, &OhmTestChild_##Name);                                               \
  static int OhmTestChild_##Name()
