#include "gui/platform/uSingleInstance.h"

#include "base/core/uServices.h"
#include "base/format/uOutputFormat.h"
#include "base/messages/uMsg.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int32_t FrameHeaderSize = 4;
// Far more than any number of simultaneous starts; the rest waits in the backlog.
constexpr size_t MaxClients = 64;
// How long a start waits for a first instance that holds the lock but does not
// listen yet (it is still between taking the lock and opening its socket).
constexpr int64_t FirstStartingWait = 5000;
constexpr int32_t SendTimeout = 2000;
// Refusals logged one by one in a minute before the rest is only counted.
constexpr int32_t RefusalsLoggedPerWindow = 10;
constexpr int32_t RefusalWindow = 60000;

QByteArray Native(const QString& Name) { return QFile::encodeName(Name); }

QString SystemError(int Code) { return ErrorCodeToStr(uint32_t(Code)); }

QString WithSlash(const QString& Dir) { return Dir.endsWith(QLatin1Char('/')) ? Dir : Dir + QLatin1Char('/'); }

bool IsFolder(const QString& Name) {
  struct stat St;
  return stat(Native(Name).constData(), &St) == 0 && S_ISDIR(St.st_mode);
}

// False when the path does not fit into a socket address (sun_path is short).
bool SocketAddress(const QString& FileName, sockaddr_un& Address) {
  const QByteArray Name = Native(FileName);
  std::memset(&Address, 0, sizeof Address);
  Address.sun_family = AF_UNIX;
  if (size_t(Name.size()) >= sizeof Address.sun_path) return false;
  std::memcpy(Address.sun_path, Name.constData(), size_t(Name.size()));
  return true;
}

void CloseFd(int& Fd) {
  if (Fd >= 0) close(Fd);
  Fd = -1;
}

void Pause(int32_t Milliseconds) {
  timespec Span{0, long(Milliseconds) * 1000000L};
  while (nanosleep(&Span, &Span) != 0 && errno == EINTR) {
  }
}

bool SendAll(int Fd, const QByteArray& Bytes) {
  qsizetype Done = 0;
  while (Done < Bytes.size()) {
    const ssize_t N = send(Fd, Bytes.constData() + Done, size_t(Bytes.size() - Done), MSG_NOSIGNAL);
    if (N > 0)
      Done += N;
    else if (N < 0 && errno == EINTR)
      continue;
    else
      return false;
  }
  return true;
}

// The first instance answers a frame it took with one byte; it closes the connection
// without one when it refused the frame (too many connections, a frame it could not read).
bool ReceiveAck(int Fd, QString& Reason) {
  const timeval Limit{InstanceAckTimeout / 1000, (InstanceAckTimeout % 1000) * 1000};
  setsockopt(Fd, SOL_SOCKET, SO_RCVTIMEO, &Limit, sizeof Limit);
  char Answer = 0;
  ssize_t N;
  do N = recv(Fd, &Answer, 1, 0);
  while (N < 0 && errno == EINTR);
  if (N == 1 && Answer == InstanceAck) return true;
  // A connection closed before the frame was read shows as a reset.
  if (N < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
    Reason = QStringLiteral("the running instance did not answer within ") +
             Int64ToText(InstanceAckTimeout / 1000, ofIO) + QStringLiteral(" seconds");
  else if (N < 0 && errno != ECONNRESET)
    Reason = SystemError(errno);
  else
    Reason = QStringLiteral("the running instance refused the command line");
  return false;
}

// False when nobody could be reached; NobodyListens then tells the caller that trying
// again later may work: the socket is missing or stale because the first instance is
// starting or has just died.
bool SendFrame(const QString& SocketFileName, const QByteArray& Frame, bool& NobodyListens, bool& Acknowledged,
               QString& Reason) {
  NobodyListens = false;
  Acknowledged = false;
  sockaddr_un Address;
  if (!SocketAddress(SocketFileName, Address)) {
    Reason = QStringLiteral("the socket name is too long: ") + SocketFileName;
    return false;
  }
  int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (Fd < 0) {
    Reason = SystemError(errno);
    return false;
  }
  // A first instance that stopped reading must not hang this start for good.
  const timeval Limit{SendTimeout / 1000, (SendTimeout % 1000) * 1000};
  setsockopt(Fd, SOL_SOCKET, SO_SNDTIMEO, &Limit, sizeof Limit);
  int Result = -1;
  do Result = connect(Fd, reinterpret_cast<const sockaddr*>(&Address), sizeof Address);
  while (Result != 0 && errno == EINTR);
  if (Result != 0) {
    const int Code = errno;
    NobodyListens = Code == ENOENT || Code == ECONNREFUSED;
    Reason = SystemError(Code);
    CloseFd(Fd);
    return false;
  }
  // The folder is ours, so this only guards against a folder check gone wrong:
  // a command line goes to nobody but the same user.
  ucred Peer{};
  socklen_t Length = sizeof Peer;
  if (getsockopt(Fd, SOL_SOCKET, SO_PEERCRED, &Peer, &Length) != 0 || Peer.uid != geteuid()) {
    Reason = QStringLiteral("the socket belongs to another user");
    CloseFd(Fd);
    return false;
  }
  // Somebody listens from here on: whether it took the command line is Acknowledged.
  if (SendAll(Fd, Frame))
    Acknowledged = ReceiveAck(Fd, Reason);
  else
    Reason = errno == EPIPE || errno == ECONNRESET ? QStringLiteral("the running instance refused the command line")
                                                   : SystemError(errno);
  CloseFd(Fd);
  return true;
}

TInstanceCheck Listen(const TInstanceChannel& Channel, int LockFd, const TCommandLineReceived& OnReceived,
                      std::unique_ptr<TInstanceServer>& Server, QString& Reason) {
  sockaddr_un Address;
  if (!SocketAddress(Channel.SocketFileName(), Address)) {
    Reason = QStringLiteral("the socket name is too long: ") + Channel.SocketFileName();
    return icFailed;
  }
  // Holding the lock makes any socket file there a leftover of a killed instance.
  unlink(Address.sun_path);
  int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (Fd < 0 || bind(Fd, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) != 0 ||
      listen(Fd, SOMAXCONN) != 0) {
    Reason = SystemError(errno);
    CloseFd(Fd);
    return icFailed;
  }
  Server = std::make_unique<TInstanceServer>(Fd, LockFd, Channel.SocketFileName(), OnReceived);
  return icFirst;
}

}  // namespace

