/*
 * Carries out the bookmark commands on the current file's record and registers them in the command
 * table. Each command fetches the current record, often shows a modal bookmark window, then
 * fetches the record again before changing its 1-based Items list, keeping Count and Changed in
 * step and repainting the wave box. Select and Go to turn a chosen bookmark into the selection or
 * view, clamped into the file. The picture-button handlers share PicBtnPressed with the panel
 * area's hover flag and timers.
 */
#include "bookmarks/BookmarkCmdMod.h"
#include "app/ConfirmSelection.h"
#include "bookmarks/BokMrkEdtFrm.h"
#include "bookmarks/BokMrkFrm.h"
#include "bookmarks/BokMrkSavFrm.h"
#include "mainwin/CommandTable.h"
#include "mainwin/CommandNames.h"
#include "mainwin/ToolBtnTable.h"
#include "mainwin/ToolPanel.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "platform/VbNum.h"
#include "platform/qt/PictureBox.h"
#include "storage/FileRecords.h"
#include "view/KvWavBoxClass.h"
#include "view/WaveEditor_Frm.h"
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace zv {

// Set by mouse-down and cleared by mouse-up; while it is true, moves neither show nor hide a tip.
bool PicBtnPressed = false;

namespace {

void Repaint() {
    if (KvWavBoxClass* box = WavBoxOf(CurrentFile)) box->RefreshView();
}

// The file's first and last sample, for ranges taken from bookmarks.
int32_t LastSample(const FileRecord& r) { return std::max(r.FileMemo->WavWaveINos, 1); }

// Shows the manager in a choose mode; the chosen bookmark's number, 0 for none.
int32_t ChooseBookmark() {
    BokMrkFrm form;
    // Mode 2 is the choose mode; the result is read only after OK, so closing or cancelling gives
    // 0.
    form.DowhatMode = 2;
    form.FillUpForm();
    form.ShowModal();
    return form.OkClicked ? form.ChosenNumber() : 0;
}

// Refuses a command on a file without bookmarks; true when it has some.
bool HasBookmarks(const FileRecord& r, const char* title) {
    if (r.Bookmarks.Count > 0) return true;
    MsgBox("No bookmark exists", vbOKOnly, title);
    return false;
}

// The bookmark of the current file (r) that the user chooses from the list;
// nullptr for none, after a refusal titled title when the file has none.
const BookmarkInfo* ChosenBookmark(const char* title, FileRecord*& r) {
    r = CurrentRecord();
    if (!r || !HasBookmarks(*r, title)) return nullptr;
    const int32_t n = ChooseBookmark();
    // The record is fetched again after the modal window, and n is checked against that record's
    // count, so 0 or any number outside 1..Count yields nullptr; Items is indexed from 1.
    if (!(r = CurrentRecord()) || n < 1 || n > r->Bookmarks.Count) return nullptr;
    return &r->Bookmarks.Items[static_cast<size_t>(n)];
}

} // namespace

void BookmarkAddCommand(int16_t source) {
    FileRecord* r = CurrentRecord();
    if (!r) return;
    const ViewInfo& v = r->View;
    int32_t mode = 0;
    switch (source) {
    case 0:
        // A SelStart of 0 means no selection, as a PlayFrom of 0 below means no play range; either
        // case stops before any window opens.
        if (v.SelStart == 0) {
            MsgBox("No selection found", vbOKOnly, "Add BookMark Failed");
            return;
        }
        mode = BmAddSelection;
        break;
    case 1: mode = BmAddView; break;
    case 2:
        if (v.PlayFrom == 0) {
            MsgBox("No play selection exists", vbOKOnly, "Add BookMark Failed");
            return;
        }
        mode = BmAddPlayRange;
        break;
    case 3: mode = BmAddEnteredValues; break;
    default: return;
    }
    BookmarkInfo b;
    // Default name from the next number: with 3 bookmarks it is New-4.
    b.Name = "New-" + NumText(r->Bookmarks.Count + 1);
    b.Height = 0;
    b.Color = 0;
    if (!AddOrEditBookmark(mode, b)) return;
    if (!(r = CurrentRecord())) return;
    BookmarkSet& set = r->Bookmarks;
    // Resizing to Count+1 first puts the push_back at index Count+1 whatever Items held past
    // Count: with Count 3, Items becomes 0..3 and the new bookmark lands at 4.
    set.Items.resize(static_cast<size_t>(set.Count) + 1);
    set.Items.push_back(b);
    set.Count += 1;
    set.Changed = true;
    Repaint();
}

void BookmarkManageCommand() {
    if (!CurrentRecord()) return;
    BokMrkFrm form;
    form.DowhatMode = 1;
    form.FillUpForm();
    form.ShowModal();
    Repaint();
}

void BookmarkSelectCommand() {
    FileRecord* r = nullptr;
    const BookmarkInfo* chosen = ChosenBookmark("Select bookmark failed", r);
    // Only flag and range bookmarks can become a selection; other kinds, or no choice, do nothing.
    if (!chosen || (chosen->PointKind != PointKind::Flag && chosen->PointKind != PointKind::Range)) return;
    const BookmarkInfo& b = *chosen;
    ViewInfo& v = r->View;
    const int32_t L = LastSample(*r);
    // L is at least 1, so the clamp bounds stay ordered even for an empty file. A range's end is
    // held between the start and the file's end: start 0 and end 500 in a 400-sample file give
    // 1..400.
    v.SelStart = std::clamp(b.StartPos, 1, L);
    v.SelEnd = b.PointKind == PointKind::Flag ? v.SelStart : std::clamp(b.EndPos, v.SelStart, L);
    if (KvWavBoxClass* box = WavBoxOf(CurrentFile)) box->SelectPrevNoteValues();
    Repaint();
}

void BookmarkDeleteCommand(int16_t source) {
    FileRecord* r = CurrentRecord();
    if (!r || (source != 0 && source != 1) || !HasBookmarks(*r, "Delete bookmark failed")) return;
    BookmarkSet& set = r->Bookmarks;
    if (source == 1) {
        const int32_t n = ChooseBookmark();
        if (n < 1 || n > set.Count) return;
        // Trimming to Count+1 before the erase shifts the later bookmarks down one place: erasing
        // 2 of 4 moves 3 and 4 to 2 and 3.
        set.Items.resize(static_cast<size_t>(set.Count) + 1);
        set.Items.erase(set.Items.begin() + n);
        set.Count -= 1;
        set.Changed = true;
        Repaint();
        return;
    }
    int32_t from = 0, to = 0, channel = 0;
    if (!ConfirmSelection(from, to, channel, SelRange, "Delete Bookmarks")) return;
    // One placeholder first, so the kept list stays 1-based like Items.
    std::vector<BookmarkInfo> kept(1);
    for (int32_t i = 1; i <= set.Count; ++i) {
        const BookmarkInfo& b = set.Items[static_cast<size_t>(i)];
        const auto in = [&](int32_t p) { return from <= p && p <= to; };
        // A flag is within when its position lies in from..to inclusive, a range only when both
        // ends do; any other kind is always kept.
        const bool within = (b.PointKind == PointKind::Flag && in(b.StartPos)) || (b.PointKind == PointKind::Range && in(b.StartPos) && in(b.EndPos));
        if (!within) kept.push_back(b);
    }
    const int32_t left = static_cast<int32_t>(kept.size()) - 1;
    if (left == set.Count) {
        MsgBox("No bookmark found within the selection", vbOKOnly, "Delete bookmark failed");
        return;
    }
    set.Items = std::move(kept);
    set.Count = left;
    // The current item is reset because the remaining bookmarks may now sit at other indices.
    set.CurrentItem = 0;
    set.Changed = true;
    Repaint();
}

void BookmarkGotoCommand() {
    FileRecord* r = nullptr;
    const BookmarkInfo* chosen = ChosenBookmark("Go to bookmark failed", r);
    if (!chosen) return;
    const BookmarkInfo& b = *chosen;
    ViewInfo& v = r->View;
    const int32_t L = LastSample(*r);
    v.ViewStart = std::clamp(b.StartPos, 1, L);
    // The length is worked in 64 bits so EndPos-StartPos+1 cannot overflow; other kinds keep the
    // previous length. A range 900..1200 in a 1000-sample file gives 301, cut to 101 below.
    if (b.PointKind == PointKind::Range) v.ViewLength = int32_t(std::clamp<int64_t>(int64_t(b.EndPos) - b.StartPos + 1, 1, L));
    // A view that would reach past the file ends with it, still starting at the bookmark.
    v.ViewLength = std::clamp(v.ViewLength, 1, L - v.ViewStart + 1);
    v.ViewIsAll = false;
    if (KvWavBoxClass* box = WavBoxOf(CurrentFile)) box->ViewPrevNoteValues();
    Repaint();
}

// ---- the editor's picture buttons ---------------------------------------------------------------

void BookmarkToolBtnMouseDown(PictureBox*) { PicBtnPressed = true; }

void BookmarkToolBtnMouseMove(PictureBox* b, float X, float Y) {
    ToolPanelArea* area = PanelArea();
    // The pointer counts as inside when X and Y lie within the button's width and height, edges
    // included.
    if (PicBtnPressed || !b || !area) return;
    const bool inside = X >= 0 && Y >= 0 && X <= b->width() && Y <= b->height();
    if (!area->PicBtnHovering) {
        if (!inside) return;
        // On entering, the tip is filled and placed at once but shown by the show timer, and the
        // auto-hide timer starts again from zero.
        area->PicBtnHovering = true;
        ToolTipFrm* tip = area->ToolTipWindow;
        tip->ToolTipLbl->setText(" " + b->toolTip());
        tip->ToolTipLbl->adjustSize();
        tip->resize(tip->ToolTipLbl->size());
        // 25 pixels below the pointer, kept on the screen.
        const QPoint at = QCursor::pos();
        const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
        int left = at.x(), top = at.y() + 25;
        if (!screen.isEmpty()) {
            // QRect's right() and bottom() are the last pixel, hence the +1; a tip that would
            // cross them is moved back to end at the screen edge.
            if (left + tip->width() > screen.right() + 1) left = screen.right() + 1 - tip->width();
            if (top + tip->height() > screen.bottom() + 1) top = screen.bottom() + 1 - tip->height();
        }
        tip->move(left, top);
        area->BtnToolTipShowTimer->start();
        area->BtnToolTipAutoHideTimer->stop();
        area->BtnToolTipAutoHideTimer->start();
    } else if (!inside) {
        // On leaving, hiding is left to the hide timer, restarted from zero.
        area->PicBtnHovering = false;
        area->BtnToolTipHideTimer->stop();
        area->BtnToolTipHideTimer->start();
    }
}

void BookmarkToolBtnMouseUp(PictureBox*) {
    if (ToolPanelArea* area = PanelArea()) area->PicBtnHovering = false;
    PicBtnPressed = false;
}

// ---- the command table ---------------------------------------------------------------------------

void InstallBookmarkCommands(QObject* owner) {
    AddMenuCommands(owner, {
        {cmd::BookmarkAddSelection, "Bookmark_Add_Mnu", 0, "Add Selection (B)", [] { BookmarkAddCommand(0); }},
        {cmd::BookmarkAddView, "Bookmark_Add_Mnu", 1, "Add View", [] { BookmarkAddCommand(1); }},
        {cmd::BookmarkAddPlay, "Bookmark_Add_Mnu", 2, "Add Played", [] { BookmarkAddCommand(2); }},
        {cmd::BookmarkAddEnterValue, "Bookmark_Add_Mnu", 3, "Add - Enter Value", [] { BookmarkAddCommand(3); }},
        {cmd::BookmarkDeleteSelected, "Bookmark_Delete_Mnu", 0, "Delete Selected", [] { BookmarkDeleteCommand(0); }},
        {cmd::BookmarkDeleteOne, "Bookmark_Delete_Mnu", 1, "Delete one from list", [] { BookmarkDeleteCommand(1); }},
        {cmd::BookmarkGoTo, "Bookmark_Goto_Mnu", -1, "Go to", [] { BookmarkGotoCommand(); }},
        {cmd::BookmarkManage, "Bookmark_Manage_Mnu", -1, "Manage / Edit (M)", [] { BookmarkManageCommand(); }},
        {cmd::SelectBookmark, "SelectBookmark_Mnu", -1, "Select Bookmark (S)", [] { BookmarkSelectCommand(); }},
        {cmd::Save_Bookmark_Mnu, "Save_Bookmark_Mnu", -1, "Save Bookmarked Parts", [] { SaveBookmarkPartsCommand(); }},
    }, "Bookmark");
    // The editor's Edit button uses the add-or-edit window in its edit mode; the parts window
    // ignores the number it is handed.
    SetBookmarkEditor([](BookmarkInfo& b) { return AddOrEditBookmark(BmEditExisting, b); });
    SetBookmarkPartsWindow([](int32_t) { return AskBookmarkPartsWindow(); });
}

} // namespace zv
