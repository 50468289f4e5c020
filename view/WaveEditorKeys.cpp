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
#include "view/KvWavBoxClass.h"
#include "view/WaveEditor_Frm.h"
#include <QKeyEvent>
#include <algorithm>

namespace zv {

namespace {

int32_t PlayState() { return PlayObj && PlayObj->Dll ? PlayObj->Dll->PlayRunningDx7State() : 0; }

// The bookmark hot keys' characters.
bool IsBookmarkHotKey(int c) {
    switch (c) {
    case '\\': case '_': case '-': case '*': case '[': case '(': case ']': case ')': case '=': case 8: return true;
    default: return false;
    }
}

// The messages of the hot keys, parts joined by line breaks.
void HotKeyMessage(std::initializer_list<const char*> parts) {
    std::string text;
    for (const char* p : parts) text += (text.empty() ? "" : "\r\n") + std::string(p);
    MsgBox(text, vbOKOnly);
}

// Appends a point bookmark at P named after the new count.
void AddPoint(BookmarkSet& set, int32_t P, const char* remark) {
    BookmarkInfo b;
    b.Name = "New-" + NumText(set.Count + 1);
    b.Remark = remark;
    b.StartPos = P;
    b.PointKind = 1;
    b.EndPos = 0;
    b.PosMode = 0;
    b.Height = 0;
    b.Color = 0;
    set.Count += 1;
    set.Items.resize(static_cast<size_t>(set.Count) + 1);
    set.Items[static_cast<size_t>(set.Count)] = b;
}

void Order(BookmarkInfo& b) {
    if (b.EndPos < b.StartPos) std::swap(b.StartPos, b.EndPos);
}

} // namespace

void WaveEditor_Frm::Form_KeyDown(int KeyCode, int Shift) {
    if (Shift == vbShiftMask) {
        MouseLine[1]->hide();
        MouseLine[2]->hide();
    }
    const bool ctrl = Shift == vbCtrlMask, plain = Shift == 0;
    TrapCommand("Keys", [&] {
        switch (KeyCode) {
        case vbKeySpace:
            if (PlayState() == 0) PlayCommand(PlayFileNo != 0 ? PlayAction::Replay : PlayAction::PlaySelection);
            else PlayCommand(PlayAction::Stop);
            return;
        case 'U': PlayCommand(PlayAction::UTurn); return;
        case vbKeyF1 + 1: ViewZoomCommand(2); return;
        case vbKeyF1 + 2: ViewZoomCommand(1); return;
        case vbKeyF1 + 3: ViewZoomCommand(3); return;
        case vbKeyF1 + 4: ViewZoomCommand(4); return;
        case 'B': Commands().Run("Bookmark Add Selection"); return;
        case 'S': Commands().Run("Select Bookmark"); return;
        case 'D': Commands().Run("File AutoDump"); return;
        case 'Q': Commands().Run("Select Quick Transcript"); return;
        case 'M': Commands().Run("Bookmark Manage"); return;
        case vbKeyUp:
            if (ctrl) ViewZoomCommand(3);
            else if (plain) ViewZoomCommand(1);
            return;
        case vbKeyDown:
            if (ctrl) ViewZoomCommand(4);
            else if (plain) ViewZoomCommand(2);
            return;
        default: break;
        }
        FileRecord* r = DrawnFile();
        if (!r) return;
        ViewInfo& v = r->View;
        const int32_t N = r->FileMemo->WavWaveINos;
        auto viewStart = [&](double s) { v.ViewStart = CLngClamp(s); };
        switch (KeyCode) {
        case vbKeyEscape:
            if (v.MouseToolMode != 0) {
                v.MouseToolMode = 0;
                ResetMousePtrIcon();
            } else if (MouseDragged) {
            } else if (v.SelectMouseMode == 7) {
                v.SelectMouseMode = 0;
                ResetMousePtrIcon();
                // The draw commands follow, or "Draw with Pencil" stays off.
                MainMenuSetForDraw();
            } else if (KvWavBoxClass* box = WavBoxOf(DisplayFileIndex)) {
                box->ClearSelection();
            }
            return;
        case 'X': v.MouseToolMode = 6; return;
        case 'Z':
            if (ctrl) Commands().Run("Edit Undo");
            else v.MouseToolMode = 4;
            return;
        case vbKeyLeft:
            if (ctrl) viewStart(1);
            else if (plain) viewStart(v.ViewStart - v.ViewLength / 10.0);
            break;
        case vbKeyRight:
            if (ctrl) viewStart(double(N) - v.ViewLength + 1);
            else if (plain) viewStart(v.ViewStart + v.ViewLength / 10.0);
            break;
        case vbKeyHome:
            if (ctrl) viewStart(1);
            else if (plain && v.SelStart != 0) viewStart(v.SelStart - v.ViewLength / 2.0);
            break;
        case vbKeyEnd:
            if (ctrl) viewStart(double(N) - v.ViewLength + 1);
            else if (plain && v.SelStart != 0) viewStart(v.SelEnd - v.ViewLength / 2.0);
            break;
        default: return;
        }
        // The repaint brings the view back inside the file.
        RefreshWaveView();
    });
}

void WaveEditor_Frm::Form_KeyPress(int KeyAscii) {
    if (KeyAscii == '`' || KeyAscii == '~') {
        TrapCommand("Play", [] { PlayCommand(PlayAction::PlaySelection); });
        return;
    }
    if (!IsBookmarkHotKey(KeyAscii)) return;
    TrapCommand("Bookmark", [&] {
        FileRecord* r = DrawnFile();
        if (!r || PlayState() == 0 || PlayFileNo != DisplayFileIndex) {
            HotKeyMessage({"These hot keys \\ _ - * [  ] (  ) = and backspace work only while playing",
                           "for bookmarking"});
            return;
        }
        BookmarkSet& set = r->Bookmarks;
        // The play position comes from the server: kept inside the file.
        const int32_t N = r->FileMemo->WavWaveINos;
        const int32_t P = static_cast<int32_t>(
            std::clamp<int64_t>(int64_t(PlayDataFrom) + PlayObj->Dll->PlayCurrentPosition(), 1, std::max(N, 1)));
        BookmarkInfo* B = set.Count >= 1 ? &set.Items[static_cast<size_t>(set.Count)] : nullptr;
        switch (KeyAscii) {
        case '\\':
        case '_':
            if (B && B->PointKind == 1) {
                B->Remark = "Hot keys \\\\";
                B->EndPos = P;
                B->PointKind = 2;
                Order(*B);
            } else {
                AddPoint(set, P, "Hot key \\");
            }
            break;
        case '-':
        case '*': AddPoint(set, P, "Hot key <"); break;
        case '[':
        case '(':
            if (!B) {
                HotKeyMessage({"First add a bookmark with \\ _ - or *", "after that you can adjust its start - with [ or ("});
                return;
            }
            B->Remark = "Hot keys [\\]";
            B->StartPos = P;
            if (B->PointKind == 1) B->EndPos = B->StartPos;
            else if (B->PointKind == 2) Order(*B);
            break;
        case ']':
        case ')':
            if (!B) {
                HotKeyMessage({"First add a bookmark with \\ _ - or *", "after that you can adjust its end - with ] or )"});
                return;
            }
            B->Remark = "Hot keys [\\]";
            B->EndPos = P;
            B->PointKind = 2;
            Order(*B);
            break;
        case '=': {
            if (!B) {
                HotKeyMessage({"No bookmark to rename", "If you add bookmark with keys \\ _ - * [  ] (  ) while playing,",
                               "that you can rename with = key while playing"});
                return;
            }
            if (!BookmarkEditorInstalled()) return;
            BookmarkInfo copy = *B;
            if (!EditBookmark(copy)) return;
            *B = copy;
            break;
        }
        case 8:
            if (!B) {
                HotKeyMessage({"No bookmark to delete", "If you add bookmark with keys \\ _ - * [  ] while playing,",
                               "that you can delete with backspace while playing"});
                return;
            }
            if (B->PointKind == 2) {
                B->Remark = "Hot keys \\\\";
                B->PointKind = 1;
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
        RefreshWaveView();
    });
}

void WaveEditor_Frm::keyPressEvent(QKeyEvent* e) {
    Form_KeyDown(VbKeyCodeOf(*e), VbShiftState(e->modifiers()));
    int ascii = VbKeyAsciiOf(*e);
    if (ascii) Form_KeyPress(ascii);
}

} // namespace zv
