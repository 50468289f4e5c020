#include "view/EditorKeys.h"
#include "platform/qt/KeyCodes.h"

namespace zv {

const std::vector<EditorKey>& EditorKeyTable() {
    static const std::vector<EditorKey> table = {
        {vbKeyEscape, KeyMods::Any, "Editor Escape"},
        {vbKeySpace, KeyMods::Any, "Play Or Stop"},
        {'U', KeyMods::Any, "Play Turn Around"},
        {'X', KeyMods::Any, "View Zoom InOut"},
        {'Z', KeyMods::Ctrl, "Edit Undo"},
        {'Z', KeyMods::NotCtrl, "View Zoom Mouse"},
        {vbKeyF1 + 1, KeyMods::Any, "View Zoom Out"},
        {vbKeyF1 + 2, KeyMods::Any, "View Zoom In"},
        {vbKeyF1 + 3, KeyMods::Any, "View 1"},
        {vbKeyF1 + 4, KeyMods::Any, "View All"},
        {'B', KeyMods::Any, "Bookmark Add Selection"},
        {'S', KeyMods::Any, "Select Bookmark"},
        {'D', KeyMods::Any, "File AutoDump"},
        {'Q', KeyMods::Any, "Select Quick Transcript"},
        {'M', KeyMods::Any, "Bookmark Manage"},
        {vbKeyLeft, KeyMods::Ctrl, "View To Start"},
        {vbKeyLeft, KeyMods::Plain, "View Shift Left"},
        {vbKeyLeft, KeyMods::Any, "View Redraw"},
        {vbKeyRight, KeyMods::Ctrl, "View To End"},
        {vbKeyRight, KeyMods::Plain, "View Shift Right"},
        {vbKeyRight, KeyMods::Any, "View Redraw"},
        {vbKeyUp, KeyMods::Ctrl, "View 1"},
        {vbKeyUp, KeyMods::Plain, "View Zoom In"},
        {vbKeyDown, KeyMods::Ctrl, "View All"},
        {vbKeyDown, KeyMods::Plain, "View Zoom Out"},
        {vbKeyHome, KeyMods::Ctrl, "View To Start"},
        {vbKeyHome, KeyMods::Plain, "View At Selection Start"},
        {vbKeyHome, KeyMods::Any, "View Redraw"},
        {vbKeyEnd, KeyMods::Ctrl, "View To End"},
        {vbKeyEnd, KeyMods::Plain, "View At Selection End"},
        {vbKeyEnd, KeyMods::Any, "View Redraw"},
    };
    return table;
}

const std::vector<EditorChar>& EditorCharTable() {
    static const std::vector<EditorChar> table = {
        {'`', "Play Selection Now"}, {'~', "Play Selection Now"},
        {'\\', "Hot Key Mark"},      {'_', "Hot Key Mark"},
        {'-', "Hot Key Point"},      {'*', "Hot Key Point"},
        {'[', "Hot Key Start"},      {'(', "Hot Key Start"},
        {']', "Hot Key End"},        {')', "Hot Key End"},
        {'=', "Hot Key Rename"},     {vbKeyBack, "Hot Key Back"},
    };
    return table;
}

namespace {
bool Fits(KeyMods m, int Shift) {
    switch (m) {
    case KeyMods::Any: return true;
    case KeyMods::Plain: return Shift == 0;
    case KeyMods::Ctrl: return Shift == vbCtrlMask;
    case KeyMods::NotCtrl: return Shift != vbCtrlMask;
    }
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
