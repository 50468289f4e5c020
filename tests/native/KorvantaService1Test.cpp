// The decoder library through its exports: handles, sizes, and decodings of
// sox-made files compared with sox's own 16-bit decode.
#include "platform/ChildProcess.h"
#include "platform/DynLib.h"
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Fn0 = int32_t (*)();
using Fn1 = int32_t (*)(int32_t);
using FnText = int32_t (*)(int32_t, uint32_t, char*, int32_t);
using FnDecode = int32_t (*)(int32_t, const char*, const char*);
using FnError = int32_t (*)(int32_t, char*, int32_t);
using FnVersion = int32_t (*)(char*, int32_t);

// Loads the decoder library and resolves every export the tests call. A failed load or missing
// name stops the test in SetUp.
class DecoderLibrary : public zvtest::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_TRUE(Lib.LoadProgramLibrary("KorvantaService1")) << Lib.Error();
        Create = Lib.Fn<Fn0>("Codx_CreateObject");
        Destroy = Lib.Fn<Fn1>("Codx_DestroyObject");
        NumDrivers = Lib.Fn<Fn1>("Codx_GetNumDrivers");
        Percent = Lib.Fn<Fn1>("Codx_GetDecodingPercent");
        Decode = Lib.Fn<FnDecode>("Codx_DecodeFile");
        Error = Lib.Fn<FnError>("Codx_GetErrorString");
        Version = Lib.Fn<FnVersion>("Codx_GetVersionString");
        // The order of these five matters, because Texts[0] is taken as the driver name getter
        // below.
        for (const char* n : {"Codx_GetDriverName", "Codx_GetDriverDesc", "Codx_GetDriverCopyright",
                              "Codx_GetDriverFeatures", "Codx_GetDriverLicensing"})
            Texts.push_back(Lib.Fn<FnText>(n));
        ASSERT_TRUE(Create && Destroy && NumDrivers && Percent && Decode && Error && Version);
        for (FnText f : Texts) ASSERT_TRUE(f);
    }
    // Polls as the program does until 100 or -1 (-2: it hangs).
    int32_t Finish(int32_t h) {
        int32_t p = 0;
        // WaitUntil returning false means neither 100 nor a negative value appeared in time,
        // reported as -2.
        return zvtest::WaitUntil([&] { return (p = Percent(h)) == 100 || p < 0; }) ? p : -2;
    }
    std::string ErrorText(int32_t h) {
        char buf[512];
        // The returned count must equal the length of the text written, so the text is zero
        // terminated.
        int32_t n = Error(h, buf, sizeof buf);
        EXPECT_EQ(std::strlen(buf), static_cast<size_t>(n));
        return buf;
    }
    // Four little-endian bytes, as RIFF headers store numbers.
    static std::string Le32(uint32_t v) {
        std::string s;
        for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
        return s;
    }
    static uint32_t GetLe(const std::string& s, size_t at, int n) {
        uint32_t v = 0;
        // Reads n little-endian bytes from the highest address down. For example, bytes 12 00 00
        // 00 give 18.
        for (int i = n - 1; i >= 0; --i) v = v << 8 | uint8_t(s[at + i]);
        return v;
    }
    zv::DynLib Lib;
    Fn0 Create = nullptr;
    Fn1 Destroy = nullptr, NumDrivers = nullptr, Percent = nullptr;
    FnDecode Decode = nullptr;
    FnError Error = nullptr;
    FnVersion Version = nullptr;
    std::vector<FnText> Texts;
};

