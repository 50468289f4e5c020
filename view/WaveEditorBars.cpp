// The editor's small controls: the time scale as a play control, the
// view-shift arrows and their auto-repeat, the bookmark and selection tool
// bars, and the status labels of the bottom frame with their pop-up menus.
#include "app/AppGlobals.h"
#include "app/Settings.h"
#include "app/TimeText.h"
#include "app/ui/DsPlayClass.h"
#include "app/ui/GuideTipMod.h"
#include "bookmarks/BookmarkCmdMod.h"
#include "mainwin/CommandTable.h"
#include "mainwin/MotherFrm.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "platform/Env.h"
#include "platform/VbNum.h"
#include "platform/qt/KeyCodes.h"
#include "platform/qt/MousePointer.h"
#include "platform/qt/QtDialogs.h"
#include "platform/qt/Twips.h"
#include "storage/FileRecords.h"
#include "view/DisplayMod.h"
#include "view/KvWavBoxClass.h"
#include "view/WaveEditor_Frm.h"
#include <QAction>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zv {

namespace {

// The channel the next play of the time scale or a bookmark uses.
void PlayChannelRule(const FileRecord& r) {
    // A mono file always plays channel 1. Otherwise the play uses channel 0 when both channels are
    // selected, else the selected channel. PlayChannel is a shared global, so each caller sets it
    // just before its play.
    if (r.FileMemo->WavFmtChannel == 1) PlayChannel = 1;
    else PlayChannel = r.View.SelBothChannels ? 0 : r.View.SelChannel;
}

// Runs PlayCommand under TrapCommand with the command name "Play". In this file, only the click
// inside a play range passes pos, as an offset from PlayFrom.
void Play(PlayAction a, int32_t pos = 0) {
    TrapCommand("Play", [&] { PlayCommand(a, pos); });
}

// The current bookmark's range for the tool bar: a point runs to the end of the
// file; both ends are kept inside the file; false when nothing valid is left.
bool CurrentBookmarkRange(const FileRecord& r, int32_t& from, int32_t& to) {
    // Precondition: CurrentItem lies in 1..Count, which BmToolBtnPic_Click checks before calling.
    // Items holds bookmarks from slot 1 up to slot Count.
    const BookmarkInfo& b = r.Bookmarks.Items[static_cast<size_t>(r.Bookmarks.CurrentItem)];
    const int32_t N = r.FileMemo->WavWaveINos;
    // In a 1000-sample file, a flag at 500 gives 500..1000, and a range 0..1200 is cut to 1..1000.
    // A range 1200..1500 gives from 1200 and to 1000, so it returns false.
    if (b.PointKind == PointKind::Range) {
        from = b.StartPos;
        to = b.EndPos;
    } else if (b.PointKind == PointKind::Flag) {
        from = b.StartPos;
        to = N;
    } else {
        // A bookmark that is neither a range nor a flag has no span to play, select or view.
        return false;
    }
    from = std::max(from, 1);
    to = std::min(to, N);
    return from <= to;
}

// The status texts of the pointer read-out labels.
std::string GuideDisplayPos(int index) {
    // Indexes 1 and 3 are the X read-outs and 2 and 4 the Y read-outs. Any other index blanks the
    // status line.
    switch (index) {
    case 1: return "Current X Position of mouse. hh.mm.ss.ss.";
    case 2: return "Current sample height at mouse position. Right mouse click to change display option.";
    case 3: return "Current X Position of mouse. Sample number.";
    case 4: return "Current Y Position of mouse. Right mouse click to change display option.";
    default: return "";
    }
}

// The file labels' one pop-up: "Change Size", the change-size command.
void ChangeSizePopup() {
    // The menu has one item, so only a result of 0 runs the command. Any other result runs
    // nothing.
    if (Dialogs().PopupMenu({"Change Size"}) == 0) Commands().Run("File Change Size");
}

} // namespace

