#pragma once
// A sine tone whose frequency glides geometrically from a start to an end
// frequency (or stays put when both are equal).
#include <cstdint>
#include <memory>

namespace zv {

class BlockCarrBuffClass;

// Result: a new buffer of 'length' samples. A length of 2 or less is silence
// and leaves the progress bar alone. A run-time fault (a frequency or rate of
// 0) ends the tone early while ErrTrap is on, the rest staying silent; with the
// trap off it goes to the caller.
void SineGenerate(std::unique_ptr<BlockCarrBuffClass>& result, int32_t length, int32_t amplitude,
                  int32_t startFreq, int32_t endFreq, int32_t rate, float share);
// The same tone into both channels at once; share is the whole call's part of the bar.
void SineGenerate(std::unique_ptr<BlockCarrBuffClass>& resultLeft, std::unique_ptr<BlockCarrBuffClass>& resultRight,
                  int32_t length, int32_t amplitude, int32_t startFreq, int32_t endFreq, int32_t rate, float share);

// The tone one sample at a time.
class SineGlide {
public:
    // Raises Division by zero (11) for a frequency or rate of 0 and Invalid
    // procedure call (5) when the frequencies have opposite signs.
    SineGlide(int32_t length, int32_t amplitude, int32_t startFreq, int32_t endFreq, int32_t rate);
    // The next sample; raises Overflow (6) when it does not fit 16 bits.
    int16_t Next();
    // The same in two steps: the phase of the next sample (the glide moves
    // on), and the sample of a phase (false when it does not fit 16 bits).
    double NextPhase();
    bool SampleAt(double phase, int16_t& sample) const;
    // The phases of the next n samples, as n calls of NextPhase give them.
    void NextPhases(double* out, int32_t n);

    static constexpr double TwoPi = 6.28318530717958;

private:
    double Amplitude;
    double Phase = 0.0;
    double Step;      // phase step, grown before each use
    double Growth;    // per-sample factor of the step
};

} // namespace zv
