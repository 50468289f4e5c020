/*
 * Settles the selection a command needs before it runs. It reads the current file's view selection
 * and sorts it as none, a point or a range. It then either hands the selection on, kept inside
 * 1..N, or asks through the user interface's selection dialog how to make one of the needed kind.
 * The answer is written back into the view, and a selection change is announced when a selection
 * is handed on. Every call that finds a loaded file records the result and the operation name in
 * the Debug settings.
 */
#include "app/ConfirmSelection.h"
#include "app/Settings.h"
#include "platform/VbNum.h"
#include "storage/FileRecords.h"
#include <algorithm>
#include <tuple>

namespace zv {

namespace {

// The first option set wins, as the option arrays are tested in index order.
template <size_t N>
int32_t FirstSet(const std::array<bool, N>& a) {
    // Returns -1 when no option is set, which leaves the view's selection as it was in the callers
    // below.
    for (size_t i = 0; i < N; ++i)
        if (a[i]) return static_cast<int32_t>(i);
    return -1;
}

void WriteDebug(int32_t SelStart, int32_t SelEnd, const std::string& OperationName) {
    WriteSetting("Debug", "SelStart", NumText(SelStart));
    WriteSetting("Debug", "SelEnd", NumText(SelEnd));
    WriteSetting("Debug", "Operation", OperationName);
}
} // namespace

std::string SelConfCaption(const std::string& OperationName) {
    return OperationName.empty() ? " Confirm Selection" : " Confirm Selection [" + OperationName + "]";
}

bool ConfirmSelection(int32_t& SelStart, int32_t& SelEnd, int32_t& Channel, int32_t Mode,
                      const std::string& OperationName) {
    FileRecord* rec = FileRecordAt(CurrentFile);
    // With no file, no document or no samples, all three outputs are zeroed and nothing is written
    // to the Debug section.
    if (!rec || !rec->FileMemo || rec->FileMemo->WavWaveINos == 0) {
        SelStart = 0;
        SelEnd = 0;
        Channel = 0;
        return false;
    }
    FileMemoClass& doc = *rec->FileMemo;
    ViewInfo& v = rec->View;
    const int32_t N = doc.WavWaveINos;
    // A stereo file gives 0 when both channels are selected, 2 for the right channel and 1
    // otherwise. A mono file always gives 1.
    if (doc.WavFmtChannel == 2) Channel = v.SelBothChannels ? 0 : (v.SelChannel == 2 ? 2 : 1);
    else Channel = 1;

    // A SelStart of 0 means nothing is selected, and equal ends mean a single point.
    int32_t K = v.SelStart == 0 ? SelNone : (v.SelStart == v.SelEnd ? SelPoint : SelRange);
    // A selection handed on lies inside 1..N with start <= end.
    auto clamped = [&] {
        int32_t s = std::clamp(v.SelStart, 1, N), e = std::clamp(v.SelEnd, 1, N);
        return std::pair<int32_t, int32_t>(std::min(s, e), std::max(s, e));
    };
    // The dialog is skipped when the kind already matches, when a point or a range is needed and
    // one exists, and when the need is SelNone. For example, Mode 2 with a point asks, while Mode
    // 3 with a point does not.
    bool ask = K != Mode && (Mode != SelPointOrRange || K == SelNone) && Mode != SelNone;
    bool result = false;
    if (!ask) {
        // With no selection and no dialog the result is false, and SelStart and SelEnd keep the
        // caller's values, which are then what the Debug section records.
        if (K != SelNone) {
            std::tie(SelStart, SelEnd) = clamped();
            result = true;
        }
    } else {
        SelConfRequest req{SelConfCaption(OperationName), Mode, K};
        SelConfAnswer ans = Ui().AskSelConf(req);
        if (ans.OkClicked) {
            auto [s, e] = K == SelNone ? std::pair<int32_t, int32_t>(0, 0) : clamped();
            int32_t newS = v.SelStart, newE = v.SelEnd;
            if (Mode == SelPoint && K == SelNone) {
                int32_t o = FirstSet(ans.OneZeroOpn);
                if (o == 0) newS = newE = 1;
                else if (o == 1) newS = newE = N;
            } else if (Mode == SelPoint && K == SelRange) {
                int32_t o = FirstSet(ans.OneTwoOpn);
                if (o == 0) newS = newE = s;
                else if (o == 1) newS = newE = e;
            } else if (Mode == SelRange && K == SelNone) {
                newS = 1;
                newE = N;
            } else if (Mode == SelRange && K == SelPoint) {
                int32_t o = FirstSet(ans.TwoOneOpn);
                // With a point at 500 in a 1000-sample file, option 0 gives 500..1000, option 1
                // gives 1..500, option 2 gives 1..1000 and option 3 keeps 500..500.
                if (o == 0) { newS = s; newE = N; }
                else if (o == 1) { newS = 1; newE = s; }
                else if (o == 2) { newS = 1; newE = N; }
                else if (o == 3) { newS = newE = s; }
            } else if (Mode == SelPointOrRange && K == SelNone) {
                int32_t o = FirstSet(ans.ThreeZeroOpn);
                if (o == 0) newS = newE = 1;
                else if (o == 1) newS = newE = N;
                else if (o == 2) { newS = 1; newE = N; }
            }
            v.SelStart = newS;
            v.SelEnd = newE;
            // An answer that chose nothing leaves no selection to go on with.
            if (v.SelStart != 0) {
                std::tie(SelStart, SelEnd) = clamped();
                result = true;
            }
        }
        // The change is announced only when a selection is actually handed on, so a cancelled
        // dialog announces nothing.
        if (result) AnnounceFileChange(CurrentFile, FileChange::Selection);
    }
    WriteDebug(SelStart, SelEnd, OperationName);
    return result;
}

} // namespace zv
