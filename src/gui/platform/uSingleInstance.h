// One running copy of the program per user and program file. The first start
// listens on a Unix-domain socket in a folder only this user can enter; a later
// start hands its command line over that socket and ends. A lock file beside the
// socket decides which start is the first, so a socket left behind by a killed
// first instance is simply taken over by the next start.
//
// The wire format is one frame per connection: the length of the text in bytes
// (32 bits, little-endian), then the text in UTF-8. What arrives is only ever a
// command line for ReadCommandLine; anything else is dropped and logged.
#pragma once

#include "base/core/uTypes.h"

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;

// Largest text a frame may carry, in bytes.
constexpr uint32_t InstanceMessageLimit = 65536;
// A client that has not sent its whole frame by then is dropped (milliseconds).
constexpr int32_t InstanceClientTimeout = 2000;

// Where the socket and its lock live: Folder ends with "/"; the files are
// Folder + Name + ".socket" and Folder + Name + ".lock".
struct TInstanceChannel {
  QString Folder;
  QString Name;
  QString SocketFileName() const { return Folder + Name + QStringLiteral(".socket"); }
  QString LockFileName() const { return Folder + Name + QStringLiteral(".lock"); }
};

// The folder under $XDG_RUNTIME_DIR (or $TMPDIR, else /tmp, with the user id in
// its name) and a name hashed from the program's path, so that two copies of the
// program in different places do not take each other for the first instance.
TInstanceChannel DefaultInstanceChannel(const QString& ProgramFileName, const QString& InternalName);

// Creates Folder (mode 0700) when missing; false with Reason when it is not a real
// folder (a link is refused), not ours, or open to anybody else.
bool UsePrivateFolder(const QString& Folder, QString& Reason);

// The frame of one command line.
QByteArray InstanceFrame(const QString& CommandLine);

using TCommandLineReceived = std::function<void(const QString& CommandLine)>;

// The first instance's side: accepts connections of the same user inside the event
// loop, reads one frame from each without ever blocking, and hands every valid
// command line to OnReceived from the event loop (never from inside the read).
// Destroying it removes the socket and releases the lock.
class TInstanceServer : public QObject {
 public:
  TInstanceServer(int ListenFd, int LockFd, const QString& SocketFileName, TCommandLineReceived OnReceived);
  ~TInstanceServer() override;
  TInstanceServer(const TInstanceServer&) = delete;
  TInstanceServer& operator=(const TInstanceServer&) = delete;

  void SetClientTimeout(int32_t Milliseconds) { FClientTimeout = Milliseconds; }
  int32_t ClientCount() const { return int32_t(FClients.size()); }

 private:
  struct TClient;
  void AcceptClients();
  void ReadClient(TClient* Client);
  void DropClient(TClient* Client, const QString& Reason);
  void CloseClient(TClient* Client);
  void Deliver(const QString& CommandLine);

  int FListenFd;
  int FLockFd;
  QString FSocketFileName;
  TCommandLineReceived FOnReceived;
  QSocketNotifier* FNotifier;
  int32_t FClientTimeout = InstanceClientTimeout;
  std::vector<std::unique_ptr<TClient>> FClients;
};

enum TInstanceCheck : uint8_t {
  icFirst,   // this is the first instance; Server listens
  icSent,    // another instance runs and has been handed CommandLine
  icFailed   // the check could not be made (Reason says why)
};

// Takes the lock and listens (icFirst), or sends CommandLine to the instance that
// holds the lock (icSent). A start that finds the lock taken but nobody listening
// yet (the first is still starting) tries again for a few seconds.
TInstanceCheck ClaimSingleInstance(const TInstanceChannel& Channel, const QString& CommandLine,
                                   const TCommandLineReceived& OnReceived, std::unique_ptr<TInstanceServer>& Server,
                                   QString& Reason);
