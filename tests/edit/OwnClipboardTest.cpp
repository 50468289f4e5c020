// The own clipboard: its text, its info files, pastes in the same instance and
// from another one, and everything a foreign clip is checked for.
#include "app/BookmarkIni.h"
#include "platform/LittleEndian.h"
#include "platform/Paths.h"
#include "storage/FileCarrBuffClass.h"
#include "tests/edit/EditTestSupport.h"
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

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
    ClipInfo info;
    ASSERT_TRUE(ReadClipInfoFile(Info("InfoLeft.dat"), info));
    EXPECT_EQ(CheckClipList(info, 10), ClipListCheck::Fits);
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
    ClipInfo good;
    ASSERT_TRUE(ReadClipInfoFile(Info("InfoLeft.dat"), good));
    ASSERT_FALSE(good.Sources.empty());
    const std::string text = Clip.Text, goodBytes = ReadBytes(Info("InfoLeft.dat"));
    // The list's bytes, then the identities as a copy writes them.
    auto bytesOf = [](const std::vector<int32_t>& v, const std::vector<FileIdentity>& sources) {
        std::string s;
        for (int32_t x : v) AppendLe32(s, static_cast<uint32_t>(x));
        AppendLe32(s, static_cast<uint32_t>(sources.size()));
        for (const FileIdentity& id : sources)
            for (uint64_t x : {id.Device, id.Inode, uint64_t(id.Size), uint64_t(id.ModifiedNs)}) {
                AppendLe32(s, static_cast<uint32_t>(x));
                AppendLe32(s, static_cast<uint32_t>(x >> 32));
            }
        return s;
    };
    ASSERT_EQ(bytesOf(good.List, good.Sources), goodBytes);
    // The first entry's fields after its name block: length, kind, position, offset.
    size_t at = 2 + static_cast<size_t>(good.List[2]) + 1;
    auto with = [&](size_t index, int32_t value) {
        std::vector<int32_t> v = good.List;
        v[index] = value;
        return bytesOf(v, good.Sources);
    };
    const std::string passwd = [&] {
        std::vector<int32_t> v{0, 1};
        std::vector<int32_t> name;
        StringToBytes("/etc/passwd", name);
        v.insert(v.end(), name.begin(), name.end());
        v.insert(v.end(), {600, 4, 1, 1, 1, 8});
        v[0] = static_cast<int32_t>(v.size()) - 1;
        FileIdentity id;
        FileIdentityOf("/etc/passwd", id);
        return bytesOf(v, {id});
    }();
    struct Case {
        const char* Why;
        std::string Left;
        std::string Text;
    } cases[] = {
        {"count past the size", goodBytes.substr(0, good.List.size() * 4 - 4), text},
        {"empty file", "", text},
        {"no identities", goodBytes.substr(0, good.List.size() * 4), text},
        {"identity count short", bytesOf(good.List, {good.Sources.begin(), good.Sources.end() - 1}), text},
        {"identity count past the size", goodBytes.substr(0, goodBytes.size() - 1), text},
        {"length off", with(at, good.List[at] + 1), text},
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
        EXPECT_LE(BlocksCount(), blocks) << c.Why;
    }
}

// Another instance's text whose channel field reads as 2 but is not "2" names
// one list only: refused before the clip held here is touched, so exiting
// leaves the other instance's text on the clipboard.
TEST_F(OwnClipboard, DamagedChannelFieldOfAForeignClipChangesNothing) {
    const int32_t n = Stereo(600);
    const std::string other = Home + "/other";
    std::filesystem::create_directories(other);
    ASSERT_TRUE(Copy(n, 1, 600, 0));
    for (const char* name : {"InfoLeft.dat", "InfoRight.dat"}) std::filesystem::copy_file(Info(name), other + "/" + name);
    for (const char* channels : {"2.", "2\xff", "2.4"}) {
        ASSERT_TRUE(Copy(n, 11, 20, 1));
        const int32_t mine = ClipPointer;
        const std::string theirs = "KorvantaWaveEditorClip," + std::string(channels) + ",600,16,8000,ClipPointer:" +
                                   std::to_string(mine + 1) + "," + other;
        Clip.Text = theirs;
        Script.Clear();
        std::vector<int16_t> l, r;
        EXPECT_FALSE(Paste(0, &Doc(n), l, r)) << channels;
        EXPECT_EQ(Messages(), std::vector<std::string>{ClipNotFoundText}) << channels;
        EXPECT_EQ(ClipPointer, mine) << channels;
        ASSERT_TRUE(ClipBufferLeft);
        EXPECT_EQ(Carried(*ClipBufferLeft), Ramp(10, 11)) << channels;
        ClearOwnClipboard();
        EXPECT_EQ(Clip.Text, theirs) << channels;
    }
}

