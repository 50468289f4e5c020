/*
 * Finds the WMA bit rates offered for a format and builds the encoder's setting and command line
 * from them. FileWriteWma ties these together. It checks the target, finds the encoder program and
 * asks for the bit rate. Only then does it write the document to an intermediate WAVE file and
 * hand that file to the encoder. Each early step returns false before any later one runs, so a
 * cancel or a missing encoder writes nothing.
 */
#include "formats/WmaWriteMod.h"
#include "app/Settings.h"
#include "app/UserInterface.h"
#include "formats/EncoderProgramMod.h"
#include "formats/OpenSaveClass.h"
#include "platform/Dialogs.h"
#include "platform/Env.h"
#include "platform/VbNum.h"
#include "platform/Text.h"

namespace zv {

namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

const char* const WmaWriteTitle = "Wma file write error";

// The message the encoding paths show when the existing target cannot be replaced; it names the
// target on its own line.
std::string WmaReplaceFailText(const std::string& target) {
    return "There is a problem in deleting the existing file" + CRLF + target + CRLF +
           "Please delete this file manually and try again";
}

} // namespace

// Looks up by exact channels and rate, so for example 1 channel at 48000 Hz or 2 channels at 11025
// Hz gives the empty text.
std::string WmaBitRateListText(int32_t Channels, int32_t Freq) {
    struct Row {
        int32_t channels, freq;
        const char* list;
    };
    static const Row rows[] = {
        {1, 8000, "8,6,5"},   {1, 11025, "10,8"},     {1, 16000, "16,12,10"}, {1, 22050, "20,16"},
        {1, 32000, "20"},     {1, 44100, "48,32"},    {2, 8000, "12"},        {2, 16000, "20,16"},
        {2, 22050, "32,22,20"}, {2, 32000, "48,40,32"}, {2, 44100, "192,160,128,96,80,64,48,32"},
        {2, 48000, "192,160,128"},
    };
    for (const Row& r : rows)
        if (r.channels == Channels && r.freq == Freq) return r.list;
    return {};
}

std::vector<WmaBitRateItem> WmaBitRateItems(int32_t Channels, int32_t Freq) {
    std::vector<WmaBitRateItem> items;
    std::string list = WmaBitRateListText(Channels, Freq);
    size_t pos = 0;
    // Splits at commas. After the last number, comma is set to size(), so pos becomes size()+1 and
    // the loop stops. For "48,32" this gives 48000 and then 32000. An empty list gives no items.
    while (!list.empty() && pos <= list.size()) {
        size_t comma = list.find(',', pos);
        if (comma == std::string::npos) comma = list.size();
        int32_t bps = std::stoi(list.substr(pos, comma - pos)) * 1000;
        items.push_back({std::to_string(bps) + "bps (" + std::to_string(bps / 1000) + "kbps", bps});
        pos = comma + 1;
    }
    return items;
}

int WmaProposedItem(const std::vector<WmaBitRateItem>& Items, int32_t BitRate) {
    for (size_t i = 0; i < Items.size(); ++i)
        if (Items[i].Bps == BitRate) return static_cast<int>(i);
    // A stored rate that this format does not offer falls back to the first, highest-listed item.
    return Items.empty() ? -1 : 0;
}

std::string WmaSettingText(int32_t BitRate, int32_t Freq, int32_t Channels) {
    // Integer division drops fractions: 128000, 22050, 2 gives "128_22_2".
    return std::to_string(BitRate / 1000) + "_" + std::to_string(Freq / 1000) + "_" + std::to_string(Channels);
}

std::vector<std::string> WmaEncodeArgs(const std::string& Program, const std::string& WavePath,
                                       const std::string& WmaPath, const std::string& Setting) {
    return {Program, "-input", NotOption(WavePath), "-output", NotOption(WmaPath), "-a_setting", Setting};
}

std::string WmaCommandLine(const std::string& Program, const std::string& WavePath, const std::string& WmaPath,
                           const std::string& Setting) {
    // The setting is left unquoted; it holds only digits and underscores.
    return Quoted(Program) + " -input " + Quoted(WavePath) + " -output " + Quoted(WmaPath) + " -a_setting " + Setting;
}

bool AskWmaParameters(int32_t Freq, int32_t Channels, int32_t& BitRate) {
    // The stored rate, or 128000 when none is stored, is what the question proposes first.
    int32_t rate = ReadSettingNumber("Wma", "BitRate", "128000");
    if (!Ui().AskWmaBitRate(Freq, Channels, rate)) return false;
    // A format without bit rates leaves nothing to choose.
    if (rate <= 0) return false;
    BitRate = rate;
    // The rate is stored only after OK and a positive choice, so a cancel keeps the earlier
    // setting.
    WriteSetting("Wma", "BitRate", std::to_string(BitRate));
    return true;
}

bool OpenSaveClass::FileWriteWma(FileMemoClass& FilMemOb, const std::string& FileName1) {
    return TrapEncoderFaults([&](std::string& wave) {
        // Nothing is asked for a target the encoding could not be put under.
        if (RefuseWmaTarget(FileName1)) return false;
        // The encoder is looked for before the user is asked anything, so a missing program ends
        // the export without a question.
        std::string program = FindEncoderProgram(EncoderWma);
        if (program.empty()) return false;
        // The setting describes the audio handed over, so both come from the document.
        int32_t freq = FilMemOb.WavFmtFreq, channels = FilMemOb.WavFmtChannel, bitRate = 0;
        if (!AskWmaParameters(freq, channels, bitRate)) return false;
        // The intermediate WAVE is written only after the bit rate is chosen. The wave path it
        // writes to is the one TrapEncoderFaults hands in.
        if (!WriteIntermediateWave([&](const std::string& w) { return FileWriteWave(FilMemOb, w); }, wave,
                                   WmaWriteTitle))
            return false;
        std::string setting = WmaSettingText(bitRate, freq, channels);
        // The user can see (and repeat) what was run.
        Clipboard().SetText(WmaCommandLine(program, wave, FileName1, setting));
        // The arguments are built for whatever output path EncodeIntoTarget passes in. The
        // clipboard line always names FileName1.
        return EncodeIntoTarget(
            [&](const std::string& out) { return WmaEncodeArgs(program, wave, out, setting); }, FileName1,
            "Encoding to wma file failed", WmaWriteTitle, WmaReplaceFailText(FileName1));
    });
}

bool RefuseWmaTarget(const std::string& target) {
    return RefuseEncodingTarget(target, WmaWriteTitle, WmaReplaceFailText(target));
}

} // namespace zv
