// One running copy of the program per user and program file. The first start
// listens on a Unix-domain socket in a folder only this user can enter; a later
// start hands its command line over that socket and ends. A lock file beside the
// socket decides which start is the first, so a socket left behind by a killed
// first instance is simply taken over by the next start.
//
// The wire format is one frame per connection: the length of the text in bytes
// (32 bits, little-endian), then the text in UTF-8. The first instance answers a
// frame it accepted with one acknowledgement byte, so a later start knows whether
// its command line arrived. What arrives is only ever a command line for
// ReadCommandLine; anything else is dropped and logged.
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
// How long a later start waits for the first instance to acknowledge its frame.
constexpr int32_t InstanceAckTimeout = 5000;
// The byte that acknowledges a frame.
constexpr char InstanceAck = 0x06;

// Where the socket and its lock live: Folder ends with "/"; the files are
// Folder + Name + ".socket" and Folder + Name + ".lock".
struct TInstanceChannel {
  QString Folder;
  QString Name;
  QString SocketFileName() const { return Folder + Name + QStringLiteral(".socket"); }
  QString LockFileName() const { return Folder + Name + QStringLiteral(".lock"); }
};

// The folder under $XDG_RUNTIME_DIR; without one (su, ssh without a login session, cron)
// a folder in the user's own home, which no other user can make first:
// $XDG_STATE_HOME (or ~/.local/state) + Company + "/" + InternalName + "/Instance/". The
// name is hashed from the program's path, so that two copies of the program in different
// places do not take each other for the first instance, and in the home folder also from
// the host's name, since one home may be shared by several machines.
TInstanceChannel DefaultInstanceChannel(const QString& ProgramFileName, const QString& InternalName,
                                        const QString& CompanyName);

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
  // Writes the count of refusals not yet logged one by one (the program calls it before
  // its log ends; the destructor does it too).
  void LogSuppressedRefusals();
  int32_t ClientCount() const { return int32_t(FClients.size()); }

 private:
  struct TClient;
  void AcceptClients();
  void ReadClient(TClient* Client);
  void DropClient(TClient* Client, const QString& Reason);
  void CloseClient(TClient* Client);
  void Deliver(const QString& CommandLine);
  // A few refusals are logged one by one; a flood of them becomes one line a minute.
  void Refuse(const QString& Reason);

  int FListenFd;
  int FLockFd;
  QString FSocketFileName;
  TCommandLineReceived FOnReceived;
  QSocketNotifier* FNotifier;
  int32_t FClientTimeout = InstanceClientTimeout;
  std::vector<std::unique_ptr<TClient>> FClients;
  QTimer* FRefusalWindow;
  int32_t FRefusalsLogged = 0;
  int32_t FRefusalsSuppressed = 0;
  QString FLastSuppressed;
};

enum TInstanceCheck : uint8_t {
  icFirst,       // this is the first instance; Server listens
  icSent,        // another instance runs and has acknowledged CommandLine
  icFailed,      // the check could not be made (Reason says why)
  icUnconfirmed  // another instance runs but did not acknowledge CommandLine (Reason says why)
};

// Takes the lock and listens (icFirst), or sends CommandLine to the instance that
// holds the lock (icSent once it acknowledged). A start that finds the lock taken but
// nobody listening yet (the first is still starting) tries again for a few seconds.
// Blocks until the acknowledgement: a first instance in the same thread never answers.
TInstanceCheck ClaimSingleInstance(const TInstanceChannel& Channel, const QString& CommandLine,
                                   const TCommandLineReceived& OnReceived, std::unique_ptr<TInstanceServer>& Server,
                                   QString& Reason);
