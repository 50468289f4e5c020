// The Transform menu and Lap: channel mix and interchange, invert, reverse,
// move up/down and forward/back, and the lap of two neighbouring parts.
#include "dsp/ui/ChnMixFrm.h"
#include "dsp/ui/EntDurFrm.h"
#include "dsp/ui/LapFrm.h"
#include "edit/EffectSteps.h"
#include "edit/EditCmdMod.h"
#include "edit/EffectCmdMod.h"
#include "edit/core/EditFrame.h"
#include "edit/core/EditSampleOps.h"
#include "edit/core/TransformOps.h"
#include "platform/Dialogs.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

namespace zv {

namespace {

// The progress step of the sample-level transforms.
constexpr int32_t TransformEvery = 10000;

// A channel command whose step maps each sample on its own.
template <class F>
void MapCommand(const std::string& name, F value) {
    // Uses RunChannelCommand's default confirm, disk check and collect; the step wraps 'value' in
    // a MapStream with the file's sample limits.
    RunChannelCommand({
        .Name = name,
        .Step = [&](EditFrame& f, int32_t) -> std::unique_ptr<ChannelStream> {
            // Called once per processed channel, so the limits always follow the document's
            // current bit depth.
            const SampleLimits lim = LimitsForBits(f.Doc->WavFmtBits);
            auto map = [value, lim](int16_t x) { return value(x, lim); };
            return std::make_unique<MapStream<decltype(map)>>(map);
        },
        .ProgressEvery = TransformEvery,
        .Options = {.ErrorTitle = name + " Error"},
    });
}

// One Channel Mix source of the old channels into 'out'.
void MixSource(EditFrame& f, int32_t source, BlockCarrBuffClass& out, const ProgressSpan& span) {
    // Channel Mix refuses anything but both channels, so L and R hold the same span and the left
    // length stands for both.
    const int32_t len = f.L.WaveINos;
    // Sources 0 and 1 copy the old left or right as they are. Source 6 only sizes the buffer to
    // len. Any other source is computed pair by pair through ChannelMixValue.
    if (source == 0 || source == 1) {
        CopyBlocks(source == 0 ? f.L : f.R, out);
        return;
    }
    if (source == 6) {
        out.ReDimSize(len);
        return;
    }
    const SampleLimits lim = LimitsForBits(f.Doc->WavFmtBits);
    PairPass(f.L, f.R, len, f.Doc->WavFmtBits,
             [source, lim](int64_t, int32_t l, int32_t r) { return ChannelMixValue(source, l, r, lim); }, out, span,
             TransformEvery);
}

} // namespace

void ChannelMixCommand() {
    EditFrame frame("Channel Mix", {.ErrorTitle = "Channel Mix Error"});
    frame.Run([](EditFrame& f) {
        if (f.Doc->WavFmtChannel != 2) {
            MsgBox("This function works only in Stereo");
            return false;
        }
        if (!f.Confirm(SelRange)) return false;
        if (f.Channel != 0) {
            MsgBox("This function works only if you select both channels");
            return false;
        }
        // The window shows the stored sources (Average for one outside the list).
        ChnMixFrm w;
        // Cancel in the window ends the command with nothing changed.
        if (!w.Ask()) return false;
        const int32_t left = w.LeftSrcCmb->currentIndex(), right = w.RightSrcCmb->currentIndex();
        w.StoreSettings();   // remembered even when the disk check refuses
        // Two bytes per sample for each of the two channels, counted over the selection.
        if (!f.CheckDiskForSelection(2)) return false;
        f.Busy();
        f.Collect();
        f.ShowProgress();
        BlockCarrBuffClass newL, newR;
        // Only a shared mix among sources 2..5 is built once and copied. Equal sources 0, 1 or 6
        // take the else branch, each with half the bar.
        if (left == right && left >= 2 && left <= 5) {
            // Both channels take the same mix: it is made once.
            MixSource(f, left, newL, {0.0f, 1.0f});
            CopyBlocks(newL, newR);
        } else {
            MixSource(f, left, newL, {0.0f, 0.5f});
            MixSource(f, right, newR, {0.5f, 0.5f});
        }
        // Channel 0 is passed because both channels are always chosen at this point.
        f.Doc->WaveDataReplace(f.Start, 0, newL, newR, f.Name, true);
        return true;
    });
}

void InterchangeLeftRightCommand() {
    EditFrame frame("Interchange Left-Right", {.ErrorTitle = "Interchange Left-Right Error"});
    frame.Run([](EditFrame& f) {
        if (!f.Confirm(SelRange) || !f.CheckDisk(0)) return false;
        f.Busy();
        // The stereo test comes after Confirm and Busy; a mono file ends here quietly, with no
        // message.
        if (f.Doc->WavFmtChannel != 2) return false;
        f.Collect();
        // The swap comes from handing R as the left data and L as the right.
        f.Doc->WaveDataReplace(f.Start, f.Channel, f.R, f.L, f.Name, true);
        return true;
    });
}

void InvertCommand() {
    MapCommand("Invert", [](int16_t x, SampleLimits lim) { return InvertValue(x, lim); });
}

void ReverseCommand() {
    EditFrame frame("Reverse", {.ErrorTitle = "Reverse Error"});
    frame.Run([](EditFrame& f) {
        if (!f.Confirm(SelRange) || !f.CheckDiskForSelection(2)) return false;
        f.Busy();
        f.Collect();
        f.ShowProgress();
        // The single pass is used only when both channels are chosen and equal in length;
        // otherwise each chosen channel is reversed on its own span of the bar.
        if (f.Left() && f.Right() && f.L.WaveINos == f.R.WaveINos) {
            // Both channels in one pass over the audio.
            BlockCarrBuffClass outL, outR;
            BlockCarrBuffClass* in[2] = {&f.L, &f.R};
            BlockCarrBuffClass* out[2] = {&outL, &outR};
            ReversePass(in, 2, f.Doc->WavFmtBits, out, ProgressSpan{0.0f, 1.0f}, TransformEvery);
            // The reversed buffers take the place of the collected ones, and Replace then writes
            // them over the selection.
            f.L = std::move(outL);
            f.R = std::move(outR);
        } else {
            EachChannel(f, [&](int32_t chn, const ProgressSpan& span) {
                // EachChannel's chn 1 is the left buffer, any other value the right.
                BlockCarrBuffClass& buf = chn == 1 ? f.L : f.R;
                BlockCarrBuffClass out;
                ReversePass(buf, f.Doc->WavFmtBits, out, span, TransformEvery);
                buf = std::move(out);
            });
        }
        f.Replace(f.Name);
        return true;
    });
}

void MoveUpDownCommand() {
    // Shared by reference between Ask and Step; RunChannelCommand calls Ask before RunStreams, so
    // Step always sees the offset Ask set.
    int32_t offset = 0;
    RunChannelCommand({
        .Name = "Move Up/Dn",
        .Ask = [&](EditFrame& f) {
            if (LastEntries.MoveUpDownText.empty()) LastEntries.MoveUpDownText = "20";
            f.Idle();
            const std::optional<std::string> answer =
                InputBox("Enter Height percentage to move up or down.\n(-100 to 100)", "", LastEntries.MoveUpDownText);
            if (!answer || answer->empty()) return false;
            // The value comes from Val, but the entry is refused if StrictNumber throws VbError on
            // it. Zero is refused too, since it would change nothing.
            const float p = static_cast<float>(Val(*answer));
            bool whole = true;
            try {
                StrictNumber(*answer);
            } catch (const VbError&) {
                whole = false;
            }
            if (!whole || p < -100.0f || p > 100.0f || p == 0.0f) {
                MsgBox("Invalid Entry", vbOKOnly, "Move Up/Down Failed");
                return false;
            }
            LastEntries.MoveUpDownText = *answer;
            // Renaming f.Name makes the undo step read Move Up or Move Down, because
            // RunChannelCommand replaces with f.Name.
            f.Name = p < 0 ? "Move Down" : "Move Up";
            offset = MoveOffset(p, f.Doc->WavFmtBits);
            return true;
        },
        .Step = [&](EditFrame& f, int32_t) -> std::unique_ptr<ChannelStream> {
            const SampleLimits lim = LimitsForBits(f.Doc->WavFmtBits);
            // The sum is taken in int before clipping; for example, a 16-bit sample of 32000 with
            // offset +1000 ends at the upper limit.
            auto map = [offset, lim](int16_t x) { return ClipToLimits(double(x + offset), lim); };
            return std::make_unique<MapStream<decltype(map)>>(map);
        },
        .ProgressEvery = TransformEvery,
        .Options = {.ErrorTitle = "Move Up/Dn Error"},
    });
}

void MoveForwardBackCommand() {
    EditFrame frame("Move Forward/Back", {.ErrorTitle = "Move Forward/Back Error"});
    frame.Run([](EditFrame& f) {
        if (!f.Confirm(SelRange)) return false;
        const int32_t rate = f.Doc->WavFmtFreq;
        EntDurFrm& w = EntDurForm();
        w.setWindowTitle(" Enter distance to move");
        w.PromptLbl->setText("(+ to move right, - to move left)");
        w.RefSizeLbl->setText("Current File Size:");
        w.ShowReference(f.Doc->WavWaveINos, rate);
        w.ShowStart(LastEntries.MoveDistance, rate);
        w.ShowModal();
        if (!w.OkClicked) return false;
        // Clamped to ±4e18 before the int64 cast so the conversion cannot overflow; the remembered
        // distance is clamped again to the int32 range.
        const double typed = RoundHalfEven(ValClamped(w.EnterSmpTxt->text().toStdString()));
        const int64_t d = static_cast<int64_t>(std::clamp(typed, -4e18, 4e18));
        LastEntries.MoveDistance = static_cast<int32_t>(std::clamp<int64_t>(d, INT32_MIN, INT32_MAX));
        // A zero distance ends the command quietly, after the distance has already been
        // remembered.
        if (d == 0) return false;
        const int64_t newStart = int64_t(f.Start) + d;
        // Only the new start is tested; for example, Start 100 with d = -150 gives -50 and is
        // refused.
        if (newStart < 1 || newStart > f.Doc->WavWaveINos) {
            MsgBox("Unable to move beyond the current wave size.\nAdd space by inserting silence and try again.", vbOKOnly,
                   "Failed to move");
            return false;
        }
        // Four bytes per selected sample and chosen channel.
        if (!f.CheckDiskForSelection(4)) return false;
        f.Collect();
        const std::string name = d < 0 ? "Move Back" : "Move Forward";
        BlockCarrBuffClass silentL, silentR;
        // Silence is sized only for the channels that were collected; the channel not chosen stays
        // empty.
        if (f.L.WaveINos > 0) silentL.ReDimSize(f.L.WaveINos);
        if (f.R.WaveINos > 0) silentR.ReDimSize(f.R.WaveINos);
        // Both writes form one undo group. Silence goes over the old place first, so that where
        // the old and new ranges overlap, the moved samples written second are not blanked.
        FileMemoClass::UndoGroupGuard group(*f.Doc, name);
        f.Doc->WaveDataReplace(f.Start, f.Channel, silentL, silentR, name, false);
        f.Doc->WaveDataReplace(static_cast<int32_t>(newStart), f.Channel, f.L, f.R, name, true);
        return true;
    });
}

void EditLapCommand() {
    EditFrame frame("Lap");
    frame.Run([](EditFrame& f) {
        if (!f.Confirm(SelRange)) return false;
        int32_t type = 0, style = 0;
        {
            LapFrm w;
            w.ShowModal();
            w.Form_Unload();   // the choices are kept after Cancel too
            if (!w.OkClicked) return false;
            // A negative choice from the window counts as the first option.
            type = std::max(w.SelcChoice(), 0);
            style = std::max(w.TransChoice(), 0);
        }
        const int32_t len = f.SelectionLength();
        // Example with Start 1001 and End 2000 (len 1000). Type 0 laps 1001-1500 with 1501-2000.
        // Type 1 laps 1001-2000 with 2001-3000. Type 2 laps 1-1000 with 1001-2000.
        const int32_t n = type == 0 ? len / 2 : len;
        const int64_t region = type == 2 ? int64_t(f.Start) - n : f.Start;
        const char* title = " Lap failed";
        // Type 1 needs n samples after End; type 2 needs region to start at sample 1 or later.
        if (type == 1 && int64_t(f.Doc->WavWaveINos) - f.End < n) {
            MsgBox("If the current selection is the first part:\nAvailable duration after the selection is smaller than "
                   "this selection\n(not sufficient to lap on this selection).\nMake smaller selection or add silence at "
                   "the end and try again.",
                   vbOKOnly, title);
            return false;
        }
        if (type == 2 && region < 1) {
            MsgBox("If the current selection is the second part:\nAvailable duration before the selection is smaller "
                   "than this selection\n(not sufficient to lap this selection).\nMake smaller selection or add silence "
                   "at the starting and try again.",
                   vbOKOnly, title);
            return false;
        }
        const std::string undo = style == 0 ? "Lap - Smooth" : "Lap - Simple";
        // Too short a part is tested only after the room checks, so those messages come first.
        if (n < 2) {
            MsgBox("Current selection is too small to lap.", vbOKOnly, title);
            return false;
        }
        const auto r = static_cast<int32_t>(region);
        f.Busy();
        BlockCarrBuffClass bL, bR;
        // The first part goes into f.L and f.R, the part that follows it into bL and bR.
        f.Collect(r, r + n - 1);
        f.Doc->WaveCollectData(r + n, r + 2 * n - 1, f.Channel, bL, bR);
        const int32_t fs = FullScale(f.Doc->WavFmtBits);
        // Two bytes per sample of one part, for each chosen channel.
        if (!f.CheckDisk(2 * int64_t(n) * ((f.Left() ? 1 : 0) + (f.Right() ? 1 : 0)))) return false;
        f.ShowProgress();
        BlockCarrBuffClass outL, outR;
        const bool smooth = style == 0;
        EachChannel(f, [&](int32_t chn, const ProgressSpan& span) {
            // Each output sample comes from LapValue on the pair at the same offset i of the two
            // n-sample parts.
            PairPass(chn == 1 ? f.L : f.R, chn == 1 ? bL : bR, n, f.Doc->WavFmtBits,
                     [smooth, n, fs](int64_t i, int32_t a, int32_t b) { return LapValue(smooth, i, n, a, b, fs); },
                     chn == 1 ? outL : outR, span, 100000);
        });
        // Both parts (2n samples) are deleted and the n-sample lap is inserted in their place, so
        // the file shortens by n, all as one undo step.
        FileMemoClass::UndoGroupGuard group(*f.Doc, undo);
        f.Doc->WaveDataDelete(r, f.Channel, 2 * n, undo, false);
        f.Doc->WaveDataInsert(r, f.Channel, outL, outR, undo, true);
        return true;
    });
}

} // namespace zv
