/*
 * Checks the pitch shifter library's block export and its caller-owned stream exports, and the
 * buffer routines PitchShiftBuffer, ResampleBuffer and TimeStretchBuffer, against the ref routines
 * and against stored sample hashes. FreshShifter gives each block-export test a newly loaded copy
 * of the library, so its per-process stream starts from zero, and ToneBlock supplies the
 * 8192-sample blocks fed to it in turn. The buffer tests run under RoutineFixture and first point
 * ZENTAVO_LIBDIR at the executable's folder. The stream tests feed the same input in uneven
 * pieces, with ForEachOnThreads lent or not, and require the same samples either way.
 */
#include "dsp/FFTOrlinMod.h"
#include "dsp/PitchShiftBuffer.h"
#include "dsp/ResampleBuffer.h"
#include "platform/DynLib.h"
#include "platform/Paths.h"
#include "tests/dsp/DspaSupport.h"
#include "tests/dsp/ReferenceRoutines.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <iterator>
#include <thread>

using namespace zv;

namespace {

namespace fs = std::filesystem;

// The library keeps one stream per process image. A private copy under another
// name is a separate image with its state as fresh as after loading.
class FreshShifter {
public:
    // The static counter gives each copy its own file name, so copy_file, which by default fails
    // when the target already exists, always writes a new file, and the loader maps it as a
    // separate image instead of reusing one already loaded.
    FreshShifter() {
        static int n = 0;
        Path = zvtest::FreshFolder("shifter") + "/libShifterCopy" + std::to_string(++n) + ".so";
        fs::copy_file(ProgramLibraryPath("KorvantaService5"), Path);
        if (Lib.Load(Path)) Shift = Lib.Fn<PitchShiftService>("Service01");
    }
    DynLib Lib;
    // Stays null when Load fails; every test asserts on it and prints Lib.Error() before calling
    // through it.
    PitchShiftService Shift = nullptr;
    std::string Path;
};

using Block = std::vector<int16_t>;

// Always 8192 samples. first is the absolute index of the block's first sample, so blocks made
// with first = k * 8192 join without a phase jump; at amplitude 8000 the samples swing between
// -8000 and 8000.
Block ToneBlock(int first, double hz, double rate, double amplitude) {
    Block b(8192);
    for (int i = 0; i < 8192; ++i)
        b[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * (first + i) / rate)));
    return b;
}

// The fixture supplies the Ui whose Bar.Writes the progress check reads.
class PitchShift : public dspa::RoutineFixture {};

} // namespace

// Rows ending in 0 must be refused and leave the block as it was; rows ending in 1 must be
// accepted. Factors 0.5 and 2.0 pass while 0.49, 2.01 and NaN fail, a zero or negative rate fails,
// and frames 100 and 1000 fail while 0, 32 and 8192 pass.
TEST(PitchShifterLibrary, RefusedArgumentsLeaveTheSamplesUntouched) {
    FreshShifter lib;
    ASSERT_NE(lib.Shift, nullptr) << lib.Lib.Error();
    struct Case { float Factor; int32_t Rate, Frame; int32_t Result; };
    const Case cases[] = {
        {0.49f, 44100, 512, 0}, {2.01f, 44100, 512, 0}, {1.0f, 44100, 100, 0}, {1.0f, 44100, 1000, 0},
        {1.0f, 0, 512, 0},      {1.0f, -8000, 512, 0},  {NAN, 44100, 512, 0},
        {0.5f, 44100, 512, 1},  {2.0f, 44100, 512, 1},  {1.0f, 44100, 0, 1},   {1.0f, 44100, 32, 1},
        {1.0f, 44100, 8192, 1},
    };
    for (const Case& c : cases) {
        // A fresh tone for every row, so a block changed by an accepted call does not become the
        // next row's input.
        Block b = ToneBlock(0, 440, 44100, 8000);
        const Block before = b;
        EXPECT_EQ(lib.Shift(c.Factor, c.Rate, c.Frame, b.data()), c.Result) << c.Factor << " " << c.Rate << " " << c.Frame;
        if (c.Result == 0) {
            EXPECT_EQ(b, before);
        }
    }
    // A null sample pointer is refused as well.
    EXPECT_EQ(lib.Shift(1.0f, 44100, 512, nullptr), 0);
}