// Builds a command name from the menu control's name and the item's index. For example,
// HeightDisplayCommand(2) gives "HeightDisplayToggleMnu2".
std::string HeightDisplayCommand(int Index) { return "HeightDisplayToggleMnu" + std::to_string(Index); }
std::string BookmarkHeightCommand(int Index) { return "BookmrkHeightPopMnu" + std::to_string(Index); }

// Items take each command's caption and check state at the moment of the call, so callers set
// these first. A "-" entry is passed as a bare item. The returned index maps back to names, and a
// negative or out-of-range result runs nothing.
void PopupCommands(const std::vector<std::string>& names) {
    std::vector<PopupItem> items;
    for (const std::string& n : names)
        items.push_back(n == "-" ? PopupItem{n} : PopupItem{Commands().Caption(n), Commands().Checked(n)});
    const int chosen = Dialogs().ShowPopupMenu(items);
    if (chosen >= 0 && chosen < static_cast<int>(names.size())) Commands().Run(names[static_cast<size_t>(chosen)]);
}

// Adds three checkable height forms (indexes 0..2, checked by DisplayYHeightOption) and ten
// bookmark heights (indexes 1..10, captions 10% to 100%). Each lambda captures i by value, so
// every item calls its handler with its own index.
void WaveEditor_Frm::RegisterCommands() {
    CommandTable& cmd = Commands();
    const char* forms[3] = {"Height", "Percentage", "dB"};
    for (int i = 0; i <= 2; ++i)
        cmd.Add({.Caption = forms[i], .Control = "HeightDisplayToggleMnu", .Index = i, .Checkable = true,
                 .Checked = i == DisplayYHeightOption},
                this, [this, i] { HeightDisplayToggleMnu_Click(i); });
    for (int i = 1; i <= 10; ++i)
        cmd.Add({.Caption = std::to_string(10 * i) + "%", .Control = "BookmrkHeightPopMnu", .Index = i}, this,
                [this, i] { BookmrkHeightPopMnu_Click(i); });
    RegisterKeyCommands();
}

// ---- time scale ------------------------------------------------------------------------------------

void WaveEditor_Frm::ScalePic_MouseDown(int Button, int, float X, float) {
    // A press does nothing when no file is drawn or the file has no samples.
    FileRecord* r = DrawnFile();
    if (!r || r->FileMemo->WavWaveINos == 0) return;
    ViewInfo& v = r->View;
    ViewState& vs = StateOf(*r);
    const int32_t N = r->FileMemo->WavWaveINos;
    const int32_t pos = SampleAtX(v, vs, N, X);
    // A left press only records its sample. The moves and the release that follow set the play
    // range and start the play.
    if (Button == vbLeftButton) {
        ScalePressed = true;
        ScalePressSample = pos;
        StartMoveWait();
    } else if (Button == vbRightButton) {
        // A PlayFrom of 0 means there is no play range yet, so the range runs from the click to
        // the end. Otherwise the nearer end moves to the click. With range 100..900, a click at
        // 300 moves PlayFrom, since 200 < 600. A click at 500 ties at 400 and moves PlayTo. The
        // 64-bit differences cannot overflow.
        if (v.PlayFrom == 0) {
            v.PlayFrom = pos;
            v.PlayTo = N;
        } else {
            if (std::abs(int64_t(v.PlayFrom) - pos) < std::abs(int64_t(v.PlayTo) - pos)) v.PlayFrom = pos;
            else v.PlayTo = pos;
            if (v.PlayTo < v.PlayFrom) std::swap(v.PlayFrom, v.PlayTo);
        }
        PlayChannelRule(*r);
        DrawPlayScale(*this);
        DrawScrollScale(*this);
        // With QuickPlay on, the range replays at once, reversed when the last direction was -1.
        // With it off, a tip appears with a random chance of 0.05.
        if (QuickPlay) Play(PlayDirection == -1 ? PlayAction::ReplayReversed : PlayAction::Replay);
        else if (Random().Rnd() < 0.05)
            ShowUserGuideTip("See options for \"Quick play\" when you click or select on this scale.", "", false);
    }
    // Set for every press on a non-empty file, whatever the button.
    PlayScaleClicked = true;
}

