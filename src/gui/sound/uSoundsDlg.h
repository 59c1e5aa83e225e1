// The "Sounds" dialog: every program sound event in a data view, changed through the
// view's pop-up menu on a working copy that Apply hands to the events.
#pragma once

#include "gui/controls/uDForm.h"

#include <QString>
#include <cstdint>
#include <vector>

class QAction;
class QMenu;
class TDButton;
class TDView;

class TfSounds : public TDForm {
  Q_OBJECT

 public:
  explicit TfSounds(QWidget* AOwner = nullptr);
  ~TfSounds() override;

  // Fills the working copies from the events and repaints the list.
  void Init();
  // Commands of the pop-up menu on the selected rows.
  void Preview();
  void SetEnabledOfSelection(bool Enabled);
  // FileName empty asks with the open-file dialog; a name given is taken as chosen.
  void SelectFile(const QString& FileName = QString());
  void SetDefault();
  void SetBeep();
  void Apply();
  // The menu's state for the focused row, as it is when the menu opens.
  void UpdateMenu();

  TDView* DViewSounds = nullptr;
  QMenu* PopupMenu = nullptr;
  QAction* Preview1 = nullptr;
  QAction* Enable1 = nullptr;
  QAction* Disable1 = nullptr;
  QAction* Select1 = nullptr;
  QAction* SetDefault1 = nullptr;
  QAction* SetBeep1 = nullptr;
  TDButton* ButtonOK = nullptr;
  TDButton* ButtonCancel = nullptr;
  TDButton* ButtonApply = nullptr;

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 private:
  void RWOptions(bool Save);
  void GetData(QString& Data, int32_t Column, int32_t Row, const QRect& Rect);
  std::vector<int32_t> SelectedRows() const;
  void Changed();
};

// Options → Sounds...: the dialog, modal.
void ShowSoundsDialog();
// The dialog while it is open (tests drive it), else null.
TfSounds* SoundsDialog();
