// The look of the program's menus: every item is painted into one of our bitmaps with a
// shaded background, a 16-pixel glyph column, an embossed caption and a right-aligned
// shortcut; item icons are found by name in the Images folder; a menu can be mirrored as a
// row of tool buttons; and the texts of keyboard shortcuts.
#pragma once

#include <QKeySequence>
#include <QSize>
#include <QString>

#include <cstdint>

class QAction;
class QFont;
class QPainter;
class QRect;
class QWidget;
class TDBitmap;

// ---- Shortcut texts ----------------------------------------------------------------------

// A shortcut as one 16-bit value: a virtual-key code in the low byte and the modifier bits.
using TShortCut = uint16_t;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;

// "Shift+Ctrl+Alt+" in front of the key's name; a key without a name reads "SC: " and the
// whole value; key code 0 reads empty.
QString ShortCutToText(TShortCut ShortCut);
// The virtual-key code of a Qt key (Keypad: the key came from the numeric pad); 0 for a key
// that has none.
uint8_t VirtualKeyOf(int Key, bool Keypad);
// The first key of the sequence as a shortcut value; 0 when it is empty or its key has no code.
TShortCut ShortCutOf(const QKeySequence& Sequence);
// The text of a menu item's shortcut: by the key table, and for a key without a code as Qt
// writes it (so that no shortcut is shown as a number the user cannot type).
QString ShortCutToText(const QKeySequence& Sequence);

// ---- Item icons --------------------------------------------------------------------------

// Looks in GraphDir + "Images/" for Name + ".png", then for Name cut before its last
// upper-case letter, and so on until a file is found or the name is used up. The picture
// becomes a 16 x 16 Bitmap (re-coloured when it has fewer than 16 colours); false, Bitmap
// untouched, when none is found or readable.
bool LoadMenuIcon(TDBitmap& Bitmap, const QString& Name);

// ---- Drawing -----------------------------------------------------------------------------

// What the drawing of one item needs to know.
struct TMenuItemLook {
  QString Caption;        // with its "&" accelerators
  QString ShortCut;       // its text, empty for none
  bool BarItem = false;   // an item of a menu bar
  bool Separator = false;
  bool SubMenu = false;   // has items of its own
  bool Default = false;   // drawn in bold
  bool Radio = false;     // one of an exclusive group
  bool Checked = false;
  bool Enabled = true;
  bool Selected = false;
  bool Inactive = false;  // its window is not the active one
  int32_t Index = 0;      // position among the visible items of its menu
  int32_t Count = 0;      // visible items of its menu; 0 when unknown
  const TDBitmap* Bitmap = nullptr;  // the item's icon, may be null or empty
};

// The look of an item of Parent (a menu bar or popup menu); the icon comes from the action's.
TMenuItemLook MenuItemLook(QAction* Item, const QWidget* Parent);

QSize MeasureMenuItem(const TMenuItemLook& Item, const QFont& Font);
QSize MeasureMenuItem(QAction* Item, const QWidget* Parent);
// Paints the item into the shared item bitmap and copies that onto Canvas at Rect.
void DrawMenuItem(const TMenuItemLook& Item, QPainter& Canvas, const QRect& Rect);

// Switches a menu bar or popup menu and all its submenus to our drawing, and gives every
// item without an icon the one LoadMenuIcon finds for its name.
void PrepareMenu(QWidget* Menu);

// ---- Copies and tool buttons ---------------------------------------------------------------

// Creates in Dest a copy of every item of Source, recursively: name + "1", default flag, group,
// radio flag, tag, shortcut, hint, icon and the same handler (the click of the copy triggers
// the source item).
void CopyMenu(QWidget* Source, QWidget* Dest);
// Copies caption, checked, enabled and visible state from Source's items to Dest's, matched
// from the last item backwards, recursively.
void UpdateMenuCopy(QWidget* Source, QWidget* Dest);

// Adds to Panel a 22 x 22 button for every plain item with a handler and an icon (not the
// help menu, not the items named in the rules below), and a bevel after each submenu that
// gave any; returns the number of buttons. Panel needs a layout to place them.
int32_t CreateToolButtons(QWidget* Menu, QWidget* Panel);
// Whether CreateToolButtons makes a button for an item of this name.
bool ToolButtonWanted(const QString& Name);
