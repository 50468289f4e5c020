// Every processing routine gives, on real files, exactly what the plain
// reference of its description gives (tests/dsp/ReferenceRoutines.h): for
// each file of a table (mono and stereo, 8- and 16-bit, several rates, made
// by sox and opened in place by the WAVE reader) and each channel, through
// the one-channel call and, for two channels, through the call that runs
// both at once.
#include "app/AppGlobals.h"
#include "dsp/ConvertBitFormat.h"
#include "dsp/DynamicCompressBuffer.h"
#include "dsp/EchoBuffer.h"
#include "dsp/FFTOrlinMod.h"
#include "dsp/FilterBands.h"
#include "dsp/PitchShiftBuffer.h"
#include "dsp/ResampleBuffer.h"
#include "dsp/ReverbBuffer.h"
#include "dsp/SilenceReduction.h"
#include "dsp/SineGenerate.h"
#include "formats/OpenSaveClass.h"
#include "platform/ChildProcess.h"
#include "platform/Paths.h"
#include "tests/dsp/DspaSupport.h"
#include "tests/dsp/ReferenceRoutines.h"
#include "tests/dsp/RoutineTestKit.h"
#include "tests/support/TestSupport.h"
#include <cstdio>
#include <gtest/gtest.h>
#include <cmath>
#include <tuple>

using namespace zv;

namespace {

// A file to make: rate, channel count and sample width.
struct FileCase {
    const char* Name;
    int32_t Rate, Channels, Bits;
};

// Speech-like pieces one after another: tones under a tremolo, a near silence,
// pink noise, and a full-scale square that clips; the right channel differs.
const FileCase Files[] = {
    {"44100 Hz stereo 16-bit", 44100, 2, 16},
    {"22050 Hz mono 8-bit", 22050, 1, 8},
    {"8000 Hz stereo 8-bit", 8000, 2, 8},
    {"48000 Hz mono 16-bit", 48000, 1, 16},
};

// The seconds where the file holds only noise (the pink noise piece).
constexpr double NoiseFrom = 2.1, NoiseSeconds = 0.8;

// Sets ErrTrap for each test; Make, Open and Check build, read and compare the files.
class SameResults : public dspa::RoutineFixture {
protected:
    void SetUp() override {
        dspa::RoutineFixture::SetUp();
        // Cleared again in TearDown.
        ErrTrap = true;
        // Points ZENTAVO_LIBDIR at the test executable's folder, overwriting any value already
        // set.
        setenv("ZENTAVO_LIBDIR", ExecutableFolder().c_str(), 1);
    }
    void TearDown() override {
        ErrTrap = false;
        dspa::RoutineFixture::TearDown();
    }

    // The file of a case, made once per test run.
    std::string Make(const FileCase& f) {
        const std::string dir = zvtest::FreshFolder("same");
        auto channel = [&](const std::string& path, double base) {
            // Each channel is 1.5 s of sines at base, 3 * base and 8 * base under a tremolo, then
            // 0.6 s of faint white noise, NoiseSeconds of pink noise and 0.4 s of a square at 1.4
            // * base. That is 3.3 s in all, and the pink noise starts at 1.5 + 0.6 = 2.1 s, the
            // value of NoiseFrom.
            const std::string b = std::to_string(base), b3 = std::to_string(base * 3), b8 = std::to_string(base * 8);
            return std::vector<std::string>{"sox", "-V1", "-D", "-n", "-r", std::to_string(f.Rate), "-b",
                                            std::to_string(f.Bits), "-c", "1", path, "synth", "1.5", "sine", b, "sine",
                                            "mix", b3, "sine", "mix", b8, "tremolo", "4", "60", "vol", "0.6", ":",
                                            "synth", "0.6", "whitenoise", "vol", "0.002", ":", "synth",
                                            std::to_string(NoiseSeconds), "pinknoise", "vol", "0.5", ":", "synth",
                                            "0.4", "square", std::to_string(base * 1.4), "vol", "0.99"};
        };
        const std::string left = dir + "/l.wav", right = dir + "/r.wav", out = dir + "/in.wav";
        // A mono file is written straight to in.wav with base 140; for stereo that base goes to
        // the left file.
        EXPECT_EQ(RunProcess(channel(f.Channels == 2 ? left : out, 140)).ExitStatus, 0);
        if (f.Channels == 2) {
            // The right channel uses base 190, and -M merges the two mono files into one
            // two-channel in.wav.
            EXPECT_EQ(RunProcess(channel(right, 190)).ExitStatus, 0);
            EXPECT_EQ(RunProcess({"sox", "-V1", "-M", left, right, out}).ExitStatus, 0);
        }
        return out;
    }

