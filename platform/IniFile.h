#pragma once
// Private-profile (INI) files: read and write one key of a named file. Section
// and key names compare without regard to case; a value is the text after the
// first '=' to the end of the line; a missing file reads as defaults; a write
// creates file, section or key and keeps the rest of the file as it was. Every
// call goes to the disk. Values come back whole.
#include <map>
#include <string>

namespace zv {

// Value of key in section, or def when the file, section or key is missing.
std::string IniRead(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& def);
// Every key of one section in one reading of the file: lower-cased key to
// value, the first of a repeated key winning as it does for IniRead. False when
// the file cannot be read.
bool IniReadSection(const std::string& file, const std::string& section, std::map<std::string, std::string>& out);
// False when the file could not be written.
bool IniWrite(const std::string& file, const std::string& section, const std::string& key,
              const std::string& value);

} // namespace zv
