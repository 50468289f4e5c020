// The own clipboard: its text, its info files, pastes in the same instance and
// from another one, and everything a foreign clip is checked for.
#include "app/BookmarkIni.h"
#include "platform/LittleEndian.h"
#include "platform/Paths.h"
#include "storage/FileCarrBuffClass.h"
#include "tests/edit/EditTestSupport.h"

using namespace zv;
using namespace zvtest;

namespace {

class OwnClipboard : public EditCoreFixture {
protected:
    // A stereo document of 16-bit ramps; left 1.., right -1..
    int32_t Stereo(int n = 1000) {
        std::vector<int16_t> l(n), r(n);
        for (int i = 0; i < n; ++i) {
            l[size_t(i)] = static_cast<int16_t>(i + 1);
            r[size_t(i)] = static_cast<int16_t>(-(i + 1));
        }
        return NewDoc(2, l, r, 300);
    }
    // The clip on the clipboard now looks like another instance's (whose
    // files stay, as that instance still holds them).
    void Forget() { ClipPointer = 0; }
    std::string Info(const char* name) { return JoinPath(Home, name); }
    std::vector<std::string> Messages() { return Script.Messages(); }
};

TEST_F(OwnClipboard, TextFieldsRoundTripAndTheFolderMayHoldCommas) {
    OwnClipFields f{"2", 2, 44100, 16, 22050, 1234, "/home/a,b/Zentavo"};
    const std::string text = OwnClipTextMake(f);
    EXPECT_EQ(text, "KorvantaWaveEditorClip,2,44100,16,22050,ClipPointer:1234,/home/a,b/Zentavo");
    OwnClipFields g;
    ASSERT_TRUE(OwnClipTextParse(text, g));
    EXPECT_EQ(g.Channels, 2);
    EXPECT_EQ(g.Length, 44100);
    EXPECT_EQ(g.Rate, 22050);
    EXPECT_EQ(g.ClipId, 1234);
    EXPECT_EQ(g.Folder, "/home/a,b/Zentavo");
}

TEST_F(OwnClipboard, TextsThatAreNoClipAreRefused) {
    const char* bad[] = {
        "",
        "hello world",
        "KorvantaWaveEditorClip,2,100,16,8000,ClipPointer:1",            // six fields
        "OtherClip,2,100,16,8000,ClipPointer:1,/f",
        "KorvantaWaveEditorClip,3,100,16,8000,ClipPointer:1,/f",          // channels
        "KorvantaWaveEditorClip,2,0,16,8000,ClipPointer:1,/f",            // length
        "KorvantaWaveEditorClip,2,99999999999,16,8000,ClipPointer:1,/f",  // past 32 bits
        "KorvantaWaveEditorClip,2,100,12,8000,ClipPointer:1,/f",          // bits
        "KorvantaWaveEditorClip,2,100,16,0,ClipPointer:1,/f",             // rate
        "KorvantaWaveEditorClip,2,100,16,8000,ClipPointer:1,",            // no folder
    };
    for (const char* t : bad) {
        OwnClipFields f;
        EXPECT_FALSE(OwnClipTextParse(t, f)) << t;
    }
}

TEST_F(OwnClipboard, RightChannelCopyIsAOneChannelClipInTheLeftFile) {
    const int32_t n = Stereo();
    ASSERT_TRUE(Copy(n, 11, 20, 2));
    OwnClipFields f;
    ASSERT_TRUE(OwnClipTextParse(Clip.Text, f));
    EXPECT_EQ(f.ChannelsText, "1");
    EXPECT_EQ(f.Length, 10);
    EXPECT_EQ(f.Folder, Home);
    EXPECT_EQ(f.ClipId, ClipPointer);
    EXPECT_EQ(ReadBytes(Info("InfoRight.dat")), std::string(4, '\0'));
    std::vector<int32_t> list;
    ASSERT_TRUE(ReadClipInfoFile(Info("InfoLeft.dat"), list));
    EXPECT_TRUE(ClipBlockListFits(list, 10));
    // Pasted as both channels of a stereo paste: the right channel twice.
    std::vector<int16_t> l, r;
    ASSERT_TRUE(Paste(0, &Doc(n), l, r));
    std::vector<int16_t> want;
    for (int i = 11; i <= 20; ++i) want.push_back(static_cast<int16_t>(-i));
    EXPECT_EQ(l, want);
    EXPECT_EQ(r, want);
}

TEST_F(OwnClipboard, ChannelLayoutsOfThePaste) {
    const int32_t n = Stereo();
    ASSERT_TRUE(Copy(n, 1, 5, 0));
    std::vector<int16_t> l, r;
    for (int32_t chn : {0, 1, 2}) {
        ASSERT_TRUE(Paste(chn, &Doc(n), l, r));
        EXPECT_EQ(l, (std::vector<int16_t>{1, 2, 3, 4, 5})) << chn;
        EXPECT_EQ(r, (std::vector<int16_t>{-1, -2, -3, -4, -5})) << chn;
    }
    ASSERT_TRUE(Copy(n, 1, 3, 1));
    ASSERT_TRUE(Paste(2, &Doc(n), l, r));
    EXPECT_TRUE(l.empty());
    EXPECT_EQ(r, (std::vector<int16_t>{1, 2, 3}));
}

TEST_F(OwnClipboard, BitDepthOfTheTargetFile) {
    // An 8-bit clip into a 16-bit file scales by 255; a 16-bit clip into an
    // 8-bit file divides by 256, halves to even, 128 kept as 127.
    const int32_t eight = NewDoc(1, {127, -128, 1, 0});
    Doc(eight).WavFmtBits = 8;
    const int32_t sixteen = NewDoc(1, {32767, 128, 384, -32768, 32640});
    std::vector<int16_t> l, r;
    ASSERT_TRUE(Copy(eight, 1, 4, 1));
    ASSERT_TRUE(Paste(1, &Doc(sixteen), l, r));
    EXPECT_EQ(l, (std::vector<int16_t>{32385, -32640, 255, 0}));
    ASSERT_TRUE(Copy(sixteen, 1, 5, 1));
    ASSERT_TRUE(Paste(1, &Doc(eight), l, r));
    EXPECT_EQ(l, (std::vector<int16_t>{127, 0, 2, -128, 127}));
    // A new file in the clip's format: nothing converted.
    ASSERT_TRUE(Paste(1, nullptr, l, r));
    EXPECT_EQ(l, (std::vector<int16_t>{32767, 128, 384, -32768, 32640}));
}

TEST_F(OwnClipboard, RateQuestionAnsweredNoPastesNothing) {
    const int32_t n = Stereo();
    ASSERT_TRUE(Copy(n, 1, 5, 0));
    const int32_t other = NewDoc(1, {1, 2, 3});
    Doc(other).WavFmtFreq = 22050;
    Script.MsgAnswers = {vbNo};
    std::vector<int16_t> l, r;
    EXPECT_FALSE(Paste(1, &Doc(other), l, r));
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_NE(Messages()[0].find("8000 Hz"), std::string::npos);
    EXPECT_EQ(Messages()[1], ClipNotFoundText);
    EXPECT_FALSE(Ui.Bar.Visible);
}

TEST_F(OwnClipboard, ForeignClipIsRebuiltFromTheInfoFilesOnce) {
    const int32_t n = Stereo(2000);
    ASSERT_TRUE(Copy(n, 101, 1900, 0));
    const int32_t id = ClipPointer;
    Forget();
    std::vector<int16_t> l, r;
    ASSERT_TRUE(Paste(0, &Doc(n), l, r));
    ASSERT_EQ(l.size(), 1800u);
    EXPECT_EQ(l.front(), 101);
    EXPECT_EQ(r.back(), -1900);
    EXPECT_EQ(ClipPointer, id);   // adopted: later pastes use the rebuilt clip
    RemoveFile(Info("InfoLeft.dat"));
    ASSERT_TRUE(Paste(1, &Doc(n), l, r));
    EXPECT_EQ(l.size(), 1800u);
}

// Every damage of a foreign clip: the message, and nothing changes.
TEST_F(OwnClipboard, DamagedForeignClipsAreRefused) {
    const int32_t n = Stereo(600);
    ASSERT_TRUE(Copy(n, 1, 600, 0));
    std::vector<int32_t> good;
    ASSERT_TRUE(ReadClipInfoFile(Info("InfoLeft.dat"), good));
    const std::string text = Clip.Text, goodBytes = ReadBytes(Info("InfoLeft.dat"));
    auto bytesOf = [](const std::vector<int32_t>& v) {
        std::string s;
        for (int32_t x : v) AppendLe32(s, static_cast<uint32_t>(x));
        return s;
    };
    // The first entry's fields after its name block: length, kind, position, offset.
    size_t at = 2 + static_cast<size_t>(good[2]) + 1;
    auto with = [&](size_t index, int32_t value) {
        std::vector<int32_t> v = good;
        v[index] = value;
        return bytesOf(v);
    };
    const std::string passwd = [] {
        std::vector<int32_t> v{0, 1};
        std::vector<int32_t> name;
        StringToBytes("/etc/passwd", name);
        v.insert(v.end(), name.begin(), name.end());
        v.insert(v.end(), {600, 4, 1, 1, 1, 8});
        v[0] = static_cast<int32_t>(v.size()) - 1;
        std::string s;
        for (int32_t x : v) AppendLe32(s, static_cast<uint32_t>(x));
        return s;
    }();
    struct Case {
        const char* Why;
        std::string Left;
        std::string Text;
    } cases[] = {
        {"count past the size", goodBytes.substr(0, goodBytes.size() - 4), text},
        {"empty file", "", text},
        {"length off", with(at, good[at] + 1), text},
        {"position gap", with(at + 2, 2), text},
        {"offset past the file", with(at + 3, 1 << 30), text},
        {"not a run folder nor audio", passwd, text},
        {"stated length differs", goodBytes, std::string(text).replace(text.find(",600,"), 5, ",599,")},
    };
    for (const Case& c : cases) {
        WriteBytes(Info("InfoLeft.dat"), c.Left);
        Clip.Text = c.Text;
        Forget();
        Script.Clear();
        const int32_t blocks = BlocksCount();
        std::vector<int16_t> l, r;
        EXPECT_FALSE(Paste(0, &Doc(n), l, r)) << c.Why;
        EXPECT_EQ(Messages(), std::vector<std::string>{ClipNotFoundText}) << c.Why;
        EXPECT_EQ(ClipPointer, 0) << c.Why;
        int live = 0;
        for (int32_t b = 1; b <= BlocksCount(); ++b) live += Blocks[b].Kind != BlkFree;
        EXPECT_LE(BlocksCount(), blocks) << c.Why;
        (void)live;
    }
}

TEST_F(OwnClipboard, ClearingAtExitWithdrawsOnlyItsOwnClip) {
    const int32_t n = Stereo();
    ASSERT_TRUE(Copy(n, 1, 5, 0));
    ClearOwnClipboard();
    EXPECT_EQ(Clip.Text, "");
    EXPECT_EQ(ClipPointer, 0);
    ASSERT_TRUE(Copy(n, 1, 5, 0));
    Clip.Text = "another program's text";
    ClearOwnClipboard();
    EXPECT_EQ(Clip.Text, "another program's text");
    EXPECT_FALSE(ClipBufferLeft);
}

} // namespace
