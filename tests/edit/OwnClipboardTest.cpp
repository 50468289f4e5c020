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
    // The list's bytes, then the identities as a copy writes them, with their
    // change times or, as older lists were, without.
    static std::string InfoBytes(const std::vector<int32_t>& v, const std::vector<FileIdentity>& sources,
                                 bool changeTimes) {
        std::string s;
        auto le64 = [&](uint64_t x) {
            AppendLe32(s, static_cast<uint32_t>(x));
            AppendLe32(s, static_cast<uint32_t>(x >> 32));
        };
        for (int32_t x : v) AppendLe32(s, static_cast<uint32_t>(x));
        AppendLe32(s, static_cast<uint32_t>(sources.size()));
        for (const FileIdentity& id : sources)
            for (uint64_t x : {id.Device, id.Inode, uint64_t(id.Size), uint64_t(id.ModifiedNs)}) le64(x);
        if (changeTimes) {
            s += "CTim";
            for (const FileIdentity& id : sources) le64(uint64_t(id.ChangedNs));
        }
        return s;
    }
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
    auto bytesOf = [](const std::vector<int32_t>& v, const std::vector<FileIdentity>& sources) {
        return InfoBytes(v, sources, true);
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
    // Rewritten in place to the same size, its modification time put back: only
    // the change time tells. It moves only at the file system's time step, so
    // the rewrite waits until a change made now is stamped later than the copy.
    auto rewriteKeepingTime = [&](const std::string& p, const std::string& bytes) {
        FileIdentity before, probe;
        ASSERT_TRUE(FileIdentityOf(p, before));
        const std::string probePath = FolderPart(p) + "/probe";
        WriteBytes(probePath, "");
        do {
            ::chmod(probePath.c_str(), 0600);
            ASSERT_TRUE(FileIdentityOf(probePath, probe));
        } while (probe.ChangedNs <= before.ChangedNs);
        RemoveFile(probePath);
        const int fd = ::open(p.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
        ::close(fd);
        setModified(p, before.ModifiedNs);
        FileIdentity after;
        ASSERT_TRUE(FileIdentityOf(p, after));
        ASSERT_EQ(after.ModifiedNs, before.ModifiedNs);
        ASSERT_EQ(after.Size, before.Size);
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
        {"written in place, same size, modification time put back", copyTake,
         [&](const std::string& p) { rewriteKeepingTime(p, std::string(44, '\0') + Le16(Ramp(800, 9))); }},
        {"grown", copyTake, [&](const std::string& p) { WriteBytes(p, ReadBytes(p) + "more"); }},
        {"block file written in place", copyBlockFile,
         [&](const std::string& p) {
             FileIdentity before;
             ASSERT_TRUE(FileIdentityOf(p, before));
             WriteBytes(p, Le16(Ramp(800, 7)));
             setModified(p, before.ModifiedNs + 1000000000);
         }},
        {"block file written in place, modification time put back", copyBlockFile,
         [&](const std::string& p) { rewriteKeepingTime(p, Le16(Ramp(800, 7))); }},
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

// Another instance's list over many files, read into this one: entries of
// audio files of every layout (their right channels too), block files of its
// run folder, silence, entries longer than one read, the files taken in turn
// more often than this instance keeps them open at once.
TEST_F(OwnClipboard, ForeignClipIsReadFromEveryFileAsItsListSays) {
    struct Source {
        std::string Path;
        int Code, Channels, Bits;
        std::string Bytes;
    };
    auto value = [](size_t file, int64_t i) { return static_cast<int16_t>((i * 131 + int64_t(file) * 7919) % 60000 - 30000); };
    std::vector<Source> sources;
    for (size_t f = 0; f < 10; ++f) {
        const int channels = f % 2 ? 2 : 1, bits = f % 4 < 2 ? 16 : 8;
        std::string bytes(44, 'h');
        for (int64_t i = 0; i < 40000 * channels; ++i) {
            const int16_t v = value(f, i);
            if (bits == 16) bytes += Le16({v});
            else bytes += static_cast<char>(static_cast<uint8_t>((v >> 8) + 128));
        }
        sources.push_back({JoinPath(Home, "take " + std::to_string(f) + ".wav"), FileListEntry::CodeOrgFile, channels, bits, bytes});
    }
    const std::string runFolder = JoinPath(TempRoot, "kv900");
    ASSERT_TRUE(MakeDirectory(runFolder));
    for (size_t f = 10; f < 12; ++f) {
        std::vector<int16_t> v(300000);
        for (size_t i = 0; i < v.size(); ++i) v[i] = value(f, int64_t(i));
        sources.push_back({JoinPath(runFolder, "tm" + std::to_string(f) + ".tmp"), FileListEntry::CodeBlockFile, 1, 16, Le16(v)});
    }
    for (const Source& src : sources) WriteBytes(src.Path, src.Bytes);
    // The sample k (from 0) of channel c of a source.
    auto sample = [&](const Source& src, int c, int64_t k) -> int16_t {
        if (src.Code == FileListEntry::CodeBlockFile) return value(&src - sources.data(), k);
        const int64_t at = k * src.Channels + c;
        if (src.Bits == 16) return value(&src - sources.data(), at);
        return static_cast<int16_t>(uint8_t(src.Bytes[size_t(44 + at)]) - 128);
    };
    std::vector<int32_t> list{0, 0};
    std::vector<int16_t> want;
    auto add = [&](const Source* src, int c, int32_t length, int64_t first) {
        std::vector<int32_t> name;
        StringToBytes(src ? src->Path : " ", name);
        list.insert(list.end(), name.begin(), name.end());
        int32_t offset = 0;
        if (src && src->Code == FileListEntry::CodeOrgFile)
            offset = static_cast<int32_t>(45 + (first * src->Channels + c) * (src->Bits / 8));
        else if (src)
            offset = static_cast<int32_t>(1 + 2 * first);
        list.insert(list.end(), {length, src ? src->Code : FileListEntry::CodeSilence, int32_t(want.size()) + 1, offset,
                                 src ? src->Channels : 0, src ? src->Bits : 0});
        for (int64_t k = 0; k < length; ++k) want.push_back(src ? sample(*src, c, first + k) : 0);
        ++list[1];
    };
    for (int round = 0; round < 3; ++round) {
        for (size_t f = 0; f < 10; ++f)
            add(&sources[f], round % sources[f].Channels, 1000 + 37 * int32_t(f) + round, 3000 * round + 17 * int64_t(f));
        add(nullptr, 0, 500 + round, 0);
        add(&sources[10 + size_t(round % 2)], 0, 90000, 1000 * round);
    }
    add(&sources[11], 0, 200000, 50000);   // longer than one read
    list[0] = static_cast<int32_t>(list.size()) - 1;
    WriteBytes(Info("InfoLeft.dat"), ClipInfoBytes(list));
    WriteBytes(Info("InfoRight.dat"), std::string(4, '\0'));
    Clip.Text = OwnClipTextMake({"1", 1, int32_t(want.size()), 16, 8000, 4321, Home});
    std::vector<int16_t> l, r;
    ASSERT_TRUE(Paste(1, nullptr, l, r)) << testing::PrintToString(Messages());
    ASSERT_EQ(l.size(), want.size());
    EXPECT_TRUE(l == want);
    EXPECT_EQ(ClipPointer, 4321);
}

// A list far larger than any copy writes is refused as it is opened, before
// any of it is read.
TEST_F(OwnClipboard, ForeignListLargerThanAnyClipIsRefused) {
    const int32_t n = Stereo(600);
    ASSERT_TRUE(Copy(n, 1, 600, 1));
    const std::string good = ReadBytes(Info("InfoLeft.dat"));
    // What follows a list's identities is not read: padding past the largest list.
    WriteBytes(Info("InfoLeft.dat"), good + std::string((size_t(16) << 20) + 1 - good.size(), 'x'));
    Forget();
    Script.Clear();
    std::vector<int16_t> l, r;
    EXPECT_FALSE(Paste(1, &Doc(n), l, r));
    EXPECT_EQ(Messages(), std::vector<std::string>{ClipNotFoundText});
    EXPECT_EQ(ClipPointer, 0);
}

// A list an earlier version wrote has no change times: it is pasted as before.
TEST_F(OwnClipboard, ForeignClipWithoutChangeTimesIsPastedAsBefore) {
    const int32_t n = Stereo(600);
    ASSERT_TRUE(Copy(n, 101, 400, 0));
    for (const char* name : {"InfoLeft.dat", "InfoRight.dat"}) {
        ClipInfo info;
        ASSERT_TRUE(ReadClipInfoFile(Info(name), info));
        EXPECT_TRUE(info.ChangeTimes);
        WriteBytes(Info(name), InfoBytes(info.List, info.Sources, false));
    }
    Forget();
    std::vector<int16_t> l, r;
    ASSERT_TRUE(Paste(0, &Doc(n), l, r)) << testing::PrintToString(Messages());
    std::vector<int16_t> right = Ramp(300, 101);
    for (int16_t& v : right) v = static_cast<int16_t>(-v);
    EXPECT_EQ(l, Ramp(300, 101));
    EXPECT_EQ(r, right);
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
