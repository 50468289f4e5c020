// The central repaint on files made by sox: layout, view correction,
// geometry, the five draw styles and the decimation step, checked at the
// pixels where the samples must land.
#include "tests/view/ui/EditorTestSupport.h"
#include "view/DisplaySamples.h"
#include <algorithm>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <limits>

using namespace zv;
using namespace zvtest;

namespace {

class WaveformPaint : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        if (!HaveProgram("sox")) GTEST_SKIP() << "sox missing";
    }
    // Highest and lowest value among the samples a repaint takes.
    static std::pair<int, int> TakenRange(const FileRecord& r, int chn) {
        const ViewInfo& v = r.View;
        const zv::ViewState& vs = zv::StateOf(r);
        const int32_t step = CLng(std::max(1.0f, static_cast<float>(0.85 / vs.PixelsPerSample)));
        const int32_t E = std::min(v.ViewStart + v.ViewLength, r.FileMemo->WavWaveINos);
        const int32_t F = std::max(v.ViewStart - v.ViewStart % step, 1);
        int hi = 0, lo = 0;
        for (int32_t k = F; k <= E; k += step) {
            const int s = chn == 1 ? r.FileMemo->WaveL(k) : r.FileMemo->WaveR(k);
            hi = std::max(hi, s);
            lo = std::min(lo, s);
        }
        return {hi, lo};
    }
    // First and last row holding any of the colours anywhere in the picture.
    static std::pair<int, int> Extent(PictureBox& p, std::initializer_list<int32_t> colours) {
        int top = p.ClientHeight(), bottom = -1;
        const QImage& img = p.Image();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (std::find(colours.begin(), colours.end(), QRgbToWinColor(img.pixel(x, y))) != colours.end()) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return {top, bottom};
    }
    // The extent of the waveform drawn in these colours matches the samples taken.
    void ExpectExtent(int32_t no, int pic, std::initializer_list<int32_t> c, const std::string& what) {
        const zv::ViewState& vs = Look(no);
        auto [hi, lo] = TakenRange(Rec(no), pic);
        auto [top, bottom] = Extent(Pic(pic), c);
        EXPECT_NEAR(top, vs.WaveCenterY - hi * vs.YScale, 1.5) << what;
        EXPECT_NEAR(bottom, vs.WaveCenterY - lo * vs.YScale, 1.5) << what;
    }
};

// Every style on a 16-bit and an 8-bit sine of half the full scale: the
// drawing reaches exactly as high and as low as the samples taken, in the
// colours of the style, bars mirrored in 4 and 5 and one-sided in 2 and 3.
TEST_F(WaveformPaint, EachStyleDrawsTheSineToItsAmplitude) {
    for (int bits : {16, 8}) {
        const std::string name = "sine" + std::to_string(bits) + ".wav";
        const int32_t no = Open(Sox(name, 8000, 1, bits,
                                    {"synth", "1", "sine", "100", "vol", "0.5"}));
        const ViewInfo& v = View(no);
        const zv::ViewState& vs = Look(no);
        ASSERT_EQ(vs.PicScaleWidth, 1000);
        ASSERT_EQ(Pic(1).ClientHeight(), 600 - 49 - 16);
        EXPECT_DOUBLE_EQ(vs.WaveBandHeight, 534);
        EXPECT_DOUBLE_EQ(vs.WaveCenterY, 267);
        EXPECT_DOUBLE_EQ(vs.YScale, 534.0 / (bits == 8 ? 256 : 65536));
        EXPECT_DOUBLE_EQ(vs.PixelsPerSample, 999.0 / 8000);
        auto [hi, lo] = TakenRange(Rec(no), 1);
        const double full = bits == 8 ? 128 : 32768;
        EXPECT_NEAR(hi / full, 0.5, 0.01) << "sox made a sine of half the full scale";
        EXPECT_NEAR(lo / full, -0.5, 0.01);

        // A positive peak taken: its column shows whether bars are mirrored.
        const int32_t step = 7, F = 1;
        int32_t peak = F;
        for (int32_t k = F; k <= 8000; k += step)
            if (Rec(no).FileMemo->WaveL(k) > Rec(no).FileMemo->WaveL(peak)) peak = k;
        const int px = CLng(XOf(v, peak));
        const int below = CLng(vs.WaveCenterY + Rec(no).FileMemo->WaveL(peak) * vs.YScale / 2);

        for (int style = 1; style <= 5; ++style) {
            WaveFormDrawStyle = style;
            RefreshWaveView();
            const std::string what = name + " style " + std::to_string(style);
            const bool curve = style == 1 || style == 3 || style == 5;
            const bool bars = style != 1;
            // The curve, drawn last, covers the tips of the bars.
            ExpectExtent(no, 1, {colour::Curve, colour::Bars}, what);
            EXPECT_EQ(Extent(Pic(1), {colour::Curve}).second != -1, curve) << what << ": curve";
            EXPECT_EQ(Extent(Pic(1), {colour::Bars}).second != -1, bars) << what << ": bars (no dots)";
            if (bars) {
                EXPECT_EQ(At(Pic(1), px, below) == colour::Bars, style >= 4) << what << ": mirrored bars";
            }
        }
        WaveFormDrawStyle = 3;
    }
}

