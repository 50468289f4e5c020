#include "dsp/PitchShiftBuffer.h"
#include "dsp/ChannelStreams.h"
#include "dsp/DspCommon.h"
#include "dsp/ResampleBuffer.h"
#include "dsp/WorkerPool.h"
#include "platform/DynLib.h"
#include "platform/VbError.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace zv {

namespace {

DynLib ShifterLibrary;
PitchShiftService ShifterEntry = nullptr;
PitchShifterStreams StreamEntries;

void LoadShifterLibrary() {
    if (!ShifterLibrary.Loaded() && !ShifterLibrary.LoadProgramLibrary("KorvantaService5"))
        RaiseVbError(vbErrFileNotFound, "File not found: KorvantaService5");
}

template <class F>
F ShifterExport(const char* name) {
    LoadShifterLibrary();
    F f = ShifterLibrary.Fn<F>(name);
    if (!f) RaiseVbError(453, std::string("Can't find DLL entry point ") + name + " in KorvantaService5");
    return f;
}

// The library's frames run on a team of each channel's own, half its share
// of the threads (both channels run at once, and the pool also reads and
// writes beside them). Each thread more costs processor time to hand it the
// frames: on eight processors half the share keeps a stretch below the
// processor time of sox's time-domain one, which the whole share does not.
void ForEachOnTeam(void* team, int32_t count, void (*task)(void*, int32_t), void* arg) {
    static_cast<WorkerTeam*>(team)->ForEach(count, task, arg);
}

// One channel through a stream of the library: first the lead-in (the audio's
// first 8191 samples reversed and inverted, then a 0, so that the stream
// starts from the signal continued backwards in time; its output is thrown
// away), then the audio itself. The blocks of the description follow each
// other without overlap and the stream is causal, so feeding it in pieces of
// any length gives the same samples; the zeros that would fill up the last
// block only make output that is not used, so they are left out.
class ShiftStream : public ChannelStream {
public:
    ShiftStream(float factor, int32_t rate, bool eightBit, int32_t threads) : EightBit(eightBit), Team(threads) {
        const PitchShifterStreams& lib = PitchShifterStreamExports();
        Run = lib.Run;
        Free = lib.Free;
        Handle = lib.New(factor, rate, PitchShiftFrame);
    }
    ShiftStream(const ShiftStream&) = delete;
    ShiftStream& operator=(const ShiftStream&) = delete;
    ~ShiftStream() override {
        if (Handle) Free(Handle);
    }

    void Feed(const int16_t* x, int32_t n, bool, StreamOut& out) override {
        // The input goes straight into the output's room, shifted there in place.
        std::vector<int16_t>& o = out.Samples[0];
        const size_t at = o.size();
        o.insert(o.end(), x, x + n);
        ShiftInPlace(o.data() + at, n);
    }

    // The next n samples of the channel, shifted where they are. A refused
    // stream gives silence from there on.
    void ShiftInPlace(int16_t* b, int32_t n) {
        if (n == 0) return;
        if (!Handle || Failed) {
            std::fill_n(b, n, int16_t{0});
            return;
        }
        if (EightBit)
            for (int32_t j = 0; j < n; ++j) b[j] = static_cast<int16_t>(std::clamp(b[j] * 256, -32768, 32767));
        if (!Started) {
            Started = true;
            // B(1) = 0, B(j) = x(j - 1); L(8193 - j) = -B(j), the most negative
            // value (whose inverse does not fit) giving 32767.
            std::array<int16_t, PitchShiftBlock> lead{};
            const int32_t have = std::min(n, PitchShiftBlock - 1);
            for (int32_t j = 2; j <= have + 1; ++j)
                lead[static_cast<size_t>(PitchShiftBlock - j)] = static_cast<int16_t>(std::clamp(-int32_t{b[j - 2]}, -32768, 32767));
            if (Run(Handle, lead.data(), PitchShiftBlock, &Workers) == 0) {
                std::fill_n(b, n, int16_t{0});
                Failed = true;
                return;
            }
        }
        if (Run(Handle, b, n, &Workers) == 0) {
            std::fill_n(b, n, int16_t{0});
            Failed = true;
            return;
        }
        if (EightBit) {
            for (int32_t j = 0; j < n; ++j) {
                const double v = RoundEvenSmall(b[j] / 256.0);
                b[j] = static_cast<int16_t>(v > 127 ? 127 : v);
            }
        }
    }

private:
    bool EightBit;
    WorkerTeam Team;
    const PitchShifterWorkers Workers{&Team, ForEachOnTeam};
    int32_t (*Run)(void*, int16_t*, int32_t, const PitchShifterWorkers*) = nullptr;
    void (*Free)(void*) = nullptr;
    void* Handle = nullptr;
    bool Started = false, Failed = false;
};

// Threads each channel's frames run on: half its share, as ForEachOnPool says.
int32_t ShiftThreads(int count) { return std::max(1, WorkerCount() / (2 * count)); }

// A resampler whose output is shifted as it comes. The shifter's lead-in
// takes the first PitchShiftBlock - 1 samples of its input at once, so the
// first samples wait until that many are in, or the input ends.
class StretchStream : public ChannelStream {
public:
    StretchStream(std::unique_ptr<ChannelStream> resample, std::unique_ptr<ShiftStream> shift)
        : Resample(std::move(resample)), Shift(std::move(shift)) {
        Mid.Samples.resize(1);
    }

