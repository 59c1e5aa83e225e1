// Drives the real ohmbridge program in the test's X display the way a user does: keys through
// xdotool, field contents read back through the clipboard (select all, copy, xclip), the window
// closed with the window manager's close request, pixels read straight from the X server.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <xcb/xcb.h>

#ifdef OHM_UPDATE_SERVER
#include "support/UpdateServer.h"
#endif

namespace appdriver {

#ifdef OHM_UPDATE_SERVER
// The version check's web site for every program life of this test program: by default
// it holds the program's own version, so that the automatic check finds nothing to say.
inline TUpdateServer& UpdateServer() {
  static TUpdateServer Server;
  static const bool Published = (Server.Put(QStringLiteral("same/version.txt"), OHM_PROJECT_VERSION), true);
  (void)Published;
  return Server;
}
#endif

// Runs a helper tool and gives its standard output; empty on failure.
inline QString Tool(const QString& Program, const QStringList& Args, int TimeoutMs = 15000,
                    const QByteArray& Input = {}) {
  QProcess P;
  P.start(Program, Args);
  if (!P.waitForStarted(5000)) return {};
  if (!Input.isNull()) {
    P.write(Input);
    P.closeWriteChannel();
  }
  if (!P.waitForFinished(TimeoutMs)) {
    P.kill();
    P.waitForFinished(2000);
    return {};
  }
  return QString::fromUtf8(P.readAllStandardOutput());
}

inline void Pause(int Ms) { QThread::msleep(Ms); }

// Polls Condition until it holds or TimeoutMs have passed: a busy machine may take longer
// than a person would wait, a quick one goes on at once.
inline bool WaitUntil(const std::function<bool()>& Condition, int TimeoutMs = 10000) {
  QElapsedTimer Clock;
  Clock.start();
  while (!Condition()) {
    if (Clock.elapsed() > TimeoutMs) return false;
    Pause(100);
  }
  return true;
}

// A private home for one program life: its options, log and runtime folder. A returning
// user's, unless FirstStart: the first start offers the global options over the window.
struct THome {
  QTemporaryDir Dir;
  // Set for the program, over the rest (a test's own web site for the version check).
  QProcessEnvironment Extra;
  // A returning user has the splash screen switched off unless Splash: it would stand over the
  // window for three seconds and take the clicks meant for it.
  explicit THome(bool FirstStart = false, bool Splash = false) {
    QDir(Dir.path()).mkpath(FirstStart ? ".config" : ".config/Torvek/Ohmbridge");
    QDir(Dir.path()).mkpath("run");
    ::chmod(QString(Dir.path() + "/run").toLocal8Bit().constData(), 0700);
    if (FirstStart || Splash) return;
    QFile Ini(IniFile());
    if (Ini.open(QIODevice::WriteOnly))
      Ini.write("\xEF\xBB\xBF[Global Options]\r\nShowSplashScreenWhenApplicationStarts=0\r\n");
  }
  QString IniFile() const { return Path() + "/.config/Torvek/Ohmbridge/Ohmbridge.ini"; }
  QString Path() const { return Dir.path(); }
  QProcessEnvironment Environment() const {
    QProcessEnvironment E = QProcessEnvironment::systemEnvironment();
    E.insert("HOME", Path());
    E.insert("XDG_CONFIG_HOME", Path() + "/.config");
    E.insert("XDG_DATA_HOME", Path() + "/.local/share");
    E.insert("XDG_CACHE_HOME", Path() + "/.cache");
    E.insert("XDG_STATE_HOME", Path() + "/.local/state");
    E.insert("XDG_RUNTIME_DIR", Path() + "/run");
    E.insert("QT_QPA_PLATFORM", "xcb");
    E.insert("LC_ALL", "C.UTF-8");  // numbers without digit grouping
    E.remove("OHM_QUIT_AFTER_FIRST_PAINT");
#ifdef OHM_UPDATE_SERVER
    E.insert("OHM_UPDATE_CA_FILE", UpdateServer().CaFile());
    E.insert("OHM_UPDATE_WEB", UpdateServer().Main("/files/same/"));
#endif
    for (const QString& Name : Extra.keys()) E.insert(Name, Extra.value(Name));
    return E;
  }
};

class TApp {
 public:
  explicit TApp(const THome& Home) : FHome(Home) {}
  ~TApp() {
    if (FProcess && FProcess->state() != QProcess::NotRunning) {
      FProcess->kill();
      FProcess->waitForFinished(5000);
    }
  }