// Two channels with different content: two pictures around the scale, each
// drawn to its own channel's amplitude.
TEST_F(WaveformPaint, TwoChannelsGetAPictureEach) {
    const int32_t no = Open(Sox("two.wav", 8000, 2, 16,
                                {"synth", "1", "sine", "100", "sine", "100", "remix", "1v0.8", "2v0.2"}));
    ASSERT_TRUE(Pic(2).isVisible());
    const int A = 600 - 49 - 16;
    EXPECT_EQ(Pic(1).y(), 0);
    EXPECT_EQ(Pic(1).height(), CLng(A / 2.0));
    EXPECT_EQ(Form->ScalePic->y(), Pic(1).height());
    EXPECT_EQ(Pic(2).y(), Pic(1).height() + 16);
    EXPECT_EQ(Pic(2).height(), A - Pic(1).height());
    ExpectExtent(no, 1, {colour::Curve, colour::Bars}, "left");
    ExpectExtent(no, 2, {colour::Curve, colour::Bars}, "right");
    auto [l, ll] = Extent(Pic(1), {colour::Curve});
    auto [r, rr] = Extent(Pic(2), {colour::Curve});
    EXPECT_GT(rr - r, 0);
    EXPECT_NEAR(double(ll - l) / (rr - r), 4.0, 0.2) << "the left channel is four times as loud";

    // A one-channel file shown next hides the second picture again.
    Open(Sox("one.wav", 8000, 1, 16, {"synth", "1", "sine", "100"}));
    EXPECT_FALSE(Pic(2).isVisible());
    EXPECT_EQ(Form->ScalePic->y(), 0);
    EXPECT_EQ(Pic(1).y(), 16);
}

// The view a command stored is brought inside the file, at least 10 samples
// long; a whole-file view sets ViewIsAll; pencil mode ends on a long view.
TEST_F(WaveformPaint, TheRepaintBringsTheViewInsideTheFile) {
    const int32_t no = Open(Sox("k.wav", 8000, 1, 16, {"synth", "1000s", "sine", "50"}));
    struct Case {
        int32_t start, length, wantStart, wantLength;
        bool all;
    } cases[] = {{5, 5, 5, 10, false}, {990, 100, 901, 100, false}, {-50, 100, 1, 100, false},
                 {7, 5000, 1, 1000, true}};
    for (const Case& c : cases) {
        ViewInfo& v = View(no);
        v.ViewIsAll = false;
        v.ViewStart = c.start;
        v.ViewLength = c.length;
        RefreshWaveView();
        EXPECT_EQ(v.ViewStart, c.wantStart) << c.start << "/" << c.length;
        EXPECT_EQ(v.ViewLength, c.wantLength) << c.start << "/" << c.length;
        EXPECT_EQ(v.ViewIsAll, c.all);
    }
    Look(no).SelectMouseMode = SelectMouseMode::Pencil;
    RefreshWaveView();
    EXPECT_EQ(Look(no).SelectMouseMode, SelectMouseMode::Pencil) << "a view of 1000 samples at 8 kHz keeps the pencil";
    const int32_t longer = Open(Sox("l.wav", 8000, 1, 16, {"synth", "2", "sine", "50"}));
    Look(longer).SelectMouseMode = SelectMouseMode::Pencil;
    RefreshWaveView();
    EXPECT_EQ(Look(longer).SelectMouseMode, SelectMouseMode::Select) << "the pencil works only on views of a second or less";
}