// With frame 512 the reference stream's Rover starts at 512 - 32 = 480 and its first frame runs
// only after 32 samples, so those first outputs come from the zeroed OutFifo. At factor 1 the
// input is scaled by min(1, 0.6) = 0.6 and the output by 0.8 / 0.6, leaving a net 0.8.
TEST(PitchShifterLibrary, FirstOutputsAfterLoadingAreSilentThenTheInputComesBackAtGainPointEight) {
    FreshShifter lib;
    ASSERT_NE(lib.Shift, nullptr) << lib.Lib.Error();
    const double rate = 44100;
    std::vector<int16_t> in, out;
    for (int k = 0; k < 6; ++k) {
        Block b = ToneBlock(k * 8192, 440, rate, 10000);
        in.insert(in.end(), b.begin(), b.end());
        ASSERT_EQ(lib.Shift(1.0f, static_cast<int32_t>(rate), 512, b.data()), 1);
        if (k == 0) {
            for (int i = 0; i < 32; ++i) ASSERT_EQ(b[i], 0) << i;
        }
        out.insert(out.end(), b.begin(), b.end());
    }
    // The output follows the input at 0.8 of its level, one frame late: a
    // sample leaves once the last frame holding it has been added up.
    const size_t lag = 512;
    // num / den is the least-squares gain of out against the input delayed by lag; the first 8192
    // outputs are left out, so the silent start and the build-up of the overlapping frames do not
    // pull it down.
    double num = 0, den = 0, err = 0, ref = 0;
    for (size_t j = 8192; j < out.size(); ++j) {
        num += static_cast<double>(out[j]) * in[j - lag];
        den += static_cast<double>(in[j - lag]) * in[j - lag];
    }
    const double gain = num / den;
    EXPECT_NEAR(gain, 0.8, 0.02);
    // The residual after removing gain times the delayed input must stay under 1% of the output's
    // energy.
    for (size_t j = 8192; j < out.size(); ++j) {
        const double d = out[j] - gain * in[j - lag];
        err += d * d;
        ref += static_cast<double>(out[j]) * out[j];
    }
    EXPECT_LT(err / ref, 0.01) << "aligned at the stated lag";
    // Output is clamped to ±32767, so -32768 never appears.
    for (int16_t v : out) ASSERT_GE(v, -32767);
}

// The block export keeps its one stream for the process, frame by frame as
// described, whatever factor and rate each call brings.
TEST(PitchShifterLibrary, BlocksGiveWhatTheDescribedStreamGives) {
    FreshShifter lib;
    ASSERT_NE(lib.Shift, nullptr) << lib.Lib.Error();
    // One reference stream serves all five calls, as the library has one stream per process. The
    // calls change factor and rate between blocks and call 3 is silence, so what earlier calls
    // left in the FIFOs and phase sums must carry over sample for sample.
    ref::PitchStream stream(512);
    const std::pair<float, int32_t> calls[] = {{2.0f, 44100}, {0.5f, 8000}, {1.33f, 22050}, {2.0f, 44100}, {0.71f, 48000}};
    int k = 0;
    for (auto [factor, rate] : calls) {
        Block b = k == 3 ? Block(8192, 0) : ToneBlock(k * 8192, 310 + 40 * k, rate, 9000);
        Block expect = b;
        ASSERT_EQ(lib.Shift(factor, rate, 512, b.data()), 1);
        stream.Shift(factor, rate, expect.data(), 8192);
        EXPECT_EQ(b, expect) << "call " << k;
        ++k;
    }
}

TEST(PitchShifterLibrary, FactorTwoDoublesTheFrequency) {
    FreshShifter lib;
    ASSERT_NE(lib.Shift, nullptr) << lib.Lib.Error();
    std::vector<int16_t> out;
    for (int k = 0; k < 4; ++k) {
        Block b = ToneBlock(k * 8192, 440, 44100, 10000);
        ASSERT_EQ(lib.Shift(2.0f, 44100, 512, b.data()), 1);
        out.insert(out.end(), b.begin(), b.end());
    }
    EXPECT_NEAR(dspa::PeakFrequency(out, 16384, 8192, 44100, 300, 1200), 880, 3);
}

