// The streaming-slot library through its exports, on the simulated device,
// whose output the tests read back from its capture file.
#include "platform/DynLib.h"
#include "tests/support/SimCapture.h"
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace {

using Fn02 = int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
using Fn1 = int32_t (*)(int32_t);
using Fn04 = int32_t (*)(int32_t, int32_t, int32_t);
using Fn06 = int32_t (*)(int32_t, const void*, int32_t, int32_t, int32_t, int32_t);
using Fn07 = int32_t (*)(int32_t, int32_t*, int32_t*);
using Fn08 = int32_t (*)(int32_t, int32_t*, int32_t*, int32_t*, int32_t*);

// A single instance holds the loaded library and one pointer per export. Each pointer stays null
// until SetUpTestSuite looks it up by name.
struct SlotsLib {
    zv::DynLib Lib;
    Fn02 S02 = nullptr;
    Fn1 S03 = nullptr, S05 = nullptr;
    Fn04 S04 = nullptr;
    Fn06 S06 = nullptr;
    Fn07 S07 = nullptr;
    Fn08 S08 = nullptr;
};

// Service08 fills these four in this order. The tests expect each flag to read nonzero once per
// event and zero on the next read.
struct Flags {
    int32_t First = 0, Second = 0, Wrapped = 0, Ended = 0;
};

constexpr int32_t Rate = 48000;   // the device's own: what plays is what was written
constexpr int32_t Window = 77;

// Polls every millisecond until done() holds or ms passes, which is two minutes by default. done()
// is asked once more after the deadline, so a condition met during the final sleep still counts.
bool WaitFor(const std::function<bool()>& done, int ms = 120000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// Mono values that tell the halves apart: half 1 positive, half 2 negative.
std::vector<int16_t> Marked(int32_t frames, int32_t half) {
    // Half 1 runs 1, 2, ... 30000 and then wraps back to 1, and half 2 is the same negated. No
    // value is ever 0, and a frame's sign alone tells its half: frame 30000 of half 2 is -1.
    std::vector<int16_t> v(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i) v[i] = static_cast<int16_t>(half == 1 ? 1 + i % 30000 : -1 - i % 30000);
    return v;
}

class SlotsLibrary : public ::testing::Test {
protected:
    // The library is loaded only while L is null, so it is loaded once per process and shared by
    // every test. The export check at the end still runs on each suite setup.
    static void SetUpTestSuite() {
        Capture = zvtest::UseSimCapture();
        if (!L) {
            L = new SlotsLib;
            ASSERT_TRUE(L->Lib.LoadProgramLibrary("KorvantaService2")) << L->Lib.Error();
            L->S02 = L->Lib.Fn<Fn02>("Service02");
            L->S03 = L->Lib.Fn<Fn1>("Service03");
            L->S04 = L->Lib.Fn<Fn04>("Service04");
            L->S05 = L->Lib.Fn<Fn1>("Service05");
            L->S06 = L->Lib.Fn<Fn06>("Service06");
            L->S07 = L->Lib.Fn<Fn07>("Service07");
            L->S08 = L->Lib.Fn<Fn08>("Service08");
        }
        ASSERT_TRUE(L->S02 && L->S03 && L->S04 && L->S05 && L->S06 && L->S07 && L->S08);
    }
    // Stops and then frees all ten slots after every test, so each test starts with slot 1 as the
    // lowest free slot; the expected slot numbers rely on this. Calls on slots that are already
    // free return 0, and that result is ignored.
    void TearDown() override {
        for (int32_t s = 1; s <= 10; ++s) {
            L->S05(s);
            L->S03(s);
        }
    }
    // Each read hands out the flags raised since the previous read, so a second Take right after a
    // first one finds them clear unless something new happened.
    static Flags Take(int32_t slot) {
        Flags f;
        EXPECT_EQ(L->S08(slot, &f.First, &f.Second, &f.Wrapped, &f.Ended), 1);
        return f;
    }
    // Polls the flags until the slot reports its end.
    static bool WaitForEnd(int32_t slot) {
        return WaitFor([&] { return Take(slot).Ended != 0; });
    }
    // The byte count is the sample count times two, and offset is a byte offset into the ring. An
    // endHalf of 0 sets no end mark. For example, Marked(2400, 2) at offset 4800 fills bytes
    // 4800..9599, which is the second half of a 9600-byte mono slot.
    static int32_t Write(int32_t slot, const std::vector<int16_t>& v, int32_t offset, int32_t endHalf = 0,
                         int32_t endIndex = 0) {
        return L->S06(slot, v.data(), static_cast<int32_t>(v.size() * 2), offset, endHalf, endIndex);
    }

    static SlotsLib* L;
    static std::string Capture;
};

SlotsLib* SlotsLibrary::L = nullptr;
std::string SlotsLibrary::Capture;

} // namespace

TEST_F(SlotsLibrary, SlotsAreHandedOutLowestFirstAndUnknownOnesAreRefused) {
    // With slot argument 0, each call takes the lowest free slot, so ten calls return 1 through 10
    // in order.
    for (int32_t want = 1; want <= 10; ++want) EXPECT_EQ(L->S02(0, Window, 1, Rate, 9600, 960), want);
    EXPECT_EQ(L->S02(0, Window, 1, Rate, 9600, 960), 0) << "all ten in use";
    EXPECT_EQ(L->S03(3), 1);
    EXPECT_EQ(L->S02(-4, Window, 1, Rate, 9600, 960), 3) << "any value outside 1..10 takes the first free slot";
    // Slot 7 is still in use here, so it is rebuilt with a stereo 22050 Hz format and keeps its
    // number.
    EXPECT_EQ(L->S02(7, Window, 2, 22050, 17640, 4410), 7) << "a slot in use is rebuilt in place";
    EXPECT_EQ(L->S03(7), 1);
    EXPECT_EQ(L->S02(7, Window, 1, Rate, 9600, 960), 7) << "a named free slot is taken as it is";

    // Numbers that are not a slot in use: every export but Service02 refuses them.
    EXPECT_EQ(L->S03(9), 1);
    std::vector<int16_t> data(100, 5);
    int32_t a = -1, b = -1, c = -1, d = -1;
    // 0, -1, 11 and 1000 lie outside 1..10. 9 lies inside but was just freed. Every export except
    // Service02 must refuse all five, so a and b are never written.
    for (int32_t bad : {0, -1, 11, 1000, 9}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(L->S04(bad, 1, Rate), 0);
        EXPECT_EQ(L->S05(bad), 0);
        EXPECT_EQ(L->S06(bad, data.data(), 200, 0, 0, 0), 0);
        EXPECT_EQ(L->S07(bad, &a, &b), 0);
        EXPECT_EQ(L->S08(bad, &a, &b, &c, &d), 0);
        EXPECT_EQ(L->S03(bad), 0);
    }
    EXPECT_EQ(a, -1) << "a refused call writes nothing back";
}

TEST_F(SlotsLibrary, BadFormatsSizesAndOffsetsAreRefusedAndLeaveTheSlotFree) {
    struct Case {
        int32_t Channels, Rate, Bytes, Interval;
    };
    // Each case changes the good set of 1 channel, 48000 Hz, 9600 bytes and interval 960 in its
    // format, byte count or interval, for example 4 bytes for two channels, or an interval of 10.
    for (Case c : {Case{3, Rate, 9600, 960}, Case{0, Rate, 9600, 960}, Case{1, 50, 9600, 960},
                   Case{1, 300000, 9600, 960}, Case{1, Rate, 0, 960}, Case{1, Rate, -9600, 960},
                   Case{2, Rate, 4, 960}, Case{1, Rate, 0x7FFFFFFF, 960}, Case{1, Rate, 9600, 0},
                   Case{1, Rate, 9600, -960}, Case{1, Rate, 9600, 10}}) {
        EXPECT_EQ(L->S02(0, Window, c.Channels, c.Rate, c.Bytes, c.Interval), 0)
            << c.Channels << " ch, " << c.Rate << " Hz, " << c.Bytes << " bytes, interval " << c.Interval;
    }
    const int32_t slot = L->S02(0, Window, 1, Rate, 9600, 960);
    EXPECT_EQ(slot, 1) << "no failed call kept a slot";
    // A failed rebuild frees the slot instead of leaving it without a buffer.
    EXPECT_EQ(L->S02(slot, Window, 5, Rate, 9600, 960), 0);
    EXPECT_EQ(L->S05(slot), 0);
    ASSERT_EQ(L->S02(0, Window, 1, Rate, 9600, 960), slot);

    std::vector<int16_t> data(4800, 9);
    struct Write6 {
        const void* Data;
        int32_t Bytes, Offset, EndHalf;
    };
    // Refused writes are: null data, a zero or negative size, a negative offset, an offset at the
    // buffer's end, 9602 bytes into 9600, 4802 bytes from 4800 (2 too many), and end half 3 when
    // only halves 1 and 2 exist.
    for (Write6 w : {Write6{nullptr, 100, 0, 0}, Write6{data.data(), 0, 0, 0}, Write6{data.data(), -2, 0, 0},
                     Write6{data.data(), 100, -2, 0}, Write6{data.data(), 100, 9600, 0},
                     Write6{data.data(), 9602, 0, 0}, Write6{data.data(), 4802, 4800, 0},
                     Write6{data.data(), 100, 0, 3}}) {
        EXPECT_EQ(L->S06(slot, w.Data, w.Bytes, w.Offset, w.EndHalf, 0), 0)
            << w.Bytes << " bytes at " << w.Offset << ", end half " << w.EndHalf;
    }
    // 4800 bytes from offset 4800 end exactly at byte 9600, the edge that the 4802-byte case
    // crossed.
    EXPECT_EQ(L->S06(slot, data.data(), 4800, 4800, 2, 0), 1) << "the last byte of the buffer may be written";
    int32_t x = 0;
    EXPECT_EQ(L->S07(slot, nullptr, &x), 0);
    EXPECT_EQ(L->S08(slot, &x, &x, nullptr, &x), 0);
}

TEST_F(SlotsLibrary, HalvesAreReportedOnceEachAsThePlayCursorPassesThem) {
    // 9600 bytes of mono 16-bit samples are 4800 frames, so each half is 2400 frames.
    const int32_t slot = L->S02(0, Window, 1, Rate, 9600, 960);   // halves of 50 ms
    ASSERT_NE(slot, 0);
    ASSERT_EQ(Write(slot, Marked(2400, 1), 0), 1);
    ASSERT_EQ(Write(slot, Marked(2400, 2), 4800), 1);
    // A second argument of 1 plays from the buffer's start. Later, 0 plays on from where the slot
    // stopped.
    ASSERT_EQ(L->S04(slot, 1, Rate), 1);
    int32_t loops = -1, cursor = -1;
    ASSERT_EQ(L->S07(slot, &loops, &cursor), 1);
    EXPECT_EQ(loops, 0) << "a rewind clears the loop count";

    // The flags may arrive in separate polls, and each is handed out once, so they are ORed
    // together until all three have been seen.
    Flags seen;
    EXPECT_TRUE(WaitFor([&] {
        Flags f = Take(slot);
        seen.First |= f.First;
        seen.Second |= f.Second;
        seen.Wrapped |= f.Wrapped;
        return seen.First && seen.Second && seen.Wrapped;
    }));
    EXPECT_EQ(seen.Ended, 0) << "no end mark, no end";
    ASSERT_EQ(L->S05(slot), 1);
    ASSERT_EQ(L->S07(slot, &loops, &cursor), 1);
    EXPECT_GE(loops, 1);
    EXPECT_GE(cursor, 0);
    EXPECT_LT(cursor, 9600);
    // The first read clears anything raised between the last poll and the stop, so the second read
    // must find all four flags clear.
    Take(slot);
    Flags again = Take(slot);
    EXPECT_EQ(again.First + again.Second + again.Wrapped + again.Ended, 0) << "each flag is reported once";
    // A stopped slot stays where it stopped.
    int32_t loops2 = -1, cursor2 = -1;
    // 20 ms is 960 frames at 48000 Hz, so a cursor that was still moving would have advanced by
    // about 1920 bytes.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(L->S07(slot, &loops2, &cursor2), 1);
    EXPECT_EQ(loops2, loops);
    EXPECT_EQ(cursor2, cursor);
}

// The slot stops by itself at its end mark: at the end of a half, or at an
// interval point of the half named, never of the other one. Loop count and
// cursor name the frame heard: the buffer's last frame is in the first pass.
TEST_F(SlotsLibrary, TheEndMarkStopsTheSlotWhereTheSoundEnds) {
    // Cursor is the expected byte offset of the last frame heard, and Loops is the expected loop
    // count once the slot has stopped by itself.
    struct Case {
        int32_t Interval, EndHalf, EndIndex, Cursor, Loops;
        const char* What;
    };
    // 9600 bytes mono: H = 4800, A = 2; with interval 960 the points are 960..3840.
    for (Case c : {Case{960, 1, 0, 4798, 0, "end of half 1"}, Case{960, 2, 0, 9598, 0, "end of the buffer"},
                   Case{960, 1, 2, 1920, 0, "point 2 of half 1"}, Case{960, 2, 2, 4800 + 1920, 0, "point 2 of half 2"},
                   Case{960, 2, 99, 9598, 0, "an index past the points means the half's end"},
                   Case{960, 1, -1, 4798, 0, "index -1: the half's end"},
                   Case{4800, 1, 1, 4798, 0, "no points when the interval is a whole half"}}) {
        // Byte cursors follow from the frame heard. The end of half 1 is frame 2399, which is byte
        // 4798. Point 2 of half 2 is 4800 + 2 × 960 = 6720. With interval 4800 a half has no inner
        // point, so index 1 also ends at byte 4798.
        SCOPED_TRACE(c.What);
        const int32_t slot = L->S02(0, Window, 1, Rate, 9600, c.Interval);
        ASSERT_NE(slot, 0);
        auto h1 = Marked(2400, 1), h2 = Marked(2400, 2);
        ASSERT_EQ(Write(slot, h1, 0), 1);
        // The end mark travels with the second write, so it is the mark in force when play starts.
        ASSERT_EQ(Write(slot, h2, 4800, c.EndHalf, c.EndIndex), 1);
        const int64_t mark = zvtest::CapturedFrameCount(Capture);
        ASSERT_EQ(L->S04(slot, 1, Rate), 1);
        ASSERT_TRUE(WaitForEnd(slot));
        int32_t loops = -1, cursor = -1;
        ASSERT_EQ(L->S07(slot, &loops, &cursor), 1);
        EXPECT_EQ(cursor, c.Cursor);
        EXPECT_EQ(loops, c.Loops);
        // What played: the ring from its start up to the mark (the device may
        // have taken a few frames beyond it before the stop).
        auto heard = zvtest::ChannelOf(zvtest::CapturedSince(Capture, mark), 0);
        std::vector<int16_t> ring(h1);
        ring.insert(ring.end(), h2.begin(), h2.end());
        // The cursor is converted from bytes to frames. A cursor of 4798 gives 2399 frames, which
        // are all the frames before the one the cursor names.
        const size_t upTo = static_cast<size_t>(c.Cursor / 2);
        ASSERT_GE(heard.size(), upTo);
        EXPECT_TRUE(std::equal(ring.begin(), ring.begin() + upTo, heard.begin()));
        // Up to 1023 extra frames are allowed for what the device took before the stop. More than
        // that means the slot kept playing.
        EXPECT_LT(heard.size(), upTo + 1024) << "the slot did not play on";
        L->S03(slot);
    }
}

TEST_F(SlotsLibrary, StopKeepsThePositionAndPlayResumesThereAtTheBuffersOwnRate) {
    // One second of a ramp in a one-second ring, ending at the buffer's end.
    const int32_t frames = 48000;
    // 48000 mono 16-bit frames are 96000 bytes, one second at 48000 Hz, with points every 9600
    // bytes.
    const int32_t slot = L->S02(0, Window, 1, Rate, frames * 2, 9600);
    ASSERT_NE(slot, 0);
    std::vector<int16_t> ramp(frames);
    // The ramp runs from -24000 to 23999 and rises by one each frame, so any frame lost or
    // repeated at the stop breaks the comparison.
    for (int32_t i = 0; i < frames; ++i) ramp[i] = static_cast<int16_t>(i - 24000);
    ASSERT_EQ(Write(slot, std::vector<int16_t>(ramp.begin(), ramp.begin() + frames / 2), 0), 1);
    ASSERT_EQ(Write(slot, std::vector<int16_t>(ramp.begin() + frames / 2, ramp.end()), frames, 2, 0), 1);
    const int64_t mark = zvtest::CapturedFrameCount(Capture);
    ASSERT_EQ(L->S04(slot, 1, 99), 1) << "below 100 Hz: the buffer's own rate";
    int32_t loops = 0, cursor = 0;
    // Waits until the cursor passes byte 8000 (frame 4000), so the stop falls inside the first
    // half.
    ASSERT_TRUE(WaitFor([&] { return L->S07(slot, &loops, &cursor) == 1 && cursor > 8000; }));
    ASSERT_EQ(L->S05(slot), 1);
    // No rewind, and a frequency of 0, which is also below 100 Hz and so plays at the buffer's own
    // rate.
    ASSERT_EQ(L->S04(slot, 0, 0), 1) << "play on from where it stopped";
    ASSERT_TRUE(WaitForEnd(slot));
    auto heard = zvtest::ChannelOf(zvtest::CapturedSince(Capture, mark), 0);
    ASSERT_GE(heard.size(), static_cast<size_t>(frames - 1));
    EXPECT_TRUE(std::equal(ramp.begin(), ramp.end() - 1, heard.begin())) << "nothing lost or repeated at the stop";
}

TEST_F(SlotsLibrary, TheFrequencySetsHowLongTheSoundPlays) {
    struct Case {
        int32_t Frequency;
        double DeviceFramesPerFrame;
    };
    // DeviceFramesPerFrame is 48000 divided by the frequency. At 24000 Hz each frame lasts 2
    // device frames, at 96000 Hz it lasts 0.5, and at 100000 Hz it lasts 0.48.
    for (Case c : {Case{24000, 2.0}, Case{96000, 0.5}, Case{100000, 0.48}}) {
        SCOPED_TRACE(c.Frequency);
        const int32_t frames = 9600;   // a 48000 Hz sound of 0.2 s in half 1
        // frames × 4 bytes make two halves of 9600 mono frames each. Half 1 holds the tone, and
        // its end mark stops play at that half's end.
        const int32_t slot = L->S02(0, Window, 1, Rate, frames * 4, 4800);
        ASSERT_NE(slot, 0);
        std::vector<int16_t> tone(frames);
        for (int32_t i = 0; i < frames; ++i) tone[i] = static_cast<int16_t>(i % 2 ? 12000 : -12000);
        // Each write replaces the end mark: the one that ends the sound comes last.
        ASSERT_EQ(Write(slot, std::vector<int16_t>(frames, 0), frames * 2), 1);
        ASSERT_EQ(Write(slot, tone, 0, 1, 0), 1);
        const int64_t mark = zvtest::CapturedFrameCount(Capture);
        ASSERT_EQ(L->S04(slot, 1, c.Frequency), 1);
        ASSERT_TRUE(WaitForEnd(slot));
        const double got = static_cast<double>(zvtest::CapturedFrameCount(Capture) - mark);
        // At 24000 Hz, for example, the expectation is 19200 device frames, with 384 + 512 allowed
        // either way.
        const double want = frames * c.DeviceFramesPerFrame;
        // Within 2 % plus the few device periods taken before the stop.
        EXPECT_NEAR(got, want, want * 0.02 + 512);
        L->S03(slot);
    }
}

TEST_F(SlotsLibrary, AnEndNotYetPolledIsForgottenWhenTheSlotIsRewound) {
    const int32_t slot = L->S02(0, Window, 1, Rate, 9600, 960);
    ASSERT_NE(slot, 0);
    // Stopped at the mark once the cursor rests on it.
    auto stoppedAtMark = [&] {
        // Byte 1920 is point 2 of half 1 with interval 960. A second read 20 ms later must find
        // the cursor still there, which separates a stopped slot from one that is just passing the
        // point.
        int32_t loops = 0, cursor = 0, again = -1;
        if (L->S07(slot, &loops, &cursor) != 1 || cursor != 1920) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return L->S07(slot, &loops, &again) == 1 && again == 1920;
    };
    // The same slot serves both passes, and each pass writes half 1 again with end half 1, index
    // 2, which sets the mark anew.
    for (bool rewind : {false, true}) {
        SCOPED_TRACE(rewind ? "rewound before the poll" : "polled");
        ASSERT_EQ(Write(slot, Marked(2400, 1), 0, 1, 2), 1);
        ASSERT_EQ(L->S04(slot, 1, Rate), 1);
        ASSERT_TRUE(WaitFor(stoppedAtMark));
        if (rewind) {
            // The mark is spent, so the new play runs on.
            ASSERT_EQ(L->S04(slot, 1, Rate), 1);
            EXPECT_EQ(Take(slot).Ended, 0) << "the new play has not ended";
            L->S05(slot);
        } else {
            EXPECT_EQ(Take(slot).Ended, 1);
        }
    }
}
