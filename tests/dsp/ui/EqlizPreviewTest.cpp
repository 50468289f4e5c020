// The equalizer window's short preview: one band or the whole effect on the
// first seconds of the selection, worked out once and kept until what it
// depends on changes, handed to the play dispatcher; and heard through the
// real playback server on the simulated sound device.
#include "dsp/FilterBands.h"
#include "dsp/ui/eqliz/EqlizFrm.h"
#include "platform/qt/PictureBox.h"
#include "tests/dsp/ui/EffectWindowsSupport.h"
#include "tests/support/RealServer.h"
#include "tests/support/SimCapture.h"
#include <QPushButton>

using namespace zv;
using namespace zvtest;

namespace {

class EqlizPreviewTest : public zvtest::EffectWindows {
protected:
    std::unique_ptr<EqlizFrm> Window(EqlizMode mode) {
        auto f = std::make_unique<EqlizFrm>();
        f->SetWorkingMode(mode, false);
        f->show();
        return f;
    }
    void ClickBand(EqlizFrm& f, int32_t band) {
        Press(f.BandPlayPic, {(f.ColumnLeft(band) + f.ColumnRight(band)) / 2.0, 8});
    }
    // The routines on the excerpt, as collected from the file.
    struct Excerpt {
        BlockCarrBuffClass L, R;
    };
    Excerpt Collect(int32_t no, int32_t from, int32_t to, int32_t channel) {
        Excerpt x;
        Rec(no).FileMemo->WaveCollectData(from, to, channel, x.L, x.R);
        return x;
    }
    std::vector<int16_t> Band(BlockCarrBuffClass& in, int32_t rate, int32_t count, int32_t band) {
        std::vector<BlockCarrBuffClass> bands;
        EqualizeBuffer(in, rate, 16, count, bands, 1.0f, true);
        return Samples(bands[static_cast<size_t>(band)]);
    }
    std::vector<int16_t> Filtered(BlockCarrBuffClass& in, int32_t rate, std::vector<int32_t> levels) {
        LongList l;
        for (int32_t v : levels) l.Add(v);
        BlockCarrBuffClass out;
        FilterBands(in, rate, 16, l, out, 1.0f);
        return Samples(out);
    }
};

// A band click plays that band of the excerpt (the bands made at the first
// click, again after the count changed); "Short Preview" the excerpt
// filtered with the levels, made again after a level changed.
TEST_F(EqlizPreviewTest, BandsAndTheWholeEffectOfTheExcerptArePlayed) {
    const int32_t no = Open(Sox("two.wav", 8000, 2, 16, {"synth", "5", "sine", "300", "sine", "2000", "vol", "0.4"}));
    Select(no, 1001, 40000);
    auto f = Window(EqlizMode::Equalizer);
    ASSERT_TRUE(f->Excerpt.Taken);
    EXPECT_EQ(f->Excerpt.To, 25000) << "three seconds of the selection";
    Excerpt x = Collect(no, 1001, 25000, 0);
    ClickBand(*f, 3);
    EXPECT_TRUE(f->BandsPrepared);
    EXPECT_EQ(Memos(), (std::vector<std::string>{"WriteWaveMemo 16 2 8000 24000"}));
    EXPECT_EQ(LastPlay(), "PlayAgain");
    EXPECT_EQ(Played(PlayBufferLeft), Band(x.L, 8000, 8, 3));
    EXPECT_EQ(Played(PlayBufferRight), Band(x.R, 8000, 8, 3));
    PictureBox& strip = *f->BandPlayPic;
    EXPECT_EQ(strip.Point(f->ColumnLeft(3), 8), 255) << "the played band marked in red";
    EXPECT_NE(strip.Point(f->ColumnLeft(4) + 3, 8), 255);
    ClickBand(*f, 6);
    EXPECT_EQ(Played(PlayBufferRight), Band(x.R, 8000, 8, 6));

    f->PreviewBtn->click();
    EXPECT_TRUE(f->WholePrepared);
    EXPECT_EQ(Played(PlayBufferLeft), Filtered(x.L, 8000, {7, 7, 7, 7, 7, 7, 7, 7}));
    // A level changed: the whole preview anew, the bands kept.
    Press(f->EqalizPic, {(f->ColumnLeft(6) + f->ColumnRight(6)) / 2.0, double(f->LevelRow(-50))});
    EXPECT_FALSE(f->WholePrepared);
    EXPECT_TRUE(f->BandsPrepared);
    f->PreviewBtn->click();
    EXPECT_EQ(Played(PlayBufferRight), Filtered(x.R, 8000, {7, 7, 7, 7, 7, -50, 7, 7}));
    // Another band count: the bands anew.
    TypeAndLeave(f->NoofBand_Txt, "4");
    EXPECT_FALSE(f->BandsPrepared);
    ClickBand(*f, 2);
    EXPECT_EQ(Played(PlayBufferLeft), Band(x.L, 8000, 4, 2));
}

// The right channel alone plays as one channel; in band-pass mode the stopped
// bands are removed and the others kept at 7.
TEST_F(EqlizPreviewTest, OneChannelAndBandPassPreviews) {
    const int32_t no = Open(Sox("two.wav", 8000, 2, 16, {"synth", "1", "sine", "300", "sine", "2000"}));
    Select(no, 1, 8000, 2);
    auto f = Window(EqlizMode::BandPass);
    Excerpt x = Collect(no, 1, 8000, 2);
    ClickBand(*f, 7);
    EXPECT_EQ(Memos(), (std::vector<std::string>{"WriteWaveMemo 16 1 8000 8000"}));
    EXPECT_EQ(Played(PlayBufferLeft), Band(x.R, 8000, 8, 7));
    f->PreviewBtn->click();
    EXPECT_EQ(Played(PlayBufferLeft), Filtered(x.R, 8000, {7, 7, 7, -50, -50, 7, 7, -50}));
    EXPECT_EQ(Memos().back(), "WriteWaveMemo 16 1 8000 8000");
}

// With no excerpt (no file current) band clicks and "Short Preview" do nothing.
TEST_F(EqlizPreviewTest, NothingPlaysWithoutAnExcerpt) {
    CurrentFile = 0;
    auto f = Window(EqlizMode::Equalizer);
    EXPECT_FALSE(f->Excerpt.Taken);
    Fake->Calls.clear();
    ClickBand(*f, 2);
    f->PreviewBtn->click();
    EXPECT_TRUE(Fake->Calls.empty());
    EXPECT_FALSE(f->BandsPrepared);
    EXPECT_NE(f->BandPlayPic->Point(f->ColumnLeft(2), 8), 255);
}

// The real server on the simulated device plays exactly the band's frames,
// then exactly the filtered excerpt's.
class EqlizHeardTest : public EqlizPreviewTest {
protected:
    static void SetUpTestSuite() { Capture = UseSimCapture("speed=4"); }
    void SetUp() override {
        EqlizPreviewTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(StartRealServer());
    }
    void TearDown() override {
        if (PlayObj) InitSoundDriver(0);
        EqlizPreviewTest::TearDown();
    }
    static std::vector<int16_t> Frames(const std::vector<int16_t>& l, const std::vector<int16_t>& r) {
        std::vector<int16_t> out;
        for (size_t i = 0; i < l.size(); ++i) out.insert(out.end(), {l[i], r[i]});
        return out;
    }
    bool Heard(int64_t mark, const std::vector<int16_t>& l, const std::vector<int16_t>& r) {
        return PlayedToTheEnd(*Mother) && HeardFrames(CapturedSince(Capture, mark), Frames(l, r));
    }
    static inline std::string Capture;
};

TEST_F(EqlizHeardTest, TheDevicePlaysTheBandAndTheWholePreview) {
    const int32_t no = Open(Sox("walk.wav", 48000, 2, 16, TwoToneWalk()));
    Select(no, 1, Rec(no).FileMemo->WavWaveINos);
    auto f = Window(EqlizMode::Equalizer);
    Press(f->EqalizPic, {(f->ColumnLeft(5) + f->ColumnRight(5)) / 2.0, double(f->LevelRow(30))});
    Excerpt x = Collect(no, 1, Rec(no).FileMemo->WavWaveINos, 0);
    Mother->SetPlayStatusText("");
    int64_t mark = CapturedFrameCount(Capture);
    ClickBand(*f, 5);
    EXPECT_TRUE(Heard(mark, Band(x.L, 48000, 8, 5), Band(x.R, 48000, 8, 5))) << "band 5, in order";
    Mother->SetPlayStatusText("");
    mark = CapturedFrameCount(Capture);
    f->PreviewBtn->click();
    const std::vector<int32_t> levels{7, 7, 7, 7, 30, 7, 7, 7};
    EXPECT_TRUE(Heard(mark, Filtered(x.L, 48000, levels), Filtered(x.R, 48000, levels))) << "the whole effect";
}

} // namespace
