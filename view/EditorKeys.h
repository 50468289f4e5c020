#pragma once
// The editor's keys. Every key the editor binds is a line of a table naming
// the command it runs; pressing it runs that command-table entry, as its menu
// entry or tool button does (a disabled command does nothing). The main
// window's panels forward their keys here, so the keys work in both windows.
//
// Adding a key: one line in EditorKeyTable() or EditorCharTable()
// (EditorKeys.cpp), naming a command of the table (mainwin/CommandTable.h) by
// its constant (mainwin/CommandNames.h), registered by whichever window owns
// it. A test runs every line and fails on a name that no window registers. A
// key with no command of its own gets a name in the list and a line in
// ZV_EDITOR_KEY_COMMANDS below: the editor window registers each entry of that
// list with the handler of the same name.
#include "mainwin/CommandNames.h"
#include <cstdint>
#include <vector>

namespace zv {

// The commands of the editor's own keys: (handler, command name). The editor
// window declares and registers one handler per line (WaveEditor_Frm::PlayOrStop_Key, ...).
#define ZV_EDITOR_KEY_COMMANDS(X)                                                                             \
    X(Escape, cmd::EditorEscape)                        /* ends a mouse tool, the pencil, or the selection */ \
    X(PlayOrStop, cmd::PlayOrStop)                      /* stopped: replay (or the selection); else stop */   \
    X(TurnAround, cmd::PlayTurnAround)                  /* U-turn of whatever plays */                        \
    X(PlaySelectionNow, cmd::PlaySelectionNow)          /* the selection, whatever plays */                   \
    X(ViewShiftLeft, cmd::ViewShiftLeft)                /* a tenth of the view towards the start */           \
    X(ViewShiftRight, cmd::ViewShiftRight)                                                                    \
    X(ViewToStart, cmd::ViewToStart)                                                                          \
    X(ViewToEnd, cmd::ViewToEnd)                                                                              \
    X(ViewAtSelectionStart, cmd::ViewAtSelectionStart)  /* centred on it */                                   \
    X(ViewAtSelectionEnd, cmd::ViewAtSelectionEnd)                                                            \
    X(ViewRedraw, cmd::ViewRedraw)                      /* brings a stored view back inside the file */       \
    X(HotKeyMark, cmd::HotKeyMark)                      /* \ _ : a point, or the last point made a range */   \
    X(HotKeyPoint, cmd::HotKeyPoint)                    /* - * */                                             \
    X(HotKeyStart, cmd::HotKeyStart)                    /* [ ( */                                             \
    X(HotKeyEnd, cmd::HotKeyEnd)                        /* ] ) */                                             \
    X(HotKeyRename, cmd::HotKeyRename)                  /* = */                                               \
    X(HotKeyBack, cmd::HotKeyBack)                      /* Backspace */

// Which states of Shift (1), Ctrl (2) and Alt (4) a key line takes.
enum class KeyMods : int32_t {
    Any,       // every state
    Plain,     // none held
    Ctrl,      // Ctrl alone
    NotCtrl,   // anything but Ctrl alone
};

struct EditorKey {
    int KeyCode = 0;   // the old runtime's key code (platform/qt/KeyCodes.h)
    KeyMods Mods = KeyMods::Any;
    const char* Command = nullptr;
};

struct EditorChar {
    int KeyAscii = 0;
    const char* Command = nullptr;
};

// Key downs, tried in order: the first line that fits runs.
const std::vector<EditorKey>& EditorKeyTable();
// Characters typed.
const std::vector<EditorChar>& EditorCharTable();

// The command of a key down with the Shift mask, or nullptr when none is bound.
const char* EditorKeyCommand(int KeyCode, int Shift);
// The command of a character, or nullptr.
const char* EditorCharCommand(int KeyAscii);

} // namespace zv
