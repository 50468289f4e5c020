// File > Format: the bit depth, the channel count and the sampling rate of the
// whole current file. Each records the old format in the same undo group as
// its sample edits, so one Undo gives back format and samples together.
#include "app/AppGlobals.h"
#include "dsp/ConvertBitFormat.h"
#include "dsp/ResampleBuffer.h"
#include "dsp/ui/CompMonoFrm.h"
#include "edit/EditCmdMod.h"
#include "edit/EffectCmdMod.h"
#include "edit/EffectSteps.h"
#include "edit/core/EditFrame.h"
#include "edit/core/TransformOps.h"
#include "mainwin/CommandTable.h"
#include "mainwin/CommandNames.h"
#include "platform/Dialogs.h"
#include "platform/VbNum.h"
#include "view/KvWavBoxClass.h"
#include <QAction>

namespace zv {

namespace {

// The Format submenu, the status bar's format and, after a change of the
// channel count, the channel entries brought up to date.
void ShowNewFormat(EditFrame& f, bool channels) {
    FormatMenuUpdate();
    if (!f.Rec || !f.Rec->WavBox) return;
    f.Rec->WavBox->ShowFormatOnStatusBar();
    if (auto* box = dynamic_cast<KvWavBoxClass*>(f.Rec->WavBox.get()); box && channels)
        box->MainMenuSetForSelSingleOrBothChan();
}

// The whole file, both channels or the only one, into L and R.
void CollectWhole(EditFrame& f, int32_t channel) {
    f.Channel = channel;
    f.Start = 1;
    f.End = f.Doc->WavWaveINos;
    f.Collect();
}

// Runs a format command in the frame; a click toggled its entry's tick, so
// the file's format sets the ticks again whatever the command did.
void RunFormatCommand(const std::string& name, const std::function<bool(EditFrame&)>& body) {
    EditFrame frame(name);
    frame.Run(body);
    FormatMenuUpdate();
}

} // namespace

void FormatBitsCommand(int16_t Index) {
    if (Index < 0 || Index > 1) return;
    RunFormatCommand(Index == 0 ? "8 bits" : "16 bits", [Index](EditFrame& f) {
        // The entry of the file's own depth is the ticked one (a click toggles a tick
        // before its command runs, so the file is asked, not the tick).
        if (f.Doc->WavFmtBits == (Index == 0 ? 8 : 16)) return false;
        if (MsgBox("Do you wish to Change Bit format?", vbYesNoCancel, "Changing Bit format") != vbYes) return false;
        const bool stereo = f.Doc->WavFmtChannel == 2;
        if (!f.CheckDisk(int64_t(stereo ? 4 : 2) * f.Doc->WavWaveINos)) return false;
        const int32_t newBits = Index == 0 ? 8 : 16, oldBits = f.Doc->WavFmtBits;
        if (oldBits == newBits) {
            ShowNewFormat(f, false);
            return false;
        }
        CollectWhole(f, stereo ? 0 : 1);
        f.ShowProgress();
        std::unique_ptr<BlockCarrBuffClass> newL, newR;
        int32_t to = newBits;
        if (stereo) ConvertBitFormat(f.L, f.R, oldBits, newL, newR, to, 1.0f);
        else ConvertBitFormat(f.L, oldBits, newL, to, 1.0f);
        FileMemoClass::UndoGroupGuard group(*f.Doc, f.Name);
        f.Doc->WaveDataChangeFmt(f.Doc->WavFmtChannel, newBits, 0, f.Name);
        f.Doc->WaveDataReplace(1, f.Channel, Held(newL), Held(newR), f.Name, true);
        f.Doc->WavFmtBits = newBits;
        DefaultBits = newBits;
        ShowNewFormat(f, false);
        return true;
    });
}

void FormatMonoCommand() {
    RunFormatCommand("Mono", [](EditFrame& f) {
        if (f.Doc->WavFmtChannel == 1) return false;
        int32_t choice = 0;
        {
            CompMonoFrm w;
            w.ShowModal();
            if (!w.OkClicked) return false;
            choice = std::max(w.Choice(), 0);
        }
        const int32_t len = f.Doc->WavWaveINos;
        const std::string& name = f.Name;
        BlockCarrBuffClass none;
        FileMemoClass::UndoGroupGuard group(*f.Doc, name);
        if (choice == 0) {
            // The left channel stays.
            f.Doc->WaveDataChangeFmt(1, 0, 0, name);
            f.Doc->WaveDataDelete(1, 2, len, name, true);
        } else if (choice == 1) {
            // The right channel's audio becomes the only channel.
            CollectWhole(f, 2);
            f.Doc->WaveDataDelete(1, 2, len, name, false);
            f.Doc->WaveDataChangeFmt(1, 0, 0, name);
            f.Doc->WaveDataReplace(1, 1, f.R, none, name, true);
        } else {
            CollectWhole(f, 0);
            f.Doc->WaveDataDelete(1, 2, len, name, false);
            const SampleLimits lim = LimitsForBits(f.Doc->WavFmtBits);
            BlockCarrBuffClass merged;
            PairPass(f.L, f.R, f.L.WaveINos, f.Doc->WavFmtBits,
                     [lim](int64_t, int32_t l, int32_t r) { return MergeValue(l, r, lim); }, merged, {}, INT32_MAX);
            f.Doc->WaveDataChangeFmt(1, 0, 0, name);
            f.Doc->WaveDataReplace(1, 1, merged, none, name, true);
        }
        DefaultChannels = 1;
        ShowNewFormat(f, true);
        return true;
    });
}

void FormatStereoCommand() {
    RunFormatCommand("Stereo", [](EditFrame& f) {
        if (f.Doc->WavFmtChannel == 2) return false;
        if (MsgBox("Do you wish to change to stereo?\n\n(Left channel will be copied to Right)", vbYesNo,
                   "Convert to Stereo") != vbYes)
            return false;
        if (!f.CheckDisk(2 * int64_t(f.Doc->WavWaveINos))) return false;
        CollectWhole(f, 1);
        BlockCarrBuffClass none;
        FileMemoClass::UndoGroupGuard group(*f.Doc, f.Name);
        f.Doc->WaveDataChangeFmt(2, 0, 0, f.Name);
        f.Doc->WaveDataInsert(1, 2, none, f.L, f.Name, true);
        DefaultChannels = 2;
        ShowNewFormat(f, true);
        return true;
    });
}

void FormatSamplingRateCommand(int16_t Index) {
    if (Index < 0 || Index > 10) return;
    RunFormatCommand("Sampling rate", [Index](EditFrame& f) {
        const std::string entry = CommandOf(cmd::Format_FrQ_Menu, Index);
        // The file's own rate (its entry ticked, Custom Hz always) asks nothing.
        const bool own = Index == 9 || (Index < 9 && StandardRates[Index] == f.Doc->WavFmtFreq);
        if (Index < 10 && !own &&
            MsgBox("Do you wish to Change Sampling rate?", vbYesNo, "Changing Sampling rate (Frequency format)") != vbYes)
            return false;
        double newRate = 0;
        if (Index < 9) {
            newRate = StandardRates[Index];
        } else if (Index == 9) {
            const QAction* a = Commands().Action(entry);
            newRate = RoundHalfEven(ValClamped(a ? a->data().toString().toStdString() : std::string()));
        } else {
            if (LastEntries.OtherRateText.empty()) LastEntries.OtherRateText = NumText(f.Doc->WavFmtFreq);
            const std::optional<std::string> answer =
                InputBox("Enter other (not standard) sampling rate Hz", "Sampling rate", LastEntries.OtherRateText);
            if (!answer || answer->empty()) return false;
            LastEntries.OtherRateText = *answer;
            newRate = RoundHalfEven(ValClamped(*answer));
            if (newRate < 1000 || newRate > 200000) {
                MsgBox("Invalid entry\n(Valid range - 1000 ~ 200000)", vbOKOnly, "Change Sampling rate - failed");
                return false;
            }
        }
        const auto rate = static_cast<int32_t>(newRate);
        if (f.Doc->WavFmtFreq == rate || rate < 1) {
            ShowNewFormat(f, false);
            return false;
        }
        f.Name = NumText(rate) + " Hz";
        const int32_t old = f.Doc->WavFmtFreq, len = f.Doc->WavWaveINos, bits = f.Doc->WavFmtBits;
        const bool stereo = f.Doc->WavFmtChannel == 2;
        const double percent = static_cast<double>(int64_t(rate) * 100) / old;
        const double newLen = percent / 100 * len;
        if (!FitsFile(static_cast<int64_t>(newLen) + 2, "Sampling rate")) return false;
        if (!f.CheckDisk(static_cast<int64_t>(RoundHalfEven(newLen * (stereo ? 4 : 2))))) return false;
        // Both channels resampled in one pass; the edits in the order their undo group keeps.
        CollectWhole(f, stereo ? 0 : 1);
        f.ShowProgress();
        BlockCarrBuffClass newL, newR, none;
        if (stereo) ResampleBuffer(f.L, f.R, bits, percent, percent, newL, newR, 1.0f);
        else ResampleBuffer(f.L, bits, percent, percent, newL, 1.0f);
        FileMemoClass::UndoGroupGuard group(*f.Doc, f.Name);
        if (stereo) {
            f.Doc->WaveDataDelete(1, 2, len, f.Name, false);
            f.Doc->WaveDataInsert(1, 2, none, newR, f.Name, false);
        }
        f.Doc->WaveDataDelete(1, 1, len, f.Name, false);
        f.Doc->WaveDataChangeFmt(0, 0, rate, f.Name);
        f.Doc->WaveDataInsert(1, 1, newL, none, f.Name, true);
        DefaultSamplingRate = rate;
        ShowNewFormat(f, false);
        return true;
    });
}

} // namespace zv
