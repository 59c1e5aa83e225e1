// One first instance per user and program: the lock decides, the socket carries one
// framed command line per connection, and nothing but a valid command line gets through.
#include "base/core/uServices.h"
#include "gui/platform/uSingleInstance.h"
#include "support/GuiTestSupport.h"
#include "support/ChildProcess.h"
#include "support/InstanceSupport.h"
#include "support/RecordingLog.h"
#include "support/TestChild.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The tests below start copies of this test program as further starts of the
// program (the child SingleInstanceStart); these variables tell a copy where to
// meet the others and how many command lines it waits for as the first.
const char* const ChildFolderVariable = "OHM_INSTANCE_TEST_FOLDER";
const char* const ChildExpectVariable = "OHM_INSTANCE_TEST_EXPECT";
const QString ChannelName = QStringLiteral("instance-test");

int ConnectRaw(const QString& SocketFileName) {
  const int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  const QByteArray Name = QFile::encodeName(SocketFileName);
  std::memcpy(Address.sun_path, Name.constData(), size_t(Name.size()));
  EXPECT_EQ(connect(Fd, reinterpret_cast<const sockaddr*>(&Address), sizeof Address), 0);
  return Fd;
}

void SendRaw(int Fd, const QByteArray& Bytes) {
  ASSERT_EQ(send(Fd, Bytes.constData(), size_t(Bytes.size()), MSG_NOSIGNAL), Bytes.size());
}

QByteArray Header(uint32_t Size) {
  QByteArray Bytes(4, '\0');
  for (int I = 0; I < 4; ++I) Bytes[I] = char(Size >> (8 * I));
  return Bytes;
}

// The server has closed the connection: end of file, or a reset when it left
// unread bytes behind.
bool ClosedByServer(int Fd) {
  pollfd Poll{Fd, POLLIN, 0};
  char Byte;
  if (poll(&Poll, 1, 0) != 1) return false;
  const ssize_t N = recv(Fd, &Byte, 1, MSG_DONTWAIT);
  return N == 0 || (N < 0 && errno == ECONNRESET);
}

class SingleInstance : public testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    ASSERT_TRUE(Dir.isValid());
    Channel = {Dir.path() + QStringLiteral("/run/"), ChannelName};
    MainLog = &Log;
  }
  void TearDown() override { MainLog = nullptr; }

  // A later start, while the first may live in this process.
  TInstanceCheck ClaimLater(const QString& CommandLine) {
    QString Reason;
    const TInstanceCheck Result = ClaimAsLaterStart(Channel, CommandLine, Reason);
    LastReason = Reason;
    return Result;
  }

  TInstanceCheck Claim(const QString& CommandLine, std::unique_ptr<TInstanceServer>& Server) {
    QString Reason;
    const TInstanceCheck Result = ClaimSingleInstance(
        Channel, CommandLine, [this](const QString& Text) { Received << Text; }, Server, Reason);
    LastReason = Reason;
    return Result;
  }

  QTemporaryDir Dir;
  TInstanceChannel Channel;
  TRecordingLog Log;
  QStringList Received;
  QString LastReason;
};

