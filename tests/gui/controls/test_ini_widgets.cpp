// Widgets keep their state in the options file: window bounds and state, combo
// boxes, edits, check boxes, list views, list boxes and menu items.
#include "gui/controls/uDIniFileGui.h"
#include "support/GuiTestSupport.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary directory with a fresh options file inside it, so sections
// written by one test never reach another.
class TIniWidgets : public ::testing::Test {
 protected:
  // The ASSERTs stop the test before any widget is built: widgets need a QApplication rather than
  // a plain core application, and the options file needs a usable directory.
  void SetUp() override {
    EnsureApplication();
    ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr) << "widgets need a QApplication";
    ASSERT_TRUE(Dir.isValid());
  }
  // Returns the section's key=value lines in stored order, so the tests that compare exact lists
  // also check the order in which the keys were written.
  QStringList Section(const QString& Name) {
    QStringList Lines;
    Ini.ReadSection(Name, Lines);
    return Lines;
  }
  // Delivers pending events so that show, maximise and restore reach the window before its state
  // or geometry is read.
  static void Settle() { QApplication::processEvents(); }

  QTemporaryDir Dir;
  // Members are built in declaration order, so Dir exists before this initialiser asks it for the
  // file path; swapping the two fields would use a directory not yet made.
  TDIniFile Ini{Dir.filePath("options.ini")};
};

// Puts position and size into one rectangle, so a single comparison checks all four stored
// numbers.
QRect Bounds(const QWidget& W) { return QRect(W.pos(), W.size()); }

}  // namespace

// A normal window writes its state and then Width, Height, Left, Top; loading the same section
// under the same object name gives back the identical rectangle and no maximised state.
TEST_F(TIniWidgets, WindowBoundsAreSavedAndLoaded) {
  QWidget Form;
  Form.setObjectName("MainForm");
  Form.move(100, 120);
  Form.resize(300, 200);
  RWFormPos(Ini, &Form, true);
  EXPECT_EQ(Section("MainForm"),
            (QStringList{"WindowState=wsNormal", "Width=300", "Height=200", "Left=100", "Top=120"}));
  QWidget Loaded;
  Loaded.setObjectName("MainForm");
  RWFormPos(Ini, &Loaded, false);
  EXPECT_EQ(Bounds(Loaded), QRect(100, 120, 300, 200));
  EXPECT_FALSE(Loaded.isMaximized());
}

// The first save records the normal bounds; the second save, made while maximised, still shows
// 300x200 at 100,120 and only the state changes. So the maximised geometry is never stored, and
// loading can restore normally to the stored rectangle.
TEST_F(TIniWidgets, MaximisedWindowSavesOnlyItsStateAndLoadsNormalBoundsThenMaximises) {
  QWidget Form;
  Form.setObjectName("MainForm");
  Form.move(100, 120);
  Form.resize(300, 200);
  Form.show();
  Settle();
  RWFormPos(Ini, &Form, true);
  Form.showMaximized();
  Settle();
  ASSERT_TRUE(Form.isMaximized());
  RWFormPos(Ini, &Form, true);
  EXPECT_EQ(Section("MainForm"),
            (QStringList{"WindowState=wsMaximized", "Width=300", "Height=200", "Left=100", "Top=120"}));

  QWidget Loaded;
  Loaded.setObjectName("MainForm");
  // The loaded widget is not shown yet: the maximised flag is set on its state now and becomes the
  // real maximised window only after show().
  RWFormPos(Ini, &Loaded, false);
  EXPECT_EQ(Bounds(Loaded), QRect(100, 120, 300, 200)) << "the normal bounds come first";
  EXPECT_TRUE(Loaded.windowState().testFlag(Qt::WindowMaximized));
  Loaded.show();
  Settle();
  EXPECT_TRUE(Loaded.isMaximized());
  Loaded.showNormal();
  Settle();
  EXPECT_EQ(Bounds(Loaded), QRect(100, 120, 300, 200)) << "restoring returns to the stored bounds";
}