void WaveEditor_Frm::ScalePic_MouseMove(int, int, float X, float) {
    // The status text is shown on every move, even when MovesCount stops the rest.
    ShowStatusText("Time scale. Click or select on this scale to play");
    if (!MovesCount()) return;
    // The scale has no height, so the Y read-outs (2 and 4) are blanked.
    SetReadOutText(2, "");
    SetReadOutText(4, "");
    FileRecord* r = DrawnFile();
    if (!r || r->FileMemo->WavWaveINos == 0) {
        SetReadOutText(1, "");
        SetReadOutText(3, "");
        return;
    }
    ViewInfo& v = r->View;
    ViewState& vs = StateOf(*r);
    const int32_t N = r->FileMemo->WavWaveINos;
    const int32_t pos = SampleAtX(v, vs, N, X);
    ShowReadOutPosition(*r, pos);
    ReadOutPic = ScalePic;
    ReadOutX = X;
    // x is recomputed from the sample, so both mouse lines sit exactly on that sample's pixel and
    // keep their own Y ends.
    const int32_t x = XOfSample(v, vs, pos);
    for (int i = 1; i <= 2; ++i) MouseLine[i]->SetPoints(x, MouseLine[i]->Y1(), x, MouseLine[i]->Y2());
    MouseLine[1]->setVisible(v.SelBothChannels || v.SelChannel == 1);
    MouseLine[2]->setVisible(v.SelBothChannels || v.SelChannel != 1);
    // For a mono file or a both-channel selection, the frequency and volume are drawn for channel
    // 1.
    const bool one = r->FileMemo->WavFmtChannel == 1 || v.SelBothChannels;
    DrawFreqVolAtPosition(*this, pos, one ? 1 : v.SelChannel);
    // Without a left press on the scale, a move only updates the read-outs.
    if (!ScalePressed) return;
    ScaleDragged = true;
    // Dragging back onto the press sample collapses the range to that one sample. Otherwise the
    // range spans from the press to the clamped pointer and is ordered, so a press at 800 dragged
    // to 300 gives 300..800.
    if (pos == ScalePressSample) {
        v.PlayFrom = v.PlayTo = ScalePressSample;
    } else {
        v.PlayFrom = ScalePressSample;
        v.PlayTo = std::clamp(pos, 1, N);
        if (v.PlayTo < v.PlayFrom) std::swap(v.PlayFrom, v.PlayTo);
    }
    DrawPlayScale(*this);
}

void WaveEditor_Frm::ScalePic_MouseUp(int, int, float X, float) {
    FileRecord* r = DrawnFile();
    if (!r || r->FileMemo->WavWaveINos == 0) return;
    ViewInfo& v = r->View;
    ViewState& vs = StateOf(*r);
    const int32_t N = r->FileMemo->WavWaveINos;
    const int32_t pos = SampleAtX(v, vs, N, X);
    // A release with no press on the scale only clears the flags.
    if (ScalePressed) {
        if (ScaleDragged) {
            // A drag to the left plays its range reversed, from the press.
            bool exchanged = false;
            if (pos == ScalePressSample) {
                v.PlayFrom = v.PlayTo = ScalePressSample;
            } else {
                v.PlayFrom = ScalePressSample;
                v.PlayTo = std::clamp(pos, 1, N);
                // For example, a press at 800 released at 300 gives 300..800 with exchanged set,
                // so the replay runs reversed.
                if (v.PlayTo < v.PlayFrom) {
                    std::swap(v.PlayFrom, v.PlayTo);
                    exchanged = true;
                }
            }
            PlayChannelRule(*r);
            DrawPlayScale(*this);
            DrawScrollScale(*this);
            if (QuickPlay) Play(exchanged ? PlayAction::ReplayReversed : PlayAction::Replay);
        } else {
            PlayChannelRule(*r);
            // A click inside the play range plays from the offset pos - PlayFrom. With range
            // 100..900, a click at 400 passes 300.
            if (v.PlayFrom <= pos && pos <= v.PlayTo) {
                // Within the range: play on from the click in the last direction.
                DrawPlayScale(*this);
                DrawScrollScale(*this);
                if (QuickPlay)
                    Play(PlayDirection == -1 ? PlayAction::PlayReversedFromPosition : PlayAction::PlayFromPosition,
                         pos - v.PlayFrom);
            } else {
                // A click outside the range collapses it to the press sample and replays that.
                v.PlayFrom = v.PlayTo = ScalePressSample;
                DrawPlayScale(*this);
                DrawScrollScale(*this);
                if (QuickPlay) Play(PlayDirection == -1 ? PlayAction::ReplayReversed : PlayAction::Replay);
            }
        }
        if (!QuickPlay && Random().Rnd() < 0.05)
            ShowUserGuideTip("For \"Quick play\" by clicking or selecting on this scale, set it \"ON\" in options.", "",
                             false);
    }
    // Both flags are cleared so that the next move without a press does not drag the range.
    ScaleDragged = false;
    ScalePressed = false;
}