    // The file opened in place, its channels collected into carriers, and
    // their samples.
    struct Opened {
        // The document the file is opened into; its sample count and width come from the reader.
        FileMemoClass Doc;
        // One carrier per channel; In[1] stays unused for mono.
        BlockCarrBuffClass In[2];
        // The channels' samples as read, kept to feed the reference and to check that routines
        // leave their sources alone.
        ref::Samples X[2];
        int Channels = 0;
    };
    void Open(const FileCase& f, Opened& o) {
        ASSERT_TRUE(OpenSaveClass().FileLoadWave(o.Doc, Make(f)));
        ASSERT_EQ(o.Doc.WavFmtBits, f.Bits);
        o.Channels = f.Channels;
        // Collects samples 1 through the last of every channel into In[0] and In[1] in one pass.
        o.Doc.WaveCollectData(1, o.Doc.WavWaveINos, 0, o.In[0], o.In[1]);
        for (int c = 0; c < f.Channels; ++c) o.X[c] = dspa::Samples(o.In[c]);
    }

    // How a result is held against the reference's: exactly, unless a routine says otherwise.
    using Same = std::function<testing::AssertionResult(const ref::Samples& got, const ref::Samples& want)>;
    // The default comparison: equal sample for sample.
    static testing::AssertionResult Exactly(const ref::Samples& got, const ref::Samples& want) {
        if (got == want) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "differs from the reference";
    }

    // Each channel alone and, for two channels, both at once.
    template <class One, class Both>
    void Check(const FileCase& f, Opened& o, const std::function<ref::Samples(const ref::Samples&)>& reference,
               One one, Both both, const std::string& what, const Same& same = Exactly) {
        // Every failure below names the file and the setting.
        SCOPED_TRACE(std::string(f.Name) + ", " + what);
        ref::Samples expect[2];
        for (int c = 0; c < o.Channels; ++c) {
            // The reference is worked out once per channel and serves both the one-channel and the
            // two-channel call.
            expect[c] = reference(o.X[c]);
            // Each run writes into a fresh output carrier.
            BlockCarrBuffClass out;
            one(o.In[c], out);
            EXPECT_TRUE(same(dspa::Samples(out), expect[c])) << "channel " << c << " alone";
        }
        if (o.Channels == 2) {
            BlockCarrBuffClass l, r;
            // Both channels in one call must give the same as each channel alone.
            both(o.In[0], o.In[1], l, r);
            EXPECT_TRUE(same(dspa::Samples(l), expect[0])) << "left of both";
            EXPECT_TRUE(same(dspa::Samples(r), expect[1])) << "right of both";
        }
        // Every call above must leave the sources as they were.
        for (int c = 0; c < o.Channels; ++c) EXPECT_TRUE(dspa::Samples(o.In[c]) == o.X[c]) << "the source stays";
    }

    // The same for routines that hand their result over as a new buffer.
    using Made = std::unique_ptr<BlockCarrBuffClass>;
    // Moves the buffer a routine made into the caller's carrier; from must hold a buffer.
    static void Take(Made& from, BlockCarrBuffClass& to) { to = std::move(*from); }