// --- Channel -----------------------------------------------------------------------

TInstanceChannel DefaultInstanceChannel(const QString& ProgramFileName, const QString& InternalName,
                                        const QString& CompanyName) {
  TInstanceChannel Channel;
  QByteArray Identity = ProgramFileName.toUtf8();
  const QString Runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (Runtime.startsWith(QLatin1Char('/')) && IsFolder(Runtime)) {
    Channel.Folder = WithSlash(Runtime) + InternalName + QLatin1Char('/');
  } else {
    // A shared temporary folder would let another user make our folder first and so
    // switch the check off; the home folder is ours alone.
    QString State = qEnvironmentVariable("XDG_STATE_HOME");
    if (!State.startsWith(QLatin1Char('/'))) {
      QString Home = qEnvironmentVariable("HOME");
      if (!Home.startsWith(QLatin1Char('/')))
        if (const passwd* User = getpwuid(geteuid())) Home = QFile::decodeName(User->pw_dir);
      State = WithSlash(Home) + QStringLiteral(".local/state");
    }
    Channel.Folder = WithSlash(State) + CompanyName + QLatin1Char('/') + InternalName + QStringLiteral("/Instance/");
    char Host[256] = {};
    gethostname(Host, sizeof Host - 1);
    Identity += '\n';
    Identity += Host;
  }
  const QByteArray Hash = QCryptographicHash::hash(Identity, QCryptographicHash::Sha256).toHex();
  Channel.Name = QStringLiteral("instance-") + QString::fromLatin1(Hash.left(16));
  return Channel;
}

bool UsePrivateFolder(const QString& Folder, QString& Reason) {
  // A trailing "/" would make lstat follow a link in the folder's place.
  QByteArray Name = Native(Folder);
  while (Name.size() > 1 && Name.endsWith('/')) Name.chop(1);
  // The parents (in the home folder) are ordinary folders; only the last one is private.
  for (qsizetype Slash = Name.indexOf('/', 1); Slash > 0; Slash = Name.indexOf('/', Slash + 1))
    mkdir(Name.left(Slash).constData(), 0755);
  mkdir(Name.constData(), 0700);
  struct stat St;
  if (lstat(Name.constData(), &St) != 0) {
    Reason = Folder + QStringLiteral(": ") + SystemError(errno);
    return false;
  }
  if (!S_ISDIR(St.st_mode))
    Reason = Folder + QStringLiteral(" is no folder");
  else if (St.st_uid != geteuid())
    Reason = Folder + QStringLiteral(" belongs to another user");
  else if ((St.st_mode & 077) != 0)
    Reason = Folder + QStringLiteral(" is open to other users");
  else
    return true;
  return false;
}