// 10,000 samples over 1000 pixels: step 9, and a view from 100 draws from
// sample 99, so the same samples are drawn wherever the view starts.
TEST_F(WaveformPaint, TheDecimationStepTakesMultiplesOfTheStep) {
    const int32_t no = Open(Sox("z.wav", 8000, 1, 16, {"synth", "10100s", "sine", "0"}));
    FileMemoClass& doc = *Rec(no).FileMemo;
    // Impulses at 99 (a multiple of 9) and at 500 (not taken).
    BlockCarrBuffClass one, none;
    one.ReDimSize(1);
    one.WaveLR(1, 30000);
    doc.WaveDataReplace(99, 1, one, none, "", true);
    doc.WaveDataReplace(500, 1, one, none, "", true);
    View(no).ViewIsAll = false;
    View(no).ViewStart = 100;
    View(no).ViewLength = 10000;
    WaveFormDrawStyle = 4;
    RefreshWaveView();
    ASSERT_EQ(View(no).ViewStart, 100);
    const double S = static_cast<float>(0.85 / Look(no).PixelsPerSample);
    EXPECT_EQ(CLng(S), 9);
    EXPECT_FALSE(RowsIn(Pic(1), 0, colour::Bars).empty()) << "sample 99, left of the view, lands on column 0";
    EXPECT_TRUE(RowsIn(Pic(1), CLng(XOf(View(no), 500)), colour::Bars).empty()) << "sample 500 is skipped";
}

// The samples of a long view come from wherever their blocks live and equal
// what WaveL and WaveR read, for a run of views that share samples with the
// ones before (scrolls, zooms and back) through one cache, also after an edit
// changed samples the cache had kept.
TEST_F(WaveformPaint, FarApartSamplesReadAsWaveLReadsThem) {
    const int32_t no = Open(Sox("long.wav", 8000, 2, 16,
                                {"synth", "75", "sine", "3", "sine", "7", "remix", "1v0.3", "2v0.6"}));
    FileMemoClass& doc = *Rec(no).FileMemo;
    ASSERT_GT(doc.BlockCountL(), 1) << "the file spans several blocks";
    struct Read {
        int32_t First, Step, Last;
    };
    const Read views[] = {{5, 511, doc.WavWaveINos}, {5110, 511, 400000}, {2555, 511, 300000},
                          {17, 17, 40000},          {34, 34, 80000},    {5, 511, doc.WavWaveINos}};
    DisplaySampleCache cache;
    auto expectAsWaveL = [&](const std::string& when) {
        for (const Read& v : views) {
            const auto both = ReadDisplaySamples(doc, v.First, v.Step, v.Last, &cache);
            for (int chn : {1, 2}) {
                const DisplaySamples& s = both[static_cast<size_t>(chn - 1)];
                ASSERT_EQ(s.Values.size(), static_cast<size_t>((v.Last - v.First) / v.Step + 1));
                for (size_t i = 0; i < s.Values.size(); ++i) {
                    const int32_t k = static_cast<int32_t>(s.Position(i));
                    ASSERT_EQ(s.Values[i], chn == 1 ? doc.WaveL(k) : doc.WaveR(k))
                        << when << ", view from " << v.First << " step " << v.Step << ", channel " << chn
                        << " sample " << k;
                }
            }
        }
    };
    expectAsWaveL("read in place");
    // Silence and a loud stretch in memory inside, as edits leave them.
    BlockCarrBuffClass quiet, loud, none;
    quiet.ReDimSize(1000);
    doc.WaveDataReplace(300000, 1, quiet, none, "", true);
    loud.ReDimSize(60000);
    for (int32_t k = 1; k <= 60000; ++k) loud.WaveLR(k, 20000);
    doc.WaveDataReplace(5000, 0, loud, loud, "", true);
    expectAsWaveL("after the edits");
}