  bool Start(const QStringList& Args = {}) {
    FProcess = std::make_unique<QProcess>();
    FProcess->setProcessEnvironment(FHome.Environment());
    FProcess->setProcessChannelMode(QProcess::ForwardedChannels);
    FProcess->start(OHMBRIDGE_PATH, Args);
    if (!FProcess->waitForStarted(10000)) return false;
    const QString Pid = QString::number(FProcess->processId());
    // --all: without it xdotool takes a window that meets any one condition (any window of
    // the process: a message or the first start's options could pass for the main window).
    const QString Found = Tool("xdotool", {"search", "--all", "--sync", "--onlyvisible", "--pid", Pid, "--name", "^Ohmbridge$"}, 30000);
    FWindow = Found.split('\n', Qt::SkipEmptyParts).value(0).toUInt();
    if (FWindow == 0) return false;
    if (!KeepSplash) WaitForSplashToGo();
    Pause(300);  // let the first paint and the focus settle
    Focus();
    return true;
  }

  // Runs the program to its end without waiting for a window (a second start); gives the exit code.
  int RunToEnd(const QStringList& Args, int TimeoutMs = 20000) {
    QProcess P;
    P.setProcessEnvironment(FHome.Environment());
    P.start(OHMBRIDGE_PATH, Args);
    if (!P.waitForStarted(10000) || !P.waitForFinished(TimeoutMs)) {
      P.kill();
      P.waitForFinished(2000);
      return -1;
    }
    return P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -2;
  }

  // The splash screen's window while it is shown; 0 when there is none.
  uint32_t SplashWindow() const {
    const QString Pid = QString::number(FProcess->processId());
    return Tool("xdotool", {"search", "--all", "--onlyvisible", "--pid", Pid, "--name", "^Splash"}, 5000)
        .split('\n', Qt::SkipEmptyParts)
        .value(0)
        .toUInt();
  }
  // True when no splash screen is (or is any longer) shown; it fades within 4 seconds.
  bool WaitForSplashToGo(int TimeoutMs = 8000) {
    return WaitUntil([this] { return SplashWindow() == 0; }, TimeoutMs);
  }

  uint32_t Window() const { return FWindow; }
  // Start gives the window while a splash screen may still stand over it.
  bool KeepSplash = false;
  QProcess* Process() const { return FProcess.get(); }

  void Focus() { Tool("xdotool", {"windowfocus", "--sync", QString::number(FWindow)}); }
  void Keys(const QString& KeySequence) {
    Tool("xdotool", QStringList{"key", "--clearmodifiers", "--delay", "30"} + KeySequence.split(' '));
    Pause(150);
  }
  void Type(const QString& Text) {
    Tool("xdotool", {"type", "--clearmodifiers", "--delay", "20", Text});
    Pause(150);
  }

  // A left click at a point of the 544 x 340 client area (below the menu bar).
  void ClickClient(int X, int Y) {
    const int MenuHeight = WindowHeight() - 340;
    Tool("xdotool", {"mousemove", "--window", QString::number(FWindow), QString::number(X),
                     QString::number(MenuHeight + Y), "click", "1"});
    Pause(250);
  }
  void ClickCalc() { ClickClient(60, 145); }
  // Focus on the calculation button without pressing it: the field after it, then back.
  void FocusCalcButton() {
    ClickClient(70, 26);
    Keys("shift+Tab");
  }

  int WindowHeight() const {
    xcb_connection_t* C = xcb_connect(nullptr, nullptr);
    int Height = 340;
    if (!xcb_connection_has_error(C)) {
      if (xcb_get_geometry_reply_t* G = xcb_get_geometry_reply(C, xcb_get_geometry(C, FWindow), nullptr)) {
        Height = G->height;
        free(G);
      }
    }
    xcb_disconnect(C);
    return Height;
  }

