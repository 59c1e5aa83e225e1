// The splash screen: a borderless, slightly translucent window with the product's picture
// and its name, version, release date and author written over it. It stays at least two
// seconds and then fades out within a second and a half; a click, a mouse movement of
// 16 pixels or a close request starts the fade at once.
#pragma once

#include "gui/controls/uDForm.h"

#include <QPointer>
#include <QSize>

class TDTimer;

enum TSplashState : uint8_t { stWait, stClosing };

// What is written over the picture.
struct TSplashTexts {
  QString Title;   // product name and version
  QString Date;    // the release date in the user's date format
  QString Author;  // empty: no "by" line
};

class TfSplash : public TDForm {
  Q_OBJECT

 public:
  explicit TfSplash(QWidget* AOwner = nullptr);
  ~TfSplash() override;

  // Builds the picture (from FileName, or the generated one when it is empty) for a work
  // area of WorkArea, sizes the window to it, and shows it.
  void ShowSplash(const QString& FileName, const QSize& WorkArea);
  void StartFadeOut();
  void Timer1Timer();
  // 0 transparent … 255 opaque.
  int32_t Opacity() const { return FOpacity; }

  TDTimer* Timer1 = nullptr;
  int32_t FirstX = 0, FirstY = 0;
  int32_t MoveCount = 0;
  TSplashState State = stWait;
  uint32_t StartTime = 0;  // TickCount when the present state began

  // The milliseconds of waiting and of fading.
  static constexpr uint32_t WaitTime = 2000, FadeTime = 1500;
  static constexpr int32_t ShownOpacity = 240;

 protected:
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 private:
  void SetOpacity(int32_t Value);
  int32_t FOpacity = 255;
};

// Fits W × H to at most MW × MH by halving both; with Enlarge a picture smaller than
// 200 × 192 is doubled first (and halved again if that was too much). True when the size
// changed; nothing changes when W or H is below 1.
bool FitSplashSize(int32_t& W, int32_t& H, int32_t MW, int32_t MH, bool Enlarge);
// The day of a release value ("yyyy-mm-dd hh:mm:ss") in the user's short date format;
// empty for an empty value.
QString SplashReleaseDate(const QString& Release);
// The texts of the running program: name and version, the release date, the author.
TSplashTexts ProgramSplashTexts();
// The whole picture in Bitmap: the file's picture (empty FileName: the generated one)
// fitted to half the work area, the texts, the frame.
void BuildSplashPicture(TDBitmap& Bitmap, const QString& FileName, const QSize& WorkArea, const TSplashTexts& Texts);
// The first of GraphDir + "Logo." + tiff, tif, tga, ppm, png, gif, jfif, jpeg, jpg, bmp that
// exists; empty when none does.
QString SplashPictureFile();

// Shows the splash (or builds it anew when it is open); WithHourglass sets the busy
// cursor until it hides.
void ShowSplashScreen(bool WithHourglass);
// Nothing when none is shown. Immediately closes it without a fade; otherwise it fades
// now when it has been up for two seconds, else when they are over.
void HideSplashScreen(bool Immediately);
// The splash window while one is open; null otherwise.
TfSplash* SplashForm();
