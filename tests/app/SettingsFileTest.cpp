// The settings file held in memory and written at most once a second, and the
// one reader of settings numbers.
#include "app/Settings.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>
#include <cfloat>
#include <climits>
#include <sys/stat.h>

using namespace zv;
using zvtest::AppFixture;

namespace {

// Settings written through a write-later scheduler that a test fires by hand.
class HeldSettings : public AppFixture {
protected:
    // The scheduler only records requested delays, so nothing reaches disk until a test calls
    // FlushSettings.
    void SetUp() override {
        AppFixture::SetUp();
        SetSettingsWriteLater([this](int ms) { Asked.push_back(ms); });
    }
    // The lambda captures this, so it is removed before the fixture goes away.
    void TearDown() override {
        SetSettingsWriteLater(nullptr);
        AppFixture::TearDown();
    }
    std::string OnDisk() const { return zvtest::ReadBytes(SettingsFilePath()); }
    // A different inode shows the file was replaced; 0 means stat failed.
    ino_t Inode() const {
        struct stat st;
        return ::stat(SettingsFilePath().c_str(), &st) == 0 ? st.st_ino : 0;
    }
    // Delays in milliseconds, one entry per write request.
    std::vector<int> Asked;
};

} // namespace

TEST_F(HeldSettings, ChangesWaitInMemoryAndReachTheFileTogether) {
    const std::string before = "; kept as it is\r\n[general]\r\nTMPDIR0=/x\r\n\r\n[Other]\r\nA=1\r\n";
    zvtest::WriteBytes(SettingsFilePath(), before);
    // "General" matches the existing "[general]" section regardless of case, so BmStyle lands
    // there, after TMPDIR0.
    WriteSetting("General", "BmStyle", "1");
    WriteSetting("Debug", "SelStart", "10");
    WriteSetting("Debug", "SelEnd", "20");
    EXPECT_EQ(OnDisk(), before) << "nothing written yet";
    // Three changes ask for one write; later changes while one is pending do not ask again.
    EXPECT_EQ(Asked, std::vector<int>{1000}) << "one write asked for, a second later";
    EXPECT_EQ(ReadSetting("general", "bmstyle", ""), "1") << "reads see the waiting values";

    FlushSettings();
    // Comments and existing lines are kept byte for byte; a new key goes at the end of its
    // section, before the blank line, and a new section is appended after a blank line.
    EXPECT_EQ(OnDisk(), "; kept as it is\r\n[general]\r\nTMPDIR0=/x\r\nBmStyle=1\r\n\r\n[Other]\r\nA=1\r\n\r\n"
                        "[Debug]\r\nSelStart=10\r\nSelEnd=20\r\n");

    // A value written again unchanged is nothing to write.
    const ino_t written = Inode();
    // Rewriting equal values, even under different letter case, is not a change: there is no
    // request, and the flush leaves the same inode.
    WriteSetting("Debug", "SelStart", "10");
    WriteSetting("general", "tmpdir0", "/x");
    FlushSettings();
    EXPECT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Inode(), written) << "the file was not rewritten";

    WriteSetting("Debug", "SelStart", "11");
    EXPECT_EQ(Asked.size(), 2u) << "a new change asks again";
}

TEST_F(HeldSettings, AnotherProgramsEditsAreReadAndKept) {
    // Reads notice outside edits, even a same-length rewrite where the file time may not change.
    zvtest::WriteBytes(SettingsFilePath(), "[General]\r\nK=1\r\n");
    EXPECT_EQ(ReadSetting("General", "K", ""), "1");
    // Rewritten at once, to the same length: the file's time may not move.
    zvtest::WriteBytes(SettingsFilePath(), "[General]\r\nK=2\r\n");
    EXPECT_EQ(ReadSetting("General", "K", ""), "2");

    // The pending change of ours survives the outside rewrite, and the flush merges both, keeping
    // K=3 and the Mp3 section.
    WriteSetting("Play", "ScaleUsed", "3");   // ours, waiting
    zvtest::WriteBytes(SettingsFilePath(), "[General]\r\nK=3\r\n[Mp3]\r\nExeName=/usr/bin/lame\r\n");
    EXPECT_EQ(ReadSetting("Mp3", "ExeName", ""), "/usr/bin/lame");
    EXPECT_EQ(ReadSetting("Play", "ScaleUsed", ""), "3");
    FlushSettings();
    EXPECT_EQ(IniRead(SettingsFilePath(), "General", "K", ""), "3");
    EXPECT_EQ(IniRead(SettingsFilePath(), "Mp3", "ExeName", ""), "/usr/bin/lame");
    EXPECT_EQ(IniRead(SettingsFilePath(), "Play", "ScaleUsed", ""), "3");

    // Once the file is gone, reads fall back to their defaults.
    RemoveFile(SettingsFilePath());
    EXPECT_EQ(ReadSetting("General", "K", "default"), "default") << "a removed file reads as defaults";
}

