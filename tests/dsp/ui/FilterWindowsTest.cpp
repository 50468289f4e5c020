// The echo, reverb and dynamics windows: what they show of the stored
// values, what they accept, and the echo window's short preview handed to
// the play dispatcher.
#include "dsp/ui/effects/DynCompFrm.h"
#include "dsp/ui/effects/EchoFrm.h"
#include "dsp/ui/effects/ReverbFrm.h"
#include "dsp/ui/eqliz/EqlizFrm.h"
#include "platform/Paths.h"
#include "platform/qt/HelpOpener.h"
#include "tests/dsp/ui/EffectWindowsSupport.h"
#include <QPushButton>

using namespace zv;
using namespace zvtest;

namespace {

class FilterWindows : public zvtest::EffectWindows {
protected:
    void SetUp() override {
        zvtest::EffectWindows::SetUp();
        EchoParams = EchoParamsType{};
    }
    std::vector<std::string> Boxes(const EchoFrm& f) {
        std::vector<std::string> out;
        for (int k = 1; k <= 6; ++k) out.push_back(Text(f.EcoTxt[k]));
        return out;
    }
};

// The six boxes show the stored values as number texts, a value out of its
// range (or no value) its fallback, and EchoParams holds what they show.
TEST_F(FilterWindows, EchoWindowShowsTheStoredValuesOrTheirFallbacks) {
    struct Case {
        const char* stored;
        std::vector<std::string> shown;
    } cases[] = {
        {nullptr, {".08", ".06", "5", "80", "10", "100"}},
        {"0.5,2,3,150,0,200", {".5", "2", "3", "150", "0", "200"}},
        {"0,100.5,0,201,101,0", {".08", ".06", "5", "80", "10", "100"}},
        // A missing value reads as 0: the delay variation admits it.
        {".25,abc", {".25", ".06", "5", "80", "0", "100"}},
        {"100,100,100,1,100,1", {"100", "100", "100", "1", "100", "1"}},
    };
    for (const Case& c : cases) {
        if (c.stored) WriteSetting("Effects", "Echo", c.stored);
        EchoFrm f;
        EXPECT_EQ(Boxes(f), c.shown) << (c.stored ? c.stored : "none");
        EXPECT_EQ(ShortNumberText(EchoParams.FirstDelay, true), c.shown[0]);
        EXPECT_EQ(NumText(EchoParams.Repeats), c.shown[2]);
        EXPECT_EQ(NumText(EchoParams.HiFiPercent), c.shown[5]);
    }
}

// Leaving a box takes a value in its range; anything else (or the same value)
// shows the last accepted one again, without a message.
TEST_F(FilterWindows, EchoBoxesTakeValuesInRangeAsTheyAreLeft) {
    EchoFrm f;
    f.show();
    struct Case {
        int box;
        const char* typed;
        const char* shown;
    } cases[] = {
        {1, "0", ".08"},     {1, "150", ".08"}, {1, "0.080", ".08"}, {1, "0.125", "0.125"},
        {5, "0", "0"},       {3, "0", "5"},     {4, "0", "80"},      {6, "201", "100"},
        {3, "12.5", "12.5"}, {6, "abc", "100"},
    };
    for (const Case& c : cases) {
        TypeAndLeave(f.EcoTxt[c.box], c.typed);
        EXPECT_EQ(Text(f.EcoTxt[c.box]), c.shown) << c.box << " " << c.typed;
    }
    EXPECT_FLOAT_EQ(EchoParams.FirstDelay, 0.125f);
    EXPECT_EQ(EchoParams.DelayVariation, 0);
    EXPECT_EQ(EchoParams.Repeats, 12) << "12.5 rounds to even";
    EXPECT_TRUE(Script.Messages().empty());
    // What OK stores: the boxes trimmed, as shown.
    TypeAndLeave(f.EcoTxt[4], " 90 ");
    f.StoreSettings();
    EXPECT_EQ(Setting("Effects", "Echo"), "0.125,.06,12.5,90,0,100");
}

// OK checks the box being typed in before it closes; the close box is Cancel.
TEST_F(FilterWindows, EchoOkChecksTheBoxBeingTypedAndTheCloseBoxCancels) {
    SetFormHook([](QDialog* d, const std::string&) {
        auto& f = static_cast<EchoFrm&>(*d);
        f.EcoTxt[3]->selectAll();
        QTest::keyClicks(f.EcoTxt[3], "500");
        f.OkBtn->click();
    });
    EchoFrm f;
    EXPECT_TRUE(f.Ask());
    EXPECT_EQ(Text(f.EcoTxt[3]), "5");
    EXPECT_EQ(EchoParams.Repeats, 5);
    SetFormHook([](QDialog* d, const std::string&) { d->close(); });
    EchoFrm g;
    EXPECT_FALSE(g.Ask());
}

// The preview is the first seconds of the selection with its echoes added,
// its tail included; it is worked out again only when a value changed.
TEST_F(FilterWindows, EchoPreviewPlaysTheExcerptWithItsEchoesAndTail) {
    const int32_t no = Open(Sox("two.wav", 8000, 2, 16, {"synth", "5", "sine", "300", "sine", "440", "vol", "0.4"}));
    Select(no, 1001, 40000);   // longer than three seconds
    WriteSetting("Effects", "Echo", "0.125,0.0625,2,50,0,100");
    EchoFrm f;
    f.PreviewBtn->click();
    ASSERT_TRUE(f.Excerpt.Taken);
    EXPECT_EQ(f.Excerpt.To, 1001 + 3 * 8000 - 1) << "three seconds at most";
    // Echo 1 at 1000 samples with 0.5, echo 2 at 1500 with 0.25, each rounded
    // and clipped as it is added, then the dry excerpt under them.
    const FileMemoClass& doc = *Rec(no).FileMemo;
    const int32_t n = 3 * 8000, tail = 1500;
    for (int c = 0; c < 2; ++c) {
        std::vector<double> want(static_cast<size_t>(n + tail), 0.0);
        auto x = [&](int32_t i) { return double(c == 0 ? doc.WaveL(1000 + i) : doc.WaveR(1000 + i)); };
        for (int32_t i = 1; i <= n; ++i) want[static_cast<size_t>(i + 1000 - 1)] = RoundHalfEven(0.5 * x(i));
        for (int32_t i = 1; i <= n; ++i) {
            double& w = want[static_cast<size_t>(i + 1500 - 1)];
            w = RoundHalfEven(0.25 * x(i) + w);
        }
        for (int32_t i = 1; i <= n; ++i) want[static_cast<size_t>(i - 1)] += x(i);
        const std::vector<int16_t> got = Played(c == 0 ? PlayBufferLeft : PlayBufferRight);
        ASSERT_EQ(got.size(), want.size()) << c;
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], std::clamp(want[i], -32768.0, 32767.0)) << c << " at " << i + 1;
    }
    EXPECT_EQ(Memos(), (std::vector<std::string>{"WriteWaveMemo 16 2 8000 25500"}));
    EXPECT_EQ(LastPlay(), "PlayAgain");
    // Again without a change: the same result; a change makes it anew.
    f.PreviewBtn->click();
    EXPECT_TRUE(f.PreviewPrepared);
    TypeAndLeave(f.EcoTxt[3], "1");
    EXPECT_FALSE(f.PreviewPrepared);
    f.PreviewBtn->click();
    EXPECT_EQ(Memos().back(), "WriteWaveMemo 16 2 8000 25000");
}