// ---- view-shift arrows ---------------------------------------------------------------------------------

void WaveEditor_Frm::ArrowImg_MouseDown(int Index, int, int, float X, float Y) {
    ArrowPressIndex = Index;
    // The press point is stored in twips, so every timer repeat shifts from the same spot.
    // ShiftViewByArrow converts it back to pixels.
    ArrowPressY = CLngClamp(double(Y) * TwipsPerPixelY());
    ArrowPressX = CLngClamp(double(X) * TwipsPerPixelX());
    // The view shifts once at once. The first repeat follows 600 ms later, and
    // ScrollingTimer_Timer shortens the later ones.
    ShiftViewByArrow(ArrowPressIndex, ArrowPressX, ArrowPressY);
    ScrollingTimer->setInterval(600);
    ScrollingTimer->start();
}

void WaveEditor_Frm::ArrowImg_MouseUp(int, int, int, float, float) { ScrollingTimer->stop(); }

void WaveEditor_Frm::ArrowImg_MouseMove(int Index, int, int, float X, float Y) {
    if (Index < 0 || Index > 1) return;
    PictureBox& img = *ArrowImg[static_cast<size_t>(Index)];
    // Leaving the image stops the repeat even while the button is held.
    if (X < 0 || Y < 0 || X > img.width() || Y > img.height()) {
        ScrollingTimer->stop();
        return;
    }
    // The lower half is the line scale, and the amount shown uses the same formula as
    // ShiftViewByArrow.
    if (Y > img.height() / 2.0) {
        // On a 40-pixel-wide left image (index 0), X = 35 gives 40 - 35 - 1 = 4 samples. Near the
        // outer edge the max keeps the amount at least 1.
        const double amount = std::max(Index == 0 ? img.width() - double(X) - 1 : double(X) - 1, 1.0);
        img.SetMousePointer(vbCrosshair);
        ShowStatusText("Click on vertical lines to shift view for fine adjustment. Smaller line will move smaller "
                       "amount. (" +
                       NumText(amount) + ")");
    } else {
        img.SetMousePointer(vbArrow);
        ShowStatusText("Click on arrows to shift view or click on vertical lines for fine adjustment.");
    }
}

void WaveEditor_Frm::ShiftViewByArrow(int32_t Index, int32_t X, int32_t Y) {
    FileRecord* r = DrawnFile();
    if (!r || Index < 0 || Index > 1) return;
    ViewInfo& v = r->View;
    const PictureBox& img = *ArrowImg[static_cast<size_t>(Index)];
    const double x = double(X) / TwipsPerPixelX(), y = double(Y) / TwipsPerPixelY();
    // Image 0 moves ViewStart forward and image 1 moves it back.
    const int sign = Index == 0 ? 1 : -1;
    if (y > img.height() / 2.0) {
        // The line scale: one sample at its outer end, more further in.
        const double amount = std::max(Index == 0 ? img.width() - x - 1 : x - 1, 1.0);
        v.ViewStart = CLngClamp(v.ViewStart + sign * amount);
    } else {
        // The arrows shift by a tenth of the view, so a ViewLength of 5000 moves 500 samples. No
        // bound against the file's length is applied here.
        v.ViewStart = CLngClamp(v.ViewStart + sign * (v.ViewLength / 10.0));
    }
    RefreshWaveView(*this);
}