// 2^(12/12) is a factor of exactly 2.0. The length 2 * 44100 + 1234 = 89434 makes 11 blocks, the
// last one partial and starting at 1-based sample 8192 * 10 + 1 = 81921, so the bar's last write
// is 81921 / 89434 times the 1.0 passed last.
TEST_F(PitchShift, TwelveKeysUpMovesA440ToneTo880AndKeepsTheLength) {
    // The routine looks for the library in ZENTAVO_LIBDIR, here the folder holding the test
    // executable.
    setenv("ZENTAVO_LIBDIR", ExecutableFolder().c_str(), 1);
    const int32_t rate = 44100;
    const auto x = dspa::Tone(static_cast<size_t>(rate) * 2 + 1234, 440, rate, 12000);
    BlockCarrBuffClass in = dspa::Carrier(x), out;
    PitchShiftBuffer(in, 16, static_cast<float>(std::pow(2.0, 12 / 12.0)), rate, out, 1.0f);
    ASSERT_EQ(out.WaveINos, static_cast<int32_t>(x.size()));
    const auto y = dspa::Samples(out);
    EXPECT_NEAR(dspa::PeakFrequency(y, 30000, 8192, rate, 300, 1200), 880, 3);
    EXPECT_NEAR(dspa::PeakFrequency(x, 30000, 8192, rate, 300, 1200), 440, 3);
    EXPECT_TRUE(dspa::Samples(in) == x);
    ASSERT_FALSE(Ui.Bar.Writes.empty());
    EXPECT_FLOAT_EQ(Ui.Bar.Writes.back(), static_cast<float>(1.0 * (1 + 8192 * 10) / x.size()));
}

TEST_F(PitchShift, LengthIsKeptAcrossBlockBorders) {
    setenv("ZENTAVO_LIBDIR", ExecutableFolder().c_str(), 1);
    // Lengths around one 8192-sample block, plus 3, the shortest length that is shifted instead of
    // copied.
    for (int32_t n : {3, 8191, 8192, 8193, 20000}) {
        BlockCarrBuffClass in = dspa::Carrier(dspa::Noise(static_cast<size_t>(n), 5000, static_cast<uint32_t>(n))), out;
        PitchShiftBuffer(in, 16, 0.75f, 22050, out, 1.0f);
        EXPECT_EQ(out.WaveINos, n);
    }
}

TEST_F(PitchShift, ShortInputsComeBackAsCopies) {
    // Inputs of one and two samples, under the three that shifting needs, must come back
    // unchanged, the extreme values included.
    for (std::vector<int16_t> x : {std::vector<int16_t>{123}, std::vector<int16_t>{-32768, 32767}}) {
        BlockCarrBuffClass in = dspa::Carrier(x), out;
        PitchShiftBuffer(in, 16, 2.0f, 44100, out, 1.0f);
        EXPECT_EQ(dspa::Samples(out), x);
    }
}

TEST_F(PitchShift, EightBitAudioStaysInItsRange) {
    setenv("ZENTAVO_LIBDIR", ExecutableFolder().c_str(), 1);
    std::vector<int16_t> x(30000);
    // A square wave at the 8-bit extremes, 40 samples high then 40 low, pushes the 8-bit scaling
    // up to its limits.
    for (size_t i = 0; i < x.size(); ++i) x[i] = (i / 40) % 2 ? int16_t(-128) : int16_t(127);
    BlockCarrBuffClass in = dspa::Carrier(x), out;
    PitchShiftBuffer(in, 8, 0.5f, 8000, out, 1.0f);
    const auto [lo, hi] = dspa::Extremes(dspa::Samples(out));
    EXPECT_GE(lo, -128);
    EXPECT_LE(hi, 127);
    EXPECT_GT(hi, 20) << "the audio did come through";
}

TEST_F(PitchShift, TheLeadInFlushesTheOtherChannel) {
    setenv("ZENTAVO_LIBDIR", ExecutableFolder().c_str(), 1);
    BlockCarrBuffClass left = dspa::Carrier(dspa::Tone(40000, 440, 44100, 30000)), right = dspa::Carrier(std::vector<int16_t>(40000, 0));
    BlockCarrBuffClass leftOut, rightOut;
    // The silent channel is shifted right after the loud one and must come out within ±1, so
    // nothing the first call left in the library's stream may reach the second channel's output.
    PitchShiftBuffer(left, 16, 1.5f, 44100, leftOut, 0.5f);
    PitchShiftBuffer(right, 16, 1.5f, 44100, rightOut, 0.5f);
    for (int16_t v : dspa::Samples(rightOut)) ASSERT_LE(std::abs(v), 1);
}

