// Two running instances paste each other's clips: the other one is a second
// process with its own program folder, run folder and block store, as a
// second start of the program has. The clipboard text crosses between them
// as the system clipboard carries it.
#include "app/AppGlobals.h"
#include "platform/Paths.h"
#include "tests/edit/EditTestSupport.h"
#include <filesystem>

using namespace zv;
using namespace zvtest;

namespace {

class TwoInstances : public EditCoreFixture {
protected:
    // Becomes the other instance (in the child process): a program folder
    // and run folder of its own and nothing in its store.
    void BecomeOtherInstance() {
        OtherHome = Home + "-other,with a comma";
        std::filesystem::create_directories(OtherHome);
        AppPath = OtherHome;
        SessionTempDir = TempRoot + "/kv2";
        std::filesystem::create_directories(SessionTempDir);
        ClipPointer = 0;
        ClipBufferLeft.release();   // the parent's blocks are not this process's to free
        ClipBufferRight.release();
        FileRecords.clear();
        FileRecords.resize(1);
        FileRecordsMax = 0;
        BlockStoreReset();
    }
    static std::string Text(const std::vector<int16_t>& v) {
        std::string s;
        for (int16_t x : v) s += std::to_string(x) + " ";
        return s;
    }
    std::string OtherHome;
};

TEST_F(TwoInstances, EachPastesTheOthersClip) {
    // The other instance copies the right channel of its file.
    const std::string theirText = RunInChild(
        [&] {
            BecomeOtherInstance();
            std::vector<int16_t> l(5000), r(5000);
            for (int i = 0; i < 5000; ++i) {
                l[size_t(i)] = static_cast<int16_t>(i);
                r[size_t(i)] = static_cast<int16_t>(-i);
            }
            const int32_t n = NewDoc(2, l, r, 1500);
            return Copy(n, 1001, 4000, 2) ? Clip.Text : std::string("copy failed");
        },
        false);
    OwnClipFields f;
    ASSERT_TRUE(OwnClipTextParse(theirText, f)) << theirText;
    EXPECT_EQ(f.Folder, Home + "-other,with a comma");   // a comma in the folder still pastes
    Clip.Text = theirText;
    const int32_t mine = NewDoc(1, std::vector<int16_t>(100, 7));
    std::vector<int16_t> l, r;
    ASSERT_TRUE(Paste(1, &Doc(mine), l, r));
    ASSERT_EQ(l.size(), 3000u);
    EXPECT_EQ(l.front(), -1000);
    EXPECT_EQ(l.back(), -3999);
    // Its samples now live in this instance: the other's files may go.
    std::filesystem::remove_all(TempRoot + "/kv2");
    ASSERT_TRUE(Paste(1, &Doc(mine), l, r));
    EXPECT_EQ(l.back(), -3999);

    // And back: this instance copies, the other pastes.
    std::vector<int16_t> mineL(3000), mineR(3000);
    for (int i = 0; i < 3000; ++i) {
        mineL[size_t(i)] = static_cast<int16_t>(3 * i);
        mineR[size_t(i)] = static_cast<int16_t>(i % 100);
    }
    const int32_t stereo = NewDoc(2, mineL, mineR, 700);
    ASSERT_TRUE(Copy(stereo, 11, 2010, 0));
    const std::string ours = Clip.Text;
    const std::string pasted = RunInChild(
        [&] {
            BecomeOtherInstance();
            Clip.Text = ours;
            const int32_t n = NewDoc(2, std::vector<int16_t>(10, 0), std::vector<int16_t>(10, 0));
            std::vector<int16_t> a, b;
            if (!Paste(0, &Doc(n), a, b)) return std::string("paste failed");
            return Text(a) + "| " + Text(b);
        },
        false);
    std::vector<int16_t> wantL(mineL.begin() + 10, mineL.begin() + 2010), wantR(mineR.begin() + 10, mineR.begin() + 2010);
    EXPECT_EQ(pasted, Text(wantL) + "| " + Text(wantR));
}

} // namespace
