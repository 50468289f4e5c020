// The Effects and Generate commands that change lengths, pitch and silences
// or make new audio: stretch, pitch shift, time stretch, delete silence, sine,
// noise, modulate and insert silence.
#include "edit/EffectCmdMod.h"
#include "app/TimeText.h"
#include "dsp/FilterBands.h"
#include "dsp/PitchShiftBuffer.h"
#include "dsp/ResampleBuffer.h"
#include "dsp/SilenceReduction.h"
#include "dsp/SineGenerate.h"
#include "dsp/ui/DelSilenFrm.h"
#include "dsp/ui/EntDurFrm.h"
#include "dsp/ui/EntPitchShiftFrm.h"
#include "dsp/ui/EntStrchFrm.h"
#include "dsp/ui/EntTimeStretchFrm.h"
#include "dsp/ui/InstSilenFrm.h"
#include "edit/EffectSteps.h"
#include "edit/EditCmdMod.h"
#include "edit/core/EditFrame.h"
#include "edit/core/TransformOps.h"
#include "filecmds/BatchProcessMod.h"
#include "platform/Dialogs.h"
#include "platform/Env.h"
#include "platform/VbNum.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

namespace zv {

namespace {

// Gives 0 to 2 and scales the disk checks.
int32_t ChannelsOf(const EditFrame& f) { return (f.Left() ? 1 : 0) + (f.Right() ? 1 : 0); }

std::string TextOf(const QLineEdit* box) { return box->text().toStdString(); }
double LeadingNumber(const QLineEdit* box) { return ValClamped(TextOf(box)); }

// The length of the file after a result of 'made' samples takes the place of
// the selection (moveAudio) or is written from its start.
int64_t LengthAfter(const EditFrame& f, int64_t made, bool moveAudio) {
    const int64_t len = f.Doc->WavWaveINos;
    // For example, take 1000 samples and a selection of length 100 starting at 101. When moving, a
    // result of 150 gives 1050. When writing over, it gives max(1000, 100 + 150) = 1000, while a
    // result of 1000 gives 1100.
    return moveAudio ? len - f.SelectionLength() + made : std::max(len, int64_t(f.Start) - 1 + made);
}

// The stretch and time stretch write-back: in place of the selection, the
// audio after it moving, or written over from the selection's start, a
// shorter result padded with silence to the selection's length.
void WriteBackResult(EditFrame& f, BlockCarrBuffClass& outL, BlockCarrBuffClass& outR, bool moveAudio) {
    if (moveAudio) {
        // With both channels, the shorter result is padded so the inserted block has one length.
        if (f.Channel == 0 && outL.WaveINos != outR.WaveINos) {
            BlockCarrBuffClass& shorter = outL.WaveINos < outR.WaveINos ? outL : outR;
            shorter.ReDimSize(std::max(outL.WaveINos, outR.WaveINos));
        }
        // The delete and the insert undo as one step, with the final flag on the insert only.
        FileMemoClass::UndoGroupGuard group(*f.Doc, f.Name);
        f.Doc->WaveDataDelete(f.Start, f.Channel, f.SelectionLength(), f.Name, false);
        f.Doc->WaveDataInsert(f.Start, f.Channel, outL, outR, f.Name, true);
    } else {
        // Padded up to the collected selection length, so the whole selection is overwritten. A
        // longer result runs past the selection's end.
        if (f.Left() && outL.WaveINos < f.L.WaveINos) outL.ReDimSize(f.L.WaveINos);
        if (f.Right() && outR.WaveINos < f.R.WaveINos) outR.ReDimSize(f.R.WaveINos);
        f.Doc->WaveDataReplace(f.Start, f.Channel, outL, outR, f.Name, true);
    }
}

// The resampler over the chosen channels, both at once when both are chosen.
void Resample(EditFrame& f, BlockCarrBuffClass& inL, BlockCarrBuffClass& inR, double p1, double p2,
              BlockCarrBuffClass& outL, BlockCarrBuffClass& outR, float share) {
    const int32_t bits = f.Doc->WavFmtBits;
    // Channel 0 resamples both channels in one call. Otherwise only the chosen side is resampled
    // into its own output.
    if (f.Channel == 0) ResampleBuffer(inL, inR, bits, p1, p2, outL, outR, share);
    else if (f.Left()) ResampleBuffer(inL, bits, p1, p2, outL, share);
    else ResampleBuffer(inR, bits, p1, p2, outR, share);
}

void PitchShift(EditFrame& f, BlockCarrBuffClass& inL, BlockCarrBuffClass& inR, float factor,
                BlockCarrBuffClass& outL, BlockCarrBuffClass& outR, float share) {
    const int32_t bits = f.Doc->WavFmtBits, rate = f.Doc->WavFmtFreq;
    // Chooses channels the same way as Resample, with the file's rate passed as well.
    if (f.Channel == 0) PitchShiftBuffer(inL, inR, bits, factor, rate, outL, outR, share);
    else if (f.Left()) PitchShiftBuffer(inL, bits, factor, rate, outL, share);
    else PitchShiftBuffer(inR, bits, factor, rate, outR, share);
}

// The frequency window of the sine and Modulate, with that command's own
// entries; false on Cancel.
struct FrequencyEntries {
    // These are references into the command's fields of LastEntries, so accepted values are stored
    // back there.
    std::string& Start;
    std::string& End;
    int32_t& UseTwo;
};
bool AskFrequencies(FrequencyEntries e, int help, int32_t& f1, int32_t& f2) {
    // An empty start text means first use, so a sweep from 200 to 1000 Hz is offered.
    if (e.Start.empty()) {
        e.Start = "200";
        e.End = "1000";
        e.UseTwo = 1;
    }
    EntFrqFrm& w = EntFrqForm();
    w.HelpContextID = help;
    w.EnterFrqTxt[1]->setText(QString::fromStdString(e.Start));
    w.UseTwoChk->setChecked(e.UseTwo == 1);
    w.EnterFrqTxt[2]->setEnabled(e.UseTwo == 1);
    // With one frequency, the disabled end box shows the start value.
    w.EnterFrqTxt[2]->setText(QString::fromStdString(e.UseTwo == 1 ? e.End : e.Start));
    for (;;) {
        w.ShowModal();
        if (!w.OkClicked) return false;
        const int32_t useTwo = w.UseTwoChk->isChecked() ? 1 : 0;
        const std::string start = TextOf(w.EnterFrqTxt[1]);
        const std::string end = useTwo == 1 ? TextOf(w.EnterFrqTxt[2]) : start;
        // Rounded half to even, so "440.5" gives 440 and "441.5" gives 442. Both values must lie
        // between 2 and 20000.
        const double a = RoundHalfEven(ValClamped(start)), b = RoundHalfEven(ValClamped(end));
        if (a < 2 || a > 20000 || b < 2 || b > 20000) continue;   // shown again as left, without a message
        // Stored only once accepted, so a cancel keeps the previous entries.
        e.Start = start;
        e.End = end;
        e.UseTwo = useTwo;
        f1 = static_cast<int32_t>(a);
        f2 = static_cast<int32_t>(b);
        return true;
    }
}

// The generators' results into the chosen channels: one tone or noise for both.
void ReplaceWith(EditFrame& f, std::unique_ptr<BlockCarrBuffClass>& l, std::unique_ptr<BlockCarrBuffClass>& r) {
    // Only the buffers for f.Channel's side are written.
    f.Doc->WaveDataReplace(f.Start, f.Channel, Held(l), Held(r), f.Name, true);
}

} // namespace

// ---- stretch, pitch shift, time stretch ---------------------------------------------------

void StretchShrinkCommand() {
    EditFrame frame("Stretch", {.ErrorTitle = "Stretch Error"});
    frame.Run([](EditFrame& f) {
        if (!f.Confirm(SelRange)) return false;
        LastEntriesRecord& e = LastEntries;
        // A zero means never entered, so 150 is offered.
        if (e.StretchPercent1 == 0) e.StretchPercent1 = 150;
        if (e.StretchPercent2 == 0) e.StretchPercent2 = 150;
        EntStrchFrm w;
        w.setWindowTitle("Enter Percentage to Stretch/Shrink");
        w.HelpContextID = 590;
        w.EnterValTxt[1]->setText(QString::fromStdString(Trim(NumText(e.StretchPercent1))));
        w.UseTwoChk->setChecked(e.StretchUseTwo);
        w.EnterValTxt[2]->setText(QString::fromStdString(Trim(NumText(e.StretchPercent2))));
        w.MoveAudioChk->setChecked(e.StretchMoveAudio);
        w.EnterValTxt[2]->setEnabled(e.StretchUseTwo);
        double p1 = 0, p2 = 0;
        bool useTwo = false, moveAudio = false;
        for (;;) {
            w.ShowModal();
            // Read before the OK check but used only when OK was clicked. Without two values, p2
            // equals p1.
            p1 = LeadingNumber(w.EnterValTxt[1]);
            useTwo = w.UseTwoChk->isChecked();
            moveAudio = w.MoveAudioChk->isChecked();
            p2 = useTwo ? LeadingNumber(w.EnterValTxt[2]) : p1;
            if (!w.OkClicked) return false;
            if (StretchValuesAccepted(p1, p2)) break;
            MsgBox("Invalid Entry");
        }
        e.StretchUseTwo = useTwo;
        e.StretchMoveAudio = moveAudio;
        e.StretchPercent1 = p1;
        e.StretchPercent2 = p2;
        // The result length is the average percentage of the selection. For example, 150 and 150
        // on 1000 samples give 300 * 1000 / 200 = 1500.
        const double made = RoundHalfEven((p1 + p2) * f.SelectionLength() / 200.0);
        // Two samples beyond the result are allowed for in the length check.
        if (!FitsFile(LengthAfter(f, static_cast<int64_t>(made) + 2, moveAudio), "Stretch")) return false;
        // Two bytes per sample per chosen channel. For example, a result of 1500 in both channels
        // asks for 6000 bytes.
        if (!f.CheckDisk(static_cast<int64_t>(2 * made) * ChannelsOf(f))) return false;
        f.Busy();
        f.Collect();
        f.ShowProgress();
        BlockCarrBuffClass outL, outR;
        Resample(f, f.L, f.R, p1, p2, outL, outR, 1.0f);
        WriteBackResult(f, outL, outR, moveAudio);
        return true;
    });
}

void PitchShiftCommand() {
    EditFrame frame("Pitch Shift", {.ErrorTitle = "Pitch Shift Error"});
    frame.Run([](EditFrame& f) {
        if (!f.Confirm(SelRange)) return false;
        float factor = 1.0f;
        {
            EntPitchShiftFrm w;
            for (;;) {
                w.ShowModal();
                if (!w.OkClicked) return false;
                if (w.Choice() == 0) {
                    // A factor of 2 to the power keys/12: 12 keys give 2.0, -12 give 0.5, and 7
                    // give about 1.498.
                    factor = static_cast<float>(std::pow(2.0, w.Keys() / 12.0));
                    break;
                }
                const float v = w.Percent();
                if (v >= 50.0f && v <= 200.0f) {
                    factor = v / 100.0f;
                    break;
                }
                MsgBox("Invalid Entry\nEnter between 50 to 200%");
            }
            w.Form_Unload();
        }
        // The result replaces the selection at the same length, so only the selection's size is
        // checked.
        if (!f.CheckDiskForSelection(2)) return false;
        f.Busy();
        f.Collect();
        f.ShowProgress();
        BlockCarrBuffClass outL, outR;
        PitchShift(f, f.L, f.R, factor, outL, outR, 1.0f);
        f.Doc->WaveDataReplace(f.Start, f.Channel, outL, outR, f.Name, true);
        return true;
    });
}

void TimeStretchCommand() {
    EditFrame frame("Pitch Shift", {.ErrorTitle = "Pitch Shift Error"});
    frame.Run([](EditFrame& f) {
        if (!f.Confirm(SelRange)) return false;
        // The selection's duration in seconds. For example, 88200 samples at 44100 give 2 s, so
        // the window offers 1 to 4 s.
        const float d = static_cast<float>(f.SelectionLength()) / static_cast<float>(f.Doc->WavFmtFreq);
        const float half = d / 2, twice = d + d;
        float ratio = 1.0f;
        bool moveAudio = false;
        {
            EntTimeStretchFrm w;
            const QString now = QString::fromStdString(SecondsToTimeText(d));
            w.CurTimeValLbl->setText(now);
            w.EnterTimeValTxt->setText(now);
            w.TimeLimitLbl->setText(
                QString::fromStdString("(" + SecondsToTimeText(half) + " ~ " + SecondsToTimeText(twice) + ")"));
            for (;;) {
                w.ShowModal();
                if (!w.OkClicked) return false;
                if (w.Choice() == 0) {
                    // Typed time over current time. For example, 3 s against 2 s gives 1.5, within
                    // the same 0.5 to 2 range as the percentage.
                    ratio = TimeTextToSeconds(TextOf(w.EnterTimeValTxt)) / d;
                    if (ratio >= 0.5f && ratio <= 2.0f) break;
                    MsgBox("Invalid Entry\nEnter between " + SecondsToTimeText(half) + " to " + SecondsToTimeText(twice));
                    continue;
                }
                const float v = w.Percent();
                if (v >= 50.0f && v <= 200.0f) {
                    ratio = v / 100.0f;
                    break;
                }
                MsgBox("Invalid Entry\nEnter between 50 to 200%");
            }
            moveAudio = w.MoveAudioChk->isChecked();
            w.Form_Unload();
        }
        const double percent = double(ratio) * 100.0;
        // For example, a ratio of 1.5 gives 150 %, and 88200 samples become 132300.
        const double made = RoundHalfEven(percent * f.SelectionLength() / 100.0);
        if (!FitsFile(LengthAfter(f, static_cast<int64_t>(made) + 2, moveAudio), "Time Stretch")) return false;
        if (!f.CheckDisk(static_cast<int64_t>(2 * made) * ChannelsOf(f))) return false;
        f.Busy();
        f.Collect();
        f.ShowProgress();
        BlockCarrBuffClass outL, outR;
        std::vector<BlockCarrBuffClass*> in, out;
        // Input and output arrays keep the same order, left first, and hold one or two channels.
        if (f.Left()) in.push_back(&f.L), out.push_back(&outL);
        if (f.Right()) in.push_back(&f.R), out.push_back(&outR);
        TimeStretchBuffer(in.data(), static_cast<int>(in.size()), f.Doc->WavFmtBits, percent, ratio,
                          f.Doc->WavFmtFreq, out.data(), 0.3f, 0.7f);
        WriteBackResult(f, outL, outR, moveAudio);
        return true;
    });
}

// ---- delete silence -------------------------------------------------------------------------

namespace {

// Vol and BalPer are percentages, and the rest are seconds. Style 1 checks BalDur; style 2 checks
// BalPer, BalMin and BalMax; any other style checks only Vol and Dur.
struct SilenceValues {
    double Vol = 0, Dur = 0, BalDur = 0, BalPer = 0, BalMin = 0, BalMax = 0;
    int32_t Style = 1;
};

// The first refusal of the values, or "" when they are fine.
std::string SilenceRefusal(const SilenceValues& v) {
    // Checked in order, and only the first failing rule is reported.
    if (v.Vol < 0 || v.Vol > 100) return "Volume threshold percentage should be between 0 and 100";
    if (v.Dur < 0.005 || v.Dur > 100) return "Duration threshold should be between 0.005 and 100 seconds";
    if (v.Style == 1) {
        if (v.BalDur < 0) return "Balance duration can not be less than zero";
        if (v.BalDur > 100) return "Balance duration can not be more than 100 seconds";
    } else if (v.Style == 2) {
        if (v.BalPer < 0) return "Balance duration % can not be less than 0%";
        if (v.BalPer > 100) return "Balance duration % can not be more than 100%";
        if (v.BalMin < 0) return "Balance Min. duration can not be less than zero";
        if (v.BalMin > 100) return "Balance Min. duration can not be more than 100 seconds";
        // The window flags a maximum below 0.025 s too: one bound, named as it is.
        if (v.BalMax < 0.025) return "Balance Max. duration can not be less than 0.025 seconds";
        if (v.BalMax > 100) return "Balance Max. duration can not be more than 100 seconds";
        // The minimum must be strictly below the maximum, so 0.5 against 0.5 is refused.
        if (v.BalMin >= v.BalMax) return "Balance Min. duration can not be more than (or equal to) Max. duration";
    }
    return {};
}

} // namespace

void DeleteSilenceCommand() {
    EditFrame frame("Delete Silence", {.ErrorTitle = "Delete Silence Error"});
    frame.Run([](EditFrame& f) {
        if (!f.Confirm(SelRange)) return false;
        SilenceValues v;
        for (;;) {
            bool ok = false;
            {
                // Loaded afresh each round, from what the last round stored.
                DelSilenFrm w;
                w.ShowModal();
                // Read before OkClicked is checked, and ignored on cancel.
                v = {DelSilenFrm::Value(w.VolTxt),       DelSilenFrm::Value(w.DurTxt),
                     DelSilenFrm::Value(w.BalDurTxt),    DelSilenFrm::Value(w.BalPerTxt),
                     DelSilenFrm::Value(w.BalMinDurTxt), DelSilenFrm::Value(w.BalMaxDurTxt), w.SilenDelStyl};
                w.Form_Unload();
                ok = w.OkClicked;
            }
            if (!ok) return false;
            const std::string refusal = SilenceRefusal(v);
            if (refusal.empty()) break;
            MsgBox(refusal, vbOKOnly, "Invalid entry");
        }
        // At most the selection's length per processed channel is written.
        if (!f.CheckDiskForSelection(2)) return false;
        f.Busy();
        f.Collect();
        f.ShowProgress();
        const int32_t bits = f.Doc->WavFmtBits, rate = f.Doc->WavFmtFreq;
        std::unique_ptr<BlockCarrBuffClass> outL, outR;
        // Percentages become fractions, so 20 becomes 0.2.
        const double vol = v.Vol / 100, per = v.BalPer / 100;
        // With both channels, one call processes the pair together. A single channel uses the
        // other routine on its own buffer and output.
        if (f.Channel == 0)
            SilenceBalanceRun(f.L, f.R, bits, rate, vol, v.Dur, v.Style, v.BalDur, per, v.BalMin, v.BalMax, outL, outR, 1.0f);
        else
            SilenceDeleteRun(f.Channel == 1 ? f.L : f.R, bits, rate, vol, v.Dur, v.Style, v.BalDur, per, v.BalMin, v.BalMax,
                             f.Channel == 1 ? outL : outR, 1.0f);
        // The result may be shorter than the selection, so it is deleted and the result inserted
        // as one undo step.
        FileMemoClass::UndoGroupGuard group(*f.Doc, f.Name);
        f.Doc->WaveDataDelete(f.Start, f.Channel, f.SelectionLength(), f.Name, false);
        f.Doc->WaveDataInsert(f.Start, f.Channel, Held(outL), Held(outR), f.Name, true);
        return true;
    });
}

// ---- generators -------------------------------------------------------------------------------

void GenerateSineCommand() {
    EditFrame frame("Sine", {.ErrorTitle = "Generate Sine Error"});
    frame.Run([](EditFrame& f) {
        if (!f.Confirm(SelRange)) return false;
        int32_t f1 = 0, f2 = 0;
        if (!AskFrequencies({LastEntries.SineFreqText, LastEntries.SineFreqEndText, LastEntries.SineUseTwo}, 650, f1, f2))
            return false;
        if (!f.CheckDiskForSelection(2)) return false;
        f.Busy();
        const int32_t amplitude = f.Doc->WavFmtBits == 8 ? 89 : 22937, n = f.SelectionLength(), rate = f.Doc->WavFmtFreq;
        f.ShowProgress();
        std::unique_ptr<BlockCarrBuffClass> l, r;
        // Both channels get a sine from one call. For one channel, only that side's buffer is
        // made, and the other stays empty.
        if (f.Channel == 0) SineGenerate(l, r, n, amplitude, f1, f2, rate, 1.0f);
        else SineGenerate(f.Left() ? l : r, n, amplitude, f1, f2, rate, 1.0f);
        ReplaceWith(f, l, r);
        return true;
    });
}

void GenerateNoiseCommand() {
    EditFrame frame("Noise", {.ErrorTitle = "Generate Noise Error"});
    // The notice is shown after the frame ends, and only when the command went through.
    const bool made = frame.Run([](EditFrame& f) {
        if (!f.Confirm(SelRange)) return false;
        const int32_t n = f.SelectionLength();
        f.Busy();
        if (!f.CheckDiskForSelection(2)) return false;
        const int32_t bits = f.Doc->WavFmtBits, rate = f.Doc->WavFmtFreq;
        // Noise spans 30 % of full scale, rounded: 38 to -38 for 8 bits and 9830 to -9830 for 16
        // bits.
        const int32_t high = static_cast<int32_t>(RoundHalfEven(double((bits == 8 ? 127 : 32767) * 0.3f)));
        const int32_t low = static_cast<int32_t>(RoundHalfEven(double((bits == 8 ? -128 : -32768) * 0.3f)));
        f.ShowProgress();
        BlockCarrBuffClass filtered;
        // All frequencies, the highest bands a little up: 50, 38, 25, 12, 0, -12, -25, -38.
        LongList levels;
        levels.Resize(8);
        // The list is indexed 1 to 8. Halves round to even, so 37.5 gives 38, 12.5 gives 12, -12.5
        // gives -12 and -37.5 gives -38.
        for (int32_t i = 1; i <= 8; ++i) levels[i] = static_cast<int32_t>(RoundHalfEven((9 - i) / 8.0 * 100 - 50));
        FilteredNoiseWalk(n, high, low, rate, bits, levels, Random(), filtered, {0.0f, 1.0f}, 100000);
        std::unique_ptr<BlockCarrBuffClass> l, r;
        // One noise buffer is copied into each chosen channel, so both channels carry identical
        // noise.
        if (f.Left()) CopyBlocks(filtered, Held(l));
        if (f.Right()) CopyBlocks(filtered, Held(r));
        ReplaceWith(f, l, r);
        return true;
    });
    if (made)
        MsgBox("Noise Generated with all frequencies.\nUse Equalizer effect on it, to choose as needed.", vbOKOnly,
               "Noise Generated");
}

void ModulateCommand() {
    EditFrame frame("Modulate", {.ErrorTitle = "Modulate Error"});
    frame.Run([](EditFrame& f) {
        if (!f.Confirm(SelRange)) return false;
        int32_t f1 = 0, f2 = 0;
        if (!AskFrequencies({LastEntries.ModFreqText, LastEntries.ModFreqEndText, LastEntries.ModUseTwo}, 560, f1, f2))
            return false;
        if (!f.CheckDiskForSelection(2)) return false;
        f.Busy();
        f.Collect();
        f.ShowProgress();
        // The length comes from the left buffer when left is chosen, else from the right.
        const int32_t n = f.Left() ? f.L.WaveINos : f.R.WaveINos;
        std::unique_ptr<BlockCarrBuffClass> sine;
        // A single sine as long as the collected audio, used for every chosen channel.
        SineGenerate(sine, n, 15000, f1, f2, f.Doc->WavFmtFreq, 0.2f);
        BlockCarrBuffClass& s = Held(sine);
        const SampleLimits lim = LimitsForBits(f.Doc->WavFmtBits);
        BlockCarrBuffClass outL, outR;
        EachChannel(
            f,
            [&](int32_t chn, const ProgressSpan& span) {
                // Channel 1 reads and writes left, and any other channel right. Each sample pair
                // is combined by ModulateValue within the limits of the file's bits.
                PairPass(s, chn == 1 ? f.L : f.R, n, f.Doc->WavFmtBits,
                         [lim](int64_t, int32_t sv, int32_t x) { return ModulateValue(sv, x, lim); },
                         chn == 1 ? outL : outR, span, 100000);
            },
            0.2f, 0.8f);
        f.Doc->WaveDataReplace(f.Start, f.Channel, outL, outR, f.Name, true);
        return true;
    });
}

// ---- insert silence ---------------------------------------------------------------------------

void InsertSilenceCommand() {
    EditFrame frame("Insert Silence");
    frame.Run([](EditFrame& f) {
        if (!f.Confirm(SelPointOrRange)) return false;
        // A range inserts silence as long as the selection at its start, with no window shown.
        int64_t silLen = f.SelectionLength();
        int64_t interval = 0, times = 0;
        bool repeat = false;
        if (f.Start == f.End) {
            const int32_t rate = f.Doc->WavFmtFreq;
            LastEntriesRecord& e = LastEntries;
            InstSilenFrm w;
            w.ShowFileSize(f.Doc->WavWaveINos, rate);
            // Unset values are offered as one second of length and interval, and 2 repeats.
            if (e.SilenceLength < 1) e.SilenceLength = rate;
            if (e.RepeatTimes < 1) e.RepeatTimes = 2;
            if (e.RepeatInterval < 1) e.RepeatInterval = rate;
            w.ShowStart(e.SilenceLength, e.RepeatInterval, e.RepeatTimes, e.RepeatOn, rate);
            for (;;) {
                w.ShowModal();
                if (!w.OkClicked) return false;
                // Typed numbers are read whole here: a length past what a file holds is refused below.
                const auto whole = [](const QLineEdit* box) {
                    // Clamped before the cast, so a huge typed value cannot overflow int64.
                    return static_cast<int64_t>(std::clamp(RoundHalfEven(LeadingNumber(box)), -1e15, 1e15));
                };
                silLen = whole(w.EnterSmpTxt);
                if (silLen < 1) {
                    MsgBox("Silence Duration is invalid");
                    continue;
                }
                repeat = w.RepeatChk->isChecked();
                e.RepeatOn = repeat;
                if (repeat) {
                    interval = whole(w.RepeatSmpTxt);
                    times = whole(w.RepeatTimesTxt);
                    if (times < 1) {
                        MsgBox("Number of repeats is invalid");
                        continue;
                    }
                    if (interval < 1) {
                        MsgBox("Repeat interval duration is invalid");
                        continue;
                    }
                }
                // The file's length plus every block must fit. For example, 1000 + 100 * (1 + 2) =
                // 1300. If not, the window is shown again.
                if (FitsFile(f.Doc->WavWaveINos + silLen * (1 + (repeat ? times : 0)), "Insert Silence")) break;
            }
            e.SilenceLength = static_cast<int32_t>(silLen);
            if (repeat) {
                // Stored capped at INT32_MAX.
                e.RepeatInterval = static_cast<int32_t>(std::min<int64_t>(interval, INT32_MAX));
                e.RepeatTimes = static_cast<int32_t>(std::min<int64_t>(times, INT32_MAX));
            }
        } else if (!FitsFile(int64_t(f.Doc->WavWaveINos) + silLen, "Insert Silence")) {
            return false;
        }
        // Two bytes per sample per chosen channel for one block. For example, 44100 samples in
        // both channels ask for 176400 bytes.
        if (!f.CheckDisk(2 * silLen * ChannelsOf(f))) return false;
        const auto len = static_cast<int32_t>(silLen);
        // One block of silence is reused for every insert.
        if (f.Left()) f.L.ReDimSize(len);
        if (f.Right()) f.R.ReDimSize(len);
        // All inserts undo as one step.
        FileMemoClass::UndoGroupGuard group(*f.Doc, f.Name);
        // The farthest first, so that each position is the one in the file as
        // it was; those past its end are skipped.
        const int64_t within = repeat ? std::min(times, (int64_t(f.Doc->WavWaveINos) - f.Start) / interval) : 0;
        for (int64_t k = within; k >= 1; --k)
            f.Doc->WaveDataInsert(static_cast<int32_t>(f.Start + k * interval), f.Channel, f.L, f.R, f.Name, false);
        // The insert at Start comes last and carries the final flag.
        f.Doc->WaveDataInsert(f.Start, f.Channel, f.L, f.R, f.Name, true);
        return true;
    });
}

} // namespace zv
