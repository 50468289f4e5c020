#pragma once
// Text stored in files: written as UTF-8 bytes; read as UTF-8 when valid, else
// as Windows-1252 (files made on the older platform). And sizes as messages
// word them.
#include <cstdint>
#include <string>
#include <string_view>

namespace zv {
// The line break of stored texts and of messages.
inline const std::string CRLF = "\r\n";
bool IsValidUtf8(std::string_view s);
std::string Cp1252ToUtf8(const std::string& s);
// Bytes read from a file into an in-memory UTF-8 string.
std::string DecodeStoredText(const std::string& bytes);
// A size as every message words it: "12.4 MB" below 1 GiB, "1.25 GB" from
// there on; rounded up, so the room named is never less than the room needed.
std::string RoomText(int64_t bytes);
// The same words for a size that is there (what was kept or copied, what a
// file held, what is free): rounded down, so no more is ever claimed than is there.
std::string KeptText(int64_t bytes);
} // namespace zv
