/*
 * Turns Qt key and mouse events into the old runtime's KeyCode, Shift, KeyAscii and Button values,
 * keeping no state between calls. VbKeyCodeFromQt tries the keypad table first when the event
 * carries the keypad flag. It then tries the letter, digit and function-key ranges, then a switch
 * of named keys, and last the symbol table, which yields 0 for anything unknown. VbKeyCodeOf and
 * VbShiftState build the KeyDown/KeyUp arguments, and VbKeyAsciiOf builds the KeyPress one.
 * VbButtonOf and VbButtonsOf build the button bits of the mouse events.
 */
#include "platform/qt/KeyCodes.h"
#include <QKeyEvent>

namespace zv {

namespace {

// Symbols of a US keyboard and the KeyCode of the key that makes them.
int SymbolKey(int k) {
    // The shifted and unshifted forms of one key share a code, so ':' and ';' both give 186.
    // Shifted digits give the ASCII digit of their key, so '(' gives '9' (57). Unlisted keys give
    // 0, which callers treat as having no KeyCode.
    switch (k) {
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Semicolon: case Qt::Key_Colon: return 186;
    case Qt::Key_Equal: case Qt::Key_Plus: return 187;
    case Qt::Key_Comma: case Qt::Key_Less: return 188;
    case Qt::Key_Minus: case Qt::Key_Underscore: return 189;
    case Qt::Key_Period: case Qt::Key_Greater: return 190;
    case Qt::Key_Slash: case Qt::Key_Question: return 191;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return 192;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return 219;
    case Qt::Key_Backslash: case Qt::Key_Bar: return 220;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return 221;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return 222;
    default: return 0;
    }
}

// Keypad digits map onto the run starting at vbKeyNumpad0, so keypad 7 gives 96 + 7 = 103. Both
// '.' and ',' give vbKeyDecimal, and keypad Enter stays vbKeyReturn.
int KeypadKey(int k) {
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return vbKeyNumpad0 + (k - Qt::Key_0);
    switch (k) {
    case Qt::Key_Asterisk: return vbKeyMultiply;
    case Qt::Key_Plus: return vbKeyAdd;
    case Qt::Key_Minus: return vbKeySubtract;
    case Qt::Key_Period: case Qt::Key_Comma: return vbKeyDecimal;
    case Qt::Key_Slash: return vbKeyDivide;
    case Qt::Key_Enter: return vbKeyReturn;
    default: return -1;   // not a keypad-only code: the key's own
    }
}

} // namespace

int VbKeyCodeFromQt(int k, Qt::KeyboardModifiers mods) {
    // Keypad first: without this check, keypad 5 would give vbKey0 + 5 = 53 instead of
    // vbKeyNumpad0 + 5 = 101. A keypad key with no keypad code (-1) falls through to the ordinary
    // mapping below.
    if (mods & Qt::KeypadModifier) {
        const int kp = KeypadKey(k);
        if (kp >= 0) return kp;
    }
    // Qt's letter, digit and F1..F16 values run in the same order as the old codes, so each range
    // maps by offset: Key_C gives 65 + 2 = 67, and Key_F16 gives 112 + 15 = 127.
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return vbKeyA + (k - Qt::Key_A);
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return vbKey0 + (k - Qt::Key_0);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F16) return vbKeyF1 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Backspace: return vbKeyBack;
    // Shift+Tab arrives as Backtab and maps back to vbKeyTab, so only the Shift argument tells the
    // two apart.
    case Qt::Key_Tab: case Qt::Key_Backtab: return vbKeyTab;
    case Qt::Key_Clear: return vbKeyClear;
    case Qt::Key_Return: case Qt::Key_Enter: return vbKeyReturn;
    case Qt::Key_Shift: return vbKeyShift;
    case Qt::Key_Control: return vbKeyControl;
    // Alt has the old code vbKeyMenu.
    case Qt::Key_Alt: return vbKeyMenu;
    case Qt::Key_Pause: return vbKeyPause;
    case Qt::Key_CapsLock: return vbKeyCapital;
    case Qt::Key_Escape: return vbKeyEscape;
    case Qt::Key_Space: return vbKeySpace;
    case Qt::Key_PageUp: return vbKeyPageUp;
    case Qt::Key_PageDown: return vbKeyPageDown;
    case Qt::Key_End: return vbKeyEnd;
    case Qt::Key_Home: return vbKeyHome;
    case Qt::Key_Left: return vbKeyLeft;
    case Qt::Key_Up: return vbKeyUp;
    case Qt::Key_Right: return vbKeyRight;
    case Qt::Key_Down: return vbKeyDown;
    case Qt::Key_Select: return vbKeySelect;
    // Key_Printer gives vbKeyPrint, while the Print key two lines down gives vbKeySnapshot.
    case Qt::Key_Printer: return vbKeyPrint;
    case Qt::Key_Execute: return vbKeyExecute;
    case Qt::Key_Print: return vbKeySnapshot;
    case Qt::Key_Insert: return vbKeyInsert;
    case Qt::Key_Delete: return vbKeyDelete;
    case Qt::Key_Help: return vbKeyHelp;
    case Qt::Key_NumLock: return vbKeyNumlock;
    case Qt::Key_ScrollLock: return vbKeyScrollLock;
    // Any other key is either a symbol or unknown, and SymbolKey returns 0 for the unknown ones.
    default: return SymbolKey(k);
    }
}

// The event's modifiers are passed along so that keypad keys get their keypad codes.
int VbKeyCodeOf(const QKeyEvent& e) { return VbKeyCodeFromQt(e.key(), e.modifiers()); }

// Builds the Shift argument as a bit set: Shift+Ctrl gives 1 | 2 = 3. Meta and the keypad flag are
// dropped.
int VbShiftState(Qt::KeyboardModifiers mods) {
    int s = 0;
    if (mods & Qt::ShiftModifier) s |= vbShiftMask;
    if (mods & Qt::ControlModifier) s |= vbCtrlMask;
    if (mods & Qt::AltModifier) s |= vbAltMask;
    return s;
}

// Returns 0 for an event with no text or with several characters, and for a character above 0xFF,
// which a Latin-1 KeyAscii cannot hold: 'é' gives 233, while '€' gives 0.
int VbKeyAsciiOf(const QKeyEvent& e) {
    const QString t = e.text();
    if (t.size() != 1) return 0;
    const char16_t c = t.at(0).unicode();
    return c <= 0xFF ? static_cast<int>(c) : 0;
}

// Any other button, such as back or forward, gives 0.
int VbButtonOf(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton: return vbLeftButton;
    case Qt::RightButton: return vbRightButton;
    case Qt::MiddleButton: return vbMiddleButton;
    default: return 0;
    }
}

// Collects the held buttons into a mask: left and middle held give 1 | 4 = 5. Extra buttons add
// nothing.
int VbButtonsOf(Qt::MouseButtons bs) {
    int r = 0;
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        if (bs & b) r |= VbButtonOf(b);
    return r;
}

} // namespace zv
