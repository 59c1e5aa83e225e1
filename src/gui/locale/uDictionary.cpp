#include "gui/locale/uDictionary.h"

#include "gui/controls/uDButton.h"
#include "gui/controls/uDForm.h"
#include "gui/controls/uDLabel.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>

namespace {

bool Excluded(const QObject* Component) { return Component->property(NoTranslateProperty).toBool(); }

// A window of its own below another one (a dialog owned by a form).
bool IsForm(const QObject* Component) {
  const auto* Widget = qobject_cast<const QWidget*>(Component);
  return Widget && Widget->isWindow() && !qobject_cast<const QMenu*>(Widget);
}

}  // namespace

TDictionary::TDictionary(const QString& Folder) : TTextDictionary(Folder) {}

TDictionary::~TDictionary() { delete FLanguageMenu.data(); }

// --- The language menu ------------------------------------------------------------------

void TDictionary::CreateLanguageMenu(QWidget* Menu) {
  if (!Menu || AvailableLanguageCount == 0) return;
  auto* Sub = new QMenu(QStringLiteral("Language"), Menu);
  Sub->setObjectName(QStringLiteral("Language1"));
  if (auto* Bar = qobject_cast<QMenuBar*>(Menu))
    Bar->addMenu(Sub);
  else if (auto* Parent = qobject_cast<QMenu*>(Menu))
    Parent->addMenu(Sub);
  auto* Group = new QActionGroup(Sub);
  Group->setExclusive(true);
  for (int32_t Tag = -1; Tag < AvailableLanguageCount; ++Tag) {
    QString Caption = LanguageName(Tag);
    if (Tag == DefaultLanguageIndex) Caption += QStringLiteral(" (") + Translate(QStringLiteral("Default")) + u')';
    // A language is shown by its file's name, which is no text to translate and
    // whose "&" is no accelerator.
    QAction* Item = Sub->addAction(Caption.replace(u'&', QStringLiteral("&&")));
    Item->setProperty(NoTranslateProperty, true);
    // Named after the language so that the menu look finds its picture
    // ("LanguageGerman1" shows LanguageGerman.png, an unknown one the plain "Language").
    QString Ident;
    for (const QChar C : LanguageName(Tag))
      if ((C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || (C >= u'0' && C <= u'9' && !Ident.isEmpty()))
        Ident += Ident.isEmpty() ? C.toUpper() : C;
    Item->setObjectName(QStringLiteral("Language") + Ident + QStringLiteral("1"));
    Item->setData(Tag);
    Item->setCheckable(true);
    Item->setChecked(Tag == LanguageIndex);
    Group->addAction(Item);
    QObject::connect(Item, &QAction::triggered, Sub, [this, Item] { SelectLanguage(Item); });
  }
  FLanguageMenu = Sub;
  FLanguageGroup = Group;
}

void TDictionary::SelectLanguage(QAction* Item) {
  if (!Item) return;
  Item->setChecked(true);
  LanguageIndex = Item->data().toInt();
}

// The current language's item, once the language was read again (a reloaded options file).
void TDictionary::LanguageChanged() {
  if (!FLanguageGroup) return;
  for (QAction* Item : FLanguageGroup->actions())
    if (Item->data().toInt() == LanguageIndex) Item->setChecked(true);
}

// --- Forms ----------------------------------------------------------------------------------

void TDictionary::TranslateForm(QWidget* Form) {
  if (!Form || !Active()) return;
  if (Form->objectName() != QLatin1String("fMain")) {
    if (auto* Own = qobject_cast<TDForm*>(Form))
      Own->SetCaption(Translate(Own->Caption()));
    else if (!Form->windowTitle().isEmpty())
      Form->setWindowTitle(Translate(Form->windowTitle()));
  }
  TranslateChildren(Form);
}

// A form owns every control on it, also those inside panels and containers; a
// container that is no control of the list is looked into.
void TDictionary::TranslateChildren(QObject* Parent) {
  for (QObject* Child : Parent->children()) TranslateComponent(Child);
}

void TDictionary::TranslateComponent(QObject* Component) {
  if (!Component || !Active() || Excluded(Component)) return;
  auto* Widget = qobject_cast<QWidget*>(Component);
  if (Widget && !Widget->toolTip().isEmpty()) Widget->setToolTip(Translate(Widget->toolTip()));

  if (auto* Label = qobject_cast<TDLabel*>(Component)) {
    Label->SetCaption(Translate(Label->Caption()));
  } else if (auto* Plain = qobject_cast<QLabel*>(Component)) {
    if (!Plain->text().isEmpty()) {
      // A label sized to its English text keeps fitting its text.
      const bool FitsItsText = !Plain->wordWrap() && Plain->size() == Plain->sizeHint();
      Plain->setText(Translate(Plain->text()));
      if (FitsItsText) Plain->resize(Plain->sizeHint());
    }
  } else if (auto* Bar = qobject_cast<QMenuBar*>(Component)) {
    TranslateMenu(Bar);
  } else if (auto* Check = qobject_cast<QCheckBox*>(Component)) {
    Check->setText(Translate(Check->text()));
  } else if (IsForm(Component)) {
    TranslateForm(Widget);
  } else if (auto* Own = qobject_cast<TDButton*>(Component)) {
    // An arrow face is chosen by its exact caption.
    if (!Own->Caption().isEmpty() && ArrowOrientation(Own->Caption()) < 0) Own->SetCaption(Translate(Own->Caption()));
  } else if (auto* Button = qobject_cast<QAbstractButton*>(Component)) {
    if (!Button->text().isEmpty()) Button->setText(Translate(Button->text()));
  } else if (auto* Combo = qobject_cast<QComboBox*>(Component)) {
    const int Selected = Combo->currentIndex();
    for (int I = 0; I < Combo->count(); ++I) Combo->setItemText(I, Translate(Combo->itemText(I)));
    Combo->setCurrentIndex(Selected);
  } else if (auto* Columns = dynamic_cast<TTranslatableColumns*>(Component)) {
    QStringList Captions = Columns->ColumnCaptions();
    TranslateTexts(Captions);
    Columns->SetColumnCaptions(Captions);
  } else if (auto* Tree = qobject_cast<QTreeWidget*>(Component)) {
    // The platform's list view: its column captions, like the data view's.
    QTreeWidgetItem* Header = Tree->headerItem();
    for (int I = 0; Header && I < Header->columnCount(); ++I) Header->setText(I, Translate(Header->text(I)));
  } else if (Widget && !qobject_cast<QMenu*>(Widget)) {
    // Popup menus translate their items when they are made.
    TranslateChildren(Widget);
  }
}

void TDictionary::TranslateMenu(QWidget* Menu) {
  if (!Menu || !Active()) return;
  for (QAction* Item : Menu->actions()) {
    if (Item->isSeparator() || Excluded(Item)) continue;
    if (!Item->text().isEmpty()) Item->setText(Translate(Item->text()));
    if (QMenu* Sub = Item->menu(); Sub && !Excluded(Sub)) TranslateMenu(Sub);
  }
}

// --- Free routines --------------------------------------------------------------------------

TDictionary* GuiDictionary() { return dynamic_cast<TDictionary*>(Dictionary); }

void TranslateForm(QWidget* Form) {
  if (TDictionary* D = GuiDictionary()) D->TranslateForm(Form);
}

void CreateLanguageMenu(QWidget* Menu) {
  if (TDictionary* D = GuiDictionary()) D->CreateLanguageMenu(Menu);
}
