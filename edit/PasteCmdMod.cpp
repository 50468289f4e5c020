// The six paste modes: the own clipboard's clip into the current file at the
// confirmed point.
#include "app/TimeText.h"
#include "edit/EditCmdMod.h"
#include "edit/core/EditFrame.h"
#include "edit/core/EditSampleOps.h"
#include "edit/core/OwnClipboard.h"
#include "platform/Dialogs.h"
#include "platform/VbNum.h"
#include <climits>

namespace zv {

namespace {

// Indexed by Mode; entry 0 is never used because PasteCommand returns before making a frame for
// any Mode outside 1..6.
const char* const PasteNames[7] = {"", "Paste Replace", "Paste Insert", "Multi-Paste Insert",
                                   "Paste Mix", "Paste Modulate", "Paste Cross Fade"};

// Asks the count; inserts the clip that many times at the point as one undo group.
bool MultiPasteInsert(EditFrame& f, BlockCarrBuffClass& left, BlockCarrBuffClass& right, int32_t nClip) {
    // The busy pointer is dropped before the question window opens.
    f.Idle();
    // The clip's length is shown in seconds and in samples; for example, 44100 samples at 44100 Hz
    // reads as one second.
    const std::string prompt = "Enter no of times for Multi-paste.\r\nWave found in clipboard is " +
                               SecondsInWords(static_cast<float>(nClip) / static_cast<float>(f.Doc->WavFmtFreq)) +
                               ", " + NumText(nClip) + " samples";
    const std::optional<std::string> answer = InputBox(prompt, "Multi-Paste Insert", NumText(LastEntries.MultiPasteCount));
    // Cancel or an empty answer ends the command with nothing changed and the remembered count
    // untouched.
    if (!answer || answer->empty()) return false;
    // The typed text is rounded half to even, so "2.5" gives 2, before the 1..10000 range test.
    const double n = RoundHalfEven(ValClamped(*answer));
    if (!(n >= 1 && n <= 10000)) {
        MsgBox("Invalid entry Enter between 1 to 10000", vbOKOnly, "No of times not valid");
        return false;
    }
    // The next test adds in 64 bits so count times nClip cannot wrap; for example, 10000 copies of
    // 300000 samples is 3e9, past INT32_MAX.
    const auto count = static_cast<int32_t>(n);
    // Refused whole before the first copy, so no group is left half made.
    if (int64_t(f.Doc->WavWaveINos) + int64_t(count) * nClip > INT32_MAX) {
        MsgBox("Error - The audio would be longer than a channel can hold (2147483647 samples)", vbOKOnly,
               "Multi-Paste Insert");
        return false;
    }
    // Stored only after both checks pass, so a refused count leaves the previous default in place.
    LastEntries.MultiPasteCount = count;
    f.Busy();
    // Every copy goes in at the same f.Start, and only the last of the count inserts passes true
    // as its final argument.
    for (int32_t i = 1; i <= count; ++i) f.Doc->WaveDataInsert(f.Start, f.Channel, left, right, f.Name, i == count);
    return true;
}

// Mix, Modulate and Cross Fade: the clip over the document part from the point.
bool MixedPaste(EditFrame& f, PasteMix mode, BlockCarrBuffClass& left, BlockCarrBuffClass& right, int32_t nClip) {
    // The clip's last sample counted from the point, capped at the file's end; for example, Start
    // 1000 and nClip 500 give 1499 if the file is that long.
    const int32_t to = static_cast<int32_t>(std::min<int64_t>(int64_t(f.Start) + nClip - 1, f.Doc->WavWaveINos));
    f.Collect(f.Start, to);
    const int32_t fs = FullScale(f.Doc->WavFmtBits);
    int64_t need = 0;
    // Four bytes per collected sample for each chosen channel.
    if (f.Left()) need += 4 * int64_t(f.L.WaveINos);
    if (f.Right()) need += 4 * int64_t(f.R.WaveINos);
    if (!f.CheckDisk(need)) return false;
    f.ShowProgress();
    // With both channels, each takes half the bar: left runs from 0, right from 0.5. A single
    // channel takes the whole bar.
    const float share = f.Channel == 0 ? 0.5f : 1.0f;
    float base = 0.0f;
    if (f.Left()) {
        PasteMixChannel(mode, left, f.L, fs, {base, share});
        base += share;
    }
    if (f.Right()) PasteMixChannel(mode, right, f.R, fs, {base, share});
    return true;
}

} // namespace

// Mode 1 is Replace (the default branch), 2 Insert, 3 Multi-Paste Insert, and 4..6 the mixed
// pastes.
void PasteCommand(int16_t Mode) {
    if (Mode < 1 || Mode > 6) return;
    EditFrame frame(PasteNames[Mode]);
    frame.Run([Mode](EditFrame& f) {
        if (!f.Confirm(SelPoint)) return false;
        f.Busy();
        std::unique_ptr<BlockCarrBuffClass> left, right;
        if (!PasteFromOwnClipboard(left, right, f.Channel, f.Doc)) return false;
        // When only the right channel is chosen, the clip length comes from the right buffer;
        // otherwise it comes from the left.
        const int32_t nClip = (f.Channel == 2 ? *right : *left).WaveINos;
        switch (Mode) {
        case 2:
            f.Doc->WaveDataInsert(f.Start, f.Channel, *left, *right, f.Name, true);
            break;
        case 3:
            if (!MultiPasteInsert(f, *left, *right, nClip)) return false;
            break;
        case 4:
        case 5:
        case 6:
            // The Mode number is cast straight to PasteMix; after mixing, control falls through to
            // the same Replace write-back of the clip buffers.
            if (!MixedPaste(f, static_cast<PasteMix>(Mode), *left, *right, nClip)) return false;
            [[fallthrough]];
        default:
            f.Doc->WaveDataReplace(f.Start, f.Channel, *left, *right, f.Name, true);
            break;
        }
        return true;
    });
}

} // namespace zv
