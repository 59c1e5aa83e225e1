// The version check's web servers for the tests, on 127.0.0.1 only: a certificate
// authority made for this run with openssl, a server certificate it signed, a self-signed
// one that nobody trusts, and support/update_server.py serving them (see there for its
// paths). The program trusts the authority through the test setting OHM_UPDATE_CA_FILE.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#ifndef OHM_UPDATE_SERVER
#error "OHM_UPDATE_SERVER must name update_server.py"
#endif

class TUpdateServer {
 public:
  // Empty when everything runs; else what failed.
  QString Problem;
  int MainPort = 0, UntrustedPort = 0, SilentPort = 0;

  TUpdateServer() {
    // A proxy of the environment must not stand between the program and these servers.
    qputenv("no_proxy", "127.0.0.1");
    qputenv("NO_PROXY", "127.0.0.1");
    if (!FDir.isValid()) {
      Problem = QStringLiteral("no temporary folder");
      return;
    }
    QDir().mkpath(Root());
    if (!MakeCertificates()) return;
    FServer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FServer.start(QStringLiteral(OHM_PYTHON3),
                  {QStringLiteral(OHM_UPDATE_SERVER), Root(), Path("server.pem"), Path("server.key"), Path("self.pem"),
                   Path("self.key")});
    if (!FServer.waitForStarted(10000) || !FServer.waitForReadyRead(20000)) {
      Problem = QStringLiteral("the server did not start");
      return;
    }
    const QList<QByteArray> Words = FServer.readLine().trimmed().split(' ');
    if (Words.size() != 4 || Words[0] != "PORTS") {
      Problem = QStringLiteral("the server said no ports");
      return;
    }
    MainPort = Words[1].toInt();
    UntrustedPort = Words[2].toInt();
    SilentPort = Words[3].toInt();
  }
  ~TUpdateServer() {
    FServer.closeWriteChannel();
    if (!FServer.waitForFinished(3000)) {
      FServer.kill();
      FServer.waitForFinished(3000);
    }
  }
  TUpdateServer(const TUpdateServer&) = delete;
  TUpdateServer& operator=(const TUpdateServer&) = delete;

  // The authority's certificate, for OHM_UPDATE_CA_FILE.
  QString CaFile() const { return Path("ca.pem"); }
  // The folder that the servers' /files/ serve.
  QString Root() const { return Path("www/"); }
  // Puts Body at Root() + Name (folders made as needed).
  void Put(const QString& Name, const QByteArray& Body) const {
    QDir().mkpath(QFileInfo(Root() + Name).path());
    QFile File(Root() + Name);
    if (File.open(QIODevice::WriteOnly)) File.write(Body);
  }
  QString Main(const QString& Path) const { return Address(MainPort, Path); }
  QString Untrusted(const QString& Path) const { return Address(UntrustedPort, Path); }
  QString Silent() const { return Address(SilentPort, QStringLiteral("/")); }
  static QString Address(int Port, const QString& Path) {
    return QStringLiteral("https://127.0.0.1:%1%2").arg(Port).arg(Path);
  }

  // What the servers printed so far ("GET <path> <user agent>", "SENT <path> <bytes>",
  // "ACCEPT silent").
  QStringList Requests() {
    // Without an event loop the output is read only while waiting for it.
    while (FServer.waitForReadyRead(200)) FSeen += QString::fromUtf8(FServer.readAllStandardOutput());
    FSeen += QString::fromUtf8(FServer.readAllStandardOutput());
    return FSeen.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

 private:
  QString Path(const char* Name) const { return FDir.filePath(QLatin1String(Name)); }

  bool Run(const QStringList& Args) {
    QProcess P;
    P.setProcessChannelMode(QProcess::MergedChannels);
    P.setWorkingDirectory(FDir.path());
    P.start(QStringLiteral("openssl"), Args);
    if (!P.waitForFinished(30000) || P.exitStatus() != QProcess::NormalExit || P.exitCode() != 0) {
      Problem = QStringLiteral("openssl ") + Args.join(QLatin1Char(' ')) + QStringLiteral(": ") +
                QString::fromUtf8(P.readAll());
      return false;
    }
    return true;
  }

  // Elliptic-curve keys: made at once, where RSA keys take a noticeable part of a second.
  bool MakeCertificates() {
    const QStringList Key{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    {
      QFile Ext(Path("server.ext"));
      if (!Ext.open(QIODevice::WriteOnly)) return false;
      Ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    }
    return Run(QStringList{"req", "-x509"} + Key +
               QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Ohmbridge Test Authority",
                           "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"}) &&
           Run(QStringList{"req"} + Key + QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"}) &&
           Run({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
                "server.pem", "-days", "2", "-extfile", "server.ext"}) &&
           Run(QStringList{"req", "-x509"} + Key +
               QStringList{"-keyout", "self.key", "-out", "self.pem", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                           "subjectAltName=IP:127.0.0.1"});
  }

  QTemporaryDir FDir;
  QProcess FServer;
  QString FSeen;
};
