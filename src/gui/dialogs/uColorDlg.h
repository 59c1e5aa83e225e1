// The colour dialog: a colour chosen at once by its red, green and blue, by hue,
// lightness and saturation, as one typed number, from 36 swatches or from the desktop's
// system colours, with the previous and the default colour a click away and a second
// panel showing it at a reduced bit depth. Modal, or open beside its caller reporting
// every change, so that the caller previews the colour live.
#pragma once

#include "base/expr/uParserMsg.h"
#include "graphics/uColor.h"
#include "graphics/uDBitmap.h"
#include "gui/controls/uDForm.h"
#include "gui/controls/uDWinControl.h"

#include <QLabel>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QComboBox;
class QFrame;
class QMenu;
class TDButton;
class TDEdit;
class TDImage;
class TDLabel;

using TOnApplyColor = std::function<void(TColor Color)>;

inline constexpr int32_t BasicColorCount = 36;
// Twelve hues around the wheel, the same at half strength, black, six greys and white,
// and four soft tones.
TColor BasicColor(int32_t Index);

// The bit depths offered, in the order of their list.
inline constexpr std::array<int32_t, 6> ColorBitDepths = {1, 4, 15, 18, 24, 32};
// How a screen of Depth bits shows the red-green-blue colour C.
TColor ReduceColor(TColor C, int32_t Depth);

// Caption and text colour of a button that shows its own colour: the colour's name
// ("clBtnFace", "$00FF8000"), in black or white, whichever reads on it.
void ShowColorButton(TDButton* Button);

// A flat colour square with a sunken edge; pressing a mouse button on it calls OnPress.
class TColorSwatch : public TDWinControl {
  Q_OBJECT

 public:
  explicit TColorSwatch(QWidget* AOwner = nullptr);
  std::function<void()> OnPress;
  void FillBitmap() override;

 protected:
  void mousePressEvent(QMouseEvent* Event) override;
};

// A label whose text has a grey drop shadow on whatever lies behind it.
class TShadowLabel : public QLabel {
  Q_OBJECT

 public:
  TShadowLabel(const QString& Caption, QWidget* AOwner);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* Event) override;
};

class TfGColor : public TDForm {
  Q_OBJECT

 public:
  explicit TfGColor(QWidget* AOwner = nullptr);
  ~TfGColor() override;
  // Again after translation: a longer caption widens its button.
  void PlaceBottomButtons();
  // After translation, so that no caption is cut: captions wider than the column of labels
  // widen it and the form with it, the invert buttons grow to the left, the number format
  // list to the right.
  void FitCaptions();

  // Modal without OnApply (true and Color set on OK); with OnApply modeless and on top,
  // reporting the starting colour and every change through it (then true at once).
  bool Execute(const QString& Caption, TColor& Color, TColor DefaultColor, TOnApplyColor OnApply);

  TColor NowColor() const { return FNowColor; }
  TRGBA NowRGB() const { return FNowRGB; }
  THLSColor NowHLS() const { return FNowHLS; }
  // The bit depth selected in the list.
  int32_t BitDepth() const;
  bool Hexadecimal() const;
  // The swatch the marker frames, -1 for none.
  int32_t MarkedSwatch() const { return FMarked; }

  // Red, green, blue, hue, lightness, saturation: the edits and bars by their tags 0 to 5.
  std::array<TDEdit*, 6> Edits{};
  std::array<TDImage*, 6> Bars{};
  std::array<TDLabel*, 3> LabelsRGB{};
  std::array<TDButton*, 3> ButtonsInvert{};
  TDEdit* EditRGBA = nullptr;
  TDButton* PanelDefaultColor = nullptr;
  TDButton* PanelPrevious = nullptr;
  TDButton* PanelCurrent = nullptr;
  TDButton* PanelNowBitColor = nullptr;
  QComboBox* ComboBoxBitDepth = nullptr;
  QComboBox* ComboBoxNF = nullptr;
  QFrame* BevelBasicColors = nullptr;
  std::array<TColorSwatch*, BasicColorCount> PanelColor{};
  TDWinControl* ShapeBorder = nullptr;
  TDButton* ButtonOk = nullptr;
  TDButton* ButtonCancel = nullptr;
  // The system colours; each item's data is its colour.
  QMenu* PopupMenu1 = nullptr;

 protected:
  void contextMenuEvent(QContextMenuEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

 private:
  void CreateRGBRows();
  void CreateHLSRows();
  void ConnectEditsAndBars();
  void CreateColorButtons();
  void CreateSwatches();
  void CreateSystemColorMenu();
  void ShowPopupAt(QWidget* Control, QPoint Position);
  void UpdateMenuIcons();
  void RWOptions(bool Save);

  void SetNowColor(TColor C);
  bool SetRGB(TRGBA V);
  bool SetHLS(THLSColor V);
  void UpdateAll();
  void UpdatePanels();
  void UpdateEdits(TDEdit* Except);
  void EditChange(TDEdit* Edit, int32_t Tag);
  void PaintBar(TDImage* Bar, int32_t Tag);
  void BarInput(int32_t Tag, int32_t X);
  void Invert(int32_t Channel);
  void OkClick();
  void CancelClick();

  TParserMessages FMessages;
  TColor FCurColor = clBlack;
  TColor FDefColor = clBlack;
  TOnApplyColor FOnApply;
  TColor FNowColor = clBlack;
  TRGBA FNowRGB{};
  THLSColor FNowHLS{};
  int32_t FMarked = -1;
  int32_t FDragBar = -1;  // the bar the left button went down on
  bool FUpdatingEdits = false;
  std::vector<QWidget*> FLabels;  // the column of captions at the left edge
  QFrame* FLineH = nullptr;
};

// The one dialog of the process, made on first use with the main form as owner.
TfGColor* GetColorForm();
bool GetColor(const QString& Caption, TColor& Color, TColor DefaultColor, TOnApplyColor OnApply = {});

// Puts the dialog where the image view asks for its grid colour.
void InstallColorDialog();
