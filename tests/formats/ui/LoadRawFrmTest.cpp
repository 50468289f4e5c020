/*
 * Tests the raw-format window through AskRawFormat and through the RAW reader, working it from a
 * form hook. LoadRawWindow::Ask installs a hook that records the shown form's name and runs the
 * test's answer on the dialog, then calls AskRawFormat. The tests then check its result (true for
 * OK, false for Cancel or the close box) and the RawFormatChoice it filled. Choices persist
 * between calls within a test, so a case that needs the first-use state closes the window with its
 * close box first.
 */
#include "formats/ui/LoadRawFrm.h"
#include "platform/qt/FormSeam.h"
#include "platform/qt/MousePointer.h"
#include "tests/formats/ui/FormatsWindowTestSupport.h"
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

using namespace zv;

namespace {

class LoadRawWindow : public zvtest::FormatsWindowFixture {
protected:
    // Shows the window through the reader's question; 'answer' clicks in it.
    bool Ask(std::function<void(LoadRawFrm&)> answer, RawFormatChoice& got) {
        // The hook captures 'answer' by reference, so it has to fire during the AskRawFormat call
        // below; the fixture's TearDown clears it.
        SetFormHook([&](QDialog* d, const std::string& name) {
            Shown = name;
            answer(static_cast<LoadRawFrm&>(*d));
        });
        return AskRawFormat(got);
    }
    std::string Shown;
};

// First use: 44,100 Hz, 16 bits, stereo, no offset; the choices stay after OK
// and after Cancel, and the close box starts afresh.
TEST_F(LoadRawWindow, ChoicesStayUntilTheCloseBox) {
    // With nothing chosen yet, OK hands back the first-use defaults: 44,100 Hz, 16 bits, stereo
    // and StartPos 1, which means no data offset.
    RawFormatChoice c;
    ASSERT_TRUE(Ask([](LoadRawFrm& f) { f.OkBtn->click(); }, c));
    EXPECT_EQ(Shown, "LoadRawFrm");
    EXPECT_EQ(c.Rate, 44100);
    EXPECT_EQ(c.Bits, 16);
    EXPECT_EQ(c.Channels, 2);
    EXPECT_EQ(c.StartPos, 1);

    ASSERT_TRUE(Ask(
        [](LoadRawFrm& f) {
            // Option indexes map to values as these expectations show: rate option 0 is 11025,
            // bits option 1 is 8, and channel option 1 is mono.
            f.FmtFreqOpn[0]->setChecked(true);
            f.FmtBitsOpn[1]->setChecked(true);
            f.FmtChnOpn[1]->setChecked(true);
            // Offset list index 3 comes back as StartPos 4, and the default index gives StartPos
            // 1, so StartPos here is the index plus one.
            f.DataOffsetCmb->setCurrentIndex(3);
            f.OkBtn->click();
        },
        c));
    EXPECT_EQ(c.Rate, 11025);
    EXPECT_EQ(c.Bits, 8);
    EXPECT_EQ(c.Channels, 1);
    EXPECT_EQ(c.StartPos, 4);

    // Cancel returns false but does not reset the window, so the OK that follows still hands back
    // 11025 Hz and StartPos 4.
    EXPECT_FALSE(Ask([](LoadRawFrm& f) { f.CancelBtn->click(); }, c));
    ASSERT_TRUE(Ask([](LoadRawFrm& f) { f.OkBtn->click(); }, c));
    EXPECT_EQ(c.Rate, 11025);
    EXPECT_EQ(c.StartPos, 4);

    // The close box also returns false, but it discards the choices, so the next OK gives the
    // first-use defaults again.
    EXPECT_FALSE(Ask([](LoadRawFrm& f) { f.close(); }, c));
    ASSERT_TRUE(Ask([](LoadRawFrm& f) { f.OkBtn->click(); }, c));
    EXPECT_EQ(c.Rate, 44100);
    EXPECT_EQ(c.Channels, 2);
    EXPECT_EQ(c.StartPos, 1);
}

// "Other": a rate of its own shows as option 3, a listed rate picks its
// option, a rate outside the range is refused.
TEST_F(LoadRawWindow, OtherRate) {
    // 'option' is the index of the rate option checked after the Other answer; 'caption' is
    // checked only when that index is 3, the extra option for a rate outside the list.
    struct Case {
        const char* answer;
        int32_t rate;
        int option;
        std::string caption;
        std::vector<std::string> messages;
    } cases[] = {
        {"48000", 48000, 3, "48,000 Hz", {}},
        {"22050", 22050, 1, "", {}},
        {"500", 44100, 2, "", {"Invalid entry\r\nPlease enter in this range: 1000 ~ 200000 Hz"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.answer);
        // Clearing the script makes Shown[0] this case's input box and keeps earlier messages out
        // of the check.
        Script.Clear();
        Script.InputAnswers = {std::string(k.answer)};
        RawFormatChoice c;
        std::string caption, prompt;
        bool visible = false;
        int checked = -1;
        // The answer ends by closing the window, so Ask must return false; only the state seen
        // inside the window matters here.
        ASSERT_TRUE(Ask(
            [&](LoadRawFrm& f) {
                f.FmtFreqOthBtn->click();
                for (int i = 0; i < 4; ++i)
                    if (f.FmtFreqOpn[i]->isChecked()) checked = i;
                caption = f.FmtFreqOpn[3]->text().toStdString();
                visible = !f.FmtFreqOpn[3]->isHidden();
                f.close();   // unload: every case starts from the first-use state
            },
            c) == false);
        EXPECT_EQ(checked, k.option);
        if (k.option == 3) {
            EXPECT_EQ(caption, k.caption);
            EXPECT_TRUE(visible);
        }
        EXPECT_EQ(Messages(), k.messages);
        ASSERT_FALSE(Script.Shown.empty());
        EXPECT_EQ(Script.Shown[0].Kind, "InputBox");
        EXPECT_EQ(Script.Shown[0].Text, "Enter the other frequency (Hz) for sampling rate");
        EXPECT_EQ(Script.Shown[0].Title, "Sampling rate");
    }
}

// The RAW reader asks through the window and reads what it chose.
TEST_F(LoadRawWindow, ReaderUsesTheWindow) {
    // The file holds six 16-bit little-endian samples; read as mono, all six land in channel 1 in
    // order.
    std::string path = UserFile("x.raw", Le16({1, 2, 3, 4, 5, 6}));
    FileMemoClass doc;
    int pointerInWindow = -1;
    SetScreenMousePointer(vbHourglass);
    // Inside the window the pointer is the ordinary one; after the read the hourglass set before
    // the call is back.
    SetFormHook([&](QDialog* d, const std::string&) {
        pointerInWindow = ScreenMousePointer();
        auto& f = static_cast<LoadRawFrm&>(*d);
        f.FmtChnOpn[1]->setChecked(true);
        f.FmtFreqOpn[1]->setChecked(true);
        f.OkBtn->click();
    });
    ASSERT_TRUE(OpenSaveClass().FileLoadRaw(doc, path));
    EXPECT_EQ(pointerInWindow, vbDefault);   // answered with the ordinary pointer
    EXPECT_EQ(ScreenMousePointer(), vbHourglass);
    SetScreenMousePointer(vbDefault);
    EXPECT_EQ(doc.WavFmtFreq, 22050);
    EXPECT_EQ(Channel(doc, 1), (std::vector<int16_t>{1, 2, 3, 4, 5, 6}));
    // A cancelled window makes FileLoadRaw return false without showing any message.
    SetFormHook([](QDialog* d, const std::string&) { static_cast<LoadRawFrm&>(*d).CancelBtn->click(); });
    EXPECT_FALSE(OpenSaveClass().FileLoadRaw(doc, path));
    EXPECT_TRUE(Messages().empty());
}

} // namespace