// Scrolled and zoomed views of a long file read in place paint pixel for
// pixel as the same views of the same audio held in memory, each painted
// afresh: reading far-apart samples in batches, keeping them for the next
// view and reading ahead for it change nothing drawn.
TEST_F(WaveformPaint, ScrolledAndZoomedViewsPaintAsFromMemory) {
    const std::string path = Sox("far.wav", 8000, 2, 16,
                                 {"synth", "240", "sine", "1", "sine", "3", "remix", "1v0.4", "2v0.7", "tremolo", "0.2", "90"});
    const int32_t inPlace = Open(path);
    const int32_t N = Rec(inPlace).FileMemo->WavWaveINos;
    ASSERT_GT(Rec(inPlace).FileMemo->BlockCountL(), 2) << "the file spans several blocks";
    struct ViewAt {
        int32_t Start, Length;
    };
    // The whole file, zooms in and out, scrolls by parts of a view, to the end.
    const ViewAt views[] = {{1, N},          {1, N / 2},       {N / 4, N / 2},   {N / 4 + N / 16, N / 2},
                            {N / 3, N / 8},  {N / 3 + 4000, N / 8}, {N / 2, 20000}, {N / 2 + 3000, 20000},
                            {N / 2, 15000},  {N - 9000, 9000}, {N / 5, N / 3},   {1, N}};
    for (int style : {3, 4}) {
        WaveFormDrawStyle = style;
        std::vector<std::array<QImage, 2>> painted;
        Box(inPlace).MakeVisible();
        for (const ViewAt& v : views) {
            View(inPlace).ViewIsAll = false;
            View(inPlace).ViewStart = v.Start;
            View(inPlace).ViewLength = v.Length;
            RefreshWaveView();
            painted.push_back({Pic(1).Image().copy(), Pic(2).Image().copy()});
            FinishReadingAhead();
        }
        const int32_t inMemory = Open(path);
        FileMemoClass& doc = *Rec(inMemory).FileMemo;
        for (const std::vector<int32_t>* list : {&doc.BlockListL(), &doc.BlockListR()})
            for (size_t i = 1; i < list->size(); ++i) BlockLoadToMemory((*list)[i]);
        ASSERT_EQ(Blocks[doc.BlockListR()[1]].Kind, BlkMemory);
        for (size_t i = 0; i < std::size(views); ++i) {
            View(inMemory).ViewIsAll = false;
            View(inMemory).ViewStart = views[i].Start;
            View(inMemory).ViewLength = views[i].Length;
            Look(inMemory).DrawnSamples = DisplaySampleCache{};
            RefreshWaveView();
            for (int p : {1, 2})
                ASSERT_TRUE(Pic(p).Image() == painted[i][static_cast<size_t>(p - 1)])
                    << "style " << style << ", view " << i << " from " << views[i].Start << " of "
                    << views[i].Length << ", picture " << p;
        }
    }
}

// A window that leaves less than 50 pixels clears the pictures and draws nothing.
TEST_F(WaveformPaint, TooLittleRoomClearsThePictures) {
    const int32_t no = Open(Sox("c.wav", 8000, 1, 16, {"synth", "1", "sine", "100"}));
    Look(no).PicScaleWidth = 0;
    SizeForm(1000, 100);
    EXPECT_EQ(Extent(Pic(1), {colour::Curve}).second, -1);
    EXPECT_EQ(Look(no).PicScaleWidth, 0) << "no geometry was computed";
    SizeForm(1000, 600);
    EXPECT_EQ(Look(no).PicScaleWidth, 1000);
    EXPECT_NE(Extent(Pic(1), {colour::Curve}).second, -1);
}

} // namespace