QByteArray InstanceFrame(const QString& CommandLine) {
  const QByteArray Text = CommandLine.toUtf8();
  const uint32_t Size = uint32_t(Text.size());
  QByteArray Frame(FrameHeaderSize, '\0');
  for (int I = 0; I < FrameHeaderSize; ++I) Frame[I] = char((Size >> (8 * I)) & 0xFF);
  return Frame + Text;
}

TInstanceCheck ClaimSingleInstance(const TInstanceChannel& Channel, const QString& CommandLine,
                                   const TCommandLineReceived& OnReceived, std::unique_ptr<TInstanceServer>& Server,
                                   QString& Reason) {
  if (!UsePrivateFolder(Channel.Folder, Reason)) return icFailed;
  int LockFd = open(Native(Channel.LockFileName()).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (LockFd < 0) {
    Reason = Channel.LockFileName() + QStringLiteral(": ") + SystemError(errno);
    return icFailed;
  }
  const QByteArray Frame = InstanceFrame(CommandLine);
  QElapsedTimer Waited;
  Waited.start();
  for (;;) {
    if (flock(LockFd, LOCK_EX | LOCK_NB) == 0) {
      const TInstanceCheck Result = Listen(Channel, LockFd, OnReceived, Server, Reason);
      if (Result != icFirst) CloseFd(LockFd);
      return Result;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      Reason = Channel.LockFileName() + QStringLiteral(": ") + SystemError(errno);
      break;
    }
    bool NobodyListens = false, Acknowledged = false;
    if (SendFrame(Channel.SocketFileName(), Frame, NobodyListens, Acknowledged, Reason)) {
      CloseFd(LockFd);
      return Acknowledged ? icSent : icUnconfirmed;
    }
    if (!NobodyListens || Waited.elapsed() > FirstStartingWait) break;
    Pause(10);
  }
  CloseFd(LockFd);
  return icFailed;
}

// --- Server ------------------------------------------------------------------------

struct TInstanceServer::TClient {
  int Fd = -1;
  QByteArray Data;
  QSocketNotifier* Notifier = nullptr;
  QTimer* Timer = nullptr;
};

TInstanceServer::TInstanceServer(int ListenFd, int LockFd, const QString& SocketFileName,
                                 TCommandLineReceived OnReceived)
    : FListenFd(ListenFd),
      FLockFd(LockFd),
      FSocketFileName(SocketFileName),
      FOnReceived(std::move(OnReceived)),
      FNotifier(new QSocketNotifier(qintptr(ListenFd), QSocketNotifier::Read, this)),
      FRefusalWindow(new QTimer(this)) {
  connect(FNotifier, &QSocketNotifier::activated, this, [this] { AcceptClients(); });
  FRefusalWindow->setSingleShot(true);
  connect(FRefusalWindow, &QTimer::timeout, this, [this] { LogSuppressedRefusals(); });
}

TInstanceServer::~TInstanceServer() {
  LogSuppressedRefusals();
  for (const std::unique_ptr<TClient>& Client : FClients) {
    delete Client->Notifier;
    delete Client->Timer;
    close(Client->Fd);
  }
  FClients.clear();
  delete FNotifier;
  // The socket goes while the lock is still held, so no new first instance loses it.
  unlink(Native(FSocketFileName).constData());
  CloseFd(FListenFd);
  CloseFd(FLockFd);
}

void TInstanceServer::AcceptClients() {
  for (;;) {
    const int Fd = accept4(FListenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (Fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        // Out of descriptors: the pending connection stays and would wake us at
        // once again, so look at it a little later.
        Refuse(SystemError(errno));
        FNotifier->setEnabled(false);
        QTimer::singleShot(100, this, [this] { FNotifier->setEnabled(true); });
      }
      return;
    }
    ucred Peer{};
    socklen_t Length = sizeof Peer;
    if (getsockopt(Fd, SOL_SOCKET, SO_PEERCRED, &Peer, &Length) != 0 || Peer.uid != geteuid()) {
      close(Fd);
      Refuse(QStringLiteral("it came from another user"));
      continue;
    }
    if (FClients.size() >= MaxClients) {
      close(Fd);
      Refuse(QStringLiteral("too many connections at once"));
      continue;
    }
    auto Client = std::make_unique<TClient>();
    TClient* Raw = Client.get();
    Raw->Fd = Fd;
    Raw->Notifier = new QSocketNotifier(qintptr(Fd), QSocketNotifier::Read, this);
    connect(Raw->Notifier, &QSocketNotifier::activated, this, [this, Raw] { ReadClient(Raw); });
    Raw->Timer = new QTimer(this);
    Raw->Timer->setSingleShot(true);
    connect(Raw->Timer, &QTimer::timeout, this,
            [this, Raw] { DropClient(Raw, QStringLiteral("the sender went silent")); });
    Raw->Timer->start(FClientTimeout);
    FClients.push_back(std::move(Client));
  }
}

// Reads no further than the end of the frame, so a sender can never make us
// hold more than one limited message.
void TInstanceServer::ReadClient(TClient* Client) {
  char Buffer[4096];
  for (;;) {
    qsizetype Wanted = FrameHeaderSize - Client->Data.size();
    if (Wanted <= 0) {
      uint32_t Size = 0;
      for (int I = 0; I < FrameHeaderSize; ++I) Size |= uint32_t(uint8_t(Client->Data[I])) << (8 * I);
      if (Size == 0) return DropClient(Client, QStringLiteral("empty message"));
      if (Size > InstanceMessageLimit) return DropClient(Client, QStringLiteral("message too long"));
      Wanted = FrameHeaderSize + qsizetype(Size) - Client->Data.size();
      if (Wanted == 0) {
        QStringDecoder Decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        const QString Text = Decoder(QByteArrayView(Client->Data).sliced(FrameHeaderSize));
        if (Decoder.hasError()) return DropClient(Client, QStringLiteral("the message is not UTF-8 text"));
        if (Text.contains(QChar(0))) return DropClient(Client, QStringLiteral("the message holds a NUL character"));
        // The socket's buffer is empty, so the one byte goes out at once.
        const char Ack = InstanceAck;
        [[maybe_unused]] const ssize_t Ignored = send(Client->Fd, &Ack, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        CloseClient(Client);
        return Deliver(Text);
      }
    }
    const ssize_t N = read(Client->Fd, Buffer, size_t(std::min<qsizetype>(Wanted, qsizetype(sizeof Buffer))));
    if (N > 0) {
      Client->Data.append(Buffer, N);
      continue;
    }
    if (N == 0) return DropClient(Client, QStringLiteral("the message ended early"));
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return;
    return DropClient(Client, SystemError(errno));
  }
}

void TInstanceServer::Refuse(const QString& Reason) {
  if (!FRefusalWindow->isActive()) {
    FRefusalsLogged = 0;
    FRefusalWindow->start(RefusalWindow);
  }
  if (FRefusalsLogged < RefusalsLoggedPerWindow) {
    ++FRefusalsLogged;
    MainLogAdd(QStringLiteral("Command line from another start ignored: ") + Reason, mlWarning);
    return;
  }
  ++FRefusalsSuppressed;
  FLastSuppressed = Reason;
}

void TInstanceServer::LogSuppressedRefusals() {
  if (FRefusalsSuppressed == 0) return;
  MainLogAdd(QStringLiteral("Command lines from other starts ignored: ") + IntToText(FRefusalsSuppressed, ofIO) +
                 QStringLiteral(" more, the last because ") + FLastSuppressed,
             mlWarning);
  FRefusalsSuppressed = 0;
  FLastSuppressed.clear();
}

void TInstanceServer::DropClient(TClient* Client, const QString& Reason) {
  Refuse(Reason);
  CloseClient(Client);
}

// Called from the client's own notifier or timer, so Qt objects go later.
void TInstanceServer::CloseClient(TClient* Client) {
  Client->Notifier->setEnabled(false);
  Client->Notifier->disconnect(this);
  Client->Notifier->deleteLater();
  Client->Timer->stop();
  Client->Timer->disconnect(this);
  Client->Timer->deleteLater();
  close(Client->Fd);
  for (auto It = FClients.begin(); It != FClients.end(); ++It) {
    if (It->get() == Client) {
      FClients.erase(It);
      break;
    }
  }
}

// Running the command line may open dialogs with their own event loops; queued,
// it never runs inside the read of a socket.
void TInstanceServer::Deliver(const QString& CommandLine) {
  QMetaObject::invokeMethod(
      this,
      [this, CommandLine] {
        if (FOnReceived) FOnReceived(CommandLine);
      },
      Qt::QueuedConnection);
}