TEST_F(PitchShift, MissingLibraryIsARunTimeErrorAndTheOutputKeepsItsLength) {
    // The library, once found, stays loaded for the process; look for a missing
    // one in a child that starts afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the child in a freshly started copy of the test binary, and the
    // empty folder gives the library search nothing to find.
    const std::string empty = zvtest::FreshFolder("nolib");
    auto shiftWithoutLibrary = [&] {
        setenv("ZENTAVO_LIBDIR", empty.c_str(), 1);
        BlockCarrBuffClass in = dspa::Carrier(dspa::Noise(10000, 1000, 1)), out;
        // The child exits 0 only when the call throws VbError with vbErrFileNotFound and out
        // already holds all 10000 samples; any other outcome, returning without an error included,
        // exits 1.
        int code = 1;
        try {
            PitchShiftBuffer(in, 16, 1.5f, 44100, out, 1.0f);
        } catch (const VbError& e) {
            if (e.Number == vbErrFileNotFound && out.WaveINos == 10000) code = 0;
        }
        std::exit(code);
    };
    EXPECT_EXIT(shiftWithoutLibrary(),
        ::testing::ExitedWithCode(0), "");
}

namespace {

// Threads lent to a stream: every task on a thread of its own.
void ForEachOnThreads(void*, int32_t count, void (*task)(void*, int32_t), void* arg) {
    // Each task gets its index and its own thread, and all are joined before returning, so every
    // task has finished when the stream's call continues.
    std::vector<std::thread> threads;
    for (int32_t i = 0; i < count; ++i) threads.emplace_back(task, arg, i);
    for (std::thread& t : threads) t.join();
}

} // namespace

// A stream of the caller's own gives what the described stream gives, for
// factors that land one or two analysis bins on a synthesis bin, frame sizes
// from the smallest to the largest, fed in pieces of any length across the
// library's batches, with threads lent or not: the same samples either way.
TEST_F(PitchShift, OwnStreamsGiveWhatTheDescribedStreamGives) {
    setenv("ZENTAVO_LIBDIR", ExecutableFolder().c_str(), 1);
    const PitchShifterStreams& lib = PitchShifterStreamExports();
    const PitchShifterWorkers threads{nullptr, ForEachOnThreads};
    struct Case { float Factor; int32_t Rate, Frame; size_t Length; };
    const Case cases[] = {
        {0.5f, 44100, 512, 200000},  {2.0f, 44100, 512, 200000}, {0.71f, 22050, 512, 150000},
        {1.0f, 8000, 512, 100000},   {1.33f, 48000, 2048, 200000}, {0.5f, 11025, 32, 60000},
        {1.9f, 44100, 8192, 150000}, {0.6f, 44100, 1024, 150000},
    };
    // Piece sizes are taken in turn and cut at the end, so pieces cross every internal batch
    // border in different places.
    const size_t pieces[] = {1, 777, 8192, 70000, 100000};
    for (const Case& c : cases) {
        SCOPED_TRACE("factor " + std::to_string(c.Factor) + ", frame " + std::to_string(c.Frame));
        std::vector<int16_t> x = dspa::Noise(c.Length, 3000, static_cast<uint32_t>(c.Frame));
        const std::vector<int16_t> tone = dspa::Tone(c.Length, 310, c.Rate, 9000);
        // Noise plus a 310 Hz tone, with the stretch from length / 3 to length / 2 set to zero so
        // that silence inside the stream is covered too.
        for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<int16_t>(x[i] + tone[i]);
        std::fill(x.begin() + static_cast<std::ptrdiff_t>(c.Length / 3), x.begin() + static_cast<std::ptrdiff_t>(c.Length / 2), int16_t{0});
        std::vector<int16_t> expect = x;
        // The expectation comes from one reference stream run over the whole buffer in a single
        // call.
        ref::PitchStream(c.Frame).Shift(c.Factor, c.Rate, expect.data(), static_cast<int32_t>(expect.size()));
        std::vector<int16_t> got[2] = {x, x};
        for (int lend = 0; lend < 2; ++lend) {
            void* stream = lib.New(c.Factor, c.Rate, c.Frame);
            ASSERT_NE(stream, nullptr);
            for (size_t at = 0, k = 0; at < x.size(); ++k) {
                // For length 200000 the pieces are 1, 777, 8192, 70000, 100000, which total
                // 178970, then 1, 777 and 8192, and a last piece cut from 70000 down to the
                // remaining 12060.
                const size_t n = std::min(pieces[k % std::size(pieces)], x.size() - at);
                ASSERT_EQ(lib.Run(stream, got[lend].data() + at, static_cast<int32_t>(n), lend ? &threads : nullptr), 1);
                at += n;
            }
            lib.Free(stream);
        }
        // Threads lent or not must match exactly, while the match against the reference is judged
        // with dspa::RarelyOneStepOff instead of equality.
        EXPECT_TRUE(got[0] == got[1]) << "threads lent or not";
        EXPECT_TRUE(dspa::RarelyOneStepOff(got[0], expect));
    }
}

