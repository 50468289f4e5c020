/*
 * Checks ConvertBitFormat. It narrows 16-bit samples to 8 bits by dividing by 256 with halves to
 * even, holding 128 at 127, and widens 8-bit samples by multiplying by 256. Both the
 * single-carrier and the channel-pair overloads are covered. The Convert helper wraps a vector in
 * a carrier, converts it and reads it back. The stereo test writes a 44-byte-header WAV file,
 * loads it, pastes memory blocks and extends it into silence, so the conversion meets file, memory
 * and silence blocks. Further tests cover the default depth taken when the target is 0, empty
 * results for unsupported pairs, overflow errors and progress writes.
 */
#include "app/AppGlobals.h"
#include "dsp/ChannelStreams.h"
#include "dsp/ConvertBitFormat.h"
#include "formats/OpenSaveClass.h"
#include "platform/VbError.h"
#include "storage/FileMemoClass.h"
#include "tests/dsp/RoutineTestKit.h"
#include "tests/support/TestSupport.h"
#include <cmath>
#include <set>

using namespace zv;
using zvtest::MakeCarrier;
using zvtest::SamplesOf;

namespace {

class ConvertBitFormatTest : public zvtest::RoutineFixture {
protected:
    // The target depth goes in as an lvalue because ConvertBitFormat can write back into it, as
    // the default-depth test shows.
    std::vector<int16_t> Convert(const std::vector<int16_t>& in, int32_t from, int32_t to) {
        auto src = MakeCarrier(in);
        std::unique_ptr<BlockCarrBuffClass> out;
        ConvertBitFormat(*src, from, out, to, 1.0f);
        return SamplesOf(*out);
    }
};

struct BitCase {
    int16_t In;
    int16_t Out;
};

// For example, 384/256 = 1.5 → 2 and 640/256 = 2.5 → 2. 32640/256 = 127.5 rounds to 128 and is
// held at 127, while -32640 gives -127.5 → -128.
TEST_F(ConvertBitFormatTest, SixteenToEightRoundsHalvesToEvenAndKeeps128At127) {
    const std::vector<BitCase> table = {
        {32767, 127}, {32640, 127}, {384, 2}, {640, 2}, {-640, -2},
        {128, 0},     {-128, 0},    {-32768, -128}, {0, 0}, {-32640, -128}, {-384, -2},
    };
    std::vector<int16_t> in;
    for (auto& c : table) in.push_back(c.In);
    const auto out = Convert(in, 16, 8);
    ASSERT_EQ(out.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(out[i], table[i].Out) << "input " << table[i].In;
}

TEST_F(ConvertBitFormatTest, EverySixteenBitValueAsTheDivisionRoundsIt) {
    std::vector<int16_t> all;
    for (int v = -32768; v <= 32767; ++v) all.push_back(static_cast<int16_t>(v));
    const auto out = Convert(all, 16, 8);
    for (size_t i = 0; i < all.size(); ++i) {
        // nearbyint in the default rounding mode rounds halves to even, matching the conversion.
        const double r = std::nearbyint(all[i] / 256.0);
        ASSERT_EQ(out[i], r == 128 ? 127 : r) << all[i];
    }
}

// Two channels longer than a run whose blocks lie in place in a 16-bit file,
// in memory (a replaced stretch) and nowhere (silence added at the end): every
// sample as it narrows alone, whichever way it is read. Channels of two
// lengths take the other way there.
// Both ways, over blocks of every kind: a file read in place (of the old
// depth, its frames converted as they lie), blocks in memory and silence,
// channels of one length and of two.
TEST_F(ConvertBitFormatTest, StereoFromEveryKindOfBlockConvertsSampleBySample) {
    // The length is more than two stream runs, so the conversion crosses run boundaries.
    const int32_t frames = 2 * StreamRunLength + 12345;
    for (const int32_t bits : {16, 8}) {
        const int32_t bytes = bits / 8, lo = bits == 16 ? -32768 : -128, hi = -lo - 1;
        std::string data;
        for (int32_t i = 0; i < frames; ++i)
            for (const int64_t v : {int64_t{i} * 7919 % 65536 - 32768, 32767 - int64_t{i} * 4099 % 65536}) {
                if (bits == 8) {
                    // 8-bit WAV samples are unsigned, so the high byte is offset by 128.
                    data += static_cast<char>((v >> 8) + 128);
                    continue;
                }
                // 16-bit samples are stored little-endian, low byte first.
                data += static_cast<char>(v & 255);
                data += static_cast<char>((v >> 8) & 255);
            }
        std::string h = "RIFF";
        auto le = [&h](uint32_t v, int n) {
            for (int k = 0; k < n; ++k) h += static_cast<char>(v >> (8 * k));
        };
        // The RIFF size is the data size plus 36 header bytes that follow the size field.
        le(static_cast<uint32_t>(data.size()) + 36, 4);
        h += "WAVEfmt ";
        // fmt chunk: length 16, PCM format 1, 2 channels, 44100 Hz, byte rate, block alignment,
        // bits per sample.
        le(16, 4), le(1, 2), le(2, 2), le(44100, 4), le(44100 * 2 * bytes, 4), le(2 * bytes, 2), le(bits, 2);
        h += "data";
        le(static_cast<uint32_t>(data.size()), 4);
        const std::string path = zvtest::WriteBytes(zvtest::FreshFolder("bits") + "/in.wav", h + data);

        for (const int32_t rightCut : {0, 777}) {
            SCOPED_TRACE(std::to_string(bits) + "-bit, right channel shorter by " + std::to_string(rightCut));
            FileMemoClass doc;
            ASSERT_TRUE(OpenSaveClass().FileLoadWave(doc, path));
            auto ml = MakeCarrier(zvtest::NoiseSamples(70001, lo, hi, 1));
            auto mr = MakeCarrier(zvtest::NoiseSamples(70001, lo, hi, 2));
            // Pasting 70001 memory frames at frame 300001 puts memory blocks between file blocks.
            doc.WaveDataReplace(300001, 0, *ml, *mr, "Paste", true);
            BlockCarrBuffClass l, r;
            doc.WaveCollectData(1, doc.WavWaveINos, 0, l, r);
            // Growing past the file's end by 5003 frames adds silence; the right channel is made
            // shorter by rightCut.
            l.ReDimSize(frames + 5003);
            r.ReDimSize(frames + 5003 - rightCut);
            const std::vector<int16_t> inL = SamplesOf(l), inR = SamplesOf(r);
            std::set<BlockKind> kinds;
            for (int32_t i = 1; i <= l.BlockCount(); ++i) kinds.insert(Blocks[l.BlockList[i]].Kind);
            EXPECT_EQ(kinds, (std::set<BlockKind>{BlkMemory, BlkOrgFile, BlkSilence}));

            std::unique_ptr<BlockCarrBuffClass> ol, orr;
            // 24 − bits flips the depth: 16 → 8 and 8 → 16.
            int32_t to = 24 - bits;
            ConvertBitFormat(l, r, bits, ol, orr, to, 1.0f);
            for (const auto& [in, out] : {std::pair{&inL, ol.get()}, std::pair{&inR, orr.get()}}) {
                std::vector<int16_t> want = *in;
                for (int16_t& v : want) v = bits == 16 ? Sample16To8(v) : Sample8To16(v);
                EXPECT_TRUE(SamplesOf(*out) == want);
            }
            std::unique_ptr<BlockCarrBuffClass> one;
            // The single-channel overload on the right channel must agree with the pair result.
            ConvertBitFormat(r, bits, one, to, 1.0f);
            EXPECT_TRUE(SamplesOf(*one) == SamplesOf(*orr)) << "the right channel alone";
        }
    }
}

TEST_F(ConvertBitFormatTest, EightToSixteenMultipliesBy256) {
    // 127·256 = 32512, which is why the top of the 8-bit range never reaches 32767.
    EXPECT_EQ(Convert({127, -128, 1, 0, -1}, 8, 16), (std::vector<int16_t>{32512, -32768, 256, 0, -256}));
}

TEST_F(ConvertBitFormatTest, EightBitSampleOutsideItsRangeIsAnOverflowNotAWrap) {
    // 200 lies outside the 8-bit range, so the conversion must raise vbErrOverflow instead of
    // wrapping.
    auto src = MakeCarrier({1, 200});
    std::unique_ptr<BlockCarrBuffClass> out;
    int32_t to = 16;
    try {
        ConvertBitFormat(*src, 8, out, to, 1.0f);
        FAIL() << "no error";
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number, vbErrOverflow);
    }
}

TEST_F(ConvertBitFormatTest, RoundTripsStayWithinHalfAStep) {
    // Every 8-bit value survives 8 -> 16 -> 8 exactly.
    std::vector<int16_t> eight;
    for (int v = -128; v <= 127; ++v) eight.push_back(static_cast<int16_t>(v));
    EXPECT_EQ(Convert(Convert(eight, 8, 16), 16, 8), eight);

    // Every 16-bit value comes back from 16 -> 8 -> 16 within 128 (half a step),
    // except the top values that round to 128 and are held at 127.
    std::vector<int16_t> all;
    for (int v = -32768; v <= 32767; ++v) all.push_back(static_cast<int16_t>(v));
    const auto back = Convert(Convert(all, 16, 8), 8, 16);
    ASSERT_EQ(back.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        // Values from 32640 up round to 128, are held at 127 and come back as 32512.
        if (all[i] >= 32640)
            EXPECT_EQ(back[i], 32512);
        else
            ASSERT_LE(std::abs(back[i] - all[i]), 128) << all[i];
    }
}

TEST_F(ConvertBitFormatTest, EqualDepthsCopyIntoBlocksOfTheResultsOwn) {
    auto src = MakeCarrier({5, -6, 7});
    std::unique_ptr<BlockCarrBuffClass> out;
    int32_t to = 16;
    ConvertBitFormat(*src, 16, out, to, 1.0f);
    EXPECT_EQ(SamplesOf(*out), (std::vector<int16_t>{5, -6, 7}));
    // Writing sample 2 of the result must leave the source's sample 2 at -6. An equal-depth
    // conversion also makes no progress writes.
    out->WaveLR(2, 1000);
    EXPECT_EQ(src->WaveLR(2), -6);
    EXPECT_TRUE(Ui.Bar.Writes.empty());
}

TEST_F(ConvertBitFormatTest, ToBitsZeroTakesTheDefaultUnlessTheSourceIsEmpty) {
    DefaultBits = 16;
    auto src = MakeCarrier({1, -2});
    std::unique_ptr<BlockCarrBuffClass> out;
    int32_t to = 0;
    // A target of 0 takes DefaultBits and writes it back, so 1 and -2 widen to 256 and -512.
    ConvertBitFormat(*src, 8, out, to, 1.0f);
    EXPECT_EQ(to, 16);
    EXPECT_EQ(SamplesOf(*out), (std::vector<int16_t>{256, -512}));

    BlockCarrBuffClass empty;
    to = 0;
    // With an empty source, the target stays 0 and the result is empty.
    ConvertBitFormat(empty, 8, out, to, 1.0f);
    EXPECT_EQ(to, 0);
    EXPECT_EQ(out->WaveINos, 0);
}

TEST_F(ConvertBitFormatTest, OtherDepthPairsGiveAnEmptyResult) {
    EXPECT_TRUE(Convert({1, 2, 3}, 12, 16).empty());
    EXPECT_TRUE(Convert({1, 2, 3}, 16, 24).empty());
}

TEST_F(ConvertBitFormatTest, ProgressMovesEvery10000SamplesAndNotAtTheEnd) {
    Ui.Bar.Value = 0.25f;
    auto src = MakeCarrier(std::vector<int16_t>(25000, 300));
    std::unique_ptr<BlockCarrBuffClass> out;
    int32_t to = 8;
    // From 0.25 with a share of 0.5 over 25000 samples, the writes are 0.45 and 0.65, at 10000 and
    // 20000 samples, with none at the end.
    ConvertBitFormat(*src, 16, out, to, 0.5f);
    ASSERT_EQ(Ui.Bar.Writes.size(), 2u);
    EXPECT_FLOAT_EQ(Ui.Bar.Writes[0], 0.25f + 0.5f * 10000 / 25000);
    EXPECT_FLOAT_EQ(Ui.Bar.Writes[1], 0.25f + 0.5f * 20000 / 25000);
}

} // namespace
