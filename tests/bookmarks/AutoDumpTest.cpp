// Auto Dump's audio: pairing F and R bookmarks by their keys, the slowed
// copies, and the dump, checked sample by sample against sox and against an
// independent reading of the copies' read positions.
#include "bookmarks/core/AutoDumpMod.h"
#include "tests/formats/FormatsTestSupport.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>

using namespace zv;

namespace {

BookmarkSet Named(const std::vector<std::string>& names) {
    BookmarkSet s;
    for (const std::string& n : names) s.Items.push_back({n, "", 2, 1, 2});
    s.Count = static_cast<int32_t>(names.size());
    return s;
}

AudioPart Mono(const std::vector<int16_t>& v, int32_t bits = 16) {
    AudioPart p;
    p.Bits = bits;
    p.Rate = 8000;
    p.Left.assign(1, 0);
    p.Left.insert(p.Left.end(), v.begin(), v.end());
    p.Length = static_cast<int32_t>(v.size());
    return p;
}

// Output sample j reads at 2 + (j - 1) x 100 / T between its two neighbours;
// the copy ends before a read that would need the last source sample.
std::vector<int16_t> SlowedBySteps(const std::vector<int16_t>& src, int tempo) {
    std::vector<int16_t> out;
    const long double step = 100.0L / tempo;
    const long planned = std::lround(src.size() * (tempo / 100.0L));
    for (long j = 1; j <= planned; ++j) {
        const long double at = 2 + (j - 1) * step;
        const long i = static_cast<long>(std::floor(at));
        if (i > static_cast<long>(src.size()) - 2) break;
        const long double f = at - i, a = src[static_cast<size_t>(i - 1)], b = src[static_cast<size_t>(i)];
        out.push_back(static_cast<int16_t>(std::nearbyint((b - a) * f + a)));
    }
    return out;
}

std::vector<int16_t> SamplesOf(const AudioPart& p, bool right = false) {
    const std::vector<int16_t>& v = right ? p.Right : p.Left;
    return std::vector<int16_t>(v.begin() + 1, v.begin() + 1 + p.Length);
}

} // namespace

class AutoDump : public zvtest::FormatsFixture {};

TEST_F(AutoDump, ReversalsPairByTheTextOfTheirKeys) {
    struct Case {
        std::vector<std::string> Names;
        int32_t Fwd;
        int32_t Rev;   // expected; 0: unchanged (stays 99) with a message
        std::string Message;
    };
    const Case cases[] = {
        {{"F1", "R1-that text"}, 1, 2, ""},
        {{"F1-abc", "R1"}, 1, 2, ""},
        {{"f2", "R3", "r2"}, 1, 3, ""},
        {{"f2a", "R2A"}, 1, 2, ""},
        {{"F2", "R2-first", "R2-second"}, 1, 2, ""},
        {{"F01", "R1", "R10"}, 1, 0, "Bookmark R01-.... not found"},
        {{"F3-hello", "R", "R-x"}, 1, 0, "Bookmark R3-.... not found"},
        {{"F", "R1"}, 1, 0, "This bookmark needs a number after \"F\" to auto select reversal"},
        {{"F-note", "R1"}, 1, 0, "This bookmark needs a number after \"F\" to auto select reversal"},
        {{"X1", "R1"}, 1, 0, "This bookmark is not starting with \"F\" to auto select reversal"},
        {{"F1", "G1"}, 1, 0, "A bookmark starting with \"R\" is not found"},
    };
    for (const Case& c : cases) {
        Script.Clear();
        BookmarkSet s = Named(c.Names);
        int32_t rev = 99;
        EXPECT_EQ(AutoSelectReversal(s, c.Fwd, rev), c.Rev != 0) << c.Names[0];
        EXPECT_EQ(rev, c.Rev ? c.Rev : 99) << c.Names[0];
        if (c.Rev) continue;
        ASSERT_EQ(Script.Messages().size(), 2u) << c.Names[0];
        EXPECT_EQ(Script.Messages()[0], c.Message);
        EXPECT_EQ(Script.Messages()[1].substr(0, 39), "For the auto reversal selection to work");
    }
    int32_t rev = 5;
    EXPECT_FALSE(AutoSelectReversal(Named({"F1"}), 2, rev));
    EXPECT_EQ(rev, 5);
}

TEST_F(AutoDump, SlowedCopiesReadBetweenNeighboursAtEvenSteps) {
    std::vector<int16_t> ramp;
    for (int i = 0; i < 5000; ++i) ramp.push_back(static_cast<int16_t>(std::lround(12000 * std::sin(i * 0.013))));
    for (int tempo : {Tempo85, Tempo70, 50}) {
        const AudioPart copy = StretchPartCopy(Mono(ramp), tempo, tempo);
        EXPECT_EQ(SamplesOf(copy), SlowedBySteps(ramp, tempo)) << tempo;
        EXPECT_EQ(copy.Rate, 8000);
    }
    // Short parts, and tempo values outside 10..1000.
    EXPECT_EQ(StretchPartCopy(Mono({7}), 118, 118).Length, 1);
    EXPECT_EQ(StretchPartCopy(Mono({7, 9}), 118, 118).Length, 0);
    EXPECT_EQ(StretchPartCopy(Mono({7, 9, 11}), 143, 143).Length, 0);
    EXPECT_EQ(SamplesOf(StretchPartCopy(Mono({0, 100, 200, 300}), 118, 118)), (std::vector<int16_t>{100, 185}));
    EXPECT_EQ(SamplesOf(StretchPartCopy(Mono(ramp), 5, 5)), SamplesOf(StretchPartCopy(Mono(ramp), 10, 10)));
    EXPECT_EQ(SamplesOf(StretchPartCopy(Mono(ramp), 2000, 2000)), SamplesOf(StretchPartCopy(Mono(ramp), 1000, 1000)));
    // A glide ends between the two lengths.
    const int32_t glide = StretchPartCopy(Mono(ramp), 100, 200).Length;
    EXPECT_GT(glide, 5000);
    EXPECT_LT(glide, 10000);
}

