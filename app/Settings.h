#pragma once
// The program's settings file (Zentavo.ini in the program folder) and any other
// file of the same form. Nothing is cached: every call goes to the disk.
#include <string>

namespace zv {

std::string SettingsFilePath();
std::string ReadSetting(const std::string& section, const std::string& key, const std::string& def);
// Same as ReadSetting; kept as its own name for the colour list.
std::string ReadSettingLong(const std::string& section, const std::string& key, const std::string& def);
void WriteSetting(const std::string& section, const std::string& key, const std::string& value);
std::string ReadIniFile(const std::string& section, const std::string& key, const std::string& def,
                        const std::string& fileName);
void WriteIniFile(const std::string& section, const std::string& key, const std::string& value,
                  const std::string& fileName);

// A stored Boolean is true exactly when its value is 1.
inline std::string BoolText(bool b) { return b ? "1" : "0"; }

} // namespace zv
