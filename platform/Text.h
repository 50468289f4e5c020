#pragma once
// Text stored in files: written as UTF-8 bytes; read as UTF-8 when valid, else
// as Windows-1252 (files made on the older platform).
#include <string>
#include <string_view>

namespace zv {
// The line break of stored texts and of messages.
inline const std::string CRLF = "\r\n";
bool IsValidUtf8(std::string_view s);
std::string Cp1252ToUtf8(const std::string& s);
// Bytes read from a file into an in-memory UTF-8 string.
std::string DecodeStoredText(const std::string& bytes);
} // namespace zv
