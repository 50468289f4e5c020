#pragma once
// Helpers for the tests of the echo, reverb, dynamics, silence, sine and bit
// format routines: carriers made from arrays, a scripted random generator and
// a fixture with a run folder, a fresh block store and a recording progress bar.
#include "dsp/DspCommon.h"
#include "platform/Env.h"
#include "storage/BlockCarrBuffClass.h"
#include "storage/WoroFileBlockMod.h"
#include "tests/support/TestSupport.h"
#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <vector>

namespace zvtest {

inline std::unique_ptr<zv::BlockCarrBuffClass> MakeCarrier(const std::vector<int16_t>& v) {
    auto b = std::make_unique<zv::BlockCarrBuffClass>();
    if (!v.empty()) {
        b->ReDimSize(static_cast<int32_t>(v.size()));
        b->WriteRange(1, static_cast<int32_t>(v.size()), v.data());
    }
    return b;
}

inline std::vector<int16_t> SamplesOf(zv::BlockCarrBuffClass& b) {
    std::vector<int16_t> v(static_cast<size_t>(b.WaveINos));
    if (!v.empty()) b.ReadRange(1, b.WaveINos, v.data());
    return v;
}

// Random samples in lo..hi, reproducible.
inline std::vector<int16_t> NoiseSamples(size_t n, int lo, int hi, unsigned seed) {
    std::mt19937 g(seed);
    std::uniform_int_distribution<int> d(lo, hi);
    std::vector<int16_t> v(n);
    for (auto& x : v) x = static_cast<int16_t>(d(g));
    return v;
}

// Hands out given numbers (then repeats the last one) and records seeds and draws.
class ScriptedRandom : public zv::IRandom {
public:
    explicit ScriptedRandom(std::deque<float> values = {0.5f}) : Values(std::move(values)) {}
    float Rnd() override {
        ++Draws;
        if (Values.size() > 1) {
            float v = Values.front();
            Values.pop_front();
            return v;
        }
        return Values.empty() ? 0.0f : Values.front();
    }
    void Randomize(double seed) override { Seeds.push_back(seed); }
    std::deque<float> Values;
    std::vector<double> Seeds;
    int Draws = 0;
};

class RoutineFixture : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        zv::BlockStoreReset();
        zv::SetRandom(&Rng);
        Ui.Progress = &Ui.Bar;   // Ui.Bar records what the routines show
    }
    void TearDown() override {
        zv::SetRandom(nullptr);
        zv::BlockStoreReset();
        AppFixture::TearDown();
    }
    ScriptedRandom Rng;
};

} // namespace zvtest