// A foreign clip over an audio file or a block file that was changed after
// the copy would paste other audio: refused, naming the file, nothing adopted.
TEST_F(OwnClipboard, ForeignClipWhoseFileChangedAfterTheCopyIsRefused) {
    const std::string take = Home + "/take.wav";
    const std::vector<int16_t> samples = Ramp(800, 100);
    auto writeTake = [&](const std::string& path, int16_t bump) {
        std::vector<int16_t> v = samples;
        for (int16_t& x : v) x = static_cast<int16_t>(x + bump);
        WriteBytes(path, std::string(44, '\0') + Le16(v));
    };
    auto setModified = [](const std::string& path, int64_t ns) {
        const timespec t[2] = {{ns / 1000000000, ns % 1000000000}, {ns / 1000000000, ns % 1000000000}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), t, 0), 0);
    };
    // The copy of a document whose blocks read the file in place, or of one
    // whose blocks are block files of the run folder.
    auto copyTake = [&]() -> std::string {
        writeTake(take, 0);
        BlockCarrBuffClass l, r;
        const int32_t slot = OrgFileAdd(take, 1, 16);
        l.BuffBlocksPutFresh({0, OrgBlock(slot, 800, 45)});
        EXPECT_TRUE(CopyToOwnClipboard(1, 16, 8000, l, r));
        return take;
    };
    auto copyBlockFile = [&]() -> std::string {
        BlockCarrBuffClass l = Carrier(samples), r;
        EXPECT_TRUE(CopyToOwnClipboard(1, 16, 8000, l, r));
        std::vector<int32_t> blocks;
        l.BuffBlocksGet(blocks);
        return BlockFiles[Blocks[blocks[1]].FileIndex].FileName;
    };
    struct Case {
        const char* Why;
        std::function<std::string()> CopyFrom;
        std::function<void(const std::string&)> Change;
    } cases[] = {
        {"saved by the copying instance", copyTake, [&](const std::string& p) { ASSERT_TRUE(WriteFileAtomic(p, ReadBytes(p))); }},
        {"renamed over", copyTake,
         [&](const std::string& p) {
             writeTake(p + ".new", 1);
             ASSERT_EQ(::rename((p + ".new").c_str(), p.c_str()), 0);
         }},
        {"written in place, same size", copyTake,
         [&](const std::string& p) {
             FileIdentity before;
             ASSERT_TRUE(FileIdentityOf(p, before));
             const int fd = ::open(p.c_str(), O_WRONLY);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::pwrite(fd, "\x7f\x7f", 2, 100), 2);
             ::close(fd);
             setModified(p, before.ModifiedNs + 1000000000);
         }},
        {"grown", copyTake, [&](const std::string& p) { WriteBytes(p, ReadBytes(p) + "more"); }},
        {"block file written in place", copyBlockFile,
         [&](const std::string& p) {
             FileIdentity before;
             ASSERT_TRUE(FileIdentityOf(p, before));
             WriteBytes(p, Le16(Ramp(800, 7)));
             setModified(p, before.ModifiedNs + 1000000000);
         }},
    };
    const int32_t n = NewDoc(1, Ramp(10));
    for (const Case& c : cases) {
        const std::string file = c.CopyFrom();
        Forget();
        std::vector<int16_t> l, r;
        // Unchanged, the foreign paste gives what was copied.
        ASSERT_TRUE(Paste(1, &Doc(n), l, r)) << c.Why;
        EXPECT_EQ(l, samples) << c.Why;
        Forget();
        c.Change(file);
        Script.Clear();
        const int32_t blocks = BlocksCount();
        EXPECT_FALSE(Paste(1, &Doc(n), l, r)) << c.Why;
        EXPECT_EQ(Messages(), std::vector<std::string>{ClipSourceChangedText(file)}) << c.Why;
        EXPECT_EQ(ClipPointer, 0) << c.Why;
        EXPECT_LE(BlocksCount(), blocks) << c.Why;
    }
    EXPECT_EQ(ClipSourceChangedText("/a/take.wav"),
              "The audio of the clip was changed after it was copied:\r\n/a/take.wav\r\nCopy it again to paste it.");
}

// The info files name the user's files: only the user may read them, even
// where an earlier version left them readable; they go when the clip is
// withdrawn at exit.
TEST_F(OwnClipboard, InfoFilesArePrivateAndGoWithTheClipAtExit) {
    auto mode = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    WriteBytes(Info("InfoLeft.dat"), "left by an earlier version");
    ::chmod(Info("InfoLeft.dat").c_str(), 0644);
    const mode_t old = ::umask(022);
    const int32_t n = Stereo();
    const bool copied = Copy(n, 1, 5, 0);
    ::umask(old);
    ASSERT_TRUE(copied);
    EXPECT_EQ(mode(Info("InfoLeft.dat")), 0600);
    EXPECT_EQ(mode(Info("InfoRight.dat")), 0600);
    ClearOwnClipboard();
    EXPECT_FALSE(PathExists(Info("InfoLeft.dat")));
    EXPECT_FALSE(PathExists(Info("InfoRight.dat")));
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
    // The files may belong to another instance's clip of this folder: they stay.
    EXPECT_TRUE(PathExists(Info("InfoLeft.dat")));
}

} // namespace
