// The editor's keys: play, stop, turn, the mouse tools, zoom, the view moved
// by the arrows, Home and End, undo, the bookmark and transcript windows, and
// the hot keys that mark bookmarks while the file plays.
#include "app/AppGlobals.h"
#include "app/ui/DsPlayClass.h"
#include "mainwin/CommandTable.h"
#include "mainwin/MotherFrm.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "platform/VbNum.h"
#include "platform/qt/KeyCodes.h"
#include "storage/FileRecords.h"
#include "view/DisplayMod.h"
#include "view/EditorKeys.h"
#include "view/KvWavBoxClass.h"
#include "view/WaveEditor_Frm.h"
#include <QKeyEvent>
#include <algorithm>
#include <cmath>
#include <limits>

namespace zv {

namespace {


// The messages of the hot keys, parts joined by line breaks.
void HotKeyMessage(std::initializer_list<const char*> parts) {
    std::string text;
    // The parts are joined with CR-LF, with no trailing break, and shown in an OK-only box.
    for (const char* p : parts) text += (text.empty() ? "" : "\r\n") + std::string(p);
    MsgBox(text, vbOKOnly);
}

// Appends a point bookmark at P named after the new count.
void AddPoint(BookmarkSet& set, int32_t P, const char* remark) {
    BookmarkInfo b;
    // The name uses the count after adding, so with 3 bookmarks the new one is "New-4".
    b.Name = "New-" + NumText(set.Count + 1);
    b.Remark = remark;
    b.StartPos = P;
    b.PointKind = PointKind::Flag;
    b.EndPos = 0;
    b.PosMode = 0;
    b.Height = 0;
    b.Color = 0;
    // Slot 0 stays unused: Items is sized Count + 1, and the new bookmark goes at index Count.
    set.Count += 1;
    set.Items.resize(static_cast<size_t>(set.Count) + 1);
    set.Items[static_cast<size_t>(set.Count)] = b;
}

void Order(BookmarkInfo& b) {
    // Keeps StartPos <= EndPos for a range.
    if (b.EndPos < b.StartPos) std::swap(b.StartPos, b.EndPos);
}

} // namespace

void WaveEditor_Frm::Form_KeyDown(int KeyCode, int Shift) {
    // Only the Shift mask on its own, with no Ctrl or Alt, hides the mouse lines.
    if (Shift == vbShiftMask) {
        MouseLine[1]->hide();
        MouseLine[2]->hide();
    }
    // Mapped keys run as named commands through the command table, under TrapCommand.
    if (const char* command = EditorKeyCommand(KeyCode, Shift)) TrapCommand("Keys", [&] { Commands().Run(command); });
}

void WaveEditor_Frm::RegisterKeyCommands() {
// Registers each listed handler as a command whose name and caption are the given name. The
// command calls handler_Key inside TrapCommand.
#define ZV_REGISTER_KEY(handler, name) \
    Commands().Add({.Name = name, .Caption = name}, this, [this] { TrapCommand("Keys", [this] { handler##_Key(); }); });
    ZV_EDITOR_KEY_COMMANDS(ZV_REGISTER_KEY)
#undef ZV_REGISTER_KEY
}

void WaveEditor_Frm::Escape_Key() {
    FileRecord* r = DrawnFile();
    if (!r) return;
    ViewState& vs = StateOf(*r);
    // Each Escape clears one thing, in order: the tool, then nothing during a drag, then the
    // pencil, then the selection.
    if (vs.MouseToolMode != MouseToolMode::None) {
        vs.MouseToolMode = MouseToolMode::None;
        ResetMousePtrIcon();
    } else if (MouseDragged) {
    } else if (vs.SelectMouseMode == SelectMouseMode::Pencil) {
        vs.SelectMouseMode = SelectMouseMode::Select;
        ResetMousePtrIcon();
        // The draw commands follow, or "Draw with Pencil" stays off.
        MainMenuSetForDraw();
    } else if (KvWavBoxClass* box = WavBoxOf(DisplayedFileNo())) {
        box->ClearSelection();
    }
}

void WaveEditor_Frm::PlayOrStop_Key() {
    // When stopped, the key replays if PlayFileNo is nonzero and otherwise plays the selection.
    if (TakePlaySnapshot().State == RunningState::Stopped)
        PlayCommand(PlayFileNo != 0 ? PlayAction::Replay : PlayAction::PlaySelection);
    else PlayCommand(PlayAction::Stop);
}

void WaveEditor_Frm::TurnAround_Key() { PlayCommand(PlayAction::UTurn); }
void WaveEditor_Frm::PlaySelectionNow_Key() { PlayCommand(PlayAction::PlaySelection); }

// The view moved by a key: computed in floating point, stored unchecked; the
// repaint brings it back inside the file.
void WaveEditor_Frm::MoveViewByKey(const std::function<double(const ViewInfo&, int32_t)>& start) {
    FileRecord* r = DrawnFile();
    if (!r) return;
    // An empty function only redraws, as ViewRedraw_Key does.
    if (start) {
        const double s = start(r->View, r->FileMemo->WavWaveINos);
        // A NaN (Unchanged) keeps ViewStart as it is but still redraws.
        if (!std::isnan(s)) r->View.ViewStart = CLngClamp(s);
    }
    RefreshWaveView(*this);
}

namespace {
constexpr double Unchanged = std::numeric_limits<double>::quiet_NaN();
}

void WaveEditor_Frm::ViewShiftLeft_Key() {
    // A ViewLength of 2000 moves the view 200 samples.
    MoveViewByKey([](const ViewInfo& v, int32_t) { return v.ViewStart - v.ViewLength / 10.0; });
}
void WaveEditor_Frm::ViewShiftRight_Key() {
    MoveViewByKey([](const ViewInfo& v, int32_t) { return v.ViewStart + v.ViewLength / 10.0; });
}
void WaveEditor_Frm::ViewToStart_Key() {
    MoveViewByKey([](const ViewInfo&, int32_t) { return 1.0; });
}
void WaveEditor_Frm::ViewToEnd_Key() {
    // For example, N = 10000 and a length of 2000 give a start of 8001, so the last sample shown
    // is 10000.
    MoveViewByKey([](const ViewInfo& v, int32_t N) { return double(N) - v.ViewLength + 1; });
}
void WaveEditor_Frm::ViewAtSelectionStart_Key() {
    // A SelStart of 0 means no selection, so the view is unchanged. With SelStart 5000 and a
    // length of 2000, the start becomes 4000, centring the selection.
    MoveViewByKey([](const ViewInfo& v, int32_t) { return v.SelStart != 0 ? v.SelStart - v.ViewLength / 2.0 : Unchanged; });
}
void WaveEditor_Frm::ViewAtSelectionEnd_Key() {
    MoveViewByKey([](const ViewInfo& v, int32_t) { return v.SelStart != 0 ? v.SelEnd - v.ViewLength / 2.0 : Unchanged; });
}
void WaveEditor_Frm::ViewRedraw_Key() { MoveViewByKey({}); }

void WaveEditor_Frm::HotKeyMark_Key() { HotKey('\\'); }
void WaveEditor_Frm::HotKeyPoint_Key() { HotKey('-'); }
void WaveEditor_Frm::HotKeyStart_Key() { HotKey('['); }
void WaveEditor_Frm::HotKeyEnd_Key() { HotKey(']'); }
void WaveEditor_Frm::HotKeyRename_Key() { HotKey('='); }
void WaveEditor_Frm::HotKeyBack_Key() { HotKey(vbKeyBack); }

void WaveEditor_Frm::Form_KeyPress(int KeyAscii) {
    if (const char* command = EditorCharCommand(KeyAscii)) TrapCommand("Keys", [&] { Commands().Run(command); });
}

// A bookmark hot key, by the first of its characters.
void WaveEditor_Frm::HotKey(int KeyAscii) {
    TrapCommand("Bookmark", [&] {
        FileRecord* r = DrawnFile();
        const PlaySnapshot now = TakePlaySnapshot();
        // Hot keys work only while the displayed file is the one playing.
        if (!r || now.State == RunningState::Stopped || PlayFileNo != DisplayedFileNo()) {
            HotKeyMessage({"These hot keys \\ _ - * [  ] (  ) = and backspace work only while playing",
                           "for bookmarking"});
            return;
        }
        BookmarkSet& set = r->Bookmarks;
        // The play position comes from the server: kept inside the file.
        const int32_t N = r->FileMemo->WavWaveINos;
        // The std::max keeps the clamp's bounds ordered for an empty file.
        const int32_t P = static_cast<int32_t>(std::clamp<int64_t>(now.FilePosition(), 1, std::max(N, 1)));
        // The hot keys act on the last bookmark, Items[Count].
        BookmarkInfo* B = set.Count >= 1 ? &set.Items[static_cast<size_t>(set.Count)] : nullptr;
        switch (KeyAscii) {
        case '\\':
            // On a flag, the key closes it into a range. Otherwise it adds a new flag, so presses
            // at 1000 and then 3000 give the range 1000..3000.
            if (B && B->PointKind == PointKind::Flag) {
                B->Remark = "Hot keys \\\\";
                B->EndPos = P;
                B->PointKind = PointKind::Range;
                Order(*B);
            } else {
                AddPoint(set, P, "Hot key \\");
            }
            break;
        case '-': AddPoint(set, P, "Hot key <"); break;
        case '[':
            if (!B) {
                HotKeyMessage({"First add a bookmark with \\ _ - or *", "after that you can adjust its start - with [ or ("});
                return;
            }
            B->Remark = "Hot keys [\\]";
            B->StartPos = P;
            // On a flag, the key moves the point and keeps EndPos equal to it.
            if (B->PointKind == PointKind::Flag) B->EndPos = B->StartPos;
            else if (B->PointKind == PointKind::Range) Order(*B);
            break;
        case ']':
            if (!B) {
                HotKeyMessage({"First add a bookmark with \\ _ - or *", "after that you can adjust its end - with ] or )"});
                return;
            }
            B->Remark = "Hot keys [\\]";
            B->EndPos = P;
            // The key always makes a range, ordered if the end came before the start.
            B->PointKind = PointKind::Range;
            Order(*B);
            break;
        case '=': {
            if (!B) {
                HotKeyMessage({"No bookmark to rename", "If you add bookmark with keys \\ _ - * [  ] (  ) while playing,",
                               "that you can rename with = key while playing"});
                return;
            }
            // The key needs the bookmark editor, and it edits a copy that is kept only when
            // confirmed.
            if (!BookmarkEditorInstalled()) return;
            BookmarkInfo copy = *B;
            if (!EditBookmark(copy)) return;
            *B = copy;
            break;
        }
        case vbKeyBack:
            if (!B) {
                HotKeyMessage({"No bookmark to delete", "If you add bookmark with keys \\ _ - * [  ] while playing,",
                               "that you can delete with backspace while playing"});
                return;
            }
            // Backspace turns a range back into a flag at its start, or else deletes the last
            // bookmark.
            if (B->PointKind == PointKind::Range) {
                B->Remark = "Hot keys \\\\";
                B->PointKind = PointKind::Flag;
                B->EndPos = B->StartPos;
            } else {
                set.Count -= 1;
                set.Items.resize(static_cast<size_t>(set.Count) + 1);
            }
            break;
        default: return;
        }
        // Marks made while listening are offered for saving like any other edit.
        set.Changed = true;
        RefreshWaveView(*this);
    });
}

void WaveEditor_Frm::keyPressEvent(QKeyEvent* e) {
    Form_KeyDown(VbKeyCodeOf(*e), VbShiftState(e->modifiers()));
    int ascii = VbKeyAsciiOf(*e);
    if (ascii) Form_KeyPress(ascii);
}

} // namespace zv
