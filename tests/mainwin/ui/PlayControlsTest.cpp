/*
 * Tests the panel's play controls: the forward and reverse speed pointers on their scales, tempi
 * typed into the speed labels, the coarse and fine gear buttons, the play buttons, the loop and
 * the position display. Each test opens the main window through PanelFixture. The play server
 * there is a recording fake whose Calls list the tests read, and whose State reads 1 after
 * continue and 3 after pause. Globals such as TempoFor, TempoRev and GearFactor are set directly
 * and read back after clicks.
 */
#include "mainwin/PlayControls.h"
#include "tests/mainwin/ui/PanelTestSupport.h"
#include <QLabel>
#include <gtest/gtest.h>

using namespace zv;
using namespace zvtest;

namespace {

class PlayControls : public PanelFixture {
protected:
    // The calls of the server that are not the speed factors every action sends first.
    std::vector<std::string> Actions() const {
        // Drops every call whose name starts with "PlayTempo" (rfind at 0 is a prefix test), along
        // with "PlayStateSnapshot" and "UpdatePlayPosition". What remains are action calls such as
        // PlayPause.
        std::vector<std::string> out;
        for (const std::string& c : Fake->Calls)
            if (c.rfind("PlayTempo", 0) != 0 && c != "PlayStateSnapshot" && c != "UpdatePlayPosition") out.push_back(c);
        return out;
    }
    // The pointer's position relative to its scale: 0 at the left end, 78 at normal speed, 156 at
    // the right end.
    static int32_t PointerOffset(int which) {
        return Area().TempoPointerImg[which]->x() - Area().TempoScaleImg[which]->x();
    }
    static std::string Label(int which) { return Area().SpeedDispLbl[which]->text().toStdString(); }
    // Does the button show this alternative picture now?
    static bool Shows(const std::string& button, const std::string& picture) {
        // at() throws if the picture name is not in the switch image list, so a misspelt name
        // fails loudly.
        return ToolImg->ButtonPicture(button) == ToolImg->StoreFrm->SwitchImageList.at(picture);
    }
};

} // namespace

TEST_F(PlayControls, PointerPlacesAndTheSpeedsTheyStandFor) {
    // A scale 160 wide and a pointer 5 wide: normal speed at offset 78.
    const std::vector<std::pair<float, int32_t>> places = {{1.0f, 78}, {2.0f, 156}, {0.1f, 1}, {0.5f, 36}, {0.875f, 68}};
    for (auto [t, off] : places) EXPECT_EQ(SpeedPointerOffset(t, 78), off) << t;
    const std::vector<std::pair<int32_t, float>> speeds = {{39, 0.54f}, {77, 0.9784f}, {0, 0.1f}, {156, 2.0f}, {78, 1.0f}};
    // Floats are compared exactly, so the conversion must produce these exact float values.
    for (auto [off, t] : speeds) EXPECT_EQ(SpeedOfPointerOffset(off, 78), t) << off;

    // Both button sizes must give the same 160-pixel scale and the normal-speed offset of 78.
    for (int32_t size : {1, 2}) {
        OpenWindow(1000, size);
        EXPECT_EQ(Area().TempoScaleImg[1]->width(), 160);
        EXPECT_EQ(PointerOffset(1), 78) << "normal speed at load";
        TempoFor = 0.5f;
        TempoRev = 3.0f;   // placed as the fastest, not changed
        SpeedPointerPlace(1);
        SpeedPointerPlace(2);
        EXPECT_EQ(PointerOffset(1), 36);
        EXPECT_EQ(PointerOffset(2), 156);
        EXPECT_EQ(TempoRev, 3.0f);
        // Resets the tempi so the second pass and later tests start at normal speed.
        TempoFor = TempoRev = 1.0f;
    }
}

