/*
 * A test fixture for the format code. SetUp builds on the store fixture, turns ErrTrap on, clears
 * AuSndEncoding and the file records, and installs a raw-format answer. TearDown undoes these
 * steps before the store fixture's own TearDown runs. Static helpers put sample vectors into a
 * document and read its channels back. Others run sox as a child process and decode its
 * little-endian 16-bit output, or build RIFF WAVE bytes by hand from little-endian fields and
 * padded chunks.
 */
#pragma once
// A fresh store, records and script per test; documents made from sample
// vectors and read back; sox run with an argument list.
#include "app/AppGlobals.h"
#include "formats/OpenSaveClass.h"
#include "platform/ChildProcess.h"
#include "storage/FileRecords.h"
#include "tests/storage/StoreTestSupport.h"
#include <cstdint>
#include <string>
#include <vector>

namespace zvtest {

class FormatsFixture : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        zv::ErrTrap = true;
        zv::AuSndEncoding = 0;
        zv::FileRecordsReset();
        // The hook counts every request, even a refused one, so a test can check RawAsked either
        // way. On refusal it returns false and leaves c as it was.
        Ui.RawFormat = [this](zv::RawFormatChoice& c) {
            ++RawAsked;
            if (!RawOk) return false;
            c = Raw;
            return true;
        };
    }
    void TearDown() override {
        zv::FileRecordsReset();
        zv::ErrTrap = false;
        StoreFixture::TearDown();
    }

    // A document holding the samples (right empty for one channel).
    static void Fill(zv::FileMemoClass& doc, int32_t rate, int32_t bits, const std::vector<int16_t>& left,
                     const std::vector<int16_t>& right = {}) {
        doc.StorageReset();
        doc.WavFmtFreq = rate;
        doc.WavFmtBits = bits;
        // The channel count comes only from whether right is empty, so a stereo document needs a
        // non-empty right vector.
        doc.WavFmtChannel = right.empty() ? 1 : 2;
        zv::BlockCarrBuffClass l, r;
        l.BuffBlocksPutFresh({0, MemBlock(left)});
        if (!right.empty()) r.BuffBlocksPutFresh({0, MemBlock(right)});
        // SwitchUndoOff is set back to false afterwards, whatever it held before the fill.
        doc.SwitchUndoOff = true;
        // The second argument is 1 for a mono fill and 0 for a stereo one.
        doc.WaveDataInsert(1, right.empty() ? 1 : 0, l, r, "", true);
        doc.SwitchUndoOff = false;
    }
    // One channel of a document (1 left, 2 right).
    static std::vector<int16_t> Channel(const zv::FileMemoClass& doc, int c) {
        std::vector<int16_t> l, r;
        doc.QuickBuffGet(1, doc.WavWaveINos, c, l, r);
        const auto& v = c == 2 ? r : l;
        // Element 0 of the filled buffer is not returned, so the result is one shorter than the
        // buffer.
        return std::vector<int16_t>(v.begin() + 1, v.end());
    }

    // sox's view of a file as 16-bit signed samples, channels interleaved.
    static std::vector<int16_t> SoxSamples(const std::vector<std::string>& inputArgs) {
        // -V1 limits sox to failure messages.
        std::vector<std::string> a{"sox", "-V1"};
        a.insert(a.end(), inputArgs.begin(), inputArgs.end());
        // The output always goes to standard output ("-") as headerless, little-endian, signed
        // 16-bit samples, whatever the input format, so the bytes can be decoded directly below.
        for (const char* s : {"-t", "raw", "-e", "signed", "-b", "16", "-L", "-"}) a.push_back(s);
        zv::ProcessResult p = zv::RunProcess(a, true);
        EXPECT_EQ(p.ExitStatus, 0) << p.Output;
        // An odd trailing byte is dropped by the integer division; for example, 9 bytes give 4
        // samples.
        std::vector<int16_t> v(p.Output.size() / 2);
        // Each sample is the low byte ORed with the high byte shifted by 8, then cast to signed.
        // The bytes 0x00 0x80 give 0x8000, which is -32768.
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = static_cast<int16_t>(uint8_t(p.Output[2 * i]) | uint8_t(p.Output[2 * i + 1]) << 8);
        return v;
    }
    static std::string Sox(const std::vector<std::string>& args) {
        std::vector<std::string> a{"sox", "-V1"};
        a.insert(a.end(), args.begin(), args.end());
        zv::ProcessResult p = zv::RunProcess(a, true);
        EXPECT_EQ(p.ExitStatus, 0) << p.Output;
        return p.Output;
    }
    static std::string SoxInfo(const std::string& path, const char* opt) {
        zv::ProcessResult p = zv::RunProcess({"sox", "--i", "-V1", opt, path}, true);
        EXPECT_EQ(p.ExitStatus, 0) << p.Output;
        // Trailing newlines and carriage returns are stripped below, so the result compares
        // directly with a number or a word.
        std::string s = p.Output;
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        return s;
    }
    // Interleaves one or two channels.
    static std::vector<int16_t> Interleave(const std::vector<int16_t>& l, const std::vector<int16_t>& r) {
        // A single channel is returned unchanged. For two channels, r must hold at least l.size()
        // samples, because r[i] is indexed over the left's length.
        if (r.empty()) return l;
        std::vector<int16_t> v;
        for (size_t i = 0; i < l.size(); ++i) {
            v.push_back(l[i]);
            v.push_back(r[i]);
        }
        return v;
    }
    static std::vector<int16_t> Both(const zv::FileMemoClass& doc) {
        // The right channel is read only for a two-channel document. Otherwise an empty vector
        // makes Interleave return the left channel alone.
        return Interleave(Channel(doc, 1), doc.WavFmtChannel == 2 ? Channel(doc, 2) : std::vector<int16_t>{});
    }
    static std::string Le32(uint32_t v) {
        std::string s;
        for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
        return s;
    }
    static std::string Be32(uint32_t v) {
        std::string s;
        for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xff);
        return s;
    }
    static std::string Le16u(uint16_t v) { return std::string{static_cast<char>(v & 0xff), static_cast<char>(v >> 8)}; }
    // A WAVE file: "fmt " chunk of the format, then the given chunks.
    static std::string WaveBytes(int channels, int bits, int rate, const std::string& chunks, int fmtTag = 1) {
        // The 16-byte fmt body is tag, channels, rate, byte rate, block align and bits. For 2
        // channels of 16 bits at 8000 Hz, the byte rate is 8000*2*16/8 = 32000 and the block align
        // is 4.
        std::string fmt = Le16u(static_cast<uint16_t>(fmtTag)) + Le16u(static_cast<uint16_t>(channels)) + Le32(rate) +
                          Le32(rate * channels * bits / 8) + Le16u(static_cast<uint16_t>(channels * bits / 8)) +
                          Le16u(static_cast<uint16_t>(bits));
        std::string body = "WAVEfmt " + Le32(16) + fmt + chunks;
        // The RIFF size counts everything after its own field: "WAVE", the fmt chunk and the given
        // chunks.
        return "RIFF" + Le32(static_cast<uint32_t>(body.size())) + body;
    }
    static std::string Chunk(const std::string& id, const std::string& data, bool pad = true) {
        std::string c = id + Le32(static_cast<uint32_t>(data.size())) + data;
        // A chunk of odd length gets one zero pad byte that its size field does not count. For
        // example, 3 data bytes give 8+3+1 = 12 bytes; pad=false leaves the pad byte out.
        if (pad && data.size() % 2) c += '\0';
        return c;
    }

    std::vector<std::string> Messages() const { return Script.Messages(); }
    std::vector<std::string> Titles() const {
        std::vector<std::string> t;
        // Collects the title of each message the script showed, in the order shown.
        for (const auto& s : Script.Shown) t.push_back(s.Title);
        return t;
    }

    // Copied into the caller's choice whenever the raw-format hook accepts.
    zv::RawFormatChoice Raw;
    bool RawOk = true;
    int RawAsked = 0;
};

} // namespace zvtest