    // Copies the levels into the LongList that FilterBands takes.
    static LongList Levels(const std::vector<int32_t>& v) {
        LongList l;
        for (int32_t x : v) l.Add(x);
        return l;
    }
};

// Runs each level set through FilterBands on every file, then checks the ten-band split of
// EqualizeBuffer band by band.
TEST_F(SameResults, BandFilters) {
    if (!zvtest::HaveProgram("sox")) GTEST_SKIP() << "sox missing";
    // Three level sets: ten bands with mixed signs, ten bands mostly at -50, and eight bands
    // falling from 50 to -38.
    const std::vector<std::vector<int32_t>> sets{{20, 10, 0, 7, 7, 7, 0, -10, -20, -30},
                                                 {-50, -50, -50, -50, 7, 7, 7, -50, -50, -50},
                                                 {50, 38, 25, 12, 0, -12, -25, -38}};
    for (const FileCase& f : Files) {
        Opened o;
        Open(f, o);
        for (const auto& levels : sets) {
            const LongList l = Levels(levels);
            // The routine is held against the Sum of the reference cascade.
            Check(f, o, [&](const ref::Samples& x) { return ref::BandCascade(x, f.Rate, f.Bits, levels).Sum; },
                  [&](BlockCarrBuffClass& in, BlockCarrBuffClass& out) { FilterBands(in, f.Rate, f.Bits, l, out, 1.0f); },
                  [&](BlockCarrBuffClass& a, BlockCarrBuffClass& b, BlockCarrBuffClass& oa, BlockCarrBuffClass& ob) {
                      FilterBands(a, b, f.Rate, f.Bits, l, oa, ob, 1.0f);
                  },
                  std::to_string(levels.size()) + " bands, first " + std::to_string(levels[0]));
        }
        // The ten band signals of EqualizeBuffer.
        SCOPED_TRACE(f.Name);
        // Ten levels of zero, for the reference of the band signals.
        const std::vector<int32_t> ten(10, 0);
        std::vector<BlockCarrBuffClass> both[2];
        // The two-channel equalizer runs once up front; its bands are checked inside the channel
        // loop.
        if (o.Channels == 2) EqualizeBuffer(o.In[0], o.In[1], f.Rate, f.Bits, 10, both[0], both[1], 1.0f, true);
        for (int c = 0; c < o.Channels; ++c) {
            const ref::Cascade expect = ref::BandCascade(o.X[c], f.Rate, f.Bits, ten);
            std::vector<BlockCarrBuffClass> alone;
            EqualizeBuffer(o.In[c], f.Rate, f.Bits, 10, alone, 1.0f, true);
            // Band signals are indexed 1 to 10.
            for (int b = 1; b <= 10; ++b) {
                EXPECT_TRUE(dspa::Samples(alone[b]) == expect.Bands[b]) << "channel " << c << " band " << b;
                if (o.Channels == 2) {
                    EXPECT_TRUE(dspa::Samples(both[c][b]) == expect.Bands[b]) << "both, channel " << c << " band " << b;
                }
            }
        }
    }
}

// Runs each setting through ResampleBuffer with one and two channels and compares it exactly with
// ref::Resample.
TEST_F(SameResults, Resample) {
    if (!zvtest::HaveProgram("sox")) GTEST_SKIP() << "sox missing";
    // Steady 150 % and 50 %, a glide from 73.3 % to 141 %, and the ratio 22050 to 44100 as a
    // percentage.
    const std::pair<double, double> settings[] = {{150, 150}, {50, 50}, {73.3, 141.0}, {100.0 * 22050 / 44100, 100.0 * 22050 / 44100}};
    for (const FileCase& f : Files) {
        Opened o;
        Open(f, o);
        for (const auto& setting : settings) {
            const double from = setting.first, to = setting.second;
            Check(f, o, [&](const ref::Samples& x) { return ref::Resample(x, f.Bits, from, to); },
                  [&](BlockCarrBuffClass& in, BlockCarrBuffClass& out) { ResampleBuffer(in, f.Bits, from, to, out, 1.0f); },
                  [&](BlockCarrBuffClass& a, BlockCarrBuffClass& b, BlockCarrBuffClass& oa, BlockCarrBuffClass& ob) {
                      ResampleBuffer(a, b, f.Bits, from, to, oa, ob, 1.0f);
                  },
                  std::to_string(from) + " % to " + std::to_string(to) + " %");
        }
    }
}

// Compares PitchShiftBuffer with ref::PitchShift for two factors.
TEST_F(SameResults, PitchShift) {
    if (!zvtest::HaveProgram("sox")) GTEST_SKIP() << "sox missing";
    for (const FileCase& f : Files) {
        Opened o;
        Open(f, o);
        // An octave up and five semitones down; results are held to RarelyOneStepOff instead of
        // exact equality.
        for (float factor : {2.0f, static_cast<float>(std::pow(2.0, -5 / 12.0))}) {
            Check(f, o, [&](const ref::Samples& x) { return ref::PitchShift(x, f.Bits, factor, f.Rate); },
                  [&](BlockCarrBuffClass& in, BlockCarrBuffClass& out) { PitchShiftBuffer(in, f.Bits, factor, f.Rate, out, 1.0f); },
                  [&](BlockCarrBuffClass& a, BlockCarrBuffClass& b, BlockCarrBuffClass& oa, BlockCarrBuffClass& ob) {
                      PitchShiftBuffer(a, b, f.Bits, factor, f.Rate, oa, ob, 1.0f);
                  },
                  "factor " + std::to_string(factor), dspa::RarelyOneStepOff);
        }
    }
}

// For two block sizes, takes a noise profile from the pink noise piece and then filters the whole
// file with it.
TEST_F(SameResults, NoiseFilter) {
    if (!zvtest::HaveProgram("sox")) GTEST_SKIP() << "sox missing";
    for (const FileCase& f : Files) {
        Opened o;
        Open(f, o);
        for (int32_t n : {1024, 2048}) {
            // The profile of the pink noise piece of the left channel.
            const int32_t from = static_cast<int32_t>(NoiseFrom * f.Rate), count = static_cast<int32_t>(NoiseSeconds * f.Rate);
            const ref::Samples noise(o.X[0].begin() + from, o.X[0].begin() + from + count);
            BlockCarrBuffClass carrier = dspa::Carrier(noise);
            // NoiseFilterApply takes no profile argument while the reference filters with this
            // profile, so the profile is made before each check.
            NoiseProfileMake(n, carrier, f.Bits, f.Rate);
            const std::vector<float> profile = ref::NoiseProfile(noise, n);
            // The routine's profile must equal the reference's exactly.
            ASSERT_TRUE(NoiseProfile == profile) << f.Name << ", the profile of " << n;
            Check(f, o, [&](const ref::Samples& x) { return ref::NoiseFilter(x, profile, f.Bits); },
                  [&](BlockCarrBuffClass& in, BlockCarrBuffClass& out) { NoiseFilterApply(in, out, 1.0f); },
                  [&](BlockCarrBuffClass& a, BlockCarrBuffClass& b, BlockCarrBuffClass& oa, BlockCarrBuffClass& ob) {
                      NoiseFilterApply(a, b, oa, ob, 1.0f);
                  },
                  "blocks of " + std::to_string(n));
        }
    }
}

// Compares ConvertBitFormat with ref::BitFormat.
TEST_F(SameResults, BitFormat) {
    if (!zvtest::HaveProgram("sox")) GTEST_SKIP() << "sox missing";
    for (const FileCase& f : Files) {
        Opened o;
        Open(f, o);
        // Each file is converted to the other width, 16 to 8 or 8 to 16.
        const int32_t to = f.Bits == 16 ? 8 : 16;
        Check(f, o, [&](const ref::Samples& x) { return ref::BitFormat(x, f.Bits, to); },
              [&](BlockCarrBuffClass& in, BlockCarrBuffClass& out) {
                  std::unique_ptr<BlockCarrBuffClass> r;
                  int32_t t = to;
                  ConvertBitFormat(in, f.Bits, r, t, 1.0f);
                  // The new buffer replaces the output carrier's contents.
                  out = std::move(*r);
              },
              [&](BlockCarrBuffClass& a, BlockCarrBuffClass& b, BlockCarrBuffClass& oa, BlockCarrBuffClass& ob) {
                  std::unique_ptr<BlockCarrBuffClass> ra, rb;
                  int32_t t = to;
                  ConvertBitFormat(a, b, f.Bits, ra, rb, t, 1.0f);
                  oa = std::move(*ra);
                  ob = std::move(*rb);
              },
              "to " + std::to_string(to) + " bits");
    }
}

// Compares EchoBuffer with the two-stage echo reference for three hi-fi percentages.
TEST_F(SameResults, Echoes) {
    if (!zvtest::HaveProgram("sox")) GTEST_SKIP() << "sox missing";
    // Every call draws the same delays.
    zvtest::ScriptedRandom draws({0.3f});
    // The one scripted value repeats for every draw; it stands in for the fixture's generator
    // until SetRandom(nullptr) at the end.
    SetRandom(&draws);
    for (const FileCase& f : Files) {
        Opened o;
        Open(f, o);
        for (int32_t hiFi : {100, 60, 140}) {
            EchoParamsType p;   // 0.08 s, 0.06 s, 5 echoes, 80 %, 10 %
            p.HiFiPercent = hiFi;
            // The table for the reference, made from the same repeated draw as the routine calls.
            const EchoTable t = EchoTableMake(p, f.Rate, draws);
            // The reference first makes the echo signals, then mixes them with the source over the
            // source's length.
            Check(f, o, [&](const ref::Samples& x) { return ref::EchoMix(ref::EchoSignals(x, t, f.Rate, f.Bits, hiFi), t, x.size(), f.Bits); },
                  [&](BlockCarrBuffClass& in, BlockCarrBuffClass& out) {
                      Made r;
                      EchoBuffer(in, f.Rate, f.Bits, p, r, 1.0f);
                      Take(r, out);
                  },
                  [&](BlockCarrBuffClass& a, BlockCarrBuffClass& b, BlockCarrBuffClass& oa, BlockCarrBuffClass& ob) {
                      Made ra, rb;
                      EchoBuffer(a, b, f.Rate, f.Bits, p, ra, rb, 1.0f);
                      Take(ra, oa);
                      Take(rb, ob);
                  },
                  "hi-fi " + std::to_string(hiFi));
        }
    }
    SetRandom(nullptr);
}

// Compares ReverbBuffer for two duration and density pairs, then DynamicCompressBuffer for two
// window, target and cut settings.
TEST_F(SameResults, ReverbAndDynamics) {
    if (!zvtest::HaveProgram("sox")) GTEST_SKIP() << "sox missing";
    // Every call draws the same taps.
    zvtest::ScriptedRandom draws({0.35f});
    SetRandom(&draws);
    for (const FileCase& f : Files) {
        Opened o;
        Open(f, o);
        for (const auto& setting : {std::pair{0.3f, 30}, std::pair{1.2f, 90}}) {
            const float duration = setting.first;
            const int density = setting.second;
            // Taps for the reference, made with the same repeated draw of 0.35 that each routine
            // call gets.
            const ReverbTaps taps = ReverbTapsMake(f.Rate, duration, density, draws);
            Check(f, o, [&](const ref::Samples& x) { return ref::Reverb(x, taps, f.Bits); },
                  [&](BlockCarrBuffClass& in, BlockCarrBuffClass& out) {
                      Made r;
                      ReverbBuffer(in, f.Rate, f.Bits, duration, density, r, 1.0f);
                      Take(r, out);
                  },
                  [&](BlockCarrBuffClass& a, BlockCarrBuffClass& b, BlockCarrBuffClass& oa, BlockCarrBuffClass& ob) {
                      Made ra, rb;
                      ReverbBuffer(a, b, f.Rate, f.Bits, duration, density, ra, rb, 1.0f);
                      Take(ra, oa);
                      Take(rb, ob);
                  },
                  "reverb " + std::to_string(duration) + " s");
        }
        for (const auto& setting : {std::tuple{0.3f, 100, 3}, std::tuple{1.5f, 180, 0}}) {
            const float window = std::get<0>(setting);
            const int target = std::get<1>(setting), cut = std::get<2>(setting);
            // Window length in samples, rounded by CLng: 0.3 s at 44100 Hz is 13230.
            const int32_t w = CLng(static_cast<double>(window) * f.Rate);
            // The reference gets target and cut through DynamicLevel for the file's width, while
            // the routine is given the plain values.
            Check(f, o, [&](const ref::Samples& x) { return ref::Dynamics(x, w, DynamicLevel(target, f.Bits), DynamicLevel(cut, f.Bits), f.Bits); },
                  [&](BlockCarrBuffClass& in, BlockCarrBuffClass& out) {
                      Made r;
                      DynamicCompressBuffer(in, f.Rate, f.Bits, window, target, cut, r, 1.0f);
                      Take(r, out);
                  },
                  [&](BlockCarrBuffClass& a, BlockCarrBuffClass& b, BlockCarrBuffClass& oa, BlockCarrBuffClass& ob) {
                      Made ra, rb;
                      DynamicCompressBuffer(a, b, f.Rate, f.Bits, window, target, cut, ra, rb, 1.0f);
                      Take(ra, oa);
                      Take(rb, ob);
                  },
                  "dynamics " + std::to_string(window) + " s");
        }
    }
    SetRandom(nullptr);
}

// Runs SilenceDeleteRun per channel and SilenceBalanceRun for stereo, then SineGenerate with one
// and two outputs.
TEST_F(SameResults, SilenceAndSine) {
    if (!zvtest::HaveProgram("sox")) GTEST_SKIP() << "sox missing";
    struct Cut {
        double Volume, Duration;
        int32_t Style;
        double Fixed, Percent, Min, Max;
    };
    // Three cuts: style 1 with a fixed value of 0.2, style 2 with percent 0.3 between 0.02 and
    // 0.25, and style 1 with all of these zero.
    const Cut cuts[] = {{0.01, 0.1, 1, 0.2, 0, 0, 0}, {0.05, 0.05, 2, 0, 0.3, 0.02, 0.25}, {0.02, 0.3, 1, 0, 0, 0, 0}};
    for (const FileCase& f : Files) {
        SCOPED_TRACE(f.Name);
        Opened o;
        Open(f, o);
        for (const Cut& c : cuts) {
            // The reference values are worked out once per cut and serve every channel and the
            // balanced run.
            const ref::SilenceValues v = ref::Silence(f.Bits, f.Rate, c.Volume, c.Duration, c.Style, c.Fixed, c.Percent, c.Min, c.Max);
            for (int ch = 0; ch < o.Channels; ++ch) {
                Made r;
                SilenceDeleteRun(o.In[ch], f.Bits, f.Rate, c.Volume, c.Duration, c.Style, c.Fixed, c.Percent, c.Min, c.Max, r, 1.0f);
                // Each channel alone must match the reference run on that channel only.
                EXPECT_TRUE(dspa::Samples(*r) == ref::DeleteSilence({o.X[ch]}, v)[0]) << "style " << c.Style << ", channel " << ch;
            }
            if (o.Channels == 2) {
                Made l, r;
                // The balanced call takes both channels together, and its reference works on the
                // pair.
                SilenceBalanceRun(o.In[0], o.In[1], f.Bits, f.Rate, c.Volume, c.Duration, c.Style, c.Fixed, c.Percent, c.Min,
                                  c.Max, l, r, 1.0f);
                const auto expect = ref::DeleteSilence({o.X[0], o.X[1]}, v);
                EXPECT_TRUE(dspa::Samples(*l) == expect[0]) << "style " << c.Style << ", balanced left";
                EXPECT_TRUE(dspa::Samples(*r) == expect[1]) << "style " << c.Style << ", balanced right";
            }
        }
        // A glide over the file's length, one channel and both.
        const int32_t n = o.Doc.WavWaveINos;
        // Amplitude 22937, gliding from 100 to 4000 at the file's rate.
        const ref::Samples tone = ref::Sine(n, 22937, 100, 4000, f.Rate);
        Made one, l, r;
        SineGenerate(one, n, 22937, 100, 4000, f.Rate, 1.0f);
        // Both channels of the two-channel call must equal the one-channel tone.
        SineGenerate(l, r, n, 22937, 100, 4000, f.Rate, 1.0f);
        EXPECT_TRUE(dspa::Samples(*one) == tone);
        EXPECT_TRUE(dspa::Samples(*l) == tone);
        EXPECT_TRUE(dspa::Samples(*r) == tone);
    }
}

} // namespace
