// The effect commands over the edit command frame: each confirms the
// selection, checks the disk, asks its window, runs its routine over the
// chosen channels (both at once when both are chosen) and writes the result
// back as one undo step. A fault or a Cancel before the write-back leaves the
// document as it was.
#include "edit/FilterCmdMod.h"
#include "app/AppGlobals.h"
#include "dsp/DynamicCompressBuffer.h"
#include "dsp/FFTOrlinMod.h"
#include "dsp/FilterBands.h"
#include "dsp/ReverbBuffer.h"
#include "dsp/ui/effects/DynCompFrm.h"
#include "dsp/ui/effects/EchoFrm.h"
#include "dsp/ui/effects/ReverbFrm.h"
#include "dsp/ui/eqliz/EqlizFrm.h"
#include "edit/core/EditFrame.h"
#include "mainwin/CommandTable.h"
#include "mainwin/CommandNames.h"
#include "mainwin/ToolBtnTable.h"
#include "platform/Dialogs.h"
#include "platform/VbNum.h"
#include <QLineEdit>
#include <algorithm>
#include <functional>

namespace zv {

namespace {

using Result = std::unique_ptr<BlockCarrBuffClass>;
// A new empty result buffer. The equalizer and noise routines write into a buffer they are given,
// so their lambdas create one here just before the call.
Result Fresh() { return std::make_unique<BlockCarrBuffClass>(); }

// A routine of the Result kind over the chosen channels: both in one call
// (its share the whole bar) or the one chosen alone.
using OneChannel = std::function<void(BlockCarrBuffClass& in, Result& out)>;
using TwoChannels = std::function<void(BlockCarrBuffClass& l, BlockCarrBuffClass& r, Result& ol, Result& or_)>;
// Each routine fills the Result slots it is handed. A slot left empty is skipped by TakeResults,
// so that channel keeps the audio that was collected for it.
void RunOnChannels(EditFrame& f, const OneChannel& one, const TwoChannels& two, Result out[2]) {
    // Channel 0 means both channels, so one two-channel call covers the whole bar. Any value other
    // than 0 or 1 goes to the right channel.
    if (f.Channel == 0) two(f.L, f.R, out[0], out[1]);
    else if (f.Channel == 1) one(f.L, out[0]);
    else one(f.R, out[1]);
}
// The results in place of the collected channels.
void TakeResults(EditFrame& f, Result out[2]) {
    // Only chosen channels with a result are moved into L and R, so Replace writes back the
    // collected audio unchanged for any other channel.
    if (f.Left() && out[0]) f.L = std::move(*out[0]);
    if (f.Right() && out[1]) f.R = std::move(*out[1]);
}

// The rest of a channel command once its values are known: the selection
// collected, the routine over the chosen channels, the results written back.
void ProcessSelection(EditFrame& f, const OneChannel& one, const TwoChannels& two) {
    // The frame is marked busy before Collect reads the selection into L and R, and the progress
    // bar is up before the routine runs.
    f.Busy();
    f.Collect();
    f.ShowProgress();
    Result out[2];
    RunOnChannels(f, one, two, out);
    TakeResults(f, out);
    f.Replace(f.Name);
}

// Gives a box's text as a standard string for LeadingNumber.
std::string Text(const QLineEdit* box) { return box->text().toStdString(); }

// One checked value of a parameter window: read, in range, else its message.
struct Checked {
    // The number as read from its box, before the command clamps or converts it.
    double Value;
    // Whether the value lies in its allowed range.
    bool Ok;
    // Shown only when Ok is false.
    std::string Message;
};

// Shows the window until its values pass or the user cancels (false); the
// values' messages come between showings, the window keeping what was typed.
bool AskUntilValid(EntryForm& w, const std::function<std::vector<Checked>()>& check) {
    for (;;) {
        w.OkClicked = false;
        if (!w.Ask()) return false;
        bool all = true;
        // check() runs after every showing, so it reads the boxes' current text and also sets the
        // command's captured values. Each round shows only the first failing value's message.
        for (const Checked& c : check()) {
            if (c.Ok) continue;
            MsgBox(c.Message, vbOKOnly);
            all = false;
            break;
        }
        if (all) break;
    }
    // Settings are stored only after every value has passed; a Cancel stores nothing.
    w.StoreSettings();
    return true;
}

// Two bytes per sample of the selection less one, per chosen channel.
bool CheckDiskShort(EditFrame& f) {
    const int64_t chans = (f.Left() ? 1 : 0) + (f.Right() ? 1 : 0);
    // End - Start is one less than the selection's length. For Start 1, End 10 on both channels
    // this asks for 2*9*2 = 36 bytes.
    return f.CheckDisk(2 * int64_t(f.End - f.Start) * chans);
}

} // namespace

// Keeps the largest length-plus-delay over all repeats. With Repeats 0 or less the loop never runs
// and the result is 0.
int64_t EchoOutputLength(const EchoParamsType& p, int32_t rate, int32_t length) {
    int64_t longest = 0;
    for (int32_t i = 1; i <= p.Repeats; ++i) {
        // Each delay in single precision, as the routine draws it at most.
        const double first = p.FirstDelay, next = p.NextDelay;
        // The first echo sits at FirstDelay. Later ones add (i-1) NextDelays plus half a NextDelay
        // scaled by the variation percent. For example, FirstDelay 0.2, NextDelay 0.1, variation
        // 50 and i = 3 give 0.2 + 0.2 + 0.025 = 0.425, about 18743 samples at 44100 Hz.
        const float d = static_cast<float>(i == 1 ? first : first + next * (i - 1) + next * 0.5 * p.DelayVariation / 100.0);
        // The 64-bit sum keeps the length plus delay from overflowing 32 bits.
        longest = std::max<int64_t>(longest, int64_t(length) + int64_t(RoundHalfEven(double(d) * rate)));
    }
    return longest;
}

// Size 1 gives 1024 and 3 gives 4096; 2, or any other value, gives 2048.
int32_t NoiseBlockSize(int32_t sampleSize) { return sampleSize == 1 ? 1024 : sampleSize == 3 ? 4096 : 2048; }

void EchoCommand() {
    EditFrame frame("Echo", {.ErrorTitle = "Echo Error"});
    frame.Run([](EditFrame& f) {
        if (!f.Confirm(SelRange)) return false;
        {
            EchoFrm w;
            // Echo takes its window's values without AskUntilValid. params is copied from
            // EchoParams only after this block, once StoreSettings has run.
            if (!w.Ask()) return false;
            w.StoreSettings();
        }
        const EchoParamsType params = EchoParams;
        const int32_t rate = f.Doc->WavFmtFreq;
        const int64_t chans = (f.Left() ? 1 : 0) + (f.Right() ? 1 : 0);
        // The disk check counts the longest possible output rather than the selection, since each
        // channel can grow by its longest delay.
        if (!f.CheckDisk(2 * EchoOutputLength(params, rate, f.SelectionLength()) * chans)) return false;
        f.Busy();
        f.Collect();
        f.ShowProgress();
        Result echo[2];
        RunOnChannels(
            f, [&](BlockCarrBuffClass& in, Result& out) { EchoBuffer(in, rate, f.Doc->WavFmtBits, params, out, 1.0f); },
            [&](BlockCarrBuffClass& l, BlockCarrBuffClass& r, Result& ol, Result& orr) {
                EchoBuffer(l, r, rate, f.Doc->WavFmtBits, params, ol, orr, 1.0f);
            },
            echo);
        // The unprocessed audio under the whole tail, as far as the file goes.
        int64_t outLen = 0;
        // The longest channel result sets how far past the selection the dry audio must reach.
        for (const Result& e : echo)
            if (e) outLen = std::max<int64_t>(outLen, e->WaveINos);
        // The end is clamped to the file. Start 100 with a 500-sample result gives 599, but in a
        // 400-sample file it gives 400.
        const int32_t last = static_cast<int32_t>(std::min<int64_t>(f.Start + outLen - 1, f.Doc->WavWaveINos));
        // Collecting again puts the dry audio from Start to that end into L and R. The max keeps
        // at least one sample when no result was made.
        f.Collect(f.Start, std::max(last, f.Start));
        // Parallel lists of the chosen channels' echo and dry buffers, left first, filled up to
        // count entries.
        BlockCarrBuffClass* mixed[2];
        BlockCarrBuffClass* dry[2];
        int count = 0;
        if (f.Left()) mixed[count] = echo[0].get(), dry[count++] = &f.L;
        if (f.Right()) mixed[count] = echo[1].get(), dry[count++] = &f.R;
        EchoAddDry(mixed, dry, count, f.Doc->WavFmtBits);
        // The echo buffers, not the dry ones, are what move into L and R for the write-back.
        TakeResults(f, echo);
        f.Replace(f.Name);
        return true;
    });
}

void ReverbCommand() {
    EditFrame frame("Reverb", {.ErrorTitle = "Reverb Error"});
    frame.Run([](EditFrame& f) {
        // Here the disk is checked against the selection's own size, and before the window is
        // shown.
        if (!f.Confirm(SelRange) || !CheckDiskShort(f)) return false;
        float duration = 0;
        int32_t density = 0;
        {
            ReverbFrm w;
            const bool ok = AskUntilValid(w, [&] {
                // The duration may be fractional; the density is read as a whole number.
                const double d = LeadingNumber(Text(w.DurTxt), SettingKind::Double);
                const double n = LeadingNumber(Text(w.DensTxt), SettingKind::Whole);
                duration = static_cast<float>(d);
                // The clamp keeps the conversion to int32 defined for huge entries; values out of
                // range still fail the check below.
                density = static_cast<int32_t>(std::clamp(n, -2e9, 2e9));
                return std::vector<Checked>{
                    {d, d >= double(0.005f) && d <= 2.0,
                     "Invalid duration\r\nEntered duration is " + ShortNumberText(d) + "\r\n(0.005 to 2.0 is allowed)"},
                    {n, n >= 1 && n <= 100,
                     "Invalid density\r\nEntered density is " + ShortNumberText(n) + "%\r\n(1 to 100 is allowed)"}};
            });
            // A Cancel ends the command before anything is collected.
            if (!ok) return false;
        }
        // The format values are read once, after the window closes, and captured by reference in
        // both routines.
        const int32_t rate = f.Doc->WavFmtFreq, bits = f.Doc->WavFmtBits;
        ProcessSelection(
            f, [&](BlockCarrBuffClass& in, Result& o) { ReverbBuffer(in, rate, bits, duration, density, o, 1.0f); },
            [&](BlockCarrBuffClass& l, BlockCarrBuffClass& r, Result& ol, Result& orr) {
                ReverbBuffer(l, r, rate, bits, duration, density, ol, orr, 1.0f);
            });
        return true;
    });
}

void DynamicCompressCommand() {
    EditFrame frame("Dynamic Compress/Expand", {.ErrorTitle = "Dynamic Compress/Expand Error"});
    frame.Run([](EditFrame& f) {
        if (!f.Confirm(SelRange) || !CheckDiskShort(f)) return false;
        float window = 0;
        int32_t target = 0, cutOff = 0;
        {
            DynCompFrm w;
            const bool ok = AskUntilValid(w, [&] {
                // The sampling duration stays a float, and its failure message names no allowed
                // range.
                window = static_cast<float>(LeadingNumber(Text(w.SampDurTxt), SettingKind::Single));
                // The target and cut-off volumes are percentages read as whole numbers.
                const double t = LeadingNumber(Text(w.TargetVolTxt), SettingKind::Whole);
                const double c = LeadingNumber(Text(w.CutOffVolTxt), SettingKind::Whole);
                target = static_cast<int32_t>(std::clamp(t, -2e9, 2e9));
                cutOff = static_cast<int32_t>(std::clamp(c, -2e9, 2e9));
                return std::vector<Checked>{
                    {window, window >= 0.1f && window <= 4.0f,
                     "Invalid sampling duration\r\nEntered sampling duration is " + ShortNumberText(window, true)},
                    {t, t >= 10 && t <= 200,
                     "Invalid target volume\r\nEntered target volume is " + ShortNumberText(t) + "%\r\n(10 to 200 is allowed)"},
                    {c, c >= 0 && c <= 10,
                     "Invalid cut off volume\r\nEntered cut off volume is " + ShortNumberText(c) + "%\r\n(0 to 10 is allowed)"}};
            });
            if (!ok) return false;
        }
        const int32_t rate = f.Doc->WavFmtFreq, bits = f.Doc->WavFmtBits;
        ProcessSelection(
            f,
            [&](BlockCarrBuffClass& in, Result& o) { DynamicCompressBuffer(in, rate, bits, window, target, cutOff, o, 1.0f); },
            [&](BlockCarrBuffClass& l, BlockCarrBuffClass& r, Result& ol, Result& orr) {
                DynamicCompressBuffer(l, r, rate, bits, window, target, cutOff, ol, orr, 1.0f);
            });
        return true;
    });
}

void EqualizeCommand(int16_t Mode) {
    // Mode 1 runs the band pass/stop filter; any other value runs the equalizer.
    const bool bandPass = Mode == 1;
    EditFrame frame(bandPass ? "Band Pass Filter" : "Equalize",
                    {.ErrorTitle = bandPass ? "Band Pass Filter Error" : "Equalizer Error"});
    frame.Run([&](EditFrame& f) {
        if (!f.Confirm(SelRange) || !CheckDiskShort(f)) return false;
        LongList levels;
        {
            EqlizFrm w;
            w.SetWorkingMode(bandPass ? EqlizMode::BandPass : EqlizMode::Equalizer, false);
            // Ask's answer is not checked. An empty band list afterwards is what stops the
            // command.
            w.Ask();
            levels = w.EqBandLevels;
        }
        // With no band levels the command ends before anything is collected.
        if (levels.Count() == 0) return false;
        const int32_t rate = f.Doc->WavFmtFreq, bits = f.Doc->WavFmtBits;
        ProcessSelection(
            f, [&](BlockCarrBuffClass& in, Result& o) { FilterBands(in, rate, bits, levels, *(o = Fresh()), 1.0f); },
            [&](BlockCarrBuffClass& l, BlockCarrBuffClass& r, Result& ol, Result& orr) {
                FilterBands(l, r, rate, bits, levels, *(ol = Fresh()), *(orr = Fresh()), 1.0f);
            });
        return true;
    });
}

void NoiseFilterCommand(int16_t Mode) {
    // Mode 0 builds the noise profile from the selection; any other value applies the filter.
    const bool define = Mode == 0;
    const std::string name = define ? "Define Noise" : "Noise Filter";
    // Faults in the noise routines are reported as the other commands' are, titled after the operation.
    EditFrame frame(name, {.ErrorTitle = name + " Error"});
    frame.Run([&](EditFrame& f) {
        const int32_t bits = f.Doc->WavFmtBits, rate = f.Doc->WavFmtFreq;
        // The block size follows the sample-size setting; for example, NoiseSampleSize 3 gives
        // 4096 samples.
        const int32_t size = NoiseBlockSize(NoiseSampleSize);
        // Applying the filter is refused before the selection is confirmed unless the stored
        // profile matches this file's bits, rate and block size.
        if (!define && !NoiseProfileMatches(bits, rate, size)) {
            MsgBox("Please define the noise first. That is :\r\nSelect a small portion with only noise\r\nand use the "
                   "command 'Choose Pure Noise'",
                   vbOKOnly);
            return false;
        }
        if (!f.Confirm(SelRange)) return false;
        // Both modes need at least one full block. With size 2048, a 2000-sample selection is
        // refused.
        if (f.SelectionLength() < size) {
            MsgBox("Selected length is not sufficient for the sample size " + std::to_string(size), vbOKOnly);
            return false;
        }
        // A selection over 20.1 seconds is cut to exactly 20 seconds. At 44100 Hz, End becomes
        // Start + 881999.
        if (define && static_cast<float>(f.SelectionLength()) / static_cast<float>(rate) > 20.1f) {
            MsgBox("You have selected a long noise,\r\nOnly first 20 seconds will be used to define the noise.", vbOKOnly);
            f.End = f.Start + rate * 20 - 1;
        }
        // Building the profile writes nothing back, so there is no disk check, progress bar or
        // Replace.
        if (define) {
            f.Busy();
            f.Collect();
            // One channel builds the profile: the right when it alone is chosen, otherwise the
            // left.
            NoiseProfileMake(size, f.Channel == 2 ? f.R : f.L, bits, rate);
            return true;
        }
        // The filter takes only the buffers here, with no rate or bits.
        ProcessSelection(
            f, [](BlockCarrBuffClass& in, Result& o) { NoiseFilterApply(in, *(o = Fresh()), 1.0f); },
            [](BlockCarrBuffClass& l, BlockCarrBuffClass& r, Result& ol, Result& orr) {
                NoiseFilterApply(l, r, *(ol = Fresh()), *(orr = Fresh()), 1.0f);
            });
        return true;
    });
}

// Each entry ties a command name and a menu object name to a lambda. Its number matches the Mode
// that lambda passes, or is -1 where the command takes no mode.
void InstallFilterCommands(QObject* owner) {
    AddMenuCommands(owner, {
        {cmd::VolumeCompressDynamic, "Volume_DynComp_Mnu", -1, "Dynamic Compress/Expand", [] { DynamicCompressCommand(); }},
        {cmd::EffectsEqualizer, "Equalize_Mnu", 0, "Equalizer", [] { EqualizeCommand(0); }},
        {cmd::EffectsBandPass, "Equalize_Mnu", 1, "Band Pass/Stop Filter", [] { EqualizeCommand(1); }},
        {cmd::EffectsNoiseChoose, "EffectNoisReduMnu", 0, "Choose Pure Noise", [] { NoiseFilterCommand(0); }},
        {cmd::EffectsNoiseFilter, "EffectNoisReduMnu", 1, "Apply Noise Filter", [] { NoiseFilterCommand(1); }},
        {cmd::EffectsEcho, "Echo_Mnu", -1, "Echo", [] { EchoCommand(); }},
        {cmd::EffectsReverb, "Reverb_Mnu", -1, "Reverb", [] { ReverbCommand(); }},
    });
}

} // namespace zv