// A minimised window is written as wsNormal, so the next load never opens it minimised.
TEST_F(TIniWidgets, MinimisedWindowIsStoredAsNormal) {
  QWidget Form;
  Form.setObjectName("Small");
  Form.setWindowState(Qt::WindowMinimized);
  RWFormPos(Ini, &Form, true);
  EXPECT_EQ(Ini.ReadString("Small", "WindowState", ""), "wsNormal");
}

// With nothing stored, the window keeps its size and is centred in its screen's work area. For
// example, a 1920x1040 area at 0,0 and a 400x300 window give Left (1920-400)/2 = 760 and Top
// (1040-300)/2 = 370.
TEST_F(TIniWidgets, WindowWithoutStoredPositionIsCentred) {
  QWidget Form;
  Form.setObjectName("Fresh");
  Form.resize(400, 300);
  RWFormPos(Ini, &Form, false);
  const QRect Area = Form.screen()->availableGeometry();
  EXPECT_EQ(Bounds(Form), QRect(Area.left() + (Area.width() - 400) / 2, Area.top() + (Area.height() - 300) / 2, 400, 300));
  // Only Width and Height are written here, with no Left or Top, so the stored size is applied
  // first and the window is then centred with that size.
  Ini.WriteNum("Sized", "Width", int32_t(200));
  Ini.WriteNum("Sized", "Height", int32_t(100));
  QWidget Sized;
  Sized.setObjectName("Sized");
  RWFormPos(Ini, &Sized, false);
  EXPECT_EQ(Bounds(Sized), QRect(Area.left() + (Area.width() - 200) / 2, Area.top() + (Area.height() - 100) / 2, 200, 100))
      << "centred with the size it gets";
}

// A fixed-size widget (minimum equal to maximum) writes only Left and Top. The Width=999 written
// by hand afterwards is ignored on load, and the size stays 200x100.
TEST_F(TIniWidgets, FixedSizeWindowKeepsOnlyItsPosition) {
  QWidget Dialog;
  Dialog.setObjectName("Fixed");
  Dialog.setFixedSize(200, 100);
  Dialog.move(10, 20);
  RWFormPos(Ini, &Dialog, true);
  EXPECT_EQ(Section("Fixed"), (QStringList{"Left=10", "Top=20"}));
  Ini.WriteNum("Fixed", "Width", int32_t(999));
  QWidget Loaded;
  Loaded.setObjectName("Fixed");
  Loaded.setFixedSize(200, 100);
  RWFormPos(Ini, &Loaded, false);
  EXPECT_EQ(Bounds(Loaded), QRect(10, 20, 200, 100));
}

// The options file is anybody's to edit: positions near the ends of the 32-bit range once
// wrapped around in the placement and opened the window at 32767, 32767.
TEST_F(TIniWidgets, AnyStoredPositionOrSizeOpensTheWindowOnTheScreen) {
  // Every case must end up wholly inside the primary screen's work area, whatever the stored
  // numbers are.
  const QRect Area = QGuiApplication::primaryScreen()->availableGeometry();
  // The cases cover both ends of the 32-bit range, a size at INT32_MAX, a negative width with zero
  // height, and a width far larger than any screen.
  struct TCase {
    int32_t Left, Top, Width, Height;
  } const Cases[] = {
      {INT32_MAX, INT32_MAX, 300, 200},       {INT32_MIN, INT32_MIN, 300, 200},
      {INT32_MAX - 100, 100, INT32_MAX, INT32_MAX}, {32767, 32767, 300, 200},
      {-5000, 40000, -7, 0},                  {100, 120, 99999, 300},
  };
  // Each pass rewrites all four keys of the same section, so no value from an earlier case is left
  // behind.
  for (const TCase& Case : Cases) {
    Ini.WriteNum("Hostile", "Left", Case.Left);
    Ini.WriteNum("Hostile", "Top", Case.Top);
    Ini.WriteNum("Hostile", "Width", Case.Width);
    Ini.WriteNum("Hostile", "Height", Case.Height);
    QWidget Loaded;
    Loaded.setObjectName("Hostile");
    RWFormPos(Ini, &Loaded, false);
    EXPECT_TRUE(Area.contains(Bounds(Loaded)))
        << Case.Left << ", " << Case.Top << ", " << Case.Width << " x " << Case.Height << " gave "
        << Bounds(Loaded).x() << ", " << Bounds(Loaded).y() << ", " << Bounds(Loaded).width() << " x "
        << Bounds(Loaded).height() << " outside the work area";
  }
}

