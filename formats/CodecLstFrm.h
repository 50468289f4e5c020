#pragma once
// The table of WAVE format tags (the WAVE format registry), used to tell the
// user which codec is missing. It is only looked up, never shown.
#include <cstdint>
#include <string>

namespace zv {

namespace CodecLstFrm {
// "[Codec]" and one line per tag: "Tag<n>=<hhhh>|<constant>|<company>|<description>",
// n the tag as a signed 16-bit number; lines end in CR LF.
const std::string& CodecTxt();
// The four texts of a tag; "????" and "Unknown" for a tag that is not in the table.
void GetCodedInfo(int16_t FormatTagNo, std::string& FormatTagTx4, std::string& FormatTagTxLong,
                  std::string& CompanyName, std::string& CodecDesc);
} // namespace CodecLstFrm

} // namespace zv