// After the first repeat at 600 ms, each later one comes every 300 ms until a release or a move
// off the image.
void WaveEditor_Frm::ScrollingTimer_Timer() {
    ShiftViewByArrow(ArrowPressIndex, ArrowPressX, ArrowPressY);
    ScrollingTimer->setInterval(300);
}

// ---- tool-button looks --------------------------------------------------------------------------------

void WaveEditor_Frm::ShowToolButtonLook(PictureBox* b, int look) {
    // The face image sits in the dynamic property "zvFace". A button without one keeps its
    // picture.
    const QImage face = b->property("zvFace").value<QImage>();
    if (face.isNull()) return;
    // An unavailable button always shows the pressed look, whatever look is asked for. Looks 0, 1
    // and 2 are normal, pressed and highlighted.
    const bool off = b->property("zvUnavailable").toBool();
    b->SetPicture(EditorImages::ToolFaceLook(face, off ? EditorImages::Look::Pressed : static_cast<EditorImages::Look>(look)));
}

void WaveEditor_Frm::UpdateToolButtonStates() {
    const bool add = Commands().Enabled("Bookmark Add Selection"), edit = BookmarkEditorInstalled();
    // Buttons 2 and 12 map to "Bookmark Add Selection" in FlagToolBtnPic_Click (Index % 10 == 2),
    // so they follow that command's enabled state.
    for (int i : {2, 12}) {
        FlagToolBtnPic[static_cast<size_t>(i)]->setProperty("zvUnavailable", !add);
        ShowToolButtonLook(FlagToolBtnPic[static_cast<size_t>(i)], 0);
    }
    // Buttons 3 and 13 open EditBookmark, so they are available only when the bookmark editor is
    // installed.
    for (int i : {3, 13}) {
        BmToolBtnPic[static_cast<size_t>(i)]->setProperty("zvUnavailable", !edit);
        ShowToolButtonLook(BmToolBtnPic[static_cast<size_t>(i)], 0);
    }
}

// Pressed while held, highlighted while the pointer is over it (a held button
// keeps its pressed look), normal after; the status line says what it does.
void WaveEditor_Frm::ToolButtonMouse(PictureBox* b, QEvent::Type type, int Button, float X, float Y) {
    if (type == QEvent::MouseButtonPress) {
        ShowToolButtonLook(b, 1);
        BookmarkToolBtnMouseDown(b);
    } else if (type == QEvent::MouseMove) {
        // The look changes only when no button is held. It is highlighted inside the bounds and
        // normal outside.
        if (Button == 0) ShowToolButtonLook(b, X >= 0 && Y >= 0 && X < b->width() && Y < b->height() ? 2 : 0);
        ShowStatusText(b->property("zvStatus").toString().toStdString());
        BookmarkToolBtnMouseMove(b, X, Y);
    } else {
        ShowToolButtonLook(b, 0);
        BookmarkToolBtnMouseUp(b);
    }
}

