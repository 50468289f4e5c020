// The selection and the view set by typing: a total, a first or a last sample
// as a time or a sample number, or both ends of the selection at once.
#include "dsp/ui/EntDurFrm.h"
#include "platform/Dialogs.h"
#include "platform/ScopedFlag.h"
#include "platform/VbNum.h"
#include "storage/FileRecords.h"
#include "view/DisplayMod.h"
#include "view/EntStEndFrm.h"
#include "view/WaveEditor_Frm.h"
#include "view/KvWavBoxClass.h"
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

namespace zv {

namespace {

// Fills the one-value window with a caption and the value being changed.
bool AskOneValue(const char* caption, int32_t value, int32_t rate, int32_t& typed) {
    // Returns false if the window is closed without OK; otherwise typed holds the entered value as
    // a sample count.
    EntDurFrm& f = EntDurForm();
    // The window is shared with other commands: its topic is ours only while it shows.
    ScopedValue<int> topic(f.HelpContextID, SelectingHelpTopic);
    f.setWindowTitle(caption);
    f.PromptLbl->setText("Enter new value:");
    f.RefSizeLbl->setText("Previous value");
    // The previous value is shown both as the reference and as the starting text.
    f.ShowReference(value, rate);
    f.ShowStart(value, rate);
    f.ShowModal();
    if (!f.OkClicked) return false;
    typed = f.EnteredSamples();
    return true;
}

void OutOfLimit(const char* first) { MsgBox(std::string(first) + "\r\nEnter value within the duration of the file.", vbOKOnly); }

std::string TimeOf(int32_t n, int32_t rate) { return SamplesToDurationText(n, rate); }

} // namespace

// Index 0 edits the selection total, 1 its start and 2 its end; 3 edits both ends in one window.
// Other indices do nothing.
void EnterSelectionValues(WaveEditor_Frm& f, int16_t Index) {
    FileRecord* r = DrawnFile();
    if (!r || Index < 0 || Index > 3) return;
    ViewInfo& v = r->View;
    const int32_t N = r->FileMemo->WavWaveINos, rate = r->FileMemo->WavFmtFreq;
    KvWavBoxClass* box = WavBoxOf(DisplayedFileNo());
    if (Index == 3) {
        EntStEndFrm& form = EntStEndForm();
        // Both flags are raised while the four texts are filled and lowered right after.
        form.WaiteForUpdateDur = form.WaiteForUpdateSamp = true;
        form.EnterDur1Txt->setText(QString::fromStdString(TimeOf(v.SelStart, rate)));
        form.EnterSmp1Txt->setText(QString::fromStdString(NumText(v.SelStart)));
        form.EnterDur2Txt->setText(QString::fromStdString(TimeOf(v.SelEnd, rate)));
        form.EnterSmp2Txt->setText(QString::fromStdString(NumText(v.SelEnd)));
        form.WaiteForUpdateDur = form.WaiteForUpdateSamp = false;
        form.CurSizeDurLbl->setText(QString::fromStdString(TimeOf(N, rate)));
        form.CurSizeSmpLbl->setText(QString::fromStdString(NumText(N)));
        int32_t start = 0, end = 0;
        // Shown again with the user's texts until both ends lie in the file.
        for (;;) {
            form.ShowModal();
            if (!form.OkClicked) return;
            // Only the sample-number texts are read back, not the duration texts.
            start = CLngClamp(Val(form.EnterSmp1Txt->text().toStdString()));
            end = CLngClamp(Val(form.EnterSmp2Txt->text().toStdString()));
            // A 0 counts as sample 1.
            if (start == 0) start = 1;
            if (end == 0) end = 1;
            // An end outside 1..N shows a message and opens the window again with the typed texts.
            if (start > N || start < 1) OutOfLimit("Start value is out of limit.");
            else if (end > N || end < 1) OutOfLimit("End value is out of limit.");
            else break;
            // Reset so that closing the next showing without OK returns instead of looping.
            form.OkClicked = false;
        }
        // The ends are stored in order whatever order they were typed in; typing 900 and 100 gives
        // 100..900.
        v.SelStart = std::min(start, end);
        v.SelEnd = std::max(start, end);
        if (box) box->SelectPrevNoteValues();
        RefreshWaveView(f);
        return;
    }
    static const char* const captions[3] = {" Change Selection (Total)", " Change Selection (From)",
                                            " Change Selection (To)"};
    // Total counts both ends, so a selection of 100..199 shows 100.
    const int32_t value = Index == 0 ? v.SelEnd - v.SelStart + 1 : Index == 1 ? v.SelStart : v.SelEnd;
    int32_t t = 0;
    if (!AskOneValue(captions[Index], value, rate, t)) return;
    if (Index == 0) {
        // Without a selection, the total is counted from sample 1.
        if (v.SelStart == 0) v.SelStart = 1;
        // A total below one sample would put the end before the start.
        const int64_t end = int64_t(v.SelStart) + t - 1;
        // The sum is 64-bit, so a huge total cannot wrap before the check.
        if (t < 1 || end > N || end < 1) return OutOfLimit("Out of limit.");
        v.SelEnd = static_cast<int32_t>(end);
    } else {
        // A 0 counts as sample 1, as in the two-end window.
        if (t == 0) t = 1;
        if (t > N || t < 1) return OutOfLimit("Out of limit.");
        if (Index == 1) {
            v.SelStart = t;
            // Setting a start with no selection makes a one-point selection there.
            if (v.SelEnd == 0) v.SelEnd = t;
        } else {
            if (v.SelStart == 0) v.SelStart = 1;
            v.SelEnd = t;
        }
        // Keeps SelStart <= SelEnd. For example, selection 500..800 with a new start of 900
        // becomes 800..900.
        if (v.SelStart > v.SelEnd) std::swap(v.SelStart, v.SelEnd);
    }
    if (box) box->SelectPrevNoteValues();
    RefreshWaveView(f);
}

// Index 0 edits the view length, 1 its first sample and 2 its last sample; other indices do
// nothing.
void EnterViewValues(WaveEditor_Frm& f, int16_t Index) {
    FileRecord* r = DrawnFile();
    if (!r || Index < 0 || Index > 2) return;
    ViewInfo& v = r->View;
    const int32_t N = r->FileMemo->WavWaveINos, rate = r->FileMemo->WavFmtFreq;
    static const char* const captions[3] = {" Change View (Total)", " Change View (From)", " Change View (To)"};
    // The last sample shown is ViewStart+ViewLength-1.
    const int32_t value = Index == 0 ? v.ViewLength : Index == 1 ? v.ViewStart : v.ViewStart + v.ViewLength - 1;
    int32_t t = 0;
    if (!AskOneValue(captions[Index], value, rate, t)) return;
    bool ok = false;
    if (Index == 0) {
        // A length is accepted only if the view still ends within the file; with ViewStart 1000
        // and N 5000, the most is 4001.
        ok = t >= 1 && int64_t(v.ViewStart) + t - 1 <= N;
        if (ok) v.ViewLength = t;
    } else if (Index == 1) {
        // A new start keeps the current length.
        ok = t >= 1 && t <= N;
        if (ok) v.ViewStart = t;
    } else {
        // The end may not lie before the start; the length follows from it.
        ok = t >= v.ViewStart && t <= N;
        if (ok) v.ViewLength = t - v.ViewStart + 1;
    }
    if (!ok) {
        MsgBox("Out of limit", vbOKOnly);
        return;
    }
    // The view is no longer marked as showing the whole file.
    v.ViewIsAll = false;
    if (KvWavBoxClass* box = WavBoxOf(DisplayedFileNo())) box->ViewPrevNoteValues();
    RefreshWaveView(f);
}

// Menu targets 0..2 edit the selection and 3..5 edit the view, shifted down by 3; any other target
// does nothing.
void EnterDisplayBoxValue(WaveEditor_Frm& f) {
    const int32_t DisplayBoxMenuTarget = f.DisplayBoxMenuTarget;
    if (DisplayBoxMenuTarget >= 0 && DisplayBoxMenuTarget <= 2) EnterSelectionValues(f, static_cast<int16_t>(DisplayBoxMenuTarget));
    else if (DisplayBoxMenuTarget >= 3 && DisplayBoxMenuTarget <= 5)
        EnterViewValues(f, static_cast<int16_t>(DisplayBoxMenuTarget - 3));
}

} // namespace zv
