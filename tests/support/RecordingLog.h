// A stand-in for the main log that keeps the lines it is given, so that a test
// can check what the code under test logged. Lines may come from any thread.
#pragma once

#include "base/core/uServices.h"

#include <QStringList>

#include <mutex>
#include <vector>

class TRecordingLog : public TLogTarget {
 public:
  // Lines under Level are dropped, as the real log drops them; by default none
  // is, so that even a line at the lowest level shows.
  TMessageLevel Level = mlConfirmation;
  // The lines in the order they came, and the level of each.
  QStringList Lines;
  std::vector<TMessageLevel> Levels;

  void Add(const QString& Line, TMessageLevel MessageLevel) override;
  TMessageLevel LoggingLevel() const override { return Level; }
  // True when a line holds Part.
  bool Logged(const QString& Part) const;
  void Clear();

 private:
  mutable std::mutex FLock;
};
