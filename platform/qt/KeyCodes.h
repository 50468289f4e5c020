#pragma once
// Keyboard and mouse codes of the old runtime: KeyCode values for KeyDown/KeyUp,
// the Shift mask and the mouse button values, made from Qt events.
#include <Qt>

class QKeyEvent;

namespace zv {

enum VbKeyCode : int {
    vbKeyBack = 8, vbKeyTab = 9, vbKeyClear = 12, vbKeyReturn = 13, vbKeyShift = 16,
    vbKeyControl = 17, vbKeyMenu = 18, vbKeyPause = 19, vbKeyCapital = 20, vbKeyEscape = 27,
    vbKeySpace = 32, vbKeyPageUp = 33, vbKeyPageDown = 34, vbKeyEnd = 35, vbKeyHome = 36,
    vbKeyLeft = 37, vbKeyUp = 38, vbKeyRight = 39, vbKeyDown = 40, vbKeySelect = 41,
    vbKeyPrint = 42, vbKeyExecute = 43, vbKeySnapshot = 44, vbKeyInsert = 45, vbKeyDelete = 46,
    vbKeyHelp = 47,
    vbKey0 = 48, vbKey9 = 57, vbKeyA = 65, vbKeyZ = 90,
    vbKeyNumpad0 = 96, vbKeyNumpad9 = 105, vbKeyMultiply = 106, vbKeyAdd = 107,
    vbKeySeparator = 108, vbKeySubtract = 109, vbKeyDecimal = 110, vbKeyDivide = 111,
    vbKeyF1 = 112, vbKeyF12 = 123, vbKeyF16 = 127, vbKeyNumlock = 144, vbKeyScrollLock = 145,
};

// Shift argument of the key and mouse events.
enum VbShiftMask : int { vbShiftMask = 1, vbCtrlMask = 2, vbAltMask = 4 };
// Button argument of the mouse events.
enum VbMouseButton : int { vbLeftButton = 1, vbRightButton = 2, vbMiddleButton = 4 };

// KeyCode for a Qt key; 0 when the old runtime had none. Keys on the keypad
// (KeypadModifier) give the keypad codes. Shifted symbols of a US keyboard give
// the code of their key ('!' gives 49, as Shift+1 did).
int VbKeyCodeFromQt(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier);
int VbKeyCodeOf(const QKeyEvent& e);
int VbShiftState(Qt::KeyboardModifiers mods);
// KeyAscii of a KeyPress: the character typed (Latin-1 range) or 0.
int VbKeyAsciiOf(const QKeyEvent& e);
// The button that changed (press, release) and the buttons held (move).
int VbButtonOf(Qt::MouseButton b);
int VbButtonsOf(Qt::MouseButtons bs);

} // namespace zv
