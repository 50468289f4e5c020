/*
 * Maps key downs and typed characters to command names through two static tables, built on the
 * first call and kept for the run. EditorKeyCommand walks the key table in order and returns the
 * first line whose key code matches and whose modifier rule fits the Shift mask. A key with
 * several lines therefore needs its narrow rules (Ctrl, Plain) before its Any line, or they would
 * never be reached. EditorCharCommand matches the character alone. Both return nullptr when no
 * line matches.
 */
#include "view/EditorKeys.h"
#include "mainwin/CommandNames.h"
#include "platform/qt/KeyCodes.h"

namespace zv {

// Order decides the result: 'Z' with Ctrl alone (mask 2) reaches EditUndo first, and any other
// mask, such as Ctrl+Shift (3), falls to ViewZoomMouse. Left with Ctrl+Shift fits neither Ctrl nor
// Plain and ends at ViewRedraw.
const std::vector<EditorKey>& EditorKeyTable() {
    static const std::vector<EditorKey> table = {
        {vbKeyEscape, KeyMods::Any, cmd::EditorEscape},
        {vbKeySpace, KeyMods::Any, cmd::PlayOrStop},
        {'U', KeyMods::Any, cmd::PlayTurnAround},
        {'X', KeyMods::Any, cmd::ViewZoomInOut},
        {'Z', KeyMods::Ctrl, cmd::EditUndo},
        {'Z', KeyMods::NotCtrl, cmd::ViewZoomMouse},
        {vbKeyF1 + 1, KeyMods::Any, cmd::ViewZoomOut},
        {vbKeyF1 + 2, KeyMods::Any, cmd::ViewZoomIn},
        {vbKeyF1 + 3, KeyMods::Any, cmd::View1},
        {vbKeyF1 + 4, KeyMods::Any, cmd::ViewAll},
        {'B', KeyMods::Any, cmd::BookmarkAddSelection},
        {'S', KeyMods::Any, cmd::SelectBookmark},
        {'D', KeyMods::Any, cmd::FileAutoDump},
        {'Q', KeyMods::Any, cmd::SelectQuickTranscript},
        {'M', KeyMods::Any, cmd::BookmarkManage},
        {vbKeyLeft, KeyMods::Ctrl, cmd::ViewToStart},
        {vbKeyLeft, KeyMods::Plain, cmd::ViewShiftLeft},
        {vbKeyLeft, KeyMods::Any, cmd::ViewRedraw},
        {vbKeyRight, KeyMods::Ctrl, cmd::ViewToEnd},
        {vbKeyRight, KeyMods::Plain, cmd::ViewShiftRight},
        {vbKeyRight, KeyMods::Any, cmd::ViewRedraw},
        {vbKeyUp, KeyMods::Ctrl, cmd::View1},
        {vbKeyUp, KeyMods::Plain, cmd::ViewZoomIn},
        {vbKeyDown, KeyMods::Ctrl, cmd::ViewAll},
        {vbKeyDown, KeyMods::Plain, cmd::ViewZoomOut},
        {vbKeyHome, KeyMods::Ctrl, cmd::ViewToStart},
        {vbKeyHome, KeyMods::Plain, cmd::ViewAtSelectionStart},
        {vbKeyHome, KeyMods::Any, cmd::ViewRedraw},
        {vbKeyEnd, KeyMods::Ctrl, cmd::ViewToEnd},
        {vbKeyEnd, KeyMods::Plain, cmd::ViewAtSelectionEnd},
        {vbKeyEnd, KeyMods::Any, cmd::ViewRedraw},
    };
    return table;
}

const std::vector<EditorChar>& EditorCharTable() {
    // The characters come in pairs that share a command, so '[' and '(' give the same result.
    static const std::vector<EditorChar> table = {
        {'`', cmd::PlaySelectionNow}, {'~', cmd::PlaySelectionNow},
        {'\\', cmd::HotKeyMark},      {'_', cmd::HotKeyMark},
        {'-', cmd::HotKeyPoint},      {'*', cmd::HotKeyPoint},
        {'[', cmd::HotKeyStart},      {'(', cmd::HotKeyStart},
        {']', cmd::HotKeyEnd},        {')', cmd::HotKeyEnd},
        {'=', cmd::HotKeyRename},     {vbKeyBack, cmd::HotKeyBack},
    };
    return table;
}

namespace {
// Shift is compared as a whole mask, not bit by bit: Ctrl means exactly the Ctrl bit. So Ctrl+Alt
// (6) fits neither Ctrl nor Plain, but it does fit NotCtrl and Any.
bool Fits(KeyMods m, int Shift) {
    switch (m) {
    case KeyMods::Any: return true;
    case KeyMods::Plain: return Shift == 0;
    case KeyMods::Ctrl: return Shift == vbCtrlMask;
    case KeyMods::NotCtrl: return Shift != vbCtrlMask;
    }
    // Reached only for a KeyMods value outside the four named ones, which then fits no state.
    return false;
}
} // namespace

const char* EditorKeyCommand(int KeyCode, int Shift) {
    for (const EditorKey& k : EditorKeyTable())
        if (k.KeyCode == KeyCode && Fits(k.Mods, Shift)) return k.Command;
    return nullptr;
}

const char* EditorCharCommand(int KeyAscii) {
    for (const EditorChar& c : EditorCharTable())
        if (c.KeyAscii == KeyAscii) return c.Command;
    return nullptr;
}

} // namespace zv
