// The mixer library through its exports, on a simulated mixer whose file the
// tests write beforehand and read back afterwards.
#include "platform/DynLib.h"
#include "platform/Paths.h"
#include "platform/audio/Mixer.h"
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using FnList = int32_t (*)(int32_t*, int32_t*, int32_t*, char*);
using Fn1 = int32_t (*)(int32_t);
using Fn2 = int32_t (*)(int32_t, int32_t);
using Fn3 = int32_t (*)(int32_t, int32_t, int32_t);

// A single instance holds the library and its six export pointers, looked up once per process.
struct MixerLib {
    zv::DynLib Lib;
    FnList S21 = nullptr, S21a = nullptr, S25 = nullptr;
    Fn1 S22 = nullptr;
    Fn2 S24 = nullptr;
    Fn3 S26 = nullptr;
};

// What the callers hand in: 51 array elements, 3200 bytes of names.
constexpr int32_t ArraySize = 51;
constexpr size_t NamesSize = 3200;
// A byte no export should write, so the buffer shows exactly how far names were written.
constexpr char Unwritten = '\x7f';

// Four playback lines: Master, PCM muted at 25 of 0..100, Beep with only a mute, and Line Out with
// only a volume. Three capture lines: Microphone, Line In at 15 of 0..15, and CD with no controls.
// Source 1 chooses Line In.
const char* const Card = R"(# a small card
playback 0 65535 40000 0 Master
playback 0 100 25 1 PCM
playback - - - 0 Beep
playback 0 31 31 - Line Out
capture 0 65535 30000 - Microphone
capture 0 15 15 - Line In
capture - - - - CD
source 1
)";

// -9 and -7 are values no export should write, so untouched fields and elements stand out. Names
// is 64 bytes larger than the callers' 3200, so any overrun lands inside it.
struct Listing {
    int32_t Result = -9, Count = -9, Selected = -9;
    std::vector<int32_t> A = std::vector<int32_t>(ArraySize, -7);   // volumes, or mutes for Service25
    std::vector<int32_t> B = std::vector<int32_t>(ArraySize, -7);   // volumes for Service25
    std::vector<char> Names = std::vector<char>(NamesSize + 64, Unwritten);

    // The NUL-separated names; none may run past the callers' buffer.
    std::vector<std::string> NameList() const {
        std::vector<std::string> out;
        size_t at = 0;
        // Walks Count names from the start. The scan also stops at the end of the padded buffer,
        // so a missing NUL cannot read past it.
        for (int32_t i = 0; i < Count; ++i) {
            std::string n;
            while (at < Names.size() && Names[at] != '\0') n += Names[at++];
            EXPECT_LT(at, NamesSize) << "name " << i << " runs past the buffer";
            ++at;
            out.push_back(n);
        }
        EXPECT_EQ(Names[at], Unwritten) << "written past the last name";
        return out;
    }
};

class MixerLibrary : public ::testing::Test {
protected:
    // Loaded only while L is null. The export check after it runs on every suite setup.
    static void SetUpTestSuite() {
        if (!L) {
            L = new MixerLib;
            ASSERT_TRUE(L->Lib.LoadProgramLibrary("KorvantaService6")) << L->Lib.Error();
            L->S21 = L->Lib.Fn<FnList>("Service21");
            L->S21a = L->Lib.Fn<FnList>("Service21a");
            L->S22 = L->Lib.Fn<Fn1>("Service22");
            L->S24 = L->Lib.Fn<Fn2>("Service24");
            L->S25 = L->Lib.Fn<FnList>("Service25");
            L->S26 = L->Lib.Fn<Fn3>("Service26");
        }
        ASSERT_TRUE(L->S21 && L->S21a && L->S22 && L->S24 && L->S25 && L->S26);
    }
    // Keeps any mixer variable the environment already had, so TearDown can restore it.
    void SetUp() override {
        const char* old = std::getenv("ZENTAVO_MIXER");
        HadMixer = old != nullptr;
        OldMixer = old ? old : "";
        Path = zv::JoinPath(zvtest::FreshFolder("mixer"), "card.mixer");
        UseCard(Card);
    }
    void TearDown() override {
        if (HadMixer) setenv("ZENTAVO_MIXER", OldMixer.c_str(), 1);
        else unsetenv("ZENTAVO_MIXER");
    }
    void UseCard(const std::string& text) {
        zvtest::WriteBytes(Path, text);
        setenv("ZENTAVO_MIXER", ("sim:" + Path).c_str(), 1);
    }
    zv::SimulatedMixerState State() const {
        zv::SimulatedMixerState s;
        std::string error;
        EXPECT_TRUE(zv::ParseSimulatedMixer(zvtest::ReadBytes(Path), s, &error)) << error;
        return s;
    }
    // Service21 and Service21a share this signature: count, selected index, volumes, names.
    static Listing Sources(FnList fn) {
        Listing l;
        l.Result = fn(&l.Count, &l.Selected, l.A.data(), l.Names.data());
        return l;
    }
    // Service25 returns mutes in A and volumes in B.
    static Listing Lines() {
        Listing l;
        l.Result = L->S25(&l.Count, l.A.data(), l.B.data(), l.Names.data());
        return l;
    }

