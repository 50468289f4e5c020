/*
 * Pairs a forwards bookmark with its reversal by name, reads a bookmark's samples into an
 * AudioPart, makes slowed copies by linear interpolation and lays the forward part and the
 * reversal parts out into one dump with silent pauses between them. Every sample array is used
 * from index 1 and element 0 is left out of each copy and reversal, so n samples take n + 1
 * elements and a mono part's Right holds only that element. Each naming failure goes through
 * Refuse, which shows the reason and then the naming rules.
 */
#include "bookmarks/core/AutoDumpMod.h"
#include "platform/Dialogs.h"
#include "platform/VbNum.h"
#include "storage/FileMemoClass.h"
#include <algorithm>
#include <climits>
#include <cmath>

namespace zv {

namespace {

void ShowNamingHelp() {
    MsgBox("For the auto reversal selection to work\r\n"
           "Forwards bookmarks should be named as F1, F2 etc. or F1-xxxxx, F2-xxx etc...\r\n"
           "Reversal bookmarks should be named as R1, R2 etc. or R1-xxxxx, R2-xxx etc...\r\n"
           "(the text xxxxx of Forwards need not be the same as the text xxxxx of Reversal)\r\n"
           "\r\n"
           "If you do not wish to use this feature uncheck the \"Auto\"",
           vbOKOnly);
}

void Refuse(const std::string& why) {
    MsgBox(why, vbOKOnly);
    ShowNamingHelp();
}

// With no dash, find gives npos and the whole name is kept: "F12-intro" gives "F12", and "R3"
// stays "R3".
std::string BeforeDash(const std::string& name) { return name.substr(0, name.find('-')); }

// c must be upper case, because only the string's first character is upper-cased before the
// compare.
bool StartsWithNoCase(const std::string& s, char c) { return !s.empty() && UCase(s.substr(0, 1))[0] == c; }

} // namespace

// "F12-Intro" and "r12-x" both give "12" and so pair; "F-x" gives none because its head "F" has
// one character. The key is not checked for digits, so "Fab" gives "ab".
std::optional<std::string> PairingKey(const std::string& name) {
    const std::string head = BeforeDash(name);
    if (head.size() < 2) return std::nullopt;
    return LCase(head.substr(1));
}

bool AutoSelectReversal(const BookmarkSet& set, int32_t fwdNo, int32_t& revNo) {
    // Items is indexed from 1, so the size check keeps the read in range even when Count runs past
    // the array.
    if (fwdNo < 1 || fwdNo > set.Count || fwdNo >= static_cast<int32_t>(set.Items.size())) return false;
    const std::string& name = set.Items[static_cast<size_t>(fwdNo)].Name;
    if (!StartsWithNoCase(name, 'F')) {
        Refuse("This bookmark is not starting with \"F\" to auto select reversal");
        return false;
    }
    const std::optional<std::string> key = PairingKey(name);
    if (!key) {
        Refuse("This bookmark needs a number after \"F\" to auto select reversal");
        return false;
    }
    bool anyReversal = false;
    for (int32_t i = 1; i <= set.Count && i < static_cast<int32_t>(set.Items.size()); ++i) {
        if (i == fwdNo) continue;
        const std::string& other = set.Items[static_cast<size_t>(i)].Name;
        if (!StartsWithNoCase(other, 'R')) continue;
        anyReversal = true;
        // An R name without a key yields an empty optional, which never equals the forward's key,
        // so that name is passed over.
        if (PairingKey(other) == key) {
            revNo = i;
            return true;
        }
    }
    if (!anyReversal) Refuse("A bookmark starting with \"R\" is not found");
    else Refuse("Bookmark R" + *key + "-.... not found");
    return false;
}

void ReversePart(AudioPart& part) {
    const auto n = static_cast<size_t>(part.Length);
    // Only elements 1..Length are reversed and element 0 stays, so each array must hold at least
    // Length + 1 elements.
    std::reverse(part.Left.begin() + 1, part.Left.begin() + 1 + static_cast<ptrdiff_t>(n));
    if (part.Channels == 2) std::reverse(part.Right.begin() + 1, part.Right.begin() + 1 + static_cast<ptrdiff_t>(n));
}

bool CollectBookmarkPart(FileMemoClass& doc, const BookmarkInfo& b, bool reverse, AudioPart& part) {
    // A bookmark at 100..199 passes and gives a 100-sample part; nothing in part is touched before
    // this check.
    if (!(1 <= b.StartPos && b.StartPos <= b.EndPos && b.EndPos <= doc.WavWaveINos)) return false;
    // Read where the samples lie, without loading whole blocks of a long file,
    // into the part's own arrays (a part read again costs no new memory).
    part.Length = b.EndPos - b.StartPos + 1;
    part.Bits = doc.WavFmtBits;
    part.Channels = doc.WavFmtChannel;
    part.Rate = doc.WavFmtFreq;
    doc.QuickBuffGet(b.StartPos, part.Length, part.Channels == 2 ? 0 : 1, part.Left, part.Right);
    // A mono part keeps only Right's index-0 element, the layout that ReversePart and
    // BuildDumpPart expect.
    if (part.Channels != 2) part.Right.assign(1, 0);
    if (reverse) ReversePart(part);
    return true;
}

AudioPart StretchPartCopy(const AudioPart& Src, int32_t TempoStart, int32_t TempoEnd) {
    AudioPart out;
    StretchPartCopy(Src, TempoStart, TempoEnd, out);
    return out;
}

void StretchPartCopy(const AudioPart& Src, int32_t TempoStart, int32_t TempoEnd, AudioPart& out) {
    const int32_t L = Src.Length;
    // With fewer than two samples there is nothing to interpolate between, so the part is copied
    // as it is.
    if (L < 2) {
        out = Src;
        return;
    }
    // Tempos become factors, so 118 gives 1.18; each output sample then moves 1 / 1.18 ≈ 0.847
    // source samples (g1 and g2).
    const double f1 = std::clamp(TempoStart, 10, 1000) / 100.0, f2 = std::clamp(TempoEnd, 10, 1000) / 100.0;
    // planned is sized for the slower end so the arrays can hold the whole copy; 1000 samples at
    // 118 give 1180.
    const int64_t planned = static_cast<int64_t>(RoundHalfEven(double(L) * std::max(f1, f2)));
    const double g1 = 1 / f1, g2 = 1 / f2;
    // ratio spreads the change of step geometrically over the L source positions: steps[1] is g1
    // and each later step is divided by ratio, ending near g2.
    const double ratio = std::pow(g1 / g2, 1.0 / L);
    // The step table, by source position; equal tempos step evenly and need none.
    std::vector<double> steps;
    if (ratio != 1.0) {
        steps.resize(static_cast<size_t>(L) + 1);
        steps[1] = g1;
        for (int32_t i = 2; i <= L; ++i) steps[static_cast<size_t>(i)] = steps[static_cast<size_t>(i) - 1] / ratio;
    }
    auto step = [&](int64_t idx) { return steps.empty() ? g1 : steps[static_cast<size_t>(idx)]; };
    const double lo = Src.Bits == 8 ? -128 : -32768, hi = Src.Bits == 8 ? 127 : 32767;
    const bool two = Src.Channels == 2;

    out.Bits = Src.Bits;
    out.Channels = Src.Channels;
    out.Rate = Src.Rate;
    out.Left.assign(static_cast<size_t>(planned) + 1, 0);
    out.Right.assign(two ? static_cast<size_t>(planned) + 1 : 1, 0);
    const int64_t last = L - 2;
    // frac starts one step short of a whole, so the first pass adds a full step and lands on a
    // whole source position with no fraction.
    double frac = 1 - step(1);
    int64_t idx = 1, made = 0;
    auto value = [&](const std::vector<int16_t>& s) {
        const double a = s[static_cast<size_t>(idx)], b = s[static_cast<size_t>(idx) + 1];
        // Interpolates between samples idx and idx + 1, rounds half to even and holds the result
        // to the signed range of the bit depth.
        return static_cast<int16_t>(std::clamp(RoundHalfEven((b - a) * frac + a), lo, hi));
    };
    // Each output sample moves frac by the step at the current source position, carries its whole
    // part into idx and keeps the fraction. The loop stops before idx + 1 would pass L - 1, so
    // fewer samples than planned can come out.
    for (int64_t j = 1; j <= planned; ++j) {
        frac += step(idx);
        const double whole = std::floor(frac);
        idx += static_cast<int64_t>(whole);
        frac -= whole;
        if (idx < 1) idx = 1;
        else if (idx > last) break;
        out.Left[static_cast<size_t>(j)] = value(Src.Left);
        if (two) out.Right[static_cast<size_t>(j)] = value(Src.Right);
        made = j;
    }
    // The arrays and Length are cut back to the samples that were made.
    out.Left.resize(static_cast<size_t>(made) + 1);
    if (two) out.Right.resize(static_cast<size_t>(made) + 1);
    out.Length = static_cast<int32_t>(made);
}

bool BuildDumpPart(const AudioPart& org, const AudioPart& rev, const AudioPart& rev85, const AudioPart& rev70,
                   AudioPart& dump) {
    if (org.Length == 0 && rev.Length == 0) return false;
    // The format and rate come from org unless org is empty.
    const AudioPart& model = org.Length >= 1 ? org : rev;
    const int64_t R = model.Rate;
    // The total is summed in 64 bits, so a total past INT32_MAX is caught before anything is
    // written to dump.
    const int64_t total = int64_t(org.Length) + rev.Length + rev85.Length + rev70.Length + 5 * R;
    if (R < 1 || total > INT32_MAX) return false;
    dump.Bits = model.Bits;
    dump.Channels = model.Channels;
    dump.Rate = model.Rate;
    dump.Length = static_cast<int32_t>(total);
    const bool two = dump.Channels == 2;
    dump.Left.assign(static_cast<size_t>(total) + 1, 0);
    dump.Right.assign(two ? static_cast<size_t>(total) + 1 : 1, 0);
    // Each part, then its pause: 2 s - 1 after the forward passage, 1 s - 1 between the reversals.
    int64_t at = 1;
    // The pauses use 4R - 2 of the 5R samples added. At 44100 Hz they are 88199, 44099 and 44099
    // samples, which leaves R + 2 silent samples after the last reversal.
    const std::pair<const AudioPart*, int64_t> layout[] = {{&org, 2 * R - 1}, {&rev, R - 1}, {&rev85, R - 1}, {&rev70, 0}};
    for (const auto& [part, pause] : layout) {
        const auto n = static_cast<size_t>(part->Length);
        std::copy_n(part->Left.begin() + 1, n, dump.Left.begin() + at);
        // A mono part in a stereo dump leaves its stretch of Right silent.
        if (two && part->Channels == 2) std::copy_n(part->Right.begin() + 1, n, dump.Right.begin() + at);
        at += part->Length + pause;
    }
    return true;
}

std::string DurationText(int32_t Length, int32_t rate) {
    // 55125 samples at 44100 Hz give "Duration: 1.250 Sec"; a rate of zero or less shows 0.000.
    return "Duration: " + Format(rate > 0 ? double(Length) / rate : 0.0, "0.000") + " Sec";
}

} // namespace zv
