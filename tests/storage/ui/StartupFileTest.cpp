/*
 * Tests CreateStartupFile. With default format settings and a view factory set, it makes record 1
 * current, names it "_new", announces it as Opened, leaves it untouched and makes its view visible
 * once. With no factory the record gets no view box.
 */
#include "filecmds/FileCmdsMod.h"
#include "tests/storage/DocTestSupport.h"
#include <algorithm>
#include <vector>

using namespace zv;

namespace {

class StartupFile : public zvtest::DocFixture {};

class VisibleBox : public IKvWavBox {
public:
    explicit VisibleBox(int* made) : Made(made) {}
    void MakeVisible() override { *Made += 1; }
    int* Made;
};

TEST_F(StartupFile, IsAnUntouchedNewRecordOneMadeCurrent) {
    DefaultSamplingRate = 8000;
    DefaultChannels = 2;
    DefaultBits = 8;
    int made = 0;
    // The factory's box counts MakeVisible calls in 'made'.
    Ui.ViewObject = [&](int32_t) { return std::make_unique<VisibleBox>(&made); };
    std::vector<FileEvent> heard;
    // The subscription lasts until the end of the test and keeps every event heard.
    Subscription listening(FileEvents(), [&](const FileEvent& e) { heard.push_back(e); });
    CreateStartupFile();
    EXPECT_EQ(CurrentFile, 1);
    ASSERT_EQ(FileRecordsMax, 1);
    FileRecord& r = FileRecords[1];
    EXPECT_EQ(r.FileName, "_new");
    // 80000 is ten times the 8000 rate set above.
    EXPECT_EQ(r.FileMemo->WavWaveINos, 80000);
    EXPECT_EQ(r.FileMemo->WavFmtChannel, 2);
    EXPECT_EQ(r.FileMemo->WavFmtBits, 8);
    // Its view starts its mouse state afresh when the record announces itself.
    EXPECT_TRUE(std::any_of(heard.begin(), heard.end(),
                            [](const FileEvent& e) { return e.FileNo == 1 && e.What == FileChange::Opened; }));
    EXPECT_TRUE(IsUntouchedNewFile(1));
    EXPECT_EQ(made, 1);
}

TEST_F(StartupFile, WorksWithoutAViewObject) {
    CreateStartupFile();
    EXPECT_EQ(CurrentFile, 1);
    // The default settings are left as the fixture has them, which gives 441000.
    EXPECT_EQ(FileRecords[1].FileMemo->WavWaveINos, 441000);
    EXPECT_EQ(FileRecords[1].WavBox, nullptr);
}

} // namespace