// Samples kept for one view serve another wherever their positions meet,
// whatever the two steps and starts, and only there.
TEST_F(WaveformPaint, KeptSamplesServeWhereTheViewsMeet) {
    const int32_t no = Open(Sox("meet.wav", 8000, 2, 16, {"synth", "75", "sine", "3", "sine", "7", "remix", "1v0.3", "2v0.6"}));
    FileMemoClass& doc = *Rec(no).FileMemo;
    struct Case {
        const char* what;
        DisplayGrid kept, asked;
    };
    const Case cases[] = {
        {"a scroll", {5110, 511, 400000}, {25550, 511, 500000}},
        {"half the step", {340, 34, 80000}, {17, 17, 40000}},
        {"twice the step", {17, 17, 40000}, {340, 34, 80000}},
        {"steps meeting every 900", {900, 300, 200000}, {900, 450, 300000}},
        {"the start against a multiple", {1, 511, 300000}, {511, 511, 300000}},
        {"steps without a common factor", {7, 97, 90000}, {3, 89, 90000}},
    };
    for (const Case& c : cases) {
        DisplaySampleCache cache;
        ReadDisplaySamples(doc, c.kept.First, c.kept.Step, c.kept.Last, &cache);
        const int64_t keptLast = c.kept.First + int64_t(c.kept.Last - c.kept.First) / c.kept.Step * c.kept.Step;
        std::array<DisplaySamples, 2> out;
        for (DisplaySamples& s : out) {
            s.First = c.asked.First;
            s.Step = c.asked.Step;
            s.Values.assign(static_cast<size_t>((c.asked.Last - c.asked.First) / c.asked.Step + 1), 0);
        }
        std::vector<char> have;
        cache.Fill(out, have);
        size_t met = 0;
        for (size_t i = 0; i < have.size(); ++i) {
            const int64_t k = out[0].Position(i);
            const bool onKept = k >= c.kept.First && k <= keptLast && (k - c.kept.First) % c.kept.Step == 0;
            ASSERT_EQ(bool(have[i]), onKept) << c.what << ", sample " << k;
            if (!onKept) continue;
            ++met;
            ASSERT_EQ(out[0].Values[i], doc.WaveL(static_cast<int32_t>(k))) << c.what << ", sample " << k;
            ASSERT_EQ(out[1].Values[i], doc.WaveR(static_cast<int32_t>(k))) << c.what << ", sample " << k;
        }
        EXPECT_EQ(met == 0, std::string(c.what) == "the start against a multiple") << c.what;
    }
}

// What is read ahead is kept only while the document stays as it was: an
// edit drops it and the plan.
TEST_F(WaveformPaint, ReadingAheadFollowsTheDocument) {
    const std::string path = Sox("ahead.wav", 8000, 2, 16, {"synth", "75", "sine", "3", "sine", "7"});
    const int32_t no = Open(path);
    FileMemoClass& doc = *Rec(no).FileMemo;
    // Only what is in memory is read ahead: the whole file is, now.
    const KeptInMemory kept(path);
    const DisplayGrid a{5, 511, doc.WavWaveINos}, b{17, 1003, doc.WavWaveINos};
    DisplaySampleCache cache;
    cache.PlanAhead(doc, {a, b});
    while (cache.ReadAhead(doc, 256)) {
    }
    EXPECT_TRUE(HoldsWholeGrid(cache, doc, a));
    EXPECT_TRUE(HoldsWholeGrid(cache, doc, b));

    auto insertLoud = [&](int32_t at) {
        BlockCarrBuffClass loud;
        loud.ReDimSize(600);
        for (int32_t k = 1; k <= 600; ++k) loud.WaveLR(k, 20000);
        doc.WaveDataReplace(at, 0, loud, loud, "", true);
    };
    insertLoud(4000);
    EXPECT_FALSE(cache.ReadAhead(doc, 256));
    EXPECT_EQ(cache.KeptPositions(), 0u) << "nothing read before the edit is kept";
    cache.PlanAhead(doc, {a, b});
    ASSERT_TRUE(cache.ReadAhead(doc, 256));
    insertLoud(9000);
    EXPECT_FALSE(cache.ReadAhead(doc, 256)) << "the plan went with the edit";
    EXPECT_EQ(cache.KeptPositions(), 0u);
}

