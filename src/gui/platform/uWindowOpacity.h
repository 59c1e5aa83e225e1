// A window's opacity as the desktop's compositor reads it.
#pragma once

class QWidget;

// Level 0 (transparent) … 1 (opaque). On X11 the compositor's property is written at once:
// Qt sets it only when the native window is made, and later changes would be lost.
void SetWindowOpacity(QWidget* Window, double Level);