// RWFormPosV adds a Visible key to the bounds. A hidden form stores "0", loading "0" hides a form
// that was shown, and a section with no stored value leaves the form shown.
TEST_F(TIniWidgets, VisibilityIsStoredWithTheBounds) {
  QWidget Form;
  Form.setObjectName("Tool");
  RWFormPosV(Ini, &Form, true);
  EXPECT_EQ(Ini.ReadString("Tool", "Visible", ""), "0");
  Form.show();
  RWFormPosV(Ini, &Form, false);
  EXPECT_FALSE(Form.isVisible());
  QWidget Other;
  Other.setObjectName("Other");
  RWFormPosV(Ini, &Other, false);
  EXPECT_TRUE(Other.isVisible()) << "visible when nothing is stored";
}

// The object name minus its "ComboBox" prefix is the key, here "Unit". A non-editable box stores
// its current index as text. Loading sets the index without emitting currentIndexChanged, counted
// by the lambda connected only to the loaded box.
TEST_F(TIniWidgets, ComboBoxesKeepIndexOrTextWithoutSignalling) {
  QComboBox List, Loaded;
  for (QComboBox* Box : {&List, &Loaded}) {
    Box->setObjectName("ComboBoxUnit");
    Box->addItems({"a", "b", "c"});
  }
  List.setCurrentIndex(2);
  RWComboBox(Ini, "Opt", &List, true);
  EXPECT_EQ(Ini.ReadString("Opt", "Unit", ""), "2");
  int Signals = 0;
  QObject::connect(&Loaded, &QComboBox::currentIndexChanged, [&] { ++Signals; });
  RWComboBox(Ini, "Opt", &Loaded, false);
  EXPECT_EQ(Loaded.currentIndex(), 2);
  EXPECT_EQ(Signals, 0);

  // An editable box stores its edit text instead of an index, so free text not in the list
  // survives the round trip.
  QComboBox Editable;
  Editable.setObjectName("ComboBoxTemplate");
  Editable.setEditable(true);
  Editable.addItems({"x", "y"});
  Editable.setEditText("free text");
  RWComboBox(Ini, "Opt", &Editable, true);
  EXPECT_EQ(Ini.ReadString("Opt", "Template", ""), "free text");
  Editable.setEditText("");
  RWComboBox(Ini, "Opt", &Editable, false);
  EXPECT_EQ(Editable.currentText(), "free text");
}