// Handles that were never given out, or were destroyed, find nothing.
TEST_F(DecoderLibrary, BadHandlesAndIndicesAreRefused) {
    const int32_t h = Create();
    ASSERT_GT(h, 0);
    EXPECT_EQ(Percent(h), 0);
    const int32_t drivers = NumDrivers(h);
    EXPECT_GT(drivers, 0);
    const int32_t gone = Create();
    EXPECT_EQ(Destroy(gone), 1);
    char buf[600];
    // Covers zero, negative, destroyed, never issued and the most negative handle. Each must write
    // nothing and make Destroy report 1.
    for (int32_t bad : {0, -1, gone, h + 1000, INT32_MIN}) {
        SCOPED_TRACE(bad);
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(NumDrivers(bad), 0);
        for (FnText f : Texts) EXPECT_EQ(f(bad, 0, buf, sizeof buf), 0);
        EXPECT_EQ(Decode(bad, "/nonexistent", "/tmp/x.wav"), 0);
        EXPECT_EQ(Percent(bad), -1);
        EXPECT_EQ(Error(bad, buf, sizeof buf), 0);
        EXPECT_EQ(buf[0], 'x');
        EXPECT_EQ(Destroy(bad), 1);
    }
    // Index at or past the count, a buffer too small, no buffer: nothing written.
    for (FnText f : Texts) {
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(f(h, static_cast<uint32_t>(drivers), buf, sizeof buf), 0);
        EXPECT_EQ(f(h, 0xFFFFFFFFu, buf, sizeof buf), 0);
        // A one-byte buffer has room for no text beside its terminator.
        EXPECT_EQ(f(h, 0, buf, 1), 0);
        EXPECT_EQ(f(h, 0, nullptr, 0), 0);
        EXPECT_EQ(buf[0], 'x');
    }
    for (int32_t i = 0; i < drivers; ++i) {
        std::memset(buf, 'x', sizeof buf);
        int32_t n = Texts[0](h, static_cast<uint32_t>(i), buf, sizeof buf);
        EXPECT_GT(n, 0);
        // Every driver name is between 1 and 31 characters long.
        EXPECT_LT(n, 32);
        EXPECT_EQ(std::strlen(buf), static_cast<size_t>(n));
    }
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(Version(buf, sizeof buf), 0);
    EXPECT_EQ(std::string(buf), "1.0.0.0");
    // The version getter reports 0 on success and nonzero when the buffer is too small or absent.
    EXPECT_NE(Version(buf, 3), 0);
    EXPECT_NE(Version(nullptr, 0), 0);
    EXPECT_EQ(Destroy(h), 1);
}

// A-law and IMA ADPCM made by sox decode to sox's own 16-bit samples in a
// canonical PCM WAVE with an 18-byte format.
TEST_F(DecoderLibrary, DecodesLikeSox) {
    if (!zvtest::HaveProgram("sox")) GTEST_SKIP() << "sox missing";
    struct Case {
        const char *encoding, *bits;
        int channels, rate;
    } cases[] = {{"a-law", "8", 1, 8000}, {"a-law", "8", 2, 16000}, {"ima-adpcm", "4", 1, 11025},
                 {"ima-adpcm", "4", 2, 8000}};
    const int32_t h = Create();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.encoding) + " " + std::to_string(c.channels));
        const std::string src = Home + "/s" + std::to_string(++n) + ".wav", dst = Home + "/d.wav";
        std::vector<std::string> make{"sox", "-V1", "-n", "-r", std::to_string(c.rate), "-c",
                                      std::to_string(c.channels), "-e", c.encoding, "-b", c.bits, src,
                                      "synth", "2.5", "sine", "440"};
        // Stereo files get a second tone so the two channels differ and swapped channels would
        // show.
        if (c.channels == 2) make.insert(make.end(), {"sine", "1000"});
        ASSERT_EQ(zv::RunProcess(make).ExitStatus, 0);
        zv::ProcessResult ref =
            zv::RunProcess({"sox", "-V1", src, "-t", "raw", "-e", "signed", "-b", "16", "-L", "-"});
        ASSERT_EQ(ref.ExitStatus, 0);
        ASSERT_EQ(Decode(h, src.c_str(), dst.c_str()), 1);
        ASSERT_EQ(Finish(h), 100) << ErrorText(h);
        EXPECT_EQ(ErrorText(h), "");
        const std::string out = zvtest::ReadBytes(dst);
        ASSERT_GE(out.size(), 46u);
        EXPECT_EQ(out.substr(0, 4), "RIFF");
        // With an 18-byte fmt body, the data header starts at 20 + 18 = 38 and the samples at 46.
        // The RIFF size excludes its own 8 bytes.
        EXPECT_EQ(GetLe(out, 4, 4), out.size() - 8);
        EXPECT_EQ(out.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(GetLe(out, 16, 4), 18u);
        EXPECT_EQ(GetLe(out, 20, 2), 1u);
        EXPECT_EQ(GetLe(out, 22, 2), static_cast<uint32_t>(c.channels));
        EXPECT_EQ(GetLe(out, 24, 4), static_cast<uint32_t>(c.rate));
        EXPECT_EQ(GetLe(out, 34, 2), 16u);
        EXPECT_EQ(out.substr(38, 4), "data");
        EXPECT_EQ(GetLe(out, 42, 4), out.size() - 46);
        EXPECT_TRUE(out.substr(46) == ref.Output) << out.size() - 46 << " vs " << ref.Output.size();
    }
    Destroy(h);
}

