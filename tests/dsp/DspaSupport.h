#pragma once
// Shared pieces of the band filter, resampling, pitch shift and FFT tests: a
// fresh block store and run folder per test, a recording progress bar, and
// carriers made from and read into plain arrays.
#include "dsp/DspCommon.h"
#include "platform/VbError.h"
#include "storage/BlockCarrBuffClass.h"
#include "storage/WoroFileBlockMod.h"
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <random>
#include <utility>
#include <algorithm>
#include <vector>

namespace dspa {

class RoutineFixture : public zvtest::AppFixture {
protected:
    void SetUp() override {
        zvtest::AppFixture::SetUp();
        zv::BlockStoreReset();
        Ui.Progress = &Ui.Bar;
    }
    void TearDown() override {
        zv::BlockStoreReset();
        zvtest::AppFixture::TearDown();
    }
};

inline zv::BlockCarrBuffClass Carrier(const std::vector<int16_t>& v) {
    zv::BlockCarrBuffClass b;
    if (!v.empty()) {
        b.ReDimSize(static_cast<int32_t>(v.size()));
        b.WriteRange(1, static_cast<int32_t>(v.size()), v.data());
    }
    return b;
}

inline std::vector<int16_t> Samples(zv::BlockCarrBuffClass& b) {
    std::vector<int16_t> v(static_cast<size_t>(b.WaveINos));
    if (!v.empty()) b.ReadRange(1, b.WaveINos, v.data());
    return v;
}

// The pitch shifter's own streams take their phases, sines and cosines from
// vector forms good to about a unit in the last place of a double: a sample
// may differ from the exact reference by one step, in fewer than one sample
// in ten thousand.
inline testing::AssertionResult RarelyOneStepOff(const std::vector<int16_t>& got, const std::vector<int16_t>& want) {
    if (got.size() != want.size()) return testing::AssertionFailure() << "length " << got.size() << " for " << want.size();
    size_t off = 0;
    int worst = 0;
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i]) {
            ++off;
            worst = std::max(worst, std::abs(got[i] - want[i]));
        }
    std::printf("pitch shift: %zu of %zu samples off the exact reference, by at most %d\n", off, got.size(), worst);
    if (worst <= 1 && off * 10000 < got.size()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << off << " of " << got.size() << " samples off, by up to " << worst;
}

inline std::vector<int16_t> Noise(size_t n, int amplitude, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> d(-amplitude, amplitude);
    std::vector<int16_t> v(n);
    for (auto& s : v) s = static_cast<int16_t>(d(gen));
    return v;
}

inline std::vector<int16_t> Tone(size_t n, double hz, double rate, double amplitude, double offset = 0.0) {
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<int16_t>(std::lround(offset + amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate)));
    return v;
}

// Smallest and largest sample.
inline std::pair<int, int> Extremes(const std::vector<int16_t>& v) {
    int lo = 0, hi = 0;
    for (int16_t s : v) {
        lo = std::min<int>(lo, s);
        hi = std::max<int>(hi, s);
    }
    return {lo, hi};
}

// Frequency of the strongest component of x[from .. from+len), by a plain
// DFT magnitude scan over 1 Hz steps between lo and hi.
inline double PeakFrequency(const std::vector<int16_t>& x, size_t from, size_t len, double rate, double lo, double hi) {
    double best = lo, bestMag = -1;
    for (double f = lo; f <= hi; f += 1.0) {
        double re = 0, im = 0;
        for (size_t i = 0; i < len; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(len));
            const double ph = 2.0 * M_PI * f * static_cast<double>(i) / rate;
            re += w * x[from + i] * std::cos(ph);
            im += w * x[from + i] * std::sin(ph);
        }
        const double m = re * re + im * im;
        if (m > bestMag) {
            bestMag = m;
            best = f;
        }
    }
    return best;
}

} // namespace dspa