// Cases give text, bounds, fallback and expected value: 2.5 rounds half to even, to 2; 3.5 rounds
// to 4, past 3, so the fallback; leading spaces and trailing text are ignored; text with no number
// reads as 0, which passes only if 0 is in range; "&H10" is 16; overflow falls back, while
// INT32_MIN itself passes.
TEST(SettingNumbers, OutOfRangeGivesTheFallback) {
    struct Case {
        const char* text;
        int32_t lo, hi, otherwise, expected;
    } cases[] = {
        {"2", 1, 3, 9, 2},
        {"2.5", 1, 3, 9, 2},   // halves to even
        {"3.5", 1, 3, 9, 9},
        {" 7 apples", 0, 10, 9, 7},
        {"apples", 1, 3, 9, 9},   // no number is 0
        {"apples", 0, 3, 9, 0},
        {"&H10", 0, 100, 9, 16},
        {"1e400", INT32_MIN, INT32_MAX, 9, 9},
        {"-1e400", INT32_MIN, INT32_MAX, 9, 9},
        {"2147483648", INT32_MIN, INT32_MAX, 9, 9},
        {"-2147483648", INT32_MIN, INT32_MAX, 9, INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(SettingNumber(c.text, c.lo, c.hi, c.otherwise), c.expected) << c.text;
}

// Singles are checked before they become singles: a number no single holds
// is out of range, not an infinity that passes every bound below it.
TEST(SettingNumbers, SinglesOutOfRangeGiveTheFallback) {
    struct Case {
        const char* text;
        float lo, hi, otherwise, expected;
    } cases[] = {
        {"1.5", 0.1f, 2.0f, 1.0f, 1.5f},       {"2.5", 0.1f, 2.0f, 1.0f, 1.0f},
        {"1e400", -FLT_MAX, FLT_MAX, 7, 7},     {"-1e400", -FLT_MAX, FLT_MAX, 7, 7},
        {"1e39", -FLT_MAX, FLT_MAX, 7, 7},      {"3e38", -FLT_MAX, FLT_MAX, 7, 3e38f},
        {"tempo", 0.1f, 2.0f, 1.0f, 1.0f},
    };
    // 1e39 exceeds the largest float, so it falls back even with bounds of ±FLT_MAX; 3e38 fits.
    for (const Case& c : cases) EXPECT_EQ(SettingSingle(c.text, c.lo, c.hi, c.otherwise), c.expected) << c.text;
    // Doubles follow the same rule: 1e400 exceeds DBL_MAX and gives the fallback 3.0.
    EXPECT_EQ(SettingDouble("1e400", -DBL_MAX, DBL_MAX, 3.0), 3.0);
    EXPECT_EQ(SettingDouble("1e300", -DBL_MAX, DBL_MAX, 3.0), 1e300);
}

// An unreadable stored value (1e400) falls back to the reader's default text, so the result
// follows the default "1" or "0".
TEST_F(AppFixture, SettingReadersFallBackToTheirDefaults) {
    zvtest::WriteBytes(SettingsFilePath(),
                       "[ToolButton]\r\nDisplayVisible1=1e400\r\nGroupVisible4=1e400\r\nGroupVisible5=1\r\n"
                       "[Color]\r\nBMColor=1e400\r\n[Setting]\r\nTempoFor=1e400\r\nLoopOn=7\r\n");
    EXPECT_TRUE(ReadSettingBool("ToolButton", "DisplayVisible1", "1"));
    EXPECT_FALSE(ReadSettingBool("ToolButton", "GroupVisible4", "0"));
    EXPECT_TRUE(ReadSettingBool("ToolButton", "GroupVisible5", "0"));
    EXPECT_EQ(ReadSettingNumber("Color", "BMColor", "255", 0, 0xFFFFFF), 255);
    // An explicit last argument replaces the default text as the fallback, giving 7 instead of
    // 255.
    EXPECT_EQ(ReadSettingNumber("Color", "BMColor", "255", 0, 0xFFFFFF, 7), 7);
    EXPECT_EQ(ReadSettingSingle("Setting", "TempoFor", "1", 0.1f, 2.0f, 1.0f), 1.0f);
    // LoopOn=7 is not among the allowed choices, so the fallback 0 is given; a missing key uses
    // its default "1".
    EXPECT_EQ(ReadSettingChoice("Setting", "LoopOn", "0", {0, 1}, 0), 0);
    EXPECT_EQ(ReadSettingChoice("Setting", "Missing", "1", {0, 1}, 0), 1);
}
