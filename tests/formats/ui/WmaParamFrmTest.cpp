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
        SetFormHook([f](QDialog* d, const std::string&) { f(static_cast<WmaParamFrm&>(*d)); });
    }
    static std::vector<std::string> Items(const WmaParamFrm& f) {
        std::vector<std::string> v;
        for (int i = 0; i < f.BitRateList->count(); ++i) v.push_back(f.BitRateList->item(i)->text().toStdString());
        return v;
    }
};

// The stored rate is proposed when offered, else the first (highest) one, which
// OK then stores; labels name the format.
TEST_F(WmaWindow, ProposesAndStores) {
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

TEST_F(WmaWindow, ChoosingCancellingAndNothingToChoose) {
    WriteSetting("Wma", "BitRate", "128000");
    Answer([](WmaParamFrm& f) {
        EXPECT_EQ(Items(f).front(), "192000bps (192kbps");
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
    EXPECT_FALSE(AskWmaParameters(44100, 3, rate));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(ReadSetting("Wma", "BitRate", ""), "48000");
}

} // namespace