TEST_F(SingleInstance, LaterStartsHandTheirCommandLineToTheFirst) {
  std::unique_ptr<TInstanceServer> Server;
  ASSERT_EQ(Claim(QStringLiteral("ohmbridge"), Server), icFirst) << LastReason.toStdString();
  struct stat St;
  ASSERT_EQ(lstat(QFile::encodeName(Channel.Folder).constData(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0700u);

  const QString Line = QStringLiteral("/opt/ohm/ohmbridge -Log=Debug \"R1 = 4.7 kΩ.txt\"");
  EXPECT_EQ(ClaimLater(Line), icSent) << LastReason.toStdString();
  // A frame of exactly the limit still counts as a command line.
  const int Fd = ConnectRaw(Channel.SocketFileName());
  SendRaw(Fd, InstanceFrame(QString(qsizetype(InstanceMessageLimit), QLatin1Char('a'))));
  ASSERT_TRUE(SpinUntil([&] { return Received.size() == 2; }));
  close(Fd);
  EXPECT_EQ(Received[0], Line);
  EXPECT_EQ(Received[1].size(), qsizetype(InstanceMessageLimit));
  EXPECT_TRUE(Log.Lines.isEmpty()) << Log.Lines.join('\n').toStdString();

  // Ending the first instance frees the place for the next start.
  Server.reset();
  EXPECT_FALSE(QFile::exists(Channel.SocketFileName()));
  EXPECT_EQ(Claim(QStringLiteral("ohmbridge"), Server), icFirst);
}

TEST_F(SingleInstance, GarbageIsIgnoredAndLogged) {
  struct TCase {
    const char* Name;
    QByteArray Bytes;
    const char* Logged;
  };
  const TCase Cases[] = {
      {"length over the limit", Header(InstanceMessageLimit + 1) + QByteArray(100, 'a'), "too long"},
      {"huge length", Header(0xFFFFFFFF), "too long"},
      {"empty message", Header(0), "empty"},
      {"invalid UTF-8", Header(3) + QByteArray("\xff\xfe\xfd", 3), "UTF-8"},
      {"overlong UTF-8 slash", Header(4) + QByteArray("a\xc0\xaf" "b", 4), "UTF-8"},
      {"UTF-16 surrogate in UTF-8", Header(3) + QByteArray("\xed\xa0\x80", 3), "UTF-8"},
      {"NUL inside", Header(3) + QByteArray("a\0b", 3), "NUL"},
      {"message cut short", Header(10) + QByteArray("abc"), "ended early"},
      {"header cut short", QByteArray("\x05\x00", 2), "ended early"},
  };
  std::unique_ptr<TInstanceServer> Server;
  ASSERT_EQ(Claim(QStringLiteral("ohmbridge"), Server), icFirst) << LastReason.toStdString();
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Log.Clear();
    const int Fd = ConnectRaw(Channel.SocketFileName());
    SendRaw(Fd, Case.Bytes);
    shutdown(Fd, SHUT_WR);
    EXPECT_TRUE(SpinUntil([&] { return ClosedByServer(Fd); }));
    close(Fd);
    ASSERT_EQ(Log.Lines.size(), 1);
    EXPECT_TRUE(Log.Lines[0].contains(QLatin1String(Case.Logged))) << Log.Lines[0].toStdString();
  }
  // Nothing of it arrived, and the server still serves.
  EXPECT_EQ(ClaimLater(QStringLiteral("ohmbridge -Exit")), icSent);
  ASSERT_TRUE(SpinUntil([&] { return !Received.isEmpty(); }));
  EXPECT_EQ(Received, QStringList{QStringLiteral("ohmbridge -Exit")});
}

TEST_F(SingleInstance, SilentClientIsDroppedWhileOthersGetThrough) {
  std::unique_ptr<TInstanceServer> Server;
  ASSERT_EQ(Claim(QStringLiteral("ohmbridge"), Server), icFirst);
  Server->SetClientTimeout(1000);
  const int Silent = ConnectRaw(Channel.SocketFileName());
  SendRaw(Silent, Header(10).left(2));
  EXPECT_EQ(ClaimLater(QStringLiteral("ohmbridge -Minimized")), icSent);
  ASSERT_TRUE(SpinUntil([&] { return !Received.isEmpty(); }));
  EXPECT_EQ(Received, QStringList{QStringLiteral("ohmbridge -Minimized")});
  EXPECT_EQ(Server->ClientCount(), 1);  // the silent one, still waited for

  EXPECT_TRUE(SpinUntil([&] { return ClosedByServer(Silent); }));
  close(Silent);
  EXPECT_EQ(Server->ClientCount(), 0);
  ASSERT_EQ(Log.Lines.size(), 1);
  EXPECT_TRUE(Log.Lines[0].contains(QLatin1String("silent")));
}

// Connections that take every place and say nothing: a later start learns that its
// command line did not arrive, and the log gets a few lines and a count, not one a connection.
TEST_F(SingleInstance, ALaterStartKnowsWhenItsCommandLineWasNotTakenAndFloodsAreCounted) {
  std::unique_ptr<TInstanceServer> Server;
  ASSERT_EQ(Claim(QStringLiteral("ohmbridge"), Server), icFirst) << LastReason.toStdString();
  Server->SetClientTimeout(1000);
  std::vector<int> Idle;
  for (int I = 0; I < 64; ++I) Idle.push_back(ConnectRaw(Channel.SocketFileName()));
  ASSERT_TRUE(SpinUntil([&] { return Server->ClientCount() == 64; }));

  EXPECT_EQ(ClaimLater(QStringLiteral("ohmbridge -Exit")), icUnconfirmed);
  EXPECT_TRUE(LastReason.contains(QLatin1String("refused"))) << LastReason.toStdString();
  EXPECT_TRUE(Received.isEmpty());

  ASSERT_TRUE(SpinUntil([&] { return Server->ClientCount() == 0; }));
  for (int Fd : Idle) close(Fd);
  EXPECT_EQ(ClaimLater(QStringLiteral("ohmbridge -Minimized")), icSent) << "the places are free again";
  Server.reset();  // writes the count of what was not logged line by line
  EXPECT_LE(Log.Lines.size(), 11) << Log.Lines.join('\n').toStdString();
  ASSERT_FALSE(Log.Lines.isEmpty());
  EXPECT_TRUE(Log.Lines.last().contains(QLatin1String("55 more, the last because the sender went silent")))
      << Log.Lines.last().toStdString();
}

// Without a runtime folder the place must be one no other user can make first: a
// folder in the shared temporary folder made by somebody else once switched the
// check off without a word.
TEST_F(SingleInstance, WithoutARuntimeFolderTheChannelLivesInTheHome) {
  const QByteArray SavedRuntime = qgetenv("XDG_RUNTIME_DIR"), SavedState = qgetenv("XDG_STATE_HOME"),
                   SavedHome = qgetenv("HOME");
  qunsetenv("XDG_RUNTIME_DIR");
  qunsetenv("XDG_STATE_HOME");
  qputenv("HOME", QFile::encodeName(Dir.path()));
  Channel = DefaultInstanceChannel(QStringLiteral("/opt/ohm/ohmbridge"), QStringLiteral("Ohmbridge"),
                                   QStringLiteral("Torvek"));
  qputenv("XDG_RUNTIME_DIR", SavedRuntime);
  qputenv("XDG_STATE_HOME", SavedState);
  qputenv("HOME", SavedHome);
  if (SavedState.isEmpty()) qunsetenv("XDG_STATE_HOME");
  EXPECT_EQ(Channel.Folder, Dir.path() + QStringLiteral("/.local/state/Torvek/Ohmbridge/Instance/"));

  // Another user can not make the folder first (it could in the shared temporary folder).
  const QByteArray Parent = QFile::encodeName(Dir.path() + QStringLiteral("/.local"));
  const int Taken = RunInChild(TChildUser::Unprivileged, [&] {
    return mkdir(Parent.constData(), 0777) == 0 ? QStringLiteral("made the folder in another user's home")
                                                : QString();
  });
  if (Taken != ChildSkipped) {
    EXPECT_EQ(Taken, 0);
  }
  std::unique_ptr<TInstanceServer> Server;
  ASSERT_EQ(Claim(QStringLiteral("ohmbridge"), Server), icFirst) << LastReason.toStdString();
  EXPECT_EQ(ClaimLater(QStringLiteral("ohmbridge -Minimized")), icSent) << LastReason.toStdString();
  ASSERT_TRUE(SpinUntil([&] { return !Received.isEmpty(); }));
  struct stat St;
  ASSERT_EQ(lstat(QFile::encodeName(Channel.Folder.chopped(1)).constData(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0700u);
}

TEST_F(SingleInstance, RefusesAFolderThatIsNotPrivate) {
  const QString Target = Dir.path() + QStringLiteral("/target");
  ASSERT_EQ(mkdir(QFile::encodeName(Target).constData(), 0700), 0);
  struct TCase {
    const char* Name;
    std::function<void(const QByteArray& Folder)> Prepare;
    const char* Reason;
  };
  const std::vector<TCase> Cases = {
      {"open to the group and others", [](const QByteArray& F) { mkdir(F.constData(), 0755); chmod(F.constData(), 0755); },
       "open to other users"},
      {"writable by others", [](const QByteArray& F) { mkdir(F.constData(), 0700); chmod(F.constData(), 0703); },
       "open to other users"},
      {"a link to a private folder",
       [&](const QByteArray& F) { ASSERT_EQ(symlink(QFile::encodeName(Target).constData(), F.constData()), 0); },
       "is no folder"},
      {"a file", [](const QByteArray& F) { QFile File(QFile::decodeName(F)); ASSERT_TRUE(File.open(QIODevice::WriteOnly)); },
       "is no folder"},
  };
  int Index = 0;
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Channel.Folder = Dir.path() + QStringLiteral("/case") + QString::number(++Index) + QLatin1Char('/');
    Case.Prepare(QFile::encodeName(Channel.Folder.chopped(1)));
    std::unique_ptr<TInstanceServer> Server;
    EXPECT_EQ(Claim(QStringLiteral("ohmbridge"), Server), icFailed);
    EXPECT_FALSE(Server);
    EXPECT_TRUE(LastReason.contains(QLatin1String(Case.Reason))) << LastReason.toStdString();
    EXPECT_FALSE(QFile::exists(Channel.SocketFileName()));
  }
  if (geteuid() == 0) {  // only root can hand a folder to somebody else
    Channel.Folder = Dir.path() + QStringLiteral("/foreign/");
    ASSERT_EQ(mkdir(QFile::encodeName(Channel.Folder).constData(), 0700), 0);
    ASSERT_EQ(chown(QFile::encodeName(Channel.Folder).constData(), 65534, 65534), 0);
    std::unique_ptr<TInstanceServer> Server;
    EXPECT_EQ(Claim(QStringLiteral("ohmbridge"), Server), icFailed);
    EXPECT_TRUE(LastReason.contains(QLatin1String("another user"))) << LastReason.toStdString();
  }
}

// --- Several processes --------------------------------------------------------------

// Waits for the child's next line that says it is the first or that it received
// a command line.
QByteArray ChildLine(QProcess& Child) {
  const QDeadlineTimer Deadline(20000);
  while (!Deadline.hasExpired()) {
    if (!Child.canReadLine() && !Child.waitForReadyRead(int(Deadline.remainingTime()))) break;
    while (Child.canReadLine()) {
      const QByteArray Line = Child.readLine().trimmed();
      if (Line == "first" || Line.startsWith("ohmbridge")) return Line;
    }
  }
  return QByteArray();
}

QProcess* StartChild(const QString& Folder, int32_t Expect) {
  auto* Child = new QProcess;
  QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
  Environment.insert(QString::fromLatin1(ChildFolderVariable), Folder);
  Environment.insert(QString::fromLatin1(ChildExpectVariable), QString::number(Expect));
  Child->setProcessEnvironment(Environment);
  Child->start(QStringLiteral("/proc/self/exe"),
               {QLatin1String(TestChildOption) + QLatin1String("SingleInstanceStart")});
  return Child;
}

TEST_F(SingleInstance, AStartAfterTheFirstWasKilledBecomesTheFirst) {
  // Expects more than it gets: it runs until it is killed.
  std::unique_ptr<QProcess> First(StartChild(Channel.Folder, 1000));
  ASSERT_EQ(ChildLine(*First), "first");
  std::unique_ptr<TInstanceServer> Server;
  ASSERT_EQ(ClaimLater(QStringLiteral("ohmbridge -Log=Debug")), icSent) << LastReason.toStdString();
  EXPECT_EQ(ChildLine(*First), "ohmbridge -Log=Debug");

  kill(pid_t(First->processId()), SIGKILL);
  ASSERT_TRUE(First->waitForFinished(20000));
  EXPECT_EQ(First->exitStatus(), QProcess::CrashExit);
  EXPECT_TRUE(QFile::exists(Channel.SocketFileName()));  // left behind

  ASSERT_EQ(Claim(QStringLiteral("ohmbridge"), Server), icFirst) << LastReason.toStdString();
  EXPECT_EQ(ClaimLater(QStringLiteral("ohmbridge -Minimized")), icSent);
  ASSERT_TRUE(SpinUntil([&] { return !Received.isEmpty(); }));
  EXPECT_EQ(Received, QStringList{QStringLiteral("ohmbridge -Minimized")});
}

TEST_F(SingleInstance, TwentySimultaneousStartsGiveOneFirstInstance) {
  constexpr int32_t Starts = 20;
  std::vector<std::unique_ptr<QProcess>> Children;
  for (int32_t I = 0; I < Starts; ++I) Children.emplace_back(StartChild(Channel.Folder, Starts - 1));
  int32_t Firsts = 0;
  int32_t Handed = 0;
  QStringList Delivered;
  for (int32_t I = 0; I < Starts; ++I) {
    QProcess& Child = *Children[size_t(I)];
    ASSERT_TRUE(Child.waitForFinished(60000)) << I;
    ASSERT_EQ(Child.exitStatus(), QProcess::NormalExit) << I;
    const QString Output = QString::fromUtf8(Child.readAllStandardOutput());
    if (Child.exitCode() == 0) {
      ++Firsts;
      for (const QString& Line : Output.split(QLatin1Char('\n')))
        if (Line.startsWith(QLatin1String("ohmbridge"))) Delivered << Line;
    } else {
      EXPECT_EQ(Child.exitCode(), 1) << Output.toStdString();
      ++Handed;
    }
  }
  EXPECT_EQ(Firsts, 1);
  EXPECT_EQ(Handed, Starts - 1);
  EXPECT_EQ(Delivered.size(), Starts - 1);
  EXPECT_EQ(QSet<QString>(Delivered.begin(), Delivered.end()).size(), Starts - 1);
}

// A start of the program as the tests above run it: the first instance prints
// "first", then every command line it receives, and ends after the expected
// number; a later start hands over its command line and ends with exit code 1.
OHM_TEST_CHILD(SingleInstanceStart) {
  const QString Folder = qEnvironmentVariable(ChildFolderVariable);
  if (Folder.isEmpty()) {
    std::printf("failed: no folder given\n");
    return 2;
  }
  EnsureApplication();
  const int32_t Expect = qEnvironmentVariableIntValue(ChildExpectVariable);
  int32_t Count = 0;
  std::unique_ptr<TInstanceServer> Server;
  QString Reason;
  const QString CommandLine = QStringLiteral("ohmbridge -Start=") + QString::number(getpid());
  switch (ClaimSingleInstance({Folder, ChannelName}, CommandLine,
                              [&](const QString& Text) {
                                std::printf("%s\n", Text.toUtf8().constData());
                                std::fflush(stdout);
                                ++Count;
                              },
                              Server, Reason)) {
    case icSent:
      return 1;
    case icFailed:
    case icUnconfirmed:
      std::printf("failed: %s\n", Reason.toUtf8().constData());
      return 2;
    case icFirst:
      break;
  }
  std::printf("first\n");
  std::fflush(stdout);
  SpinUntil([&] { return Count >= Expect; }, 60000);
  Server.reset();
  return Count == Expect ? 0 : 3;
}

}  // namespace