// These six handlers only forward to ToolButtonMouse with their event type.
void WaveEditor_Frm::BmToolBtnPic_MouseDown(int Index, int Button, int, float X, float Y) {
    ToolButtonMouse(BmToolBtnPic[static_cast<size_t>(Index)], QEvent::MouseButtonPress, Button, X, Y);
}
void WaveEditor_Frm::BmToolBtnPic_MouseMove(int Index, int Button, int, float X, float Y) {
    ToolButtonMouse(BmToolBtnPic[static_cast<size_t>(Index)], QEvent::MouseMove, Button, X, Y);
}
void WaveEditor_Frm::BmToolBtnPic_MouseUp(int Index, int Button, int, float X, float Y) {
    ToolButtonMouse(BmToolBtnPic[static_cast<size_t>(Index)], QEvent::MouseButtonRelease, Button, X, Y);
}
void WaveEditor_Frm::FlagToolBtnPic_MouseDown(int Index, int Button, int, float X, float Y) {
    ToolButtonMouse(FlagToolBtnPic[static_cast<size_t>(Index)], QEvent::MouseButtonPress, Button, X, Y);
}
void WaveEditor_Frm::FlagToolBtnPic_MouseMove(int Index, int Button, int, float X, float Y) {
    ToolButtonMouse(FlagToolBtnPic[static_cast<size_t>(Index)], QEvent::MouseMove, Button, X, Y);
}
void WaveEditor_Frm::FlagToolBtnPic_MouseUp(int Index, int Button, int, float X, float Y) {
    ToolButtonMouse(FlagToolBtnPic[static_cast<size_t>(Index)], QEvent::MouseButtonRelease, Button, X, Y);
}

// ---- bookmark tool bar ----------------------------------------------------------------------------------

void WaveEditor_Frm::BmToolBtnPic_Click(int Index) {
    if (Index < 0 || Index > 30) return;
    auto click = [&] {
        FileRecord* r = DrawnFile();
        // With no file, no samples, or no current bookmark within 1..Count, the click only hides
        // the bookmark squares.
        if (!r || r->FileMemo->WavWaveINos == 0 || r->Bookmarks.CurrentItem < 1 ||
            r->Bookmarks.CurrentItem > r->Bookmarks.Count) {
            HideBookmarkSquares();
            return;
        }
        ViewInfo& v = r->View;
        ViewState& vs = StateOf(*r);
        BookmarkSet& set = r->Bookmarks;
        BookmarkInfo& b = set.Items[static_cast<size_t>(set.CurrentItem)];
        int32_t from = 0, to = 0;
        const bool valid = CurrentBookmarkRange(*r, from, to);
        // Indexes 0-9 are bar 1 and 10-19 bar 2, both with button Index % 10. Every index from 20
        // up is button 20, and 30 counts as bar 2. For example, 18 plays reversed on bar 2, and 25
        // stops.
        const int button = Index >= 20 ? 20 : Index % 10;
        const int bar = (Index >= 10 && Index < 20) || Index == 30 ? 2 : 1;
        KvWavBoxClass* box = WavBoxOf(DisplayedFileNo());
        switch (button) {
        case 0:
        case 8:
            if (!valid) return;
            v.PlayFrom = from;
            v.PlayTo = to;
            // For a mono file or both channels, the channel is 0. Otherwise the bar number picks
            // the channel, so bar 2 plays channel 2.
            PlayChannel = r->FileMemo->WavFmtChannel == 1 || v.SelBothChannels ? 0 : bar;
            DrawPlayScale(*this);
            PlayCommand(button == 0 ? PlayAction::Replay : PlayAction::ReplayReversed);
            return;
        case 1:
            if (!valid) return;
            v.SelStart = from;
            v.SelEnd = to;
            // Selecting the bookmark also drops any pending mouse stage or tool. The box may be
            // absent, so it is checked first.
            vs.PlainSelecting();
            ResetMousePtrIcon();
            if (box) box->SelectPrevNoteValues();
            RefreshWaveView(*this);
            return;
        case 2:
            if (!valid) return;
            v.ViewIsAll = false;
            v.ViewStart = from;
            // The view shows exactly the bookmark's span, so 500..1000 gives a length of 501.
            v.ViewLength = to - from + 1;
            if (box) box->ViewPrevNoteValues();
            RefreshWaveView(*this);
            return;
        case 3: {
            // The copy is edited, and the bookmark is replaced only when EditBookmark returns
            // true.
            BookmarkInfo copy = b;
            if (EditBookmark(copy)) {
                set.Items[static_cast<size_t>(set.CurrentItem)] = copy;
                set.Changed = true;
                RefreshWaveView(*this);
            }
            HideBookmarkSquares();
            return;
        }
        case 4:
            // The colour changes only when a colour is chosen, but the set is marked changed and
            // repainted either way.
            if (const auto chosen = ShowColorDialog(b.Color, "Select Color for Bookmark")) b.Color = *chosen;
            set.Changed = true;
            RefreshWaveView(*this);
            return;
        case 5: {
            std::vector<std::string> names;
            // The captions "10%" to "100%" are rebuilt on each popup, with an arrow on the current
            // height. A choice runs BookmrkHeightPopMnu_Click.
            for (int i = 1; i <= 10; ++i) {
                names.push_back(BookmarkHeightCommand(i));
                Commands().SetCaption(names.back(), NumText(10 * i) + (10 * i == b.Height ? "% <---" : "%"));
            }
            PopupCommands(names);
            return;
        }
        case 6:
            // The hot keys act on the last bookmark: this one takes its place.
            std::swap(set.Items[static_cast<size_t>(set.CurrentItem)], set.Items[static_cast<size_t>(set.Count)]);
            set.Changed = true;
            HideBookmarkSquares();
            return;
        case 7:
            // Erasing shifts the later items down one. If the last bookmark was current,
            // CurrentItem now exceeds Count, and later clicks stop at the guard above.
            set.Items.erase(set.Items.begin() + set.CurrentItem);
            set.Count -= 1;
            set.Changed = true;
            RefreshWaveView(*this);
            HideBookmarkSquares();
            return;
        case 9: PlayCommand(PlayAction::UTurn); return;
        case 20: PlayCommand(PlayAction::Stop); return;
        default: return;
        }
    };
    // ErrTrap decides whether the click runs under TrapCommand or directly.
    if (ErrTrap) TrapCommand("Bookmark", click);
    else click();
}