    // Once started, the resampler's output goes straight into the output's
    // room and is shifted there.
    void Feed(const int16_t* x, int32_t n, bool end, StreamOut& out) override {
        std::vector<int16_t>& o = out.Samples[0];
        const size_t at = o.size();
        if (Started) {
            Resample->Feed(x, n, end, out);
            out.Marks.clear();   // the resampler's, not this stream's
        } else {
            Resample->Feed(x, n, end, Mid);
            std::vector<int16_t>& m = Mid.Samples[0];
            if (m.empty() || (m.size() < static_cast<size_t>(PitchShiftBlock - 1) && !end)) return;
            Started = true;
            o.insert(o.end(), m.begin(), m.end());
            Mid = StreamOut();
        }
        Shift->ShiftInPlace(o.data() + at, static_cast<int32_t>(o.size() - at));
    }

private:
    std::unique_ptr<ChannelStream> Resample;
    std::unique_ptr<ShiftStream> Shift;
    StreamOut Mid;
    bool Started = false;
};

void ShiftChannels(BlockCarrBuffClass* const* in, int count, int32_t bits, float factor, int32_t rate,
                   BlockCarrBuffClass* const* out, float share) {
    IProgressBar& bar = Progress();
    const float base = bar.CurrentProgress();
    std::vector<std::unique_ptr<InputApartFromResult>> apart;
    StreamChannel run[2];
    std::vector<std::unique_ptr<ShiftStream>> streams;
    int running = 0;
    int64_t totals[2] = {0, 0};
    for (int c = 0; c < count; ++c) {
        apart.push_back(std::make_unique<InputApartFromResult>(*in[c], *out[c]));
        // One or two samples come back unchanged, as a copy.
        if (apart.back()->CopyWhenShorterThan(3)) continue;
        BlockCarrBuffClass& input = apart.back()->Input;
        // The output has the input's length even when the library cannot be
        // loaded below: the error then leaves it silent.
        out[c]->ReDimSize(input.WaveINos);
        streams.push_back(std::make_unique<ShiftStream>(factor, rate, bits == 8, ShiftThreads(count)));
        run[running] = {&input, input.WaveINos, streams.back().get(), {out[c]}};
        totals[running++] = input.WaveINos;
    }
    if (running == 0) return;
    // The bar moves after every block: base + share * p / N, p being the
    // block's first position. Two channels at once move it by the first
    // positions of their last blocks done, over both lengths.
    auto blocksDone = [&](int c, int64_t fed) {
        return fed == totals[c] ? (totals[c] + PitchShiftBlock - 1) / PitchShiftBlock : fed / PitchShiftBlock;
    };
    auto at = [&](double p, double n) { bar.CurrentProgress(static_cast<float>(base + static_cast<double>(share) * p / n)); };
    int64_t shown = 0;
    RunChannelStreams(run, running, 16, [&](const StreamTally& t) {
        const int64_t* fed = t.Fed;
        if (running == 1) {
            for (const int64_t done = blocksDone(0, fed[0]); shown < done; ++shown)
                at(static_cast<double>(shown * PitchShiftBlock + 1), static_cast<double>(totals[0]));
            return;
        }
        double p = 0;
        for (int c = 0; c < 2; ++c) p += static_cast<double>(std::max<int64_t>(blocksDone(c, fed[c]) - 1, 0) * PitchShiftBlock + 1);
        at(p, static_cast<double>(totals[0] + totals[1]));
    });
}

} // namespace

PitchShiftService PitchShifterService() {
    if (!ShifterEntry) ShifterEntry = ShifterExport<PitchShiftService>("Service01");
    return ShifterEntry;
}

