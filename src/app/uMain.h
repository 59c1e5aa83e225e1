// The calculator's main window: five input fields, the power-check toggle, the calculation
// button, the best divider with its errors and powers, the circuit picture and a status line.
#pragma once

#include "graphics/uDBitmap.h"
#include "gui/controls/uDForm.h"

#include <memory>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class TDButton;
class TDEdit;
class TDImage;
class TfExplorer;
struct TExplorerQuestion;
struct TExplorerVariant;

class TfMain : public TDForm {
  Q_OBJECT

 public:
  explicit TfMain(QWidget* AOwner = nullptr);
  ~TfMain() override;

  // Reads (Save false) or writes the window position, the five input texts and the toggle.
  void RWOptions(bool Save);
  // The calculation command behind "&Calc...".
  void ButtonCalcClick();
  // File > Divider Explorer: opens the explorer (made on first use) with the five input
  // texts of this window.
  void OpenExplorer();
  TfExplorer* Explorer() const { return FExplorer; }
  // Shows an explorer variant with two resistors in each arm of a divider in the result
  // fields, and its inputs in the input fields; false for any other variant.
  bool ShowExplorerVariant(const TExplorerQuestion& Question, const TExplorerVariant& Variant);

  QMenuBar* MainMenu1 = nullptr;
  QMenu* File1 = nullptr;
  QAction* Explorer1 = nullptr;
  QMenu* Options1 = nullptr;
  QMenu* Help1 = nullptr;

  TDEdit* EditU1 = nullptr;
  TDEdit* EditU2 = nullptr;
  TDEdit* EditRI = nullptr;
  TDEdit* EditDeltaMax = nullptr;
  TDEdit* EditPMax = nullptr;
  TDButton* ButtonPMax1 = nullptr;
  TDButton* ButtonCalc = nullptr;
  TDEdit* PanelGood = nullptr;
  TDEdit* PanelComb = nullptr;
  TDEdit* PanelRA1 = nullptr;
  TDEdit* PanelRA2 = nullptr;
  TDEdit* PanelRB1 = nullptr;
  TDEdit* PanelRB2 = nullptr;
  TDEdit* PanelDelta0 = nullptr;
  TDEdit* PanelPA10 = nullptr;
  TDEdit* PanelPA20 = nullptr;
  TDEdit* PanelPB10 = nullptr;
  TDEdit* PanelPB20 = nullptr;
  TDEdit* PanelDelta1 = nullptr;
  TDEdit* PanelPA11 = nullptr;
  TDEdit* PanelPA21 = nullptr;
  TDEdit* PanelPB11 = nullptr;
  TDEdit* PanelPB21 = nullptr;
  TDImage* ImageCircuitry = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  // The values the last calculation was given, as read, at the right of the status bar.
  QLabel* ReadValuesLabel() const { return FReadValues; }

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  void CreateControls();
  void SetTabOrder();
  void FormCreate();
  void ClearResults();
  TDEdit* InputEdit(const char* Name, int X, int Y);
  TDEdit* ResultEdit(const char* Name, int X, int Y, int Width);
  QLabel* Symbol(const QString& Letter, const QString& Subscript, int X, int Y);
  QLabel* Text(const QString& Caption, int X, int Y);
  void Bevel(int X, int Y, int Width, int Height);

  QWidget* FClient = nullptr;
  QLabel* FReadValues = nullptr;
  std::unique_ptr<TDBitmap> FCircuitry;
  TfExplorer* FExplorer = nullptr;  // a window of its own, owned by this one
};
