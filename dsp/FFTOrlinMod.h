#pragma once
// A small in-place radix-2 FFT (tables kept for the last size used) and the
// spectral noise filter built on it.
#include <cstdint>
#include <span>
#include <vector>

namespace zv {

class BlockCarrBuffClass;

// Transform tables; one copy per process, empty until the first setup.
extern int32_t FftSize;                      // N the tables fit; 0 before the first setup
extern uint8_t FftBits;                      // b with N = 2^b
extern std::vector<int32_t> BitReverseTable; // 0..N-1
extern std::vector<float> FftImag;           // imaginary parts of the spectrum in work, 0..N-1

// The noise profile: one for the whole program.
extern std::vector<float> NoiseProfile;      // 0..N-1, bin 0 is 0
extern int32_t NoiseProfileSize;             // 0: no usable profile
extern int32_t NoiseProfileBits;
extern int32_t NoiseProfileRate;

// Accepts N = 2^b (b from 1) and builds the tables; otherwise shows
// "Failed to FFT" and keeps the old tables.
bool FftSetup(int32_t n);
int32_t BitReverse(int32_t index, uint8_t bits);

// X[f] = sum x[n] e^(+2 pi i f n / N), unscaled; the imaginary parts stay in
// FftImag. The arrays must hold at least N elements (else error 9).
void FftForward(std::span<const int16_t> samples, std::span<float> re, int32_t n);
// Real part of (1/N) sum (re + i FftImag) e^(-2 pi i f n / N), rounded.
void FftInverse(std::span<const float> re, std::span<int32_t> samples, int32_t n);

// Spectral soft threshold of one block x[0..N-1] by NoiseProfile into y.
// 're' is work space of at least N floats.
void NoiseFilterBlock(std::span<const int16_t> x, std::span<int32_t> y, std::span<float> re, int32_t n);
// The symmetric Hann window the filter weights its blocks with.
std::vector<float> NoiseFilterWindow(int32_t n);

void NoiseProfileMake(int32_t n, BlockCarrBuffClass& noise, int32_t bits, int32_t rate);
bool NoiseProfileMatches(int32_t bits, int32_t rate, int32_t n);
void NoiseFilterApply(BlockCarrBuffClass& source, BlockCarrBuffClass& result, float share);
// Both channels at once; share is the whole call's part of the bar.
void NoiseFilterApply(BlockCarrBuffClass& left, BlockCarrBuffClass& right, BlockCarrBuffClass& resultLeft,
                      BlockCarrBuffClass& resultRight, float share);

} // namespace zv