void WaveEditor_Frm::BookmrkHeightPopMnu_Click(int Index) {
    FileRecord* r = DrawnFile();
    if (!r || r->FileMemo->WavWaveINos == 0 || r->Bookmarks.CurrentItem < 1 ||
        r->Bookmarks.CurrentItem > r->Bookmarks.Count || Index < 1 || Index > 10) {
        HideBookmarkSquares();
        return;
    }
    // Index 1..10 sets a height of 10..100.
    r->Bookmarks.Items[static_cast<size_t>(r->Bookmarks.CurrentItem)].Height = Index * 10;
    r->Bookmarks.Changed = true;
    // After a choice, both bookmark tool bars are hidden.
    BmToolBarPic[1]->hide();
    BmToolBarPic[2]->hide();
    RefreshWaveView(*this);
}

// ---- selection tool bar -------------------------------------------------------------------------------------

void WaveEditor_Frm::FlagToolBtnPic_Click(int Index) {
    // Indexes 10-17 repeat buttons 0-7 through Index % 10.
    if (Index < 0 || Index >= 18) return;
    TrapCommand("Selection", [&] {
        switch (Index % 10) {
        case 0: PlayCommand(PlayAction::PlaySelection); return;
        case 1: ViewZoomCommand(5); return;
        case 2: Commands().Run("Bookmark Add Selection"); return;
        case 3: EnterSelectionValues(*this, 3); return;
        case 4:
            if (KvWavBoxClass* box = WavBoxOf(DisplayedFileNo())) box->ClearSelection();
            return;
        case 5: PlayCommand(PlayAction::PlaySelectionReversed); return;
        case 6: PlayCommand(PlayAction::UTurn); return;
        case 7: PlayCommand(PlayAction::Stop); return;
        default: return;
        }
    });
}

// ---- status labels -------------------------------------------------------------------------------------------

void WaveEditor_Frm::Bottom_Frame_MouseMove() {
    // Moving onto the bottom frame clears the status line and hides both mouse lines.
    ShowStatusText("");
    MouseLine[1]->hide();
    MouseLine[2]->hide();
}

