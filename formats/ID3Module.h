#pragma once
// ID3 version 1.1 tags: the 128 bytes at the end of an MP3 file. Read when an
// MP3 file opens, kept in its record, written after a save as MP3.
//
// Text fields are kept in memory as UTF-8 and written as those bytes, cut at a
// character boundary to the field's width; a field read back decodes as UTF-8
// when valid, else as Windows-1252 (tags written by other programs).
#include "storage/FileRecords.h"
#include <array>
#include <cstdint>
#include <string>

namespace zv {

constexpr int64_t ID3V1TagSize = 128;

// True when the file ends with a tag ("TAG" or "tag") and it was copied into
// Tag, all nine fields. False (Tag unchanged) for a missing file, one of 128
// bytes or less, or one without a tag; a read failure also shows its message.
bool ReadID3V1Tag(const std::string& FileName, ID3V1Tag& Tag);

// Writes Tag (marker forced to "TAG") over the file's tag or appends it. The
// file is rewritten beside itself and renamed over, so a failure leaves it as
// it was. False silently for a missing file or one of 0 or 1 bytes; a write
// failure shows its message and gives False.
bool WriteID3V1Tag(const std::string& FileName, const ID3V1Tag& Tag);

// Drops the file's tag the same safe way. False when it has none.
bool RemoveID3V1Tag(const std::string& FileName);

// The tag as its 128 file bytes, and the bytes back (false: no marker).
std::string ID3V1TagToBytes(const ID3V1Tag& Tag);
bool ID3V1TagFromBytes(const std::string& Bytes, ID3V1Tag& Tag);

// ---- the genre list, in display order ---------------------------------------------
constexpr int ID3GenreCount = 148;
struct ID3Genre {
    const char* Name;
    uint8_t Number;
};
const std::array<ID3Genre, ID3GenreCount>& ID3GenreTable();
// Display position of a genre number; -1 above 147 (255 is the usual "none").
int ID3GenreListIndex(int GenreNumber);

// ---- what the tag editor shows and stores -----------------------------------------
// The text a box shows: up to a zero byte, blanks trimmed at both ends.
std::string ID3ShownText(const std::string& Field);
// A typed text as stored: padded with blanks to Width bytes, or cut to at most
// Width bytes without splitting a character (then padded).
std::string ID3FixedText(const std::string& Text, size_t Width);
// Track box: the leading number, rounded half to even, when 0..255, else 0.
uint8_t ID3TrackFromText(const std::string& Text);
// Track shown with at least two digits (0 gives "00").
std::string ID3TrackText(uint8_t Track);

// Makes opening an MP3 file read its tag (FormatDecoders.ReadID3Tag).
void InstallID3Module();

} // namespace zv
