#include "filecmds/FileCmdsMod.h"
#include "tests/storage/DocTestSupport.h"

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
    Ui.ViewObject = [&](int32_t) { return std::make_unique<VisibleBox>(&made); };
    CreateStartupFile();
    EXPECT_EQ(CurrentFile, 1);
    ASSERT_EQ(FileRecordsMax, 1);
    FileRecord& r = FileRecords[1];
    EXPECT_EQ(r.FileName, "_new");
    EXPECT_EQ(r.FileMemo->WavWaveINos, 80000);
    EXPECT_EQ(r.FileMemo->WavFmtChannel, 2);
    EXPECT_EQ(r.FileMemo->WavFmtBits, 8);
    EXPECT_EQ(r.View.SelectMouseMode, SelectMouseMode::Select);
    EXPECT_EQ(r.View.MouseToolMode, MouseToolMode::None);
    EXPECT_TRUE(IsUntouchedNewFile(1));
    EXPECT_EQ(made, 1);
}

TEST_F(StartupFile, WorksWithoutAViewObject) {
    CreateStartupFile();
    EXPECT_EQ(CurrentFile, 1);
    EXPECT_EQ(FileRecords[1].FileMemo->WavWaveINos, 441000);
    EXPECT_EQ(FileRecords[1].WavBox, nullptr);
}

} // namespace