TEST_F(PlayControls, DraggingAPointerSetsItsTempoAndReachesAPlayingSoundOnceAtMouseUp) {
    OpenWindow(1000, 1);
    Fake->State = 1;   // the DirectSound engine plays
    PictureBox* pointer = Area().TempoPointerImg[1];
    Fake->Calls.clear();
    QTest::mousePress(pointer, Qt::LeftButton, Qt::NoModifier, QPoint(2, 4));
    QTest::mouseMove(pointer, QPoint(2 - 20, 4));
    // The second move is relative to the already moved pointer, so the offset goes from 78 to 58
    // and then to 39.
    QTest::mouseMove(pointer, QPoint(2 - 19, 4));   // relative to where the pointer went
    EXPECT_EQ(PointerOffset(1), 39);
    EXPECT_EQ(TempoFor, 0.54f);
    EXPECT_EQ(Label(1), "54.%");
    EXPECT_TRUE(Actions().empty()) << "no pause while dragging";
    QTest::mouseRelease(pointer, Qt::LeftButton, Qt::NoModifier, QPoint(2, 4));
    // Releasing the pointer, while State 1 says the sound plays, sends exactly one pause followed
    // by one continue.
    EXPECT_EQ(Actions(), (std::vector<std::string>{"PlayPause", "PlayContinue"}));
    EXPECT_NE(std::find(Fake->Calls.begin(), Fake->Calls.end(), "PlayTempoFor " + SngText(0.54f)), Fake->Calls.end())
        << "the continue hands the new tempo over";

    // The pointer stops at the ends of its scale.
    QTest::mousePress(pointer, Qt::LeftButton, Qt::NoModifier, QPoint(2, 4));
    // Moving 200 to the left goes past the scale's start. The offset clamps at 0, the tempo at its
    // 0.1 minimum, and the label shows "10.%".
    QTest::mouseMove(pointer, QPoint(2 - 200, 4));
    QTest::mouseRelease(pointer, Qt::LeftButton, Qt::NoModifier, QPoint(2, 4));
    EXPECT_EQ(PointerOffset(1), 0);
    EXPECT_EQ(TempoFor, 0.1f);
    EXPECT_EQ(Label(1), "10.%");
    EXPECT_EQ(Mother->StatusText(), "This is forward speed slide pointer. Drag this pointer to change the play speed.");
}

TEST_F(PlayControls, TypedTempi) {
    OpenWindow(1000, 2);
    struct Case {
        std::optional<std::string> Answer;
        float Tempo;
        std::string Shown;
    };
    // The cases run in order on the reverse tempo. "250" clamps to 2.0, and "slow" gives the 0.1
    // minimum. Cancel and "" then expect the 0.1 that "slow" left. "40%" shows that a trailing
    // percent sign is accepted.
    const std::vector<Case> cases = {
        {"87.5", 0.875f, "87.5%"}, {"250", 2.0f, "200.%"}, {"slow", 0.1f, "10.%"}, {std::nullopt, 0.1f, "10.%"},
        {"", 0.1f, "10.%"},        {"40%", 0.4f, "40.%"},
    };
    for (const Case& c : cases) {
        Script.Clear();
        Script.InputAnswers = {c.Answer};
        QTest::mouseClick(Area().SpeedDispLbl[2], Qt::LeftButton);
        ASSERT_EQ(Script.Shown.size(), 1u);
        EXPECT_EQ(Script.Shown[0].Title, "Tempo speed");
        EXPECT_EQ(TempoRev, c.Tempo) << c.Answer.value_or("(cancel)");
        EXPECT_EQ(Label(2), c.Shown);
        // After each answer the pointer is moved to the place that matches the tempo.
        EXPECT_EQ(PointerOffset(2), SpeedPointerOffset(c.Tempo, 78));
    }
    // Script.Shown holds only the last case's box here, because of the Clear in the loop.
    EXPECT_EQ(Script.Shown[0].Text, "Enter the new value for play Reverse");
    // The Tools menu's entry asks the same, with the current value as its default.
    Script.Clear();
    Script.InputAnswers = {std::nullopt};
    // The Tools entry asks for the forward tempo; cancelling leaves TempoFor at 1.0.
    ASSERT_TRUE(Commands().Run("SoundTmpoMnu1"));
    ASSERT_EQ(Script.Shown.size(), 1u);
    EXPECT_EQ(Script.Shown[0].Text, "Enter the new value for play Forward");
    EXPECT_EQ(TempoFor, 1.0f);
}

