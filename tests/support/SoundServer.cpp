#include "support/SoundServer.h"

#include "base/sound/uWave.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <thread>

int32_t TRecording::Peak(int32_t Channel) const {
  int32_t Peak = 0;
  for (size_t I = size_t(Channel); I < Samples.size(); I += 2) Peak = std::max(Peak, std::abs(int32_t(Samples[I])));
  return Peak;
}

double TRecording::Rms(int32_t Channel) const {
  double Sum = 0;
  for (size_t I = size_t(Channel); I < Samples.size(); I += 2) Sum += double(Samples[I]) * Samples[I];
  return Frames() ? std::sqrt(Sum / double(Frames())) : 0;
}

std::pair<int64_t, int64_t> TRecording::Audible(int32_t Threshold) const {
  int64_t First = -1, Last = -1;
  for (int64_t F = 0; F < Frames(); ++F)
    if (std::abs(int32_t(Samples[size_t(2 * F)])) > Threshold || std::abs(int32_t(Samples[size_t(2 * F + 1)])) > Threshold) {
      if (First < 0) First = F;
      Last = F + 1;
    }
  return {First, Last};
}

bool TSoundServer::Start(QString& Why) {
  if (!FDir.isValid()) {
    Why = QStringLiteral("no temporary folder");
    return false;
  }
  const QString Dir = FDir.path();
  const QString Socket = Dir + QStringLiteral("/native");
  FDaemon = std::make_unique<QProcess>();
  QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
  Env.insert(QStringLiteral("HOME"), Dir);
  Env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Dir);
  Env.insert(QStringLiteral("XDG_CONFIG_HOME"), Dir + QStringLiteral("/config"));
  Env.remove(QStringLiteral("PULSE_SERVER"));
  Env.remove(QStringLiteral("DISPLAY"));
  FDaemon->setProcessEnvironment(Env);
  FDaemon->setStandardOutputFile(QProcess::nullDevice());
  FDaemon->setStandardErrorFile(Dir + QStringLiteral("/daemon.log"));
  FDaemon->start(QStringLiteral("pulseaudio"),
                 {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                  QStringLiteral("--use-pid-file=no"), QStringLiteral("--system=no"), QStringLiteral("--realtime=no"),
                  QStringLiteral("--high-priority=no"), QStringLiteral("--disable-shm=yes"), QStringLiteral("-L"),
                  QStringLiteral("module-native-protocol-unix socket=") + Socket + QStringLiteral(" auth-anonymous=1"),
                  QStringLiteral("-L"),
                  QStringLiteral("module-null-sink sink_name=rec rate=44100 channels=2 format=s16le norewinds=1")});
  if (!FDaemon->waitForStarted(5000)) {
    Why = QStringLiteral("pulseaudio does not start: ") + FDaemon->errorString();
    return false;
  }
  qputenv("PULSE_SERVER", (QStringLiteral("unix:") + Socket).toLocal8Bit());
  // Up once a client gets through.
  const QDeadlineTimer Deadline(10000);
  while (!Deadline.hasExpired()) {
    if (QFile::exists(Socket)) {
      pa_sample_spec SampleFormat{PA_SAMPLE_S16LE, ServerRate, 2};
      int Error = 0;
      if (pa_simple* S = pa_simple_new(nullptr, "probe", PA_STREAM_RECORD, "rec.monitor", "probe", &SampleFormat, nullptr,
                                       nullptr, &Error)) {
        pa_simple_free(S);
        return true;
      }
    }
    if (FDaemon->state() != QProcess::Running) break;
    QThread::msleep(50);
  }
  QFile Log(Dir + QStringLiteral("/daemon.log"));
  Log.open(QIODevice::ReadOnly);
  Why = QStringLiteral("pulseaudio is not reachable: ") + QString::fromLocal8Bit(Log.readAll());
  return false;
}

void TSoundServer::Stop() {
  if (!FDaemon) return;
  FDaemon->terminate();
  if (!FDaemon->waitForFinished(3000)) {
    FDaemon->kill();
    FDaemon->waitForFinished(3000);
  }
  FDaemon.reset();
}

TRecording TSoundServer::Record(const std::function<void()>& Action, uint32_t Ms) {
  TRecording R;
  pa_sample_spec SampleFormat{PA_SAMPLE_S16LE, ServerRate, 2};
  // Small fragments: the recording starts close to the action.
  pa_buffer_attr Attr{uint32_t(-1), uint32_t(-1), uint32_t(-1), uint32_t(-1), ServerRate * 4 / 100};
  int Error = 0;
  pa_simple* S = pa_simple_new(nullptr, "recorder", PA_STREAM_RECORD, "rec.monitor", "monitor", &SampleFormat, nullptr, &Attr,
                               &Error);
  if (!S) return R;
  R.Samples.resize(size_t(uint64_t(ServerRate) * Ms / 1000) * 2);
  std::thread Reader([&] {
    if (pa_simple_read(S, R.Samples.data(), R.Samples.size() * sizeof(int16_t), &Error) < 0) R.Samples.clear();
  });
  Action();
  Reader.join();
  pa_simple_free(S);
  return R;
}

void SetNoSoundServer() {
  qputenv("PULSE_SERVER", QByteArrayLiteral("unix:/nonexistent/ohmbridge-no-sound-server"));
}

QByteArray ToneWave(uint32_t Ms, int16_t Level, double Hz) {
  TWave W(1, 16, ServerRate);
  const uint32_t Frames = ServerRate * Ms / 1000;
  W.SetSampleCount(Frames);
  for (uint32_t I = 0; I < Frames; ++I) {
    const auto V = int16_t(std::lround(Level * std::sin(2 * M_PI * Hz * I / ServerRate)));
    W.Data()[2 * I] = uint8_t(V & 0xFF);
    W.Data()[2 * I + 1] = uint8_t(uint16_t(V) >> 8);
  }
  return W.Image();
}
