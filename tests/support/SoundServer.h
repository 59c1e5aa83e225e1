// A PulseAudio daemon of the test's own: its own runtime folder, one null sink, no other
// clients. Whatever the program plays arrives at the sink's monitor, which the test
// records, so a test hears what the user would.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

constexpr uint32_t ServerRate = 44100;  // the sink's rate: 16-bit stereo at 44.1 kHz

// Interleaved stereo 16-bit samples as the sink played them.
struct TRecording {
  std::vector<int16_t> Samples;
  int32_t Peak(int32_t Channel) const;
  double Rms(int32_t Channel) const;
  // Index of the first and past the last frame louder than Threshold on either channel
  // (both -1 for none).
  std::pair<int64_t, int64_t> Audible(int32_t Threshold) const;
  int64_t Frames() const { return int64_t(Samples.size() / 2); }
};

class TSoundServer {
 public:
  TSoundServer() = default;
  ~TSoundServer() { Stop(); }

  // Starts the daemon and points PULSE_SERVER of this process at it; false with the
  // reason when it does not come up.
  bool Start(QString& Why);
  void Stop();
  // Starts recording the monitor, runs Action, and records for Ms milliseconds from then.
  TRecording Record(const std::function<void()>& Action, uint32_t Ms);

 private:
  QTemporaryDir FDir;
  std::unique_ptr<QProcess> FDaemon;
};

// A mono 16-bit wave file image at the server's rate: a sine of Hz at Level, Ms long.
QByteArray ToneWave(uint32_t Ms, int16_t Level, double Hz = 1000);

// Points PULSE_SERVER at a socket where no server listens.
void SetNoSoundServer();