void WaveEditor_Frm::DisplayDurSmpLbl_MouseMove(int Index) {
    // Only label index 1 has a help text, and the other indexes clear the status line.
    ShowStatusText(Index == 1 ? "Shows the number of samples of this file. Right click for menu." : "");
}
void WaveEditor_Frm::DisplayDurTimLbl_MouseMove(int Index) {
    ShowStatusText(Index == 1 ? "Shows the duration of this file (hh:mm:ss). Right click for menu." : "");
}
void WaveEditor_Frm::DisplayFmtBitsLbl_MouseMove(int Index) {
    ShowStatusText(Index == 1 ? "Shows the format bits of this file. Right click for menu." : "");
}
void WaveEditor_Frm::DisplayFmtSmpLbl_MouseMove(int Index) {
    ShowStatusText(Index == 1 ? "Shows the sampling rate of this file. Right click for menu." : "");
}
void WaveEditor_Frm::DisplayPosLbl_MouseMove(int Index) { ShowStatusText(GuideDisplayPos(Index)); }

void WaveEditor_Frm::DisplayDurSmpLbl_MouseDown(int, int Button) {
    if (Button == vbRightButton) ChangeSizePopup();
}
void WaveEditor_Frm::DisplayDurTimLbl_MouseDown(int, int Button) {
    if (Button == vbRightButton) ChangeSizePopup();
}
void WaveEditor_Frm::DisplayFmtBitsLbl_MouseDown(int, int Button) {
    if (Button == vbRightButton) Commands().Run("File Format");
}
void WaveEditor_Frm::DisplayFmtSmpLbl_MouseDown(int, int Button) {
    if (Button == vbRightButton) Commands().Run("File Format");
}

void WaveEditor_Frm::DisplayPosLbl_MouseDown(int, int Button) {
    if (Button != vbRightButton) return;
    // The checks are set before the popup, so it marks the current option.
    for (int i = 0; i <= 2; ++i) Commands().SetChecked(HeightDisplayCommand(i), i == DisplayYHeightOption);
    PopupCommands({HeightDisplayCommand(0), HeightDisplayCommand(1), HeightDisplayCommand(2)});
}

void WaveEditor_Frm::HeightDisplayToggleMnu_Click(int Index) {
    if (Index < 0 || Index > 2) return;
    // The option is saved to the settings at once.
    DisplayYHeightOption = Index;
    for (int i = 0; i <= 2; ++i) Commands().SetChecked(HeightDisplayCommand(i), i == Index);
    WriteSetting("General", "DisplayYHeightOption", NumText(Index));
    // Only the dB form asks for a reference value.
    if (Index != 2) return;
    const auto answer = InputBox("Please enter maximum DB value as a reference\r\n"
                                 "(20 to 100: the read-out shows it for a full-scale sample)\r\n"
                                 "Normally you can use 100",
                                 "", NumText(DisplayYHeightDbVal));
    // Cancelling or entering nothing keeps the old dB value.
    if (!answer || answer->empty()) return;
    // The value is clamped to 20..100, so "150" gives 100 and "5" gives 20.
    DisplayYHeightDbVal = std::clamp(CLngClamp(Val(*answer)), 20, 100);
    // For example, 100 dB gives a factor of 100 / ln 10, about 43.43.
    DisplayYHeightFactor = DisplayYHeightDbVal / std::log(10.0);
    WriteSetting("General", "DisplayYHeightDbVal", NumText(DisplayYHeightDbVal));
}

void WaveEditor_Frm::SelectLbl_Click(int Index) {
    // Only indexes 0..2 run, passed as int16.
    if (Index >= 0 && Index <= 2) TrapCommand("Selection", [&] { EnterSelectionValues(*this, static_cast<int16_t>(Index)); });
}

void WaveEditor_Frm::ViewLbl_Click(int Index) {
    if (Index >= 0 && Index <= 2) TrapCommand("View", [&] { EnterViewValues(*this, static_cast<int16_t>(Index)); });
}

} // namespace zv