// A preview played from the equalizer or the echo window stops as the window
// closes (OK or Cancel), inside the command; the window's end asks nothing
// of the server, where a fault could only end the program.
TEST_F(FilterWindows, APreviewStopsAsItsWindowClosesAndNothingCallsTheServerAsItGoes) {
    const int32_t no = Open(Sox("two.wav", 8000, 2, 16, {"synth", "1", "sine", "300", "sine", "440"}));
    Select(no, 1, 8000);
    struct Case {
        const char* what;
        std::function<std::unique_ptr<EntryForm>()> make;
        const char* closeWith;
    } cases[] = {
        {"equalizer", [] {
             auto f = std::make_unique<EqlizFrm>();
             f->SetWorkingMode(EqlizMode::Equalizer, false);
             return std::unique_ptr<EntryForm>(std::move(f));
         }, "OkBtn"},
        {"band pass", [] {
             auto f = std::make_unique<EqlizFrm>();
             f->SetWorkingMode(EqlizMode::BandPass, false);
             return std::unique_ptr<EntryForm>(std::move(f));
         }, "CancelBtn"},
        {"echo", [] { return std::unique_ptr<EntryForm>(std::make_unique<EchoFrm>()); }, "OkBtn"},
        {"echo", [] { return std::unique_ptr<EntryForm>(std::make_unique<EchoFrm>()); }, "CancelBtn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.closeWith);
        std::unique_ptr<EntryForm> f = c.make();
        std::string playing;
        SetFormHook([&](QDialog* d, const std::string&) {
            d->findChild<QPushButton*>("PreviewBtn")->click();
            playing = LastPlay();
            d->findChild<QPushButton*>(c.closeWith)->click();
        });
        f->Ask();
        EXPECT_EQ(playing, "PlayAgain");
        EXPECT_EQ(LastPlay(), "StopPlay") << "stopped as it closed";
        Fake->Calls.clear();
        f.reset();
        EXPECT_EQ(Fake->Calls, std::vector<std::string>{}) << "nothing as it goes";
    }
}

// The right channel alone plays as one channel; with no file nothing plays.
TEST_F(FilterWindows, EchoPreviewOfOneChannelAndOfNoExcerpt) {
    const int32_t no = Open(Sox("two.wav", 8000, 2, 16, {"synth", "1", "sine", "300", "sine", "440"}));
    Select(no, 1, 8000, 2);
    {
        EchoFrm f;
        f.PreviewBtn->click();
        EXPECT_EQ(Memos(), (std::vector<std::string>{"WriteWaveMemo 16 1 8000 10560"})) << "the tail of 0.32 s";
        EXPECT_EQ(Played(PlayBufferLeft)[0], Rec(no).FileMemo->WaveR(1));
    }
    Fake->Calls.clear();
    CurrentFile = 0;
    EchoFrm f;
    f.PreviewBtn->click();
    EXPECT_FALSE(f.Excerpt.Taken);
    EXPECT_TRUE(Memos().empty());
    EXPECT_EQ(LastPlay(), "StopPlay");
}

// Reverb and dynamics show stored values in their load ranges, else the
// fallbacks (a stored target of 10, 250 or none at all: 30), and store the
// boxes as typed.
TEST_F(FilterWindows, ReverbAndDynamicsShowStoredValuesOrFallbacksAndStoreAsTyped) {
    struct Case {
        const char* key;
        const char* stored;
        std::vector<std::string> shown;
    } cases[] = {
        {"Reverb", nullptr, {".3", "30"}},
        {"Reverb", "2,100", {"2", "100"}},
        {"Reverb", "0.005,0", {"0.3", "30"}},
        {"Reverb", "2.01,101", {"0.3", "30"}},
        {"DynamicCE", nullptr, {".3", "100", "3"}},
        {"DynamicCE", "4,11,0", {"4", "11", "0"}},
        {"DynamicCE", "0.1,10,11", {"0.3", "30", "3"}},
        {"DynamicCE", "1.5,250", {"1.5", "30", "0"}},   // a missing cut-off reads as 0
    };
    for (const Case& c : cases) {
        if (c.stored) WriteSetting("Effects", c.key, c.stored);
        std::vector<std::string> shown;
        if (std::string(c.key) == "Reverb") {
            ReverbFrm f;
            shown = {Text(f.DurTxt), Text(f.DensTxt)};
        } else {
            DynCompFrm f;
            shown = {Text(f.SampDurTxt), Text(f.TargetVolTxt), Text(f.CutOffVolTxt)};
        }
        EXPECT_EQ(shown, c.shown) << c.key << " " << (c.stored ? c.stored : "none");
    }
    ReverbFrm r;
    r.DurTxt->setText(" 0.5 ");
    r.DensTxt->setText("40x");
    r.StoreSettings();
    EXPECT_EQ(Setting("Effects", "Reverb"), " 0.5 ,40x");
}

// Each window's Help button opens a page of its own, installed beside the program.
TEST_F(FilterWindows, EachWindowsHelpButtonOpensItsOwnPage) {
    std::vector<std::string> opened;
    SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    SetHelpRoots({ExecutableFolder()});
    EchoFrm echo;
    ReverbFrm reverb;
    DynCompFrm dyn;
    EqlizFrm eq, bandPass;
    eq.SetWorkingMode(EqlizMode::Equalizer, false);
    bandPass.SetWorkingMode(EqlizMode::BandPass, false);
    for (EntryForm* f : std::initializer_list<EntryForm*>{&echo, &reverb, &dyn, &eq, &bandPass}) f->HelpBtn->click();
    SetUrlOpener({});
    SetHelpRoots({});
    std::vector<std::string> pages;
    for (const std::string& u : opened) pages.push_back(u.substr(u.rfind('/') + 1));
    EXPECT_EQ(pages, (std::vector<std::string>{"540.html", "580.html", "710.html", "550.html", "510.html"}));
}

} // namespace