// Keys come from the object names: "EditName" gives "Name" and "MemoNotes" gives "Notes", while
// "CheckBoxSound1" gives "CheckBoxSound", keeping the prefix and dropping the trailing digit.
TEST_F(TIniWidgets, EditsAndCheckBoxes) {
  QLineEdit Edit;
  Edit.setObjectName("EditName");
  Edit.setText("Ohm = V / I");
  RWEdit(Ini, "Opt", &Edit, true);
  EXPECT_EQ(Ini.ReadString("Opt", "Name", ""), "Ohm = V / I");
  Edit.clear();
  // The counter is connected after clear(), so only the load's change could count; zero shows the
  // text is set with signals blocked.
  int Signals = 0;
  QObject::connect(&Edit, &QLineEdit::textChanged, [&] { ++Signals; });
  RWEdit(Ini, "Opt", &Edit, false);
  EXPECT_EQ(Edit.text(), "Ohm = V / I");
  EXPECT_EQ(Signals, 0);

  QPlainTextEdit Memo;
  Memo.setObjectName("MemoNotes");
  Memo.setPlainText("line 1\nline 2\t\\");
  RWEdit(Ini, "Opt", &Memo, true);
  EXPECT_EQ(Ini.ReadString("Opt", "Notes", ""), "line 1\\nline 2\\t\\\\");
  Memo.clear();
  RWEdit(Ini, "Opt", &Memo, false);
  EXPECT_EQ(Memo.toPlainText(), "line 1\nline 2\t\\");

  QCheckBox Check;
  Check.setObjectName("CheckBoxSound1");
  Check.setChecked(true);
  RWCheckBox(Ini, "Opt", &Check, true);
  EXPECT_EQ(Ini.ReadString("Opt", "CheckBoxSound", ""), "1");
  Check.setChecked(false);
  RWCheckBox(Ini, "Opt", &Check, false);
  EXPECT_TRUE(Check.isChecked());
}

TEST_F(TIniWidgets, ListViewsKeepColumnWidthsAndOrder) {
  // The last section must not stretch, or the widths set here would not be the widths read back.
  // The movable flag decides whether the column order is saved at all.
  const auto MakeView = [](QTreeWidget& View, bool Movable) {
    View.setObjectName("ListViewFiles");
    View.setColumnCount(3);
    View.header()->setSectionsMovable(Movable);
    View.header()->setStretchLastSection(false);
  };
  QTreeWidget View;
  MakeView(View, true);
  View.setColumnWidth(0, 50);
  View.setColumnWidth(1, 60);
  View.setColumnWidth(2, 70);
  // Moving visual place 0 to place 2 shifts the others left: logical columns 0, 1, 2 land at
  // visual places 2, 0, 1. IndexN is the visual place of logical column N, which gives Index0=2,
  // Index1=0, Index2=1.
  View.header()->moveSection(0, 2);  // column 0 shown last
  RWListView(Ini, &View, true);
  EXPECT_EQ(Section("ListViewFiles"),
            (QStringList{"Width0=50", "Width1=60", "Width2=70", "Index0=2", "Index1=0", "Index2=1"}));

  QTreeWidget Loaded;
  MakeView(Loaded, true);
  RWListView(Ini, &Loaded, false);
  for (int I = 0; I < 3; ++I) {
    EXPECT_EQ(Loaded.columnWidth(I), 50 + 10 * I);
    EXPECT_EQ(Loaded.header()->visualIndex(I), View.header()->visualIndex(I));
  }

  // Together with the stored Index0=2, the order is no longer a permutation, so none of it is
  // applied and column 0 stays at place 0. The negative width loads as 0.
  Ini.WriteNum("ListViewFiles", "Index1", int32_t(2));  // two columns at place 2: broken
  Ini.WriteNum("ListViewFiles", "Width0", int32_t(-5));
  QTreeWidget Broken;
  MakeView(Broken, true);
  RWListView(Ini, &Broken, false);
  EXPECT_EQ(Broken.header()->visualIndex(0), 0) << "a broken order is not applied";
  EXPECT_EQ(Broken.columnWidth(0), 0);

  // Renamed so it writes its own section: a header whose sections cannot move gets no IndexN keys.
  QTreeWidget Fixed;
  MakeView(Fixed, false);
  Fixed.setObjectName("Fixed");
  RWListView(Ini, &Fixed, true);
  EXPECT_FALSE(Ini.ValueExists("Fixed", "Index0")) << "no order for columns that cannot move";
}