namespace {

// FNV-1a over the samples' bytes.
uint64_t SamplesHash(const std::vector<int16_t>& v) {
    uint64_t h = 1469598103934665603ull;
    for (int16_t s : v)
        for (int shift : {0, 8}) {
            h ^= static_cast<uint16_t>(s) >> shift & 0xFF;
            h *= 1099511628211ull;
        }
    return h;
}

// Noise plus tones at 180 and 2300 Hz, with the stretch from n / 3 to n / 2 silenced; the same
// seed gives the same samples each run.
std::vector<int16_t> SpeechLike(size_t n, double rate, uint32_t seed) {
    std::vector<int16_t> x = dspa::Noise(n, 2500, seed);
    const std::vector<int16_t> low = dspa::Tone(n, 180, rate, 9000), high = dspa::Tone(n, 2300, rate, 4000);
    for (size_t i = 0; i < n; ++i) x[i] = static_cast<int16_t>(x[i] + low[i] + high[i]);
    std::fill(x.begin() + static_cast<std::ptrdiff_t>(n / 3), x.begin() + static_cast<std::ptrdiff_t>(n / 2), int16_t{0});
    return x;
}

} // namespace

// The samples a stream of the caller's own makes do not change when the work
// behind them is rearranged: hashes of what they were, for the factors that
// time stretch (0.5) and the pitch commands use, at several frame sizes.
TEST_F(PitchShift, OwnStreamsGiveTheSamplesTheyGaveBefore) {
    setenv("ZENTAVO_LIBDIR", ExecutableFolder().c_str(), 1);
    const PitchShifterStreams& lib = PitchShifterStreamExports();
    const PitchShifterWorkers threads{nullptr, ForEachOnThreads};
    struct Case { float Factor; int32_t Rate, Frame; size_t Length; uint64_t Hash; };
    const Case cases[] = {
        {0.5f, 44100, 512, 300000, 13348995199654191796ull},  {2.0f, 44100, 512, 300000, 13149574702575565769ull},
        {0.71f, 22050, 512, 150000, 4153984337050079054ull},  {1.33f, 48000, 2048, 200000, 14695237922622377611ull},
        {0.5f, 11025, 32, 60000, 4493539273922527681ull},     {0.5f, 44100, 1024, 150000, 10620090284794060488ull},
        {0.5f, 44100, 2048, 150000, 6160391512608610491ull},  {1.5f, 44100, 256, 100000, 7175398989932454125ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("factor " + std::to_string(c.Factor) + ", frame " + std::to_string(c.Frame));
        // The seed mixes frame and rate, so the 512-sample frame at 44100 Hz uses seed 44612.
        const std::vector<int16_t> x = SpeechLike(c.Length, c.Rate, static_cast<uint32_t>(c.Frame + c.Rate));
        for (int lend = 0; lend < 2; ++lend) {
            std::vector<int16_t> y = x;
            void* stream = lib.New(c.Factor, c.Rate, c.Frame);
            ASSERT_NE(stream, nullptr);
            for (size_t at = 0; at < y.size();) {
                // Pieces of 131072 + 7 samples without threads and 50000 with them; both runs are
                // checked against the same hash, so neither the split nor the threads may change a
                // sample.
                const size_t n = std::min<size_t>(lend ? 50000 : 131072 + 7, y.size() - at);
                ASSERT_EQ(lib.Run(stream, y.data() + at, static_cast<int32_t>(n), lend ? &threads : nullptr), 1);
                at += n;
            }
            lib.Free(stream);
            // On a mismatch the actual hash is printed in hex.
            EXPECT_EQ(SamplesHash(y), c.Hash) << std::hex << SamplesHash(y);
        }
    }
}

// Time stretch's two steps on both channels, as the command runs them.
TEST_F(PitchShift, TimeStretchGivesTheSamplesItGaveBefore) {
    setenv("ZENTAVO_LIBDIR", ExecutableFolder().c_str(), 1);
    const size_t n = 250000;
    BlockCarrBuffClass l = dspa::Carrier(SpeechLike(n, 44100, 11)), r = dspa::Carrier(SpeechLike(n, 44100, 12));
    struct Case { double Percent; float Factor; uint64_t Left, Right; };
    const Case cases[] = {
        {50, 0.5f, 11417030827833227716ull, 15544634343069128723ull},
        {200, 2.0f, 234705957618446581ull, 12356617585928798176ull},
        {80, 0.8f, 4802767299238608793ull, 11599722691483551460ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Percent);
        BlockCarrBuffClass tl, tr, ol, orr;
        // The two steps as the command runs them: resample both channels, then pitch shift both by
        // Percent / 100.
        ResampleBuffer(l, r, 16, c.Percent, c.Percent, tl, tr, 0.3f);
        PitchShiftBuffer(tl, tr, 16, c.Factor, 44100, ol, orr, 0.7f);
        EXPECT_EQ(SamplesHash(dspa::Samples(ol)), c.Left) << std::hex << SamplesHash(dspa::Samples(ol));
        EXPECT_EQ(SamplesHash(dspa::Samples(orr)), c.Right) << std::hex << SamplesHash(dspa::Samples(orr));
        // In one pass, the resampler's output shifted as it comes: both channels, and one alone.
        BlockCarrBuffClass both[2], alone;
        BlockCarrBuffClass* in[2] = {&l, &r};
        BlockCarrBuffClass* out[2] = {&both[0], &both[1]};
        // Both channels in one call must give exactly the hashes of the two-step path.
        TimeStretchBuffer(in, 2, 16, c.Percent, c.Factor, 44100, out, 0.3f, 0.7f);
        EXPECT_EQ(SamplesHash(dspa::Samples(both[0])), c.Left);
        EXPECT_EQ(SamplesHash(dspa::Samples(both[1])), c.Right);
        BlockCarrBuffClass* right[1] = {&r};
        BlockCarrBuffClass* one[1] = {&alone};
        // The right channel alone must give the same samples it gave beside the left one, so the
        // channels do not affect each other.
        TimeStretchBuffer(right, 1, 16, c.Percent, c.Factor, 44100, one, 0.3f, 0.7f);
        EXPECT_EQ(SamplesHash(dspa::Samples(alone)), c.Right);
    }
}

// The one-pass time stretch gives what the two steps give, 8-bit audio, a
// stretch shorter than the shifter's lead-in and inputs of a few samples too.
TEST_F(PitchShift, TimeStretchInOnePassGivesTheTwoStepsSamples) {
    setenv("ZENTAVO_LIBDIR", ExecutableFolder().c_str(), 1);
    struct Case { size_t Length; int32_t Bits; double Percent; };
    // The short cases cover a stretch shorter than the lead-in (17 and 5 samples) and an input of
    // two, below the three that shifting needs.
    const Case cases[] = {{300000, 8, 150}, {9000, 16, 50}, {9000, 16, 190}, {17, 16, 50}, {5, 16, 150}, {2, 16, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Length) + " samples, " + std::to_string(c.Bits) + " bits, " + std::to_string(c.Percent) + " %");
        std::vector<int16_t> x = SpeechLike(c.Length, 22050, 7);
        if (c.Bits == 8)
            for (int16_t& v : x) v = static_cast<int16_t>(v / 256);
        BlockCarrBuffClass in = dspa::Carrier(x), mid, want, got;
        const float factor = static_cast<float>(c.Percent / 100.0);
        ResampleBuffer(in, c.Bits, c.Percent, c.Percent, mid, 0.3f);
        PitchShiftBuffer(mid, c.Bits, factor, 22050, want, 0.7f);
        BlockCarrBuffClass* from[1] = {&in};
        BlockCarrBuffClass* to[1] = {&got};
        TimeStretchBuffer(from, 1, c.Bits, c.Percent, factor, 22050, to, 0.3f, 0.7f);
        // Exact equality with the two steps, not a hash.
        EXPECT_EQ(dspa::Samples(got), dspa::Samples(want));
    }
}
