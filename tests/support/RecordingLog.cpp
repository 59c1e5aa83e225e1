#include "support/RecordingLog.h"

#include <algorithm>

void TRecordingLog::Add(const QString& Line, TMessageLevel MessageLevel) {
  if (MessageLevel < Level) return;
  std::lock_guard Guard(FLock);
  Lines << Line;
  Levels.push_back(MessageLevel);
}

bool TRecordingLog::Logged(const QString& Part) const {
  std::lock_guard Guard(FLock);
  return std::any_of(Lines.begin(), Lines.end(), [&](const QString& Line) { return Line.contains(Part); });
}

void TRecordingLog::Clear() {
  std::lock_guard Guard(FLock);
  Lines.clear();
  Levels.clear();
}