namespace {
// One descriptor of a file for every look at its pages: a file system that
// drops a file's pages at each open of it (FUSE) would drop them at a look's
// own open.
class PageLook {
public:
    explicit PageLook(const std::string& path) : Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~PageLook() {
        if (Fd >= 0) ::close(Fd);
    }
    PageLook(const PageLook&) = delete;
    PageLook& operator=(const PageLook&) = delete;
    bool Ok() const { return Fd >= 0; }
    // Whether the page holding byte 'at' is in memory.
    bool InMemory(int64_t at) const {
        const long page = ::sysconf(_SC_PAGESIZE);
        const off_t start = static_cast<off_t>(at / page * page);
        void* map = ::mmap(nullptr, static_cast<size_t>(page), PROT_READ, MAP_SHARED, Fd, start);
        unsigned char in = 0;
        if (map != MAP_FAILED) {
            ::mincore(map, static_cast<size_t>(page), &in);
            ::munmap(map, static_cast<size_t>(page));
        }
        return in & 1;
    }
    // Bytes of the file in memory, in whole pages.
    int64_t BytesInMemory() const {
        struct stat st {};
        ::fstat(Fd, &st);
        const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE)), size = static_cast<size_t>(st.st_size);
        int64_t in = 0;
        if (void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, Fd, 0); size > 0 && map != MAP_FAILED) {
            std::vector<unsigned char> pages((size + page - 1) / page);
            if (::mincore(map, size, pages.data()) == 0)
                in = std::count_if(pages.begin(), pages.end(), [](unsigned char c) { return c & 1; }) * int64_t(page);
            ::munmap(map, size);
        }
        return in;
    }
    // Reads the whole file, so its pages are in memory.
    void ReadAll() const {
        std::vector<char> buf(1 << 16);
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(Fd, buf.data(), buf.size(), at);
            if (n <= 0) break;
            at += n;
        }
    }
    // Drops from memory the pages holding bytes at..at+bytes-1 (0: to the end).
    void Drop(int64_t at, int64_t bytes) const {
        ::fdatasync(Fd);   // pages not yet written stay
        const long page = ::sysconf(_SC_PAGESIZE);
        const int64_t start = at / page * page, end = bytes == 0 ? 0 : (at + bytes + page - 1) / page * page;
        ::posix_fadvise(Fd, static_cast<off_t>(start), static_cast<off_t>(bytes == 0 ? 0 : end - start), POSIX_FADV_DONTNEED);
    }

private:
    int Fd;
};
} // namespace

// Reading ahead leaves pieces of a view the system dropped from memory on
// their way from the disk, so that the key finds them there, but stops on a
// sound mostly not in memory: that is the keys' to read, all at once.
TEST_F(WaveformPaint, ReadingAheadFetchesAFewDroppedPiecesButStopsOnASoundNotInMemory) {
    const std::string path = Sox("dropped.wav", 8000, 2, 16, {"synth", "75", "sine", "3", "sine", "7"});
    const int32_t no = Open(path);
    FileMemoClass& doc = *Rec(no).FileMemo;
    std::string head(256, '\0');
    std::ifstream(path, std::ios::binary).read(head.data(), 256);
    const int64_t data = static_cast<int64_t>(head.find("data")) + 8;   // 16-bit stereo: four bytes a frame
    auto byteOf = [&](int64_t k) { return data + (k - 1) * 4; };
    const PageLook look(path);
    ASSERT_TRUE(look.Ok());
    look.ReadAll();
    const DisplayGrid g{5, 4099, doc.WavWaveINos};
    const int64_t dropped[] = {g.First + 10 * int64_t(g.Step), g.First + 50 * int64_t(g.Step), g.First + 90 * int64_t(g.Step)};
    for (int64_t k : dropped) look.Drop(byteOf(k), 1);
    if (look.InMemory(byteOf(dropped[0]))) GTEST_SKIP() << "pages of this file system stay in memory";

    DisplaySampleCache cache;
    cache.PlanAhead(doc, {g});
    while (cache.ReadAhead(doc, 256)) {
    }
    EXPECT_TRUE(WaitUntil([&] {
        return std::all_of(std::begin(dropped), std::end(dropped), [&](int64_t k) { return look.InMemory(byteOf(k)); });
    })) << "the dropped samples were asked of the disk";

    look.Drop(0, 0);
    const DisplayGrid h{7, 401, doc.WavWaveINos};
    cache.PlanAhead(doc, {h});
    const int64_t before = DiskBytesReadHere();
    EXPECT_FALSE(cache.ReadAhead(doc, 256)) << "the first slice ends the plan";
    // Whatever the call asked of the disk it asked on this thread as it ran
    // (the kernel counts it there): once that much of the file is in memory,
    // all it asked for has come. Where the file system's own process reads
    // its disk (FUSE), that cannot be told.
    const int64_t asked = DiskBytesReadHere() - before;
    if (const std::string why = DiskReadsUncountedWhy(Home); !why.empty())
        GTEST_SKIP() << "what the first slice asked of the disk cannot be told apart: " << why;
    EXPECT_GT(asked, 0) << "the slice's pages were asked for";
    ASSERT_TRUE(WaitUntil([&] { return look.BytesInMemory() >= asked; })) << asked << " bytes asked never came";
    int inMemory = 0;
    for (int64_t k = h.First + 512 * int64_t(h.Step); k <= h.Last; k += h.Step) inMemory += look.InMemory(byteOf(k));
    EXPECT_EQ(inMemory, 0) << "nothing beyond the first slice is asked for";
}