  // The text of the focused field: select all and copy, then read the clipboard.
  QString FocusedText() {
    Tool("xclip", {"-i", "-selection", "clipboard"}, 5000, QByteArray("\x01sentinel"));
    Keys("ctrl+a ctrl+c");
    const QString Text = Tool("xclip", {"-o", "-selection", "clipboard"}, 5000);
    return Text == QStringLiteral("\x01sentinel") ? QString() : Text;
  }

  // Asks the window to close as a window manager would (WM_DELETE_WINDOW).
  void RequestClose() { RequestCloseOf(FWindow); }

  static void RequestCloseOf(uint32_t Window) {
    xcb_connection_t* C = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(C)) return;
    xcb_atom_t Protocols = Atom(C, "WM_PROTOCOLS");
    xcb_atom_t Delete = Atom(C, "WM_DELETE_WINDOW");
    xcb_client_message_event_t Event;
    std::memset(&Event, 0, sizeof Event);
    Event.response_type = XCB_CLIENT_MESSAGE;
    Event.format = 32;
    Event.window = Window;
    Event.type = Protocols;
    Event.data.data32[0] = Delete;
    Event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(C, 0, Window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&Event));
    // A round trip before hanging up: the server drops the requests of a client that is gone
    // before it read them, which a busy server often has not.
    free(xcb_get_input_focus_reply(C, xcb_get_input_focus(C), nullptr));
    xcb_disconnect(C);
  }

  // Asks for the close as a user clicking the close box would, again if the first request
  // came while the window was still settling; gives the exit code (-1 on time-out).
  int Close(int TimeoutMs = 20000) {
    for (int Waited = 0; Waited < TimeoutMs; Waited += 2000) {
      RequestClose();
      if (FProcess->waitForFinished(2000))
        return FProcess->exitStatus() == QProcess::NormalExit ? FProcess->exitCode() : -2;
    }
    return -1;
  }

  // Exit code after the program ended by itself; -1 on time-out.
  int WaitForEnd(int TimeoutMs = 20000) {
    if (!FProcess->waitForFinished(TimeoutMs)) return -1;
    return FProcess->exitStatus() == QProcess::NormalExit ? FProcess->exitCode() : -2;
  }

  // The window's pixels as the X server has them.
  QImage Grab() const { return GrabWindow(FWindow); }

  static QImage GrabWindow(uint32_t Window) {
    xcb_connection_t* C = xcb_connect(nullptr, nullptr);
    QImage Result;
    if (!xcb_connection_has_error(C)) {
      xcb_get_geometry_reply_t* G = xcb_get_geometry_reply(C, xcb_get_geometry(C, Window), nullptr);
      if (G) {
        xcb_get_image_reply_t* I = xcb_get_image_reply(
            C, xcb_get_image(C, XCB_IMAGE_FORMAT_Z_PIXMAP, Window, 0, 0, G->width, G->height, ~0u), nullptr);
        if (I && I->depth == 24 && xcb_get_image_data_length(I) >= G->width * G->height * 4) {
          QImage View(xcb_get_image_data(I), G->width, G->height, G->width * 4, QImage::Format_RGB32);
          Result = View.copy();
        }
        free(I);
        free(G);
      }
    }
    xcb_disconnect(C);
    return Result;
  }

  // The whole screen: open menus are windows of their own.
  static QImage GrabScreen() {
    xcb_connection_t* C = xcb_connect(nullptr, nullptr);
    uint32_t Root = 0;
    if (!xcb_connection_has_error(C)) Root = xcb_setup_roots_iterator(xcb_get_setup(C)).data->root;
    xcb_disconnect(C);
    return Root ? GrabWindow(Root) : QImage();
  }

 private:
  static xcb_atom_t Atom(xcb_connection_t* C, const char* Name) {
    xcb_intern_atom_reply_t* R =
        xcb_intern_atom_reply(C, xcb_intern_atom(C, 0, uint16_t(std::strlen(Name)), Name), nullptr);
    xcb_atom_t A = R ? R->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(R);
    return A;
  }

  const THome& FHome;
  std::unique_ptr<QProcess> FProcess;
  uint32_t FWindow = 0;
};

}  // namespace appdriver
