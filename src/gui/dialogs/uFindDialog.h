// The modeless find dialog: every change of its pattern or options goes to the
// filter it is bound to at once, so a list re-filters while the user types.
// Closing it clears the filter: the filter acts only while the dialog is open.
#pragma once

#include "gui/controls/uDForm.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class TDButton;
class TTextFilter;

class TfFindDialog : public TDForm {
  Q_OBJECT

 public:
  explicit TfFindDialog(QWidget* AOwner = nullptr);
  ~TfFindDialog() override;

  TTextFilter* TextFilter() const { return FTextFilter; }
  void SetTextFilter(TTextFilter* Value) { FTextFilter = Value; }

  QLabel* LabelText = nullptr;
  QComboBox* cbPattern = nullptr;
  QCheckBox* cbIgnoreCaseSensitive = nullptr;
  QCheckBox* cbIgnoreDiacriticMarks = nullptr;
  QCheckBox* cbWholeWordsOnly = nullptr;
  QCheckBox* cbInteligentMode = nullptr;
  QFrame* Bevel = nullptr;
  TDButton* ButtonOk = nullptr;
  TDButton* ButtonCancel = nullptr;

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 private:
  void RWOptions(bool Save);
  void ApplyAll();
  void ButtonOkClick();

  TTextFilter* FTextFilter = nullptr;  // not owned
};

// Opens a new find dialog on Filter, modeless; an earlier one is closed first.
void ShowFindDialog(TTextFilter* Filter);
// The dialog that ShowFindDialog opened last (null when none is open).
TfFindDialog* FindDialog();
// The owner of Filter is going away: a dialog bound to it is closed first.
void ForgetFindFilter(TTextFilter* Filter);
