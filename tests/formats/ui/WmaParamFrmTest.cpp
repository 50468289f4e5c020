/*
 * Tests the WMA bit-rate window reached through AskWmaParameters. WmaWindow::Answer installs a
 * form hook that runs the test's code on the dialog, and Items reads the list's texts. The tests
 * check how the window proposes a rate from the Wma/BitRate setting: the stored rate if the format
 * offers it, otherwise row 0. They also check the labels naming the format and the note shown for
 * formats that offer rates the encoder cannot make. Finally, OK hands back and stores the chosen
 * rate, while Cancel and the close box leave both the caller's variable and the setting unchanged.
 */
#include "app/Settings.h"
#include "formats/WmaWriteMod.h"
#include "formats/ui/WmaParamFrm.h"
#include "platform/qt/FormSeam.h"
#include "tests/formats/ui/FormatsWindowTestSupport.h"
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using namespace zv;

namespace {

class WmaWindow : public zvtest::FormatsWindowFixture {
protected:
    void Answer(std::function<void(WmaParamFrm&)> f) {
        // The test's function is captured by value, so the hook keeps its own copy after Answer
        // returns.
        SetFormHook([f](QDialog* d, const std::string&) { f(static_cast<WmaParamFrm&>(*d)); });
    }
    // Row texts in list order, used to count the offered rates and to read the first one.
    static std::vector<std::string> Items(const WmaParamFrm& f) {
        std::vector<std::string> v;
        for (int i = 0; i < f.BitRateList->count(); ++i) v.push_back(f.BitRateList->item(i)->text().toStdString());
        return v;
    }
};

// The stored rate is proposed when offered, else the first (highest) one, which
// OK then stores; labels name the format.
TEST_F(WmaWindow, ProposesAndStores) {
    // 'selected' is the row proposed on opening and 'after' is the rate OK hands back and stores.
    // At 22050 Hz mono the stored 128000 is not offered, so row 0 (20000) is proposed; at 11025 Hz
    // mono the stored 8000 is offered at row 1.
    struct Case {
        int32_t freq, channels;
        const char* stored;
        const char* chnLabel;
        size_t count;
        int selected;
        const char* after;
    } cases[] = {
        {44100, 2, "128000", "Current Channel: Stereo", 8, 2, "128000"},
        {22050, 1, "128000", "Current Channel: Mono", 2, 0, "20000"},
        {11025, 1, "8000", "Current Channel: Mono", 2, 1, "8000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.freq);
        WriteSetting("Wma", "BitRate", c.stored);
        Answer([&](WmaParamFrm& f) {
            EXPECT_EQ(f.windowTitle().toStdString(), " Select Wma Compressing Parameters");
            EXPECT_EQ(f.CurFreqLbl->text().toStdString(), "Current Sampling rate: " + std::to_string(c.freq));
            EXPECT_EQ(f.CurChnLbl->text().toStdString(), c.chnLabel);
            EXPECT_EQ(Items(f).size(), c.count);
            EXPECT_EQ(f.BitRateList->currentRow(), c.selected);
            f.OkBtn->click();
        });
        int32_t rate = 0;
        ASSERT_TRUE(AskWmaParameters(c.freq, c.channels, rate));
        EXPECT_EQ(std::to_string(rate), c.after);
        EXPECT_EQ(ReadSetting("Wma", "BitRate", ""), c.after);
    }
}

// Where the format offers a rate the encoder cannot make, the window says
// which rate such a choice gives, whole; the rate chosen is what is handed
// back and stored. Elsewhere it says nothing.
TEST_F(WmaWindow, SaysTheRateAFileBelowTheLowestGets) {
    // The note's text, compared whole.
    const std::string says =
        "The encoder makes no less than 24 kbit/s: a rate below that gives a file at 24 kbit/s, the nearest it can.";
    // 'said' depends on the format, not on the row. At 22050 Hz stereo even row 0 (32000, above 24
    // kbit/s) shows the note, while 44100 Hz stereo shows none. In every case the handed-back rate
    // is the row's own rate, even where the note says the file will be at 24 kbit/s.
    struct Case {
        int32_t freq, channels;
        int row;
        bool said;
        int32_t chosen;
    } cases[] = {
        {22050, 1, 0, true, 20000}, {22050, 1, 1, true, 16000}, {8000, 1, 2, true, 5000},
        {22050, 2, 0, true, 32000}, {22050, 2, 2, true, 20000}, {44100, 2, 7, false, 32000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.freq) + " " + std::to_string(c.channels) + " row " + std::to_string(c.row));
        bool said = false;
        std::string text;
        int height = 0, needed = 0;
        Answer([&](WmaParamFrm& f) {
            f.BitRateList->setCurrentRow(c.row);
            // isVisibleTo asks whether the label shows within the form, independent of whether the
            // form itself is on screen.
            said = f.EncodedRateLbl->isVisibleTo(&f);
            text = f.EncodedRateLbl->text().toStdString();
            // A height below what heightForWidth needs at the label's width means wrapped lines
            // are cut off.
            height = f.EncodedRateLbl->height();
            needed = f.EncodedRateLbl->heightForWidth(f.EncodedRateLbl->width());
            f.OkBtn->click();
        });
        int32_t rate = 0;
        ASSERT_TRUE(AskWmaParameters(c.freq, c.channels, rate));
        EXPECT_EQ(said, c.said);
        if (said) {
            EXPECT_EQ(text, says);
            EXPECT_GE(height, needed) << "the text is cut";
        }
        EXPECT_EQ(rate, c.chosen);
        EXPECT_EQ(ReadSetting("Wma", "BitRate", ""), std::to_string(c.chosen));
    }
}

TEST_F(WmaWindow, ChoosingCancellingAndNothingToChoose) {
    WriteSetting("Wma", "BitRate", "128000");
    Answer([](WmaParamFrm& f) {
        EXPECT_EQ(Items(f).front(), "192000bps (192kbps");
        // At 44100 Hz stereo, row 6 is 48000.
        f.BitRateList->setCurrentRow(6);
        f.OkBtn->click();
    });
    int32_t rate = 0;
    ASSERT_TRUE(AskWmaParameters(44100, 2, rate));
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(ReadSetting("Wma", "BitRate", ""), "48000");

    // Cancel and the close box hand nothing back and store nothing.
    for (bool closeBox : {false, true}) {
        Answer([&](WmaParamFrm& f) {
            f.BitRateList->setCurrentRow(0);
            if (closeBox)
                f.close();
            else
                f.CancelBtn->click();
        });
        // A value no rate can have, so an unchanged 7 proves the window wrote nothing back.
        rate = 7;
        EXPECT_FALSE(AskWmaParameters(44100, 2, rate));
        EXPECT_EQ(rate, 7);
        EXPECT_EQ(ReadSetting("Wma", "BitRate", ""), "48000");
    }

    // A format with no rates: the channel label keeps its design text and OK
    // has nothing to take, so the window stays open until cancelled.
    bool stayed = false;
    Answer([&](WmaParamFrm& f) {
        EXPECT_EQ(f.CurChnLbl->text().toStdString(), "Current Channel:");
        EXPECT_EQ(f.BitRateList->count(), 0);
        f.OkBtn->click();
        stayed = f.isVisible();
        f.CancelBtn->click();
    });
    // A three-channel format offers no rates. OK is then ignored, the window stays until Cancel,
    // and the call returns false.
    EXPECT_FALSE(AskWmaParameters(44100, 3, rate));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(ReadSetting("Wma", "BitRate", ""), "48000");
}

} // namespace