// Each item N gets IndexN=1 when selected and 0 otherwise, so items 1 and 3 give 0,1,0,1. Loading
// replaces the whole selection: item 0, selected by hand beforehand, ends up unselected.
TEST_F(TIniWidgets, ListBoxesKeepTheirSelection) {
  QListWidget List;
  List.setObjectName("ListBoxItems");
  List.setSelectionMode(QAbstractItemView::MultiSelection);
  List.addItems({"a", "b", "c", "d"});
  List.item(1)->setSelected(true);
  List.item(3)->setSelected(true);
  RWListBox(Ini, &List, true);
  EXPECT_EQ(Section("ListBoxItems"), (QStringList{"Index0=0", "Index1=1", "Index2=0", "Index3=1"}));
  List.clearSelection();
  List.item(0)->setSelected(true);
  RWListBox(Ini, &List, false);
  for (int I = 0; I < 4; ++I) EXPECT_EQ(List.item(I)->isSelected(), I % 2 == 1) << I;
}

// The action name "Sound1" gives the key "Sound". RWBoolM without a variable reads the stored
// value into the action's check.
TEST_F(TIniWidgets, MenuItemsKeepCheckedStatesAndChoices) {
  QMenu Menu;
  QAction* Sound = Menu.addAction("Sound");
  Sound->setObjectName("Sound1");
  Sound->setCheckable(true);
  Sound->setChecked(true);
  RWMenuItem(Ini, "Menu", Sound, true);
  EXPECT_EQ(Ini.ReadString("Menu", "Sound", ""), "1");
  Sound->setChecked(false);
  RWBoolM(Ini, "Menu", Sound, false);
  EXPECT_TRUE(Sound->isChecked());
  bool Value = false;
  // The overload with a bool writes Value itself, false here, overwriting the "1". On load it sets
  // both Value and the action's check from the stored value.
  RWBoolM(Ini, "Menu", Sound, Value, true);
  Value = true;
  RWBoolM(Ini, "Menu", Sound, Value, false);
  EXPECT_FALSE(Value);
  EXPECT_FALSE(Sound->isChecked());

  QMenu Sub;
  QActionGroup Group(&Sub);
  for (const char* Text : {"normal", "minimised", "maximised"}) {
    QAction* Item = Sub.addAction(Text);
    Item->setCheckable(true);
    Group.addAction(Item);
  }
  // The submenu's own action carries the name; "Precision_2" gives the key "Precision". RWNumM
  // stores the number and on load checks the sub-item at that index.
  QAction* Choice = Menu.addMenu(&Sub);
  Choice->setObjectName("Precision_2");
  uint8_t Number = 2;
  RWNumM(Ini, "Menu", Choice, Number, true, true);
  EXPECT_EQ(Ini.ReadString("Menu", "Precision", ""), "2");
  Number = 0;
  RWNumM(Ini, "Menu", Choice, Number, false, true);
  EXPECT_EQ(Number, 2);
  EXPECT_TRUE(Sub.actions()[2]->isChecked());
  // Stored 7 with only three sub-items: the variable still reads 7, but no sub-item is checked
  // anew, so item 2 keeps its check.
  Ini.WriteNum("Menu", "Precision", int32_t(7));
  int64_t Wide = 0;
  RWNumM(Ini, "Menu", Choice, Wide, false, true);
  EXPECT_EQ(Wide, 7);
  EXPECT_TRUE(Sub.actions()[2]->isChecked()) << "no sub-item 7: the checks stay";

  // RWEnumM stores the enumerator's name under the key "WindowState", not under a key from the
  // action's name. On load it checks the sub-item at the enum's position, which is item 1 for
  // wsMinimized.
  TWindowState State = wsMinimized;
  RWEnumM(Ini, "Menu", Choice, State, true);
  EXPECT_EQ(Ini.ReadString("Menu", "WindowState", ""), "wsMinimized");
  State = wsNormal;
  RWEnumM(Ini, "Menu", Choice, State, false);
  EXPECT_EQ(State, wsMinimized);
  EXPECT_TRUE(Sub.actions()[1]->isChecked());
}