const PitchShifterStreams& PitchShifterStreamExports() {
    if (!StreamEntries.New) {
        PitchShifterStreams s;
        s.New = ShifterExport<decltype(s.New)>("PitchShifterNew");
        s.Run = ShifterExport<decltype(s.Run)>("PitchShifterRun");
        s.Free = ShifterExport<decltype(s.Free)>("PitchShifterFree");
        StreamEntries = s;
    }
    return StreamEntries;
}

void PitchShiftBuffer(BlockCarrBuffClass& InBuf, int32_t Bits, float Factor, int32_t Rate,
                      BlockCarrBuffClass& OutBuf, float Share) {
    BlockCarrBuffClass* in[1] = {&InBuf};
    BlockCarrBuffClass* out[1] = {&OutBuf};
    ShiftChannels(in, 1, Bits, Factor, Rate, out, Share);
}

void PitchShiftBuffer(BlockCarrBuffClass& InLeft, BlockCarrBuffClass& InRight, int32_t Bits, float Factor,
                      int32_t Rate, BlockCarrBuffClass& OutLeft, BlockCarrBuffClass& OutRight, float Share) {
    BlockCarrBuffClass* in[2] = {&InLeft, &InRight};
    BlockCarrBuffClass* out[2] = {&OutLeft, &OutRight};
    ShiftChannels(in, 2, Bits, Factor, Rate, out, Share);
}

void TimeStretchBuffer(BlockCarrBuffClass* const* In, int count, int32_t Bits, double Percent, float Factor,
                       int32_t Rate, BlockCarrBuffClass* const* Out, float ResampleShare, float ShiftShare) {
    count = count == 2 ? 2 : 1;
    // A very short input may come out of the resampler shorter than the
    // three samples the shifter works on, which it hands back as they are:
    // such inputs take the two steps one after the other.
    bool shortInput = false;
    for (int c = 0; c < count; ++c) shortInput = shortInput || In[c]->WaveINos < 16;
    if (shortInput) {
        BlockCarrBuffClass mid[2];
        if (count == 2) {
            ResampleBuffer(*In[0], *In[1], Bits, Percent, Percent, mid[0], mid[1], ResampleShare);
            PitchShiftBuffer(mid[0], mid[1], Bits, Factor, Rate, *Out[0], *Out[1], ShiftShare);
        } else {
            ResampleBuffer(*In[0], Bits, Percent, Percent, mid[0], ResampleShare);
            PitchShiftBuffer(mid[0], Bits, Factor, Rate, *Out[0], ShiftShare);
        }
        return;
    }
    PitchShifterStreamExports();   // a missing library is reported before anything runs
    IProgressBar& bar = Progress();
    const float base = bar.CurrentProgress();
    std::vector<std::unique_ptr<InputApartFromResult>> apart;
    std::vector<std::unique_ptr<StretchStream>> streams;
    StreamChannel run[2];
    int64_t totals[2] = {0, 0};
    double fedAll = 0, madeAll = 0;
    for (int c = 0; c < count; ++c) {
        apart.push_back(std::make_unique<InputApartFromResult>(*In[c], *Out[c]));
        BlockCarrBuffClass& input = apart.back()->Input;
        streams.push_back(std::make_unique<StretchStream>(ResampleStreamOf(input.WaveINos, Bits, Percent, Percent),
                                                          std::make_unique<ShiftStream>(Factor, Rate, Bits == 8, ShiftThreads(count))));
        run[c] = {&input, input.WaveINos, streams.back().get(), {Out[c]}};
        totals[c] = input.WaveINos;
        fedAll += static_cast<double>(input.WaveINos);
        madeAll += std::max(1.0, std::round(Percent * static_cast<double>(input.WaveINos) / 100.0));
    }
    // The bar after every run: the input fed over all of it, the shifted
    // samples over about as many as the stretch makes.
    RunChannelStreams(run, count, 16, [&](const StreamTally& t) {
        const double fed = static_cast<double>(t.Fed[0] + t.Fed[1]), made = static_cast<double>(t.Made[0] + t.Made[1]);
        const bool done = t.Fed[0] == totals[0] && t.Fed[1] == totals[1];
        const double shifted = done ? 1.0 : std::min(made / madeAll, 1.0);
        bar.CurrentProgress(static_cast<float>(base + static_cast<double>(ResampleShare) * fed / fedAll +
                                               static_cast<double>(ShiftShare) * shifted));
    });
}

} // namespace zv