    static MixerLib* L;
    std::string Path;
    bool HadMixer = false;
    std::string OldMixer;
};
MixerLib* MixerLibrary::L = nullptr;

TEST_F(MixerLibrary, ListsRecordingSourcesWithVolumesAndTheChosenOne) {
    // Both listings must agree on a card that already has a source chosen.
    for (FnList fn : {L->S21, L->S21a}) {
        const Listing l = Sources(fn);
        ASSERT_EQ(l.Result, 1);
        EXPECT_EQ(l.Count, 3);
        EXPECT_EQ(l.Selected, 1);
        EXPECT_EQ(l.NameList(), (std::vector<std::string>{"Microphone", "Line In", "CD"}));
        // Levels on 0..65535 whatever the control's own range; -1 without a control.
        EXPECT_EQ(std::vector<int32_t>(l.A.begin(), l.A.begin() + 4), (std::vector<int32_t>{30000, 65535, -1, -7}));
    }
    EXPECT_EQ(zvtest::ReadBytes(Path), Card) << "listing changed the mixer";
}

TEST_F(MixerLibrary, WithNoSourceChosenOnlyTheFallbackListingChoosesTheFirst) {
    const std::string none = std::string(Card).replace(std::string(Card).find("source 1"), 8, "source -1");
    // Service21 reports -1 and leaves the file alone. Service21a chooses source 0 and writes it to
    // the file.
    struct Case { FnList Fn; int32_t Selected, FileSource; } cases[] = {{L->S21, -1, -1}, {L->S21a, 0, 0}};
    for (const Case& c : cases) {
        UseCard(none);
        const Listing l = Sources(c.Fn);
        ASSERT_EQ(l.Result, 1);
        EXPECT_EQ(l.Selected, c.Selected);
        EXPECT_EQ(State().Source, c.FileSource);
    }
    // Nothing to choose: the fallback cannot do its part.
    UseCard("playback 0 10 5 0 Master\nsource -1\n");
    EXPECT_EQ(Sources(L->S21a).Result, 0);
    // Service21 still succeeds on an empty list and writes not even one name byte.
    const Listing empty = Sources(L->S21);
    EXPECT_EQ(empty.Result, 1);
    EXPECT_EQ(empty.Count, 0);
    EXPECT_EQ(empty.Names[0], Unwritten);
}