TEST_F(PlayControls, GearsStepThroughTheirTablesAndPictures) {
    OpenWindow(1000, 2);
    auto steps = [&](const char* button, int n) {
        std::vector<float> out;
        for (int i = 0; i < n; ++i) {
            ClickButton(button);
            out.push_back(GearFactor);
        }
        return out;
    };
    // Four coarse clicks cycle through 2, 3 and 0.5 back to 1, which shows the Gear1 picture
    // again.
    EXPECT_EQ(steps("Play Gear Change", 4), (std::vector<float>{2.0f, 3.0f, 0.5f, 1.0f}));
    EXPECT_TRUE(Shows("Play Gear Change", "Play Gear1"));
    EXPECT_EQ(steps("Play Gear FineChange", 5), (std::vector<float>{1.1f, 0.7f, 0.8f, 0.9f, 1.0f}));
    EXPECT_TRUE(Shows("Play Gear FineChange", "Play Gear100"));

    // From a coarse gear the fine one goes back to the last fine gear, and on from there.
    ClickButton("Play Gear Normal");
    ClickButton("Play Gear Change");
    EXPECT_TRUE(Shows("Play Gear Change", "Play Gear2"));
    ClickButton("Play Gear FineChange");
    EXPECT_EQ(GearFactor, 1.1f);
    EXPECT_TRUE(Shows("Play Gear FineChange", "Play Gear110"));
    EXPECT_TRUE(Shows("Play Gear Change", "Play Gear1"));
    ClickButton("Play Gear Change");
    EXPECT_EQ(GearFactor, 2.0f) << "the remembered coarse gear";

    // The normal gear puts speeds, pointers, labels and pictures back.
    TempoFor = 0.6f;
    TempoRev = 1.5f;
    ClickButton("Play Gear Normal");
    // The normal gear sets all five values to exactly 1.0.
    EXPECT_EQ(std::vector<float>({GearFactor, CoarseGear, FineGear, TempoFor, TempoRev}), std::vector<float>(5, 1.0f));
    EXPECT_EQ(PointerOffset(1), 78);
    EXPECT_EQ(Label(1), "100.%");
    EXPECT_EQ(Label(2), "100.%");
    EXPECT_TRUE(Shows("Play Gear Change", "Play Gear1"));
    EXPECT_TRUE(Shows("Play Gear FineChange", "Play Gear100"));
}

TEST_F(PlayControls, TheServerGetsTempoTimesGearAndAChangeReachesOnlyARunningSound) {
    if (!HaveProgram("sox")) GTEST_SKIP() << "sox missing";
    OpenWindow(1000, 2);
    OpenSoxFile("take.wav", 1.0);
    TempoFor = 0.85f;
    TempoRev = 1.25f;
    ClickButton("Play Gear Change");   // 2.0
    Fake->Calls.clear();
    ClickButton("Play Main Selection");
    ASSERT_GE(Fake->Calls.size(), 2u);
    EXPECT_EQ(Fake->Calls[0], "PlayTempoFor " + SngText(0.85f * 2.0f));
    // Both tempi are sent multiplied by the gear, first forward and then reverse: 0.85 × 2 and
    // 1.25 × 2 = 2.5.
    EXPECT_EQ(Fake->Calls[1], "PlayTempoRev 2.5");
    EXPECT_NE(std::find(Fake->Calls.begin(), Fake->Calls.end(), "PlayAgain"), Fake->Calls.end());

    // Paused: a gear change neither pauses nor continues.
    Fake->State = 3;
    Fake->Calls.clear();
    ClickButton("Play Gear FineChange");
    EXPECT_TRUE(Actions().empty());
    // Playing on DirectSound: one pause and one continue with the new factors.
    Fake->State = 1;
    Fake->Calls.clear();
    ClickButton("Play Gear FineChange");
    EXPECT_EQ(Actions(), (std::vector<std::string>{"PlayPause", "PlayContinue"}));
    // The command takes a state snapshot before anything else, then pauses and continues.
    EXPECT_EQ(Fake->Calls.front(), "PlayStateSnapshot");
    EXPECT_NE(std::find(Fake->Calls.begin(), Fake->Calls.end(), "PlayTempoFor " + SngText(0.85f * GearFactor)),
              Fake->Calls.end());
    // On waveOut nothing more happens.
    SoundDriverState = 2;
    Fake->Calls.clear();
    ClickButton("Play Gear Normal");
    EXPECT_TRUE(Fake->Calls.empty());
}

