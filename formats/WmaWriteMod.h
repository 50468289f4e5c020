#pragma once
// Writing WMA files through the outside encoder program: the bit rates each
// format offers, the encoder's setting and command line, and the bit-rate
// question (asked through the user interface, Ui().AskWmaBitRate).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zv {

// The bit rates in kbit/s offered for a channel count and sampling rate, as
// the comma-separated list text; "" when the format has none.
std::string WmaBitRateListText(int32_t Channels, int32_t Freq);

// One entry of the bit-rate list: "48000bps (48kbps" and 48000.
struct WmaBitRateItem {
    std::string Text;
    int32_t Bps = 0;
};
std::vector<WmaBitRateItem> WmaBitRateItems(int32_t Channels, int32_t Freq);
// The item offering 'BitRate' (bit/s), else the first one; -1 when there is none.
int WmaProposedItem(const std::vector<WmaBitRateItem>& Items, int32_t BitRate);

// The lowest bit rate the encoder (ffmpeg's wmav2) makes, at every sampling
// rate and channel count. A lower rate offered is made at this one, the
// nearest it can; the offered lists stay as they are, since stored settings
// hold their values.
constexpr int32_t WmaLowestBitRate = 24000;
// The bit rate (bit/s) a file chosen at BitRate gets.
constexpr int32_t WmaEncodedBitRate(int32_t BitRate) {
    return BitRate < WmaLowestBitRate ? WmaLowestBitRate : BitRate;
}

// "128_44_2": whole kbit/s, whole kHz (rounded down), channels.
std::string WmaSettingText(int32_t BitRate, int32_t Freq, int32_t Channels);
// The encoder's arguments, and the same as one quoted command line.
std::vector<std::string> WmaEncodeArgs(const std::string& Program, const std::string& WavePath,
                                       const std::string& WmaPath, const std::string& Setting);
std::string WmaCommandLine(const std::string& Program, const std::string& WavePath, const std::string& WmaPath,
                           const std::string& Setting);

// The bit rate for an encoding, proposed from "Wma/BitRate" and stored there
// on OK. False when cancelled or nothing was chosen.
bool AskWmaParameters(int32_t Freq, int32_t Channels, int32_t& BitRate);

// True, after the message the export would end with, when the target cannot
// take an encoding (see RefuseEncodingTarget): asked before anything is.
bool RefuseWmaTarget(const std::string& target);

} // namespace zv
