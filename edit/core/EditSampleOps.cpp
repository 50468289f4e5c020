/*
 * Computes the sample arithmetic of the edit commands. GainRamp is a streaming gain that scales
 * each fed sample by a linearly changing factor and clips it. PeakOf and PasteMixChannel read
 * buffers in runs of SampleRunLength samples at 1-based positions. PasteMixChannel also writes
 * each result from PasteMixValue back into the clip buffer, so the clip ends up holding the mix.
 * StrictNumber rejects any text that is not wholly a number, and ParsePercentEntry builds on it.
 */
#include "edit/core/EditSampleOps.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "storage/BlockCarrBuffClass.h"
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace zv {

namespace {

class GainRamp : public ChannelStream {
public:
    GainRamp(double start, double step, SampleLimits lim) : Start(start), Step(step), Lim(lim) {}
    void Feed(const int16_t* x, int32_t n, bool, StreamOut& out) override {
        std::vector<int16_t>& o = out.Samples[0];
        const size_t at = o.size();
        o.resize(at + static_cast<size_t>(n));
        int16_t* y = o.data() + at;
        const double lo = Lim.Lower, hi = Lim.Upper;
        for (int32_t k = 0; k < n; ++k) {
            const double g = Start + Step * static_cast<double>(I + k);
            const double v = RoundEvenSmall(g * x[k]);
            // The limits are applied in double before the narrowing cast.
            y[k] = static_cast<int16_t>(v > hi ? hi : (v < lo ? lo : v));
        }
        I += n;
    }

private:
    double Start, Step;
    SampleLimits Lim;
    int64_t I = 0;
};

} // namespace

std::unique_ptr<ChannelStream> GainRampStream(double startGain, double step, SampleLimits limits) {
    return std::make_unique<GainRamp>(startGain, step, limits);
}

std::unique_ptr<ChannelStream> GainRampStream(float startFactor, float endFactor, int32_t n, int32_t bits) {
    // Example: start 1.0, end 0.0, n 4 gives step -0.25, so the gains are 1, 0.75, 0.5 and 0.25.
    // Using max(n, 1) keeps n 0 from dividing by zero.
    const double step = (double(endFactor) - double(startFactor)) / std::max(n, 1);
    return GainRampStream(double(startFactor), step, LimitsForBits(bits));
}

int32_t PeakOf(BlockCarrBuffClass& buf) {
    int32_t peak = 0;
    std::vector<int16_t> run;
    // With WaveINos 10 and a run length of 4, runs start at 1, 5 and 9 and read 4, 4 and 2
    // samples.
    for (int64_t from = 1; from <= buf.WaveINos; from += SampleRunLength) {
        const auto n = static_cast<int32_t>(std::min<int64_t>(SampleRunLength, buf.WaveINos - from + 1));
        run.resize(static_cast<size_t>(n));
        buf.ReadRange(static_cast<int32_t>(from), n, run.data());
        // Taking the magnitude in int32 lets -32768 count as 32768 without overflow.
        for (int16_t v : run) peak = std::max(peak, std::abs(int32_t(v)));
    }
    return peak;
}

double StrictNumber(const std::string& text) {
    const std::string t = Trim(text);
    // The character filter refuses forms strtod would accept, such as "inf", "nan" or hex.
    if (t.empty() || t.find_first_not_of("0123456789+-.eE") != std::string::npos) RaiseVbError(vbErrTypeMismatch);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(t.c_str(), &end);
    // Text like "1.2.3" passes the filter, but strtod stops at the second dot, so the end check
    // refuses it.
    if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v)) RaiseVbError(vbErrTypeMismatch);
    return v;
}

bool ParsePercentEntry(const std::string& text, float& startFactor, float& endFactor) {
    const std::vector<std::string> parts = Split(text, "~");
    const float s = static_cast<float>(StrictNumber(parts[0]) / 100.0);
    // Example: "120~10" gives start 1.2 and end 0.1, while "150" gives 1.5 for both.
    const float e = parts.size() >= 2 ? static_cast<float>(StrictNumber(parts[1]) / 100.0) : s;
    if (s < 0.0f || s > 20.0f || e < 0.0f || e > 20.0f) return false;
    startFactor = s;
    endFactor = e;
    return true;
}

int32_t FullScale(int32_t bits) { return bits == 8 ? 127 : 32767; }

int16_t PasteMixValue(PasteMix mode, int32_t c, int32_t d, int64_t i, int64_t m, int32_t fs) {
    double v = 0;
    switch (mode) {
    case PasteMix::Mix:
        v = double(c + d);
        break;
    case PasteMix::Modulate: {
        const double k = 0.95 / fs;
        // Example: fs 32767, c 32767 and d 1000 give 950. The clip's sign is dropped, so the
        // result follows d's sign.
        v = RoundHalfEven(std::fabs(k * c) * d);
        break;
    }
    case PasteMix::CrossFade: {
        // Since i runs from 1 to m, the clip's weight w rises to 1 while the document's weight
        // falls to 0.
        const float w = static_cast<float>(i) / static_cast<float>(m);
        const float u = 1.0f - w;
        v = RoundHalfEven(double(w) * c + double(u) * d);
        break;
    }
    }
    // Mix can exceed full scale, so 30000 plus 10000 clips to 32767.
    return static_cast<int16_t>(std::clamp<double>(v, -fs, fs));
}

void PasteMixChannel(PasteMix mode, BlockCarrBuffClass& clip, BlockCarrBuffClass& doc, int32_t fs,
                     const ProgressSpan& bar) {
    // Only the overlap is mixed, and clip samples past m stay as they were.
    const int32_t m = std::min(clip.WaveINos, doc.WaveINos);
    std::vector<int16_t> c, d;
    for (int64_t from = 1; from <= m; from += SampleRunLength) {
        const auto n = static_cast<int32_t>(std::min<int64_t>(SampleRunLength, m - from + 1));
        c.resize(static_cast<size_t>(n));
        d.resize(static_cast<size_t>(n));
        clip.ReadRange(static_cast<int32_t>(from), n, c.data());
        doc.ReadRange(static_cast<int32_t>(from), n, d.data());
        for (int32_t k = 0; k < n; ++k) c[size_t(k)] = PasteMixValue(mode, c[size_t(k)], d[size_t(k)], from + k, m, fs);
        clip.WriteRange(static_cast<int32_t>(from), n, c.data());
        bar.AtMultiples(from, from + n - 1, 100000, m);
    }
    bar.End();
}

} // namespace zv