// The dump of a stereo file that sox made, against sox's own cut and reversal
// of the same passages, the slowed copies and the pauses at 44100 Hz.
TEST_F(AutoDump, TheDumpLaysOutTheForwardPassageAndTheThreeReversals) {
    if (!zvtest::HaveProgram("sox")) GTEST_SKIP();
    const std::string src = RunDir + "/voice.wav";
    Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", src, "synth", "3", "sine", "300-900", "sine", "440", "vol", "0.7"});
    const std::vector<int16_t> all = SoxSamples({src});
    std::vector<int16_t> L, R;
    for (size_t i = 0; i + 1 < all.size(); i += 2) L.push_back(all[i]), R.push_back(all[i + 1]);
    FileMemoClass doc;
    Fill(doc, 44100, 16, L, R);

    const BookmarkInfo fwd{"F1", "", 2, 1001, 23050}, rev{"R1", "", 2, 60001, 90000};
    AudioPart org, rv;
    ASSERT_TRUE(CollectBookmarkPart(doc, fwd, false, org));
    ASSERT_TRUE(CollectBookmarkPart(doc, rev, true, rv));
    const AudioPart r85 = StretchPartCopy(rv, Tempo85, Tempo85), r70 = StretchPartCopy(rv, Tempo70, Tempo70);
    std::optional<AudioPart> dump(std::in_place);
    ASSERT_TRUE(BuildDumpPart(org, rv, r85, r70, *dump));
    EXPECT_EQ(int64_t(dump->Length), int64_t(org.Length) + rv.Length + r85.Length + r70.Length + 5 * 44100);

    // One channel of a stretch of the file as sox cuts it (and reverses it).
    auto soxCut = [&](bool right, const char* from, const char* to, bool reverse) {
        std::vector<std::string> a{"sox", "-V1", src, "-t", "raw", "-e", "signed", "-b", "16", "-L", "-",
                                   "remix", right ? "2" : "1", "trim", from, to};
        if (reverse) a.push_back("reverse");
        const ProcessResult p = RunProcess(a, true);
        EXPECT_EQ(p.ExitStatus, 0) << p.Output;
        std::vector<int16_t> v(p.Output.size() / 2);
        std::memcpy(v.data(), p.Output.data(), v.size() * 2);
        return v;
    };
    for (bool right : {false, true}) {
        const std::vector<int16_t> f = soxCut(right, "1000s", "=23050s", false);
        const std::vector<int16_t> r = soxCut(right, "60000s", "=90000s", true);
        std::vector<int16_t> expect = f;
        expect.resize(expect.size() + 88199, 0);
        expect.insert(expect.end(), r.begin(), r.end());
        for (int tempo : {Tempo85, Tempo70}) {
            expect.resize(expect.size() + 44099, 0);
            const std::vector<int16_t> slow = SlowedBySteps(r, tempo);
            expect.insert(expect.end(), slow.begin(), slow.end());
        }
        expect.resize(expect.size() + 44103, 0);
        EXPECT_EQ(SamplesOf(*dump, right), expect) << (right ? "right" : "left");
    }

    // Written as WAVE, sox reads the same samples back.
    const std::string out = RunDir + "/dump.wav";
    ASSERT_TRUE(WriteWaveFile(*dump, out));
    EXPECT_EQ(SoxInfo(out, "-c"), "2");
    EXPECT_EQ(SoxSamples({out}), Interleave(SamplesOf(*dump), SamplesOf(*dump, true)));

    // A reversal alone: its format, and the pause first.
    // Made again into the same arrays: only what this dump holds.
    AudioPart alone = *dump;
    ASSERT_TRUE(BuildDumpPart(AudioPart{}, rv, r85, r70, alone));
    EXPECT_EQ(alone.Channels, 2);
    EXPECT_EQ(alone.Length, dump->Length - org.Length);
    EXPECT_EQ(alone.Left[1], 0);
    EXPECT_EQ(alone.Left[88200], rv.Left[1]);
    EXPECT_FALSE(BuildDumpPart(AudioPart{}, AudioPart{}, r85, r70, alone));
    EXPECT_EQ(alone.Left[88200], rv.Left[1]) << "unchanged";

    // Ranges outside the file are refused and leave the part.
    AudioPart kept = org;
    EXPECT_FALSE(CollectBookmarkPart(doc, {"F", "", 2, 0, 10}, false, kept));
    EXPECT_FALSE(CollectBookmarkPart(doc, {"F", "", 2, 10, doc.WavWaveINos + 1}, false, kept));
    EXPECT_EQ(kept.Length, org.Length);
    EXPECT_EQ(DurationText(55125, 44100), "Duration: 1.250 Sec");
}
