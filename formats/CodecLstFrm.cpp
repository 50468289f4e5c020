/*
 * Turns a fixed table of wave format tags into one text block of "TagN=row" lines, then looks a
 * tag number up in it and hands back the four parts of the matching row. BuildText runs once, on
 * the first call to CodecTxt, which keeps the text for the rest of the run. GetCodedInfo reads
 * through CodecTxt on each call, so no setup call is needed before a lookup. Each table row holds
 * four fields split by '|': the tag as four hex digits, a constant name, a company and a
 * description. A lookup that finds nothing falls back to fixed placeholder texts.
 */
#include "formats/CodecLstFrm.h"
#include "platform/VbNum.h"
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace zv {

namespace {

// hex|constant|company|description, in the order of the table.
const char* const Rows[] = {
    "0000|WAVE_FORMAT_UNKNOWN|Microsoft Corporation|Unknown or unspecified format",
    "0001|WAVE_FORMAT_PCM|Microsoft Corporation|PCM audio in integer format",
    "0002|WAVE_FORMAT_ADPCM|Microsoft Corporation|Microsoft adaptive PCM",
    "0003|WAVE_FORMAT_IEEE_FLOAT|Microsoft Corporation|PCM audio in IEEE floating-point format",
    "0004|WAVE_FORMAT_VSELP|Compaq Computer Corporation|VSELP codec for Windows CE 2.0 devices",
    "0005|WAVE_FORMAT_IBM_CVSD|IBM Corporation|IBM CVSD",
    "0006|WAVE_FORMAT_ALAW|Microsoft Corporation|Microsoft ALAW",
    "0007|WAVE_FORMAT_MULAW|Microsoft Corporation|Microsoft MULAW",
    "0008|WAVE_FORMAT_DTS|Microsoft Corporation|Microsoft DTS",
    "0009|WAVE_FORMAT_DRM|Microsoft Corporation|Microsoft DRM",
    "000a|WAVE_FORMAT_WMAVOICE9|Microsoft Corporation|Windows Media Audio 9 Voice",
    "0010|WAVE_FORMAT_OKI_ADPCM|OKI|OKI ADPCM",
    "0011|WAVE_FORMAT_DVI_ADPCM|Intel Corporation|Intel's DVI ADPCM (IMA ADPCM)",
    "0012|WAVE_FORMAT_MEDIASPACE_ADPCM|Videologic|Videologic's MediaSpace ADPCM",
    "0013|WAVE_FORMAT_SIERRA_ADPCM|Sierra Semiconductor Corp|Sierra ADPCM",
    "0014|WAVE_FORMAT_G723_ADPCM|Antex Electronics Corporation|G.723 ADPCM",
    "0015|WAVE_FORMAT_DIGISTD|DSP Solutions, Inc.|DSP Solutions' DIGISTD",
    "0016|WAVE_FORMAT_DIGIFIX|DSP Solutions, Inc.|DSP Solutions' DIGIFIX",
    "0017|WAVE_FORMAT_DIALOGIC_OKI_ADPCM|Dialogic Corporation|Dialogic OKI ADPCM",
    "0018|WAVE_FORMAT_MEDIAVISION_ADPCM|Media Vision, Inc.|MediaVision ADPCM",
    "0019|WAVE_FORMAT_CU_CODEC|Hewlett-Packard Company|HP CU codec",
    "001a|WAVE_FORMAT_HP_DYN_VOICE|Hewlett-Packard Company|HP Dynamic Voice",
    "0020|WAVE_FORMAT_YAMAHA_ADPCM|Yamaha Corporation of America|Yamaha ADPCM",
    "0021|WAVE_FORMAT_SONARC|Speech Compression|Speech Compression's Sonarc",
    "0022|WAVE_FORMAT_DSPGROUP_TRUESPEECH|DSP Group, Inc.|DSP Group's True Speech",
    "0023|WAVE_FORMAT_ECHOSC1|Echo Speech Corporation|Echo Speech's EchoSC1",
    "0024|WAVE_FORMAT_AUDIOFILE_AF36|Virtual Music, Inc.|Audiofile AF36",
    "0025|WAVE_FORMAT_APTX|Audio Processing Technology|APTX",
    "0026|WAVE_FORMAT_AUDIOFILE_AF10|Virtual Music, Inc.|AudioFile AF10",
    "0027|WAVE_FORMAT_PROSODY_1612|Aculab plc|Prosody 1612",
    "0028|WAVE_FORMAT_LRC|Merging Technologies S.A.|LRC",
    "0030|WAVE_FORMAT_DOLBY_AC2|Dolby Laboratories|Dolby AC2",
    "0031|WAVE_FORMAT_GSM610|Microsoft Corporation|GSM 6.10",
    "0032|WAVE_FORMAT_MSNAUDIO|Microsoft Corporation|MSN Audio",
    "0033|WAVE_FORMAT_ANTEX_ADPCME|Antex Electronics Corporation|Antex ADPCME",
    "0034|WAVE_FORMAT_CONTROL_RES_VQLPC|Control Resources Limited|Control Resources VQLPC",
    "0035|WAVE_FORMAT_DIGIREAL|DSP Solutions, Inc.|DSP Solutions' DigiReal",
    "0036|WAVE_FORMAT_DIGIADPCM|DSP Solutions, Inc.|DSP Solutions' DigiADPCM",
    "0037|WAVE_FORMAT_CONTROL_RES_CR10|Control Resources Limited|Control Resources CR10",
    "0038|WAVE_FORMAT_NMS_VBXADPCM|Natural MicroSystems|Natural MicroSystems VBX ADPCM",
    "0039|WAVE_FORMAT_CS_IMAADPCM|Crystal Semiconductor|Crystal Semiconductor IMA ADPCM",
    "003a|WAVE_FORMAT_ECHOSC3|Echo Speech Corporation|Echo Speech's EchoSC3",
    "003b|WAVE_FORMAT_ROCKWELL_ADPCM|Rockwell International|Rockwell ADPCM",
    "003c|WAVE_FORMAT_ROCKWELL_DIGITALK|Rockwell International|Rockwell DigiTalk",
    "003d|WAVE_FORMAT_XEBEC|Xebec Multimedia Solutions Limited|Xebec",
    "0040|WAVE_FORMAT_G721_ADPCM|Antex Electronics Corporation|Antex G.721 ADPCM",
    "0041|WAVE_FORMAT_G728_CELP|Antex Electronics Corporation|Antex G.728 CELP",
    "0042|WAVE_FORMAT_MSG723|Microsoft Corporation|Microsoft MSG723",
    "0043|WAVE_FORMAT_INTEL_G723_1|Intel Corporation|Intel G.723.1",
    "0044|WAVE_FORMAT_INTEL_G729|Intel Corporation|Intel G.729",
    "0045|WAVE_FORMAT_SHARP_G726|Sharp Corporation|Sharp G.726",
    "0050|WAVE_FORMAT_MPEG|Microsoft Corporation|MPEG Layer 1 or 2",
    "0052|WAVE_FORMAT_RT24|InSoft, Inc.|InSoft RT24",
    "0053|WAVE_FORMAT_PAC|InSoft, Inc.|InSoft PAC",
    "0055|WAVE_FORMAT_MPEGLAYER3|Not specified.|ISO/MPEG Layer 3 format tag",
    "0059|WAVE_FORMAT_LUCENT_G723|Lucent Technologies|Lucent G.723",
    "0060|WAVE_FORMAT_CIRRUS|Cirrus Logic|Cirrus Logic",
    "0061|WAVE_FORMAT_ESPCM|ESS Technology|ESS Technology PCM",
    "0062|WAVE_FORMAT_VOXWARE|Voxware Inc.|Voxware",
    "0063|WAVE_FORMAT_CANOPUS_ATRAC|Canopus, co., Ltd.|Canopus Atrac",
    "0064|WAVE_FORMAT_G726_ADPCM|APICOM|APICOM G.726 ADPCM",
    "0065|WAVE_FORMAT_G722_ADPCM|APICOM|APICOM G.722 ADPCM",
    "0067|WAVE_FORMAT_DSAT_DISPLAY|Microsoft Corporation|Microsoft DSAT display",
    "0069|WAVE_FORMAT_VOXWARE_BYTE_ALIGNED|Voxware Inc.|Voxware Byte Aligned",
    "0070|WAVE_FORMAT_VOXWARE_AC8|Voxware Inc.|Voxware AC8",
    "0071|WAVE_FORMAT_VOXWARE_AC10|Voxware Inc.|Voxware AC10",
    "0072|WAVE_FORMAT_VOXWARE_AC16|Voxware Inc.|Voxware AC16",
    "0073|WAVE_FORMAT_VOXWARE_AC20|Voxware Inc.|Voxware AC20",
    "0074|WAVE_FORMAT_VOXWARE_RT24|Voxware Inc.|Voxware MetaVoice",
    "0075|WAVE_FORMAT_VOXWARE_RT29|Voxware Inc.|Voxware MetaSound",
    "0076|WAVE_FORMAT_VOXWARE_RT29HW|Voxware Inc.|Voxware RT29HW",
    "0077|WAVE_FORMAT_VOXWARE_VR12|Voxware Inc.|Voxware VR12",
    "0078|WAVE_FORMAT_VOXWARE_VR18|Voxware Inc.|Voxware VR18",
    "0079|WAVE_FORMAT_VOXWARE_TQ40|Voxware Inc.|Voxware TQ40",
    "007a|WAVE_FORMAT_VOXWARE_SC3|Voxware Inc.|Voxware SC3",
    "007b|WAVE_FORMAT_VOXWARE_SC3_1|Voxware Inc.|Voxware SC3",
    "0080|WAVE_FORMAT_SOFTSOUND|Softsound, Ltd.|Softsound",
    "0081|WAVE_FORMAT_VOXWARE_TQ60|Voxware Inc.|Voxware TQ60",
    "0082|WAVE_FORMAT_MSRT24|Microsoft Corporation|Microsoft MSRT24",
    "0083|WAVE_FORMAT_G729A|AT&amp;T Labs, Inc.|AT&amp;T G.729A",
    "0084|WAVE_FORMAT_MVI_MVI2|Motion Pixels|Motion Pixels MVI MV12",
    "0085|WAVE_FORMAT_DF_G726|DataFusion Systems (Pty) (Ltd)|DataFusion G.726",
    "0086|WAVE_FORMAT_DF_GSM610|DataFusion Systems (Pty) (Ltd)|DataFusion GSM610",
    "0088|WAVE_FORMAT_ISIAUDIO|Iterated Systems, Inc.|Iterated Systems Audio",
    "0089|WAVE_FORMAT_ONLIVE|OnLive! Technologies, Inc.|Onlive",
    "008a|WAVE_FORMAT_MULTITUDE_FT_SX20|Multitude Inc.|Multitude FT SX20",
    "008b|WAVE_FORMAT_INFOCOM_ITS_G721_ADPCM|Infocom|Infocom ITS G.721 ADPCM",
    "008c|WAVE_FORMAT_CONVEDIA_G729|Convedia Corp.|Convedia G.729",
    "008d|WAVE_FORMAT_CONGRUENCY|Congruency Inc.|Congruency Audio",
    "0091|WAVE_FORMAT_SBC24|Siemens Business Communications Sys|Siemens SBC24",
    "0092|WAVE_FORMAT_DOLBY_AC3_SPDIF|Sonic Foundry|Sonic Foundry Dolby AC3 SPDIF",
    "0093|WAVE_FORMAT_MEDIASONIC_G723|MediaSonic|MediaSonic G.723",
    "0094|WAVE_FORMAT_PROSODY_8KBPS|Aculab plc|Aculab Prosody 8kbps",
    "0097|WAVE_FORMAT_ZYXEL_ADPCM|ZyXEL Communications, Inc.|ZyXEL ADPCM",
    "0098|WAVE_FORMAT_PHILIPS_LPCBB|Philips Speech Processing|Philips LPCBB",
    "0099|WAVE_FORMAT_PACKED|Studer Professional Audio AG|Studer Professional Audio Packed",
    "00a0|WAVE_FORMAT_MALDEN_PHONYTALK|Malden Electronics Ltd.|Malden PhonyTalk",
    "00a1|WAVE_FORMAT_RACAL_RECORDER_GSM|Racal recorders|Racal Recorder GSM",
    "00a2|WAVE_FORMAT_RACAL_RECORDER_G720_A|Racal recorders|Racal Recorder G720.a",
    "00a3|WAVE_FORMAT_RACAL_RECORDER_G723_1|Racal recorders|Racal G723.1",
    "00a4|WAVE_FORMAT_RACAL_RECORDER_TETRA_ACELP|Racal recorders|Racal Tetra ACELP",
    "00b0|WAVE_FORMAT_NEC_AAC|NEC Corporation|NEC AAC",
    "0100|WAVE_FORMAT_RHETOREX_ADPCM|Rhetorex Inc.|Rhetorex ADPCM",
    "0101|WAVE_FORMAT_IRAT|BeCubed Software Inc.|BeCubed Software IRAT",
    "0111|WAVE_FORMAT_VIVO_G723|Vivo Software|Vivo G.723",
    "0112|WAVE_FORMAT_VIVO_SIREN|Vivo Software|Vivo Siren",
    "0120|WAVE_FORMAT_PHILIPS_CELP|Philips Speech Processing|Philips CELP",
    "0121|WAVE_FORMAT_PHILIPS_GRUNDIG|Philips Speech Processing|Philips Grundig",
    "0123|WAVE_FORMAT_DIGITAL_G723|Digital Equipment Corporation|DEC G.723",
    "0125|WAVE_FORMAT_SANYO_LD_ADPCM|Sanyo Electric Co., Ltd.|Sanyo LD ADPCM",
    "0130|WAVE_FORMAT_SIPROLAB_ACEPLNET|Sipro Lab Telecom Inc.|Sipro Lab ACEPLNET",
    "0131|WAVE_FORMAT_SIPROLAB_ACELP4800|Sipro Lab Telecom Inc.|Sipro Lab ACELP4800",
    "0132|WAVE_FORMAT_SIPROLAB_ACELP8V3|Sipro Lab Telecom Inc.|Sipro Lab ACELP8V3",
    "0133|WAVE_FORMAT_SIPROLAB_G729|Sipro Lab Telecom Inc.|Sipro Lab G.729",
    "0134|WAVE_FORMAT_SIPROLAB_G729A|Sipro Lab Telecom Inc.|Sipro Lab G.729A",
    "0135|WAVE_FORMAT_SIPROLAB_KELVIN|Sipro Lab Telecom Inc.|Sipro Lab Kelvin",
    "0136|WAVE_FORMAT_VOICEAGE_AMR|VoiceAge Corp.|VoiceAge AMR",
    "0140|WAVE_FORMAT_G726ADPCM|Dictaphone Corporation|Dictaphone G.726 ADPCM",
    "0141|WAVE_FORMAT_DICTAPHONE_CELP68|Dictaphone Corporation|Dictaphone CELP68",
    "0142|WAVE_FORMAT_DICTAPHONE_CELP54|Dictaphone Corporation|Dictaphone CELP54",
    "0150|WAVE_FORMAT_QUALCOMM_PUREVOICE|Qualcomm, Inc.|Qualcomm PureVoice",
    "0151|WAVE_FORMAT_QUALCOMM_HALFRATE|Qualcomm, Inc.|Qualcomm HalfRate",
    "0155|WAVE_FORMAT_TUBGSM|Ring Zero Systems, Inc.|Ring Zero Systems TUBGSM",
    "0160|WAVE_FORMAT_MSAUDIO1|Microsoft Corporation|Microsoft Audio 1",
    "0161|WAVE_FORMAT_WMAUDIO2|Microsoft Corporation|Windows Media Audio",
    "0162|WAVE_FORMAT_WMAUDIO3|Microsoft Corporation|Windows Media Audio 9 Professional",
    "0170|WAVE_FORMAT_UNISYS_NAP_ADPCM|Unisys Corp.|Unisys NAP ADPCM",
    "0171|WAVE_FORMAT_UNISYS_NAP_ULAW|Unisys Corp.|Unisys NAP ULAW",
    "0172|WAVE_FORMAT_UNISYS_NAP_ALAW|Unisys Corp.|Unisys NAP ALAW",
    "0173|WAVE_FORMAT_UNISYS_NAP_16K|Unisys Corp.|Unisys NAP 16K",
    "0174|WAVE_FORMAT_SYCOM_ACM_SYC008|SyCom Technologies|SyCom ACM SYC008",
    "0175|WAVE_FORMAT_SYCOM_ACM_SYC701_G726L|SyCom Technologies|SyCom ACM SYC701 G726L",
    "0176|WAVE_FORMAT_SYCOM_ACM_SYC701_CELP54|SyCom Technologies|SyCom ACM SYC701 CELP54",
    "0177|WAVE_FORMAT_SYCOM_ACM_SYC701_CELP68|SyCom Technologies|SyCom ACM SYC701 CELP68",
    "0178|WAVE_FORMAT_KNOWLEDGE_ADVENTURE_ADPCM|Knowledge Adventure, Inc.|Knowledge Adventure ADPCM",
    "0180|WAVE_FORMAT_FRAUNHOFER_IIS_MPEG2_AAC|Fraunhofer IIS|Fraunhofer IIS MPEG2 AAC",
    "0190|WAVE_FORMAT_DTS_DS|Digital Theatre Systems, Inc.|Digital Theatre Systems DS",
    "1979|WAVE_FORMAT_INNINGS_TELECOM_ADPCM|Innings Telecom Inc.|Innings Telecom ADPCM",
    "0200|WAVE_FORMAT_CREATIVE_ADPCM|Creative Labs, Inc.|Creative ADPCM",
    "0202|WAVE_FORMAT_CREATIVE_FASTSPEECH8|Creative Labs, Inc.|Creative FastSpeech8",
    "0203|WAVE_FORMAT_CREATIVE_FASTSPEECH10|Creative Labs, Inc.|Creative FastSpeech10",
    "0210|WAVE_FORMAT_UHER_ADPCM|UHER informatic GmbH|UHER ADPCM",
    "0220|WAVE_FORMAT_QUARTERDECK|Quarterdeck Corporation|Quarterdeck",
    "0230|WAVE_FORMAT_ILINK_VC|I-link Worldwide|I-link VC",
    "0240|WAVE_FORMAT_RAW_SPORT|Aureal Semiconductor|Aureal RAW Sport",
    "0250|WAVE_FORMAT_IPI_HSX|Interactive Products, Inc.|IPI HSX",
    "0251|WAVE_FORMAT_IPI_RPELP|Interactive Products, Inc.|IPI RPELP",
    "0260|WAVE_FORMAT_CS2|Consistent Software|Consistent Software CS2",
    "0270|WAVE_FORMAT_SONY_SCX|Sony Corp.|Sony SCX",
    "0271|WAVE_FORMAT_SONY_SCY|Sony Corp.|Sony SCY",
    "0272|WAVE_FORMAT_SONY_ATRAC3|Sony Corp.|Sony ATRAC3",
    "0273|WAVE_FORMAT_SONY_SPC|Sony Corp.|Sony SPC",
    "0280|WAVE_FORMAT_TELUM_AUDIO|Telum Inc.|Telum Audio",
    "0281|WAVE_FORMAT_TELUM_IA_AUDIO|Telum Inc.|Telum IA Audio",
    "0285|WAVE_FORMAT_NORCOM_VOICE_SYSTEMS_ADPCM|Norcom Electronics Corp.|Norcom Voice Systems ADPCM",
    "0300|WAVE_FORMAT_FM_TOWNS_SND|Fujitsu Corp.|Fujitsu FM Towns Snd",
    "0301|WAVE_FORMAT_FUJITSU_0301|Fujitsu Corp.|Not specified",
    "0302|WAVE_FORMAT_FUJITSU_0302|Fujitsu Corp.|Not specified",
    "0303|WAVE_FORMAT_FUJITSU_0303|Fujitsu Corp.|Not specified",
    "0304|WAVE_FORMAT_FUJITSU_0304|Fujitsu Corp.|Not specified",
    "0305|WAVE_FORMAT_FUJITSU_0305|Fujitsu Corp.|Not specified",
    "0306|WAVE_FORMAT_FUJITSU_0306|Fujitsu Corp.|Not specified",
    "0307|WAVE_FORMAT_FUJITSU_0307|Fujitsu Corp.|Not specified",
    "0308|WAVE_FORMAT_FUJITSU_0308|Fujitsu Corp.|Not specified",
    "0350|WAVE_FORMAT_MICRONAS|Micronas Semiconductors, Inc.|Micronas",
    "0351|WAVE_FORMAT_MICRONAS_CELP833|Micronas Semiconductors, Inc.|Micronas CELP833",
    "0400|WAVE_FORMAT_BTV_DIGITAL|Brooktree Corporation|Brooktree digital audio format",
    "0450|WAVE_FORMAT_QDESIGN_MUSIC|QDesign Corporation|QDesign Music",
    "0680|WAVE_FORMAT_VME_VMPCM|AT&amp;T Labs, Inc.|AT&amp;T VME VMPCM",
    "0681|WAVE_FORMAT_TPC|AT&amp;T Labs, Inc.|AT&amp;T TPC",
    "1000|WAVE_FORMAT_OLIGSM|Ing C. Olivetti &amp; C., S.p.A.|Olivetti GSM",
    "1001|WAVE_FORMAT_OLIADPCM|Ing C. Olivetti &amp; C., S.p.A.|Olivetti ADPCM",
    "1002|WAVE_FORMAT_OLICELP|Ing C. Olivetti &amp; C., S.p.A.|Olivetti CELP",
    "1003|WAVE_FORMAT_OLISBC|Ing C. Olivetti &amp; C., S.p.A.|Olivetti SBC",
    "1004|WAVE_FORMAT_OLIOPR|Ing C. Olivetti &amp; C., S.p.A.|Olivetti OPR",
    "1100|WAVE_FORMAT_LH_CODEC|Lernout &amp; Hauspie|Lernout &amp; Hauspie codec",
    "1101|WAVE_FORMAT_LH_CODEC_CELP|Lernout &amp; Hauspie|Lernout &amp; Hauspie CELP codec",
    "1102|WAVE_FORMAT_LH_CODEC_SBC8|Lernout &amp; Hauspie|Lernout &amp; Hauspie SBC codec",
    "1103|WAVE_FORMAT_LH_CODEC_SBC12|Lernout &amp; Hauspie|Lernout &amp; Hauspie SBC codec",
    "1104|WAVE_FORMAT_LH_CODEC_SBC16|Lernout &amp; Hauspie|Lernout &amp; Hauspie SBC codec",
    "1400|WAVE_FORMAT_NORRIS|Norris Communications, Inc.|Norris Communications",
    "1500|WAVE_FORMAT_SOUNDSPACE_MUSICOMPRESS|AT&amp;T Labs, Inc.|SoundSpace Musicompress",
    "0163|WAVE_FORMAT_WMAUDIO_LOSSLESS|Microsoft Corporation|Windows Media Audio 9 Lossless",
    "0164|WAVE_FORMAT_WMASPDIF|Microsoft Corporation|Windows Media Audio over S/PDIF",
    "1971|WAVE_FORMAT_SONICFOUNDRY_LOSSLESS|Sonic Foundry|Sonic Foundry Lossless",
    "2000|WAVE_FORMAT_DVM|FAST Multimedia AG|FAST Multimedia DVM",
    "2500|WAVE_FORMAT_2500|Not specified|Not specified",
    "4143|WAVE_FORMAT_DIVIO_MPEG4_AAC|Divio, Inc.|Divio MPEG-4 AAC",
    "4201|WAVE_FORMAT_NOKIA_ADAPTIVE_MULTIRATE|Nokia|Nokia adaptive multirate",
    "4243|WAVE_FORMAT_DIVIO_G726|Divio, Inc.|Divio G.726",
    "7000|WAVE_FORMAT_3COM_NBX|3COM Corp.|3COM NBX",
    "7a21|WAVE_FORMAT_GSM_AMR_CBR|Microsoft Corporation|GSM-AMR constant bit rate",
    "7a22|WAVE_FORMAT_GSM_AMR_VBR|Microsoft Corporation|GSM-AMR variable bit rate",
    "a100|WAVE_FORMAT_COMVERSEINFOSYS_G723_1|Comverse Infosys|Comverse Infosys G.723.1",
    "a101|WAVE_FORMAT_COMVERSEINFOSYS_AVQSBC|Comverse Infosys|Comverse Infosys AVQSBC",
    "a102|WAVE_FORMAT_COMVERSEINFOSYS_OLDSBC|Comverse Infosys|Comverse Infosys old SBC",
    "a103|WAVE_FORMAT_SYMBOL_G729_A|Symbol Technologies|Symbol Technologies G.729A",
    "a104|WAVE_FORMAT_VOICEAGE_AMR_WB|VoiceAge Corp.|VoiceAge AMR WB",
    "a105|WAVE_FORMAT_INGENIENT_G726|Ingenient Technologies, Inc.|Ingenient G.726",
    "a106|WAVE_FORMAT_MPEG4_AAC|ISO/MPEG-4|ISO/MPEG-4 advanced audio coding",
    "a107|WAVE_FORMAT_ENCORE_G726|Encore Software|Encore Software Ltd's G.726",
    "b000|WAVE_FORMAT_WMSP2|Microsoft Corporation|Windows Media RT Voice",
};

// Produces an INI-like section: a "[Codec]" header line, then one "Tag<decimal>=<whole row>" line
// per table row, in table order, each line ended by CR LF. The key uses the tag's decimal value,
// while the value keeps the row as it stands, hex digits included, so GetCodedInfo can hand the
// first field back unchanged. Row "0001|..." becomes "Tag1=0001|...", and row "000a|..." becomes
// "Tag10=000a|...".
std::string BuildText() {
    std::string t = "[Codec]\r\n";
    for (const char* row : Rows) {
        const std::string r = row;
        // Only the first four characters are read, in base 16, then narrowed to int16_t. Rows up
        // to 7fff keep their value: "7a21" gives 31265. Rows from 8000 up wrap to negatives:
        // "a100" is 41216, stored as 41216 - 65536 = -24320, so its key is "Tag-24320". A caller
        // passing the same 16-bit pattern as int16_t builds that same key and finds the row. This
        // narrowing is defined as modular from C++20 and is implementation-defined before that.
        const auto tag = static_cast<int16_t>(std::strtol(r.substr(0, 4).c_str(), nullptr, 16));
        // Line order follows the table, not the numbers; a row such as "1979" placed among the
        // 01xx and 02xx rows is still found, because lookups match keys and not positions.
        t += "Tag" + std::to_string(tag) + "=" + r + "\r\n";
    }
    return t;
}

} // namespace

// The function-local static is built on the first call and reused after that. C++ runs that first
// initialisation only once even when calls come from several threads at the same time, and the
// returned reference stays valid until the program ends. Later calls never rebuild the text, but
// each lookup still walks through it line by line.
const std::string& CodecLstFrm::CodecTxt() {
    static const std::string text = BuildText();
    return text;
}

void CodecLstFrm::GetCodedInfo(int16_t FormatTagNo, std::string& FormatTagTx4, std::string& FormatTagTxLong,
                               std::string& CompanyName, std::string& CodecDesc) {
    // Built exactly as BuildText builds its keys, so a negative tag such as -24320 gives
    // "Tag-24320" and meets the wrapped row.
    const std::string key = "Tag" + std::to_string(FormatTagNo);
    // Splitting on CR LF yields the "[Codec]" header and each Tag line; lines without '=', such as
    // the header, are skipped by the test below.
    for (const std::string& line : Split(CodecTxt(), "\r\n")) {
        const size_t eq = line.find('=');
        // The whole text before '=' must equal the key, so "Tag1" does not match "Tag10" or
        // "Tag16" even though both begin with it. A partial match would return the wrong row.
        if (eq == std::string::npos || line.substr(0, eq) != key) continue;
        std::vector<std::string> parts = Split(line.substr(eq + 1), "|");
        // Pads with empty strings up to four parts, so the four reads below stay in range even for
        // a row with fewer fields; the padded fields then pick up the fallback texts. A row with
        // more than four parts keeps them all, but only the first four are read.
        parts.resize(std::max<size_t>(parts.size(), 4));
        FormatTagTx4 = parts[0];
        FormatTagTxLong = parts[1];
        CompanyName = parts[2];
        CodecDesc = parts[3];
        // The first matching line wins; keys later in the text are never reached.
        break;
    }
    // Applies both on a miss and after a match whose first field was empty.
    if (FormatTagTx4.empty()) FormatTagTx4 = "????";
    // The same fallback for the three other outputs, reached through pointers so one test covers
    // each of them.
    for (std::string* s : {&FormatTagTxLong, &CompanyName, &CodecDesc})
        if (s->empty()) *s = "Unknown";
}

} // namespace zv