TEST_F(MixerLibrary, ChoosesTheRecordingSourceAndRefusesIndexesOutsideTheList) {
    // The cases run in order on one file. Valid indexes move the source, and every refused one
    // after {1, 1, 1} must leave it at 1, including both integer extremes.
    struct Case { int32_t Source, Result, FileSource; } cases[] = {
        {2, 1, 2}, {0, 1, 0}, {1, 1, 1}, {3, 0, 1}, {-1, 0, 1}, {INT32_MIN, 0, 1}, {INT32_MAX, 0, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(L->S22(c.Source), c.Result) << c.Source;
        EXPECT_EQ(State().Source, c.FileSource) << c.Source;
        EXPECT_EQ(Sources(L->S21).Selected, c.FileSource) << c.Source;
    }
}

TEST_F(MixerLibrary, SetsRecordingVolumesInTheControlsOwnRange) {
    struct Case { int32_t Source, Volume, Result, Line, Stored; } cases[] = {
        {0, 12345, 1, 0, 12345},
        {0, 70000, 1, 0, 65535},   // clamped
        {0, -1, 1, 0, 65535},      // taken as unsigned
        {0, 0, 1, 0, 0},
        {1, 32768, 1, 1, 8},       // 7.5001 of 0..15
        {1, 0, 1, 1, 0},
        {2, 100, 0, -1, 0},        // CD has no volume control
        {3, 100, 0, -1, 0},
        {-1, 100, 0, -1, 0},
    };
    for (const Case& c : cases) {
        // The file is read before each call so a refused call can be shown to leave it
        // byte-identical. Stored values are in the control's own range: 32768 × 15 / 65535 rounds
        // to 8.
        const std::string before = zvtest::ReadBytes(Path);
        EXPECT_EQ(L->S24(c.Source, c.Volume), c.Result) << c.Source << " " << c.Volume;
        if (c.Line < 0) {
            EXPECT_EQ(zvtest::ReadBytes(Path), before);
            continue;
        }
        EXPECT_EQ(State().Capture[c.Line].Volume, c.Stored) << c.Source << " " << c.Volume;
    }
    EXPECT_EQ(State().Source, 1) << "volumes do not choose a source";
}

TEST_F(MixerLibrary, ListsPlaybackLinesMasterFirstLeavingMissingControlsAlone) {
    const Listing l = Lines();
    ASSERT_EQ(l.Result, 1);
    EXPECT_EQ(l.Count, 4);
    EXPECT_EQ(l.NameList(), (std::vector<std::string>{"Master", "PCM", "Beep", "Line Out"}));
    // Mutes read Master 0, PCM 1, Beep 0. Line Out has no mute, so its element stays -7, and
    // element 4 lies past the four lines.
    EXPECT_EQ(std::vector<int32_t>(l.A.begin(), l.A.begin() + 5), (std::vector<int32_t>{0, 1, 0, -7, -7}));
    // PCM's 25 of 0..100 scales to 16384 (25 × 65535 / 100 = 16383.75). Beep has no volume and
    // stays -7. Line Out's 31 of 0..31 is 65535.
    EXPECT_EQ(std::vector<int32_t>(l.B.begin(), l.B.begin() + 5), (std::vector<int32_t>{40000, 16384, -7, 65535, -7}));
}

TEST_F(MixerLibrary, SetsPlaybackVolumeAndMuteLeavingWhatIsMinusOne) {
    struct Case { int32_t Line, Volume, Mute, Result; } cases[] = {
        {0, -1, 1, 1},       // mutes the master, keeps its volume
        {1, 65535, 0, 1},    // PCM up and sounding
        {2, 1000, 1, 1},     // Beep: only a mute
        {3, 0, 1, 1},        // Line Out: only a volume
        {1, 32768, -1, 1},
        {4, 0, 0, 0},        // past the last line
        {-1, 0, 0, 0},
    };
    // The cases run in order, so PCM ends with the later {1, 32768, -1}: 32768 of 65535 on 0..100
    // is 50, and the mute stays at the earlier 0.
    for (const Case& c : cases) EXPECT_EQ(L->S26(c.Line, c.Volume, c.Mute), c.Result) << c.Line;
    const zv::SimulatedMixerState s = State();
    EXPECT_TRUE(s.Playback[0].Muted);
    EXPECT_EQ(s.Playback[0].Volume, 40000);
    EXPECT_FALSE(s.Playback[1].Muted);
    EXPECT_EQ(s.Playback[1].Volume, 50);
    EXPECT_TRUE(s.Playback[2].Muted);
    // Beep took only the mute, and the 1000 sent as its volume gave it no volume control.
    EXPECT_FALSE(s.Playback[2].HasVolume);
    EXPECT_EQ(s.Playback[3].Volume, 0);
    EXPECT_FALSE(s.Playback[3].HasMute);
    const Listing l = Lines();
    EXPECT_EQ(std::vector<int32_t>(l.A.begin(), l.A.begin() + 3), (std::vector<int32_t>{1, 0, 1}));
}

TEST_F(MixerLibrary, RefusesNullBuffersWithoutTouchingTheOthers) {
    int32_t count = -5, selected = -5;
    std::vector<int32_t> a(ArraySize, -5), b(ArraySize, -5);
    std::vector<char> names(NamesSize, Unwritten);
    // Each call passes exactly one null pointer, and all must fail without writing through any of
    // the others.
    for (FnList fn : {L->S21, L->S21a}) {
        EXPECT_EQ(fn(nullptr, &selected, a.data(), names.data()), 0);
        EXPECT_EQ(fn(&count, nullptr, a.data(), names.data()), 0);
        EXPECT_EQ(fn(&count, &selected, nullptr, names.data()), 0);
        EXPECT_EQ(fn(&count, &selected, a.data(), nullptr), 0);
    }
    EXPECT_EQ(L->S25(nullptr, a.data(), b.data(), names.data()), 0);
    EXPECT_EQ(L->S25(&count, nullptr, b.data(), names.data()), 0);
    EXPECT_EQ(L->S25(&count, a.data(), nullptr, names.data()), 0);
    EXPECT_EQ(L->S25(&count, a.data(), b.data(), nullptr), 0);
    EXPECT_EQ(count, -5);
    EXPECT_EQ(selected, -5);
    EXPECT_EQ(a, std::vector<int32_t>(ArraySize, -5));
    EXPECT_EQ(b, std::vector<int32_t>(ArraySize, -5));
    EXPECT_EQ(names, std::vector<char>(NamesSize, Unwritten));
}

TEST_F(MixerLibrary, EveryExportFailsWhenTheMixerCannotBeRead) {
    // Each text breaks the mixer file format in one way.
    const char* const damaged[] = {
        "capture 0 10 11 - Mic\n",          // volume outside its range
        "capture 0 10 5 2 Mic\n",           // mute not 0 or 1
        "capture 0 10 5 -\n",               // no name
        "capture 0 10 5 - Mic\nsource 1\n", // source not a capture line
        "mixer Mic\n",
    };
    auto allFail = [&](const std::string& what) {
        EXPECT_EQ(Sources(L->S21).Result, 0) << what;
        EXPECT_EQ(Sources(L->S21a).Result, 0) << what;
        EXPECT_EQ(Lines().Result, 0) << what;
        EXPECT_EQ(L->S22(0), 0) << what;
        EXPECT_EQ(L->S24(0, 100), 0) << what;
        EXPECT_EQ(L->S26(0, 100, 1), 0) << what;
    };
    for (const char* text : damaged) {
        UseCard(text);
        allFail(text);
        // A failing export must leave the damaged file exactly as it was.
        EXPECT_EQ(zvtest::ReadBytes(Path), text) << "a damaged mixer file was rewritten";
        zv::SimulatedMixerState s;
        std::string error;
        EXPECT_FALSE(zv::ParseSimulatedMixer(text, s, &error));
        EXPECT_NE(error.find("Mixer file"), std::string::npos) << error;
    }
    // Points at a file that does not exist, and no export may create it.
    setenv("ZENTAVO_MIXER", ("sim:" + Path + ".missing").c_str(), 1);
    allFail("missing file");
    EXPECT_FALSE(zv::PathExists(Path + ".missing"));
}

TEST_F(MixerLibrary, NamesAreNarrowedCutTo63AndTheListStopsAtFifty) {
    const std::string longName(70, 'n');
    UseCard("capture 0 10 5 - " + longName + "\n"
            "capture 0 10 5 - Mikrofon \xC3\xA9\n"           // U+00E9
            "capture 0 10 5 - A\xE2\x82\xAC\n"                // U+20AC -> 0xAC
            "capture 0 10 5 - B\xF0\x9F\x8E\xA4\n");          // surrogates D83C DFA4
    const Listing l = Sources(L->S21);
    ASSERT_EQ(l.Result, 1);
    // Each UTF-16 unit is narrowed to its low byte: é gives 0xE9, € gives 0xAC, and the pair D83C
    // DFA4 gives 0x3C then 0xA4.
    EXPECT_EQ(l.NameList(), (std::vector<std::string>{std::string(63, 'n'), "Mikrofon \xE9", "A\xAC", "B\x3C\xA4"}));

    std::string many;
    // Sixty capture lines with levels inside their 0..10 range and 63-letter names, more than the
    // 50 the list holds.
    for (int i = 0; i < 60; ++i) many += "capture 0 10 " + std::to_string(i % 11) + " - " + std::string(63, char('A' + i % 26)) + "\n";
    for (int i = 0; i < 60; ++i) many += "playback 0 10 5 0 " + std::string(70, char('a' + i % 26)) + "\n";
    many += "source 55\n";
    UseCard(many);
    const Listing s = Sources(L->S21);
    ASSERT_EQ(s.Result, 1);
    EXPECT_EQ(s.Count, 50);
    EXPECT_EQ(s.Selected, -1) << "a source past the list is not reported";
    EXPECT_EQ(s.NameList().size(), 50u);
    EXPECT_EQ(s.A[50], -7);
    const Listing p = Lines();
    ASSERT_EQ(p.Result, 1);
    EXPECT_EQ(p.Count, 50);
    EXPECT_EQ(p.NameList().back(), std::string(63, 'x'));
    EXPECT_EQ(p.A[50], -7);
    EXPECT_EQ(p.B[50], -7);
}

// Formatting what was parsed and parsing it again gives the same text, with lines, ranges and
// source kept.
TEST(SimulatedMixerFile, KeepsWhatItReads) {
    zv::SimulatedMixerState s;
    ASSERT_TRUE(zv::ParseSimulatedMixer(Card, s));
    zv::SimulatedMixerState again;
    ASSERT_TRUE(zv::ParseSimulatedMixer(zv::FormatSimulatedMixer(s), again));
    EXPECT_EQ(zv::FormatSimulatedMixer(again), zv::FormatSimulatedMixer(s));
    ASSERT_EQ(again.Playback.size(), 4u);
    EXPECT_EQ(again.Playback[3].Name, "Line Out");
    EXPECT_EQ(again.Playback[1].VolumeMax, 100);
    EXPECT_EQ(again.Source, 1);
}

// The card here has no mixer, so this mostly skips; where one opens, the
// listings must agree with the device layer and re-choosing the chosen source
// changes nothing.
TEST_F(MixerLibrary, AlsaMixerListsWhatTheCardHas) {
    // "default" selects a real ALSA mixer instead of a simulated file.
    setenv("ZENTAVO_MIXER", "default", 1);
    std::string error;
    auto mixer = zv::OpenMixer(&error);
    if (!mixer) {
        GTEST_SKIP() << "no ALSA mixer: " << error;
    }
    const Listing s = Sources(L->S21);
    ASSERT_EQ(s.Result, 1);
    // The listing holds the card's capture lines, up to 50. Choosing the already chosen source
    // must succeed.
    EXPECT_EQ(s.Count, std::min<int32_t>(50, static_cast<int32_t>(mixer->CaptureLines().size())));
    s.NameList();
    if (s.Selected >= 0) {
        EXPECT_EQ(L->S22(s.Selected), 1);
    }
    const Listing p = Lines();
    // With no playback lines the listing fails instead of returning an empty list.
    if (mixer->PlaybackLines().empty()) {
        EXPECT_EQ(p.Result, 0);
    } else {
        ASSERT_EQ(p.Result, 1);
        EXPECT_EQ(p.Count, std::min<int32_t>(50, static_cast<int32_t>(mixer->PlaybackLines().size())));
        p.NameList();
    }
}

} // namespace