TEST_F(PlayControls, ThePlayButtonsActOnlyOnAFileAndSometimesOfferATip) {
    if (!HaveProgram("sox")) GTEST_SKIP() << "sox missing";
    OpenWindow(1000, 2);
    CurrentFile = 0;
    // 0.1 is below the 0.2 draw limit, yet with no file open nothing is played and no tip form
    // opens.
    Dice.Value = 0.1f;
    Fake->Calls.clear();
    ClickButton("Play Main Selection");
    EXPECT_TRUE(Fake->Calls.empty());
    EXPECT_TRUE(Forms.empty()) << "no tip without a file";

    OpenSoxFile("take.wav", 1.0);
    const std::vector<std::pair<std::string, std::string>> buttons = {
        {"Play Main Selection", "PlayAgain"}, {"Play Main Selection Reverse", "PlayAgainRev"}, {"Play All", "PlayAgain"},
        {"Play Viewing Area", "PlayAgain"},   {"Play Replay", "PlayAgain"}, {"Play Replay Reverse", "PlayAgainRev"},
        {"Play Stop", "StopPlay"},
    };
    Dice.Value = 0.5f;
    for (const auto& [button, call] : buttons) {
        Fake->Calls.clear();
        ClickButton(button);
        EXPECT_NE(std::find(Fake->Calls.begin(), Fake->Calls.end(), call), Fake->Calls.end()) << button;
    }
    EXPECT_TRUE(Forms.empty());
    // One draw in five below 0.2 offers the green and blue buttons' tip.
    Dice.Value = 0.1f;
    ClickButton("Play Main Selection");
    ClickButton("Play All");
    EXPECT_EQ(Forms.size(), 1u) << "Play All has no tip";
}

TEST_F(PlayControls, LoopStatesAndThePositionDisplay) {
    if (!HaveProgram("sox")) GTEST_SKIP() << "sox missing";
    OpenWindow(1000, 2);
    EXPECT_TRUE(Shows("Play Loop", "Play Loop Off")) << "the loaded loop state";
    Fake->Calls.clear();
    ClickButton("Play Loop");
    EXPECT_TRUE(LoopOn);
    // The loop setting is written to the settings file at once, under "Setting".
    EXPECT_EQ(ReadSetting("Setting", "LoopOn", ""), "1");
    EXPECT_TRUE(Shows("Play Loop", "Play Loop On"));
    EXPECT_NE(std::find(Fake->Calls.begin(), Fake->Calls.end(), "LoopPlayON 1"), Fake->Calls.end());

    // A file never played: the replay group is disabled on the next update; after a play enabled.
    const int32_t no = OpenSoxFile("take.wav", 1.0);
    // PlayFrom 0 marks a file never played. The enabled states change only on the update calls
    // below.
    EXPECT_EQ(FileRecords[no].View.PlayFrom, 0);
    ToolButtonStatesUpdate();
    for (const char* name : {"Play Replay", "Play Replay Reverse", "Play Pause", "Play Stop", "Play U - Turn"})
        EXPECT_FALSE(Commands().Enabled(name)) << name;
    ClickButton("Play All");
    ToolButtonStatesUpdate();
    for (const char* name : {"Play Replay", "Play Replay Reverse", "Play Pause", "Play Stop", "Play U - Turn"})
        EXPECT_TRUE(Commands().Enabled(name)) << name;

    // Gear pictures from the gear alone; a size change brings them back.
    GearFactor = 0.8f;
    ToolButtonStatesUpdate();
    EXPECT_TRUE(Shows("Play Gear Change", "Play Gear1"));
    // The pictures follow GearFactor alone. 0.8 shows fine picture Gear80 with coarse Gear1, while
    // 1.5 falls in neither case the fine picture names and shows Gear100.
    EXPECT_TRUE(Shows("Play Gear FineChange", "Play Gear80"));
    GearFactor = 1.5f;
    ToolButtonStatesUpdate();
    EXPECT_TRUE(Shows("Play Gear FineChange", "Play Gear100"));
    GearFactor = 2.0f;
    // Changing the button size rebuilds the pictures from the current gear and loop state, so
    // Gear2 and Loop On come back.
    View_ToolBtnSize_Mnu_Click(1);
    EXPECT_TRUE(Shows("Play Gear Change", "Play Gear2"));
    EXPECT_TRUE(Shows("Play Loop", "Play Loop On"));

    // The position display freezes and goes on while the sound plays.
    Mother->StartPlayPosTimer();
    // The pause button toggles the position timer: the first click stops it and the second starts
    // it again.
    Area().PausePlayPosBtn_Click();
    EXPECT_FALSE(Mother->PlayPosTimerRunning());
    Area().PausePlayPosBtn_Click();
    EXPECT_TRUE(Mother->PlayPosTimerRunning());
    // The timer is stopped so that teardown does not run while it ticks.
    Mother->StopPlayPosTimer();
}