// Failures end with -1 and the reason; an empty data chunk decodes to an empty one.
TEST_F(DecoderLibrary, FailuresAndEmptyData) {
    // Builds a 16-byte fmt chunk for one channel at 8000 Hz, with byte rate set to 8000 × block
    // align.
    auto fmt = [&](uint16_t tag, uint16_t align, uint16_t bits) {
        std::string f = std::string{char(tag), char(tag >> 8), 1, 0} + Le32(8000) + Le32(8000 * align) +
                        std::string{char(align), 0, char(bits), 0};
        return "fmt " + Le32(16) + f;
    };
    // The RIFF size counts the "WAVE" tag, hence the body size plus 4.
    auto riff = [&](const std::string& body) { return "RIFF" + Le32(uint32_t(body.size() + 4)) + "WAVE" + body; };
    const std::string missing = Home + "/none.wav";
    struct Case {
        const char* name;
        std::string bytes;   // empty: no file
        int32_t result;
        std::string error;
    } cases[] = {
        {"missing", "", -1, "Decoding failed.\nUnable to open " + missing + " for reading."},
        {"empty data", riff(fmt(7, 1, 8) + "data" + Le32(0)), 100, ""},
        {"no data", riff(fmt(7, 1, 8) + "LIST" + Le32(2) + "ab"), -1, "Decoding failed.\nNo \"data\" chunk found in "},
        {"no codec", riff(fmt(0x55, 1, 8) + "data" + Le32(4) + "abcd"), -1, "Decoding failed.\nNo codec here decodes MPEG Layer 3 (format tag 85)."},
        {"huge format", riff("fmt " + Le32(0x7FFFFFF0) + std::string(64, '\0')), -1,
         "Decoding failed.\nFormat chunk size 2147483632 > "},
        {"short data", riff(fmt(6, 1, 8) + "data" + Le32(100000) + "abcdef"), 100, ""},
    };
    const int32_t h = Create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string src = missing;
        // Cases with no bytes write no file, so the missing path stays the source.
        if (!c.bytes.empty()) src = zvtest::WriteBytes(Home + "/in.wav", c.bytes);
        const std::string dst = Home + "/out.wav";
        // Decode returns 1 once decoding has started. Success or failure shows only through the
        // percent.
        ASSERT_EQ(Decode(h, src.c_str(), dst.c_str()), 1);
        EXPECT_EQ(Finish(h), c.result);
        EXPECT_EQ(ErrorText(h).substr(0, c.error.size()), c.error);
        if (c.result == 100) {
            EXPECT_EQ(zvtest::ReadBytes(dst).size() % 2, 0u);
        }
    }
    // The error text is cut to the room given.
    Decode(h, missing.c_str(), (Home + "/o.wav").c_str());
    Finish(h);
    char small[11];
    std::memset(small, 'x', sizeof small);
    // Ten bytes of room hold nine characters and the terminator, and the byte past them stays
    // untouched.
    EXPECT_EQ(Error(h, small, 10), 9);
    EXPECT_EQ(std::string(small), "Decoding ");
    EXPECT_EQ(small[10], 'x');
    Destroy(h);
}

// Destroying an object while its worker runs stops and joins the worker.
TEST_F(DecoderLibrary, DestroyDuringDecodingStopsTheWorker) {
    if (!zvtest::HaveProgram("sox")) GTEST_SKIP() << "sox missing";
    const std::string src = Home + "/long.wav";
    // Ten minutes of audio keep the worker busy while the handle is destroyed.
    ASSERT_EQ(zv::RunProcess({"sox", "-V1", "-n", "-r", "8000", "-e", "a-law", src, "synth", "600", "sine", "440"})
                  .ExitStatus,
              0);
    for (int i = 0; i < 3; ++i) {
        const int32_t h = Create();
        ASSERT_EQ(Decode(h, src.c_str(), (Home + "/o.wav").c_str()), 1);
        const int32_t p = Percent(h);
        EXPECT_TRUE(p >= 0 && p <= 100) << p;
        EXPECT_EQ(Destroy(h), 1);
        // After Destroy, the handle is refused like any unknown one.
        EXPECT_EQ(Percent(h), -1);
    }
}

} // namespace
