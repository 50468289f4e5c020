#pragma once
// Auto Dump's audio work, without its window: pairing a forwards bookmark
// (F1, F2-text, ...) with its reversal bookmark (R1, R2-text, ...), reading a
// bookmark's passage into memory, the slowed copies, and the dump that plays
// the forward passage, then the reversal at 100, 85 and 70 % with pauses.
#include "app/BookmarkSet.h"
#include "formats/OpenSaveClass.h"
#include <cstdint>
#include <optional>
#include <string>

namespace zv {

class FileMemoClass;

// The tempo values of the two slowed copies: 10000 / 85 and 10000 / 70, rounded.
inline constexpr int32_t Tempo85 = 118;
inline constexpr int32_t Tempo70 = 143;

// The pairing key of a name: the text before its first "-" without its first
// character, lower-cased; none when that text is shorter than two characters.
std::optional<std::string> PairingKey(const std::string& name);

// The reversal bookmark of forwards bookmark fwdNo (1..Count): the first one,
// in list order, whose name starts with R and whose key equals fwdNo's. On
// failure the reason and the naming help are shown and revNo is unchanged.
// Nothing happens (false) when fwdNo is outside the set.
bool AutoSelectReversal(const BookmarkSet& set, int32_t fwdNo, int32_t& revNo);

// Samples StartPos..EndPos of doc as a part (reversed when asked), in the
// part's own arrays. False when the range is not inside the file (the part is
// left as it was).
bool CollectBookmarkPart(FileMemoClass& doc, const BookmarkInfo& b, bool reverse, AudioPart& part);
// Reverses a part in place.
void ReversePart(AudioPart& part);

// A copy resampled by linear interpolation at the same rate: a tempo of T %
// makes it about T / 100 times as long; the tempo glides from TempoStart to
// TempoEnd (each limited to 10..1000).
AudioPart StretchPartCopy(const AudioPart& Src, int32_t TempoStart, int32_t TempoEnd);
// The same into out, whose arrays are reused (Src and out must differ).
void StretchPartCopy(const AudioPart& Src, int32_t TempoStart, int32_t TempoEnd, AudioPart& out);

// Lays the four parts out into dump (its arrays are reused, so a dump made
// again costs no new memory); format and rate from org, or from rev when org
// is empty. False, with dump unchanged, when both org and rev are empty or the
// dump would pass the 32-bit sample count.
bool BuildDumpPart(const AudioPart& org, const AudioPart& rev, const AudioPart& rev85, const AudioPart& rev70,
                   AudioPart& dump);

// "Duration: 1.250 Sec" for Length samples at rate.
std::string DurationText(int32_t Length, int32_t rate);

} // namespace zv
