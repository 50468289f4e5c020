#include "app/Settings.h"
#include "app/AppGlobals.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

namespace zv {

std::string SettingsFilePath() { return JoinPath(AppPath, std::string(ProgramName) + ".ini"); }

// Values come back whole: long paths are common and a cut one names another file.
std::string ReadSetting(const std::string& section, const std::string& key, const std::string& def) {
    return IniRead(SettingsFilePath(), section.empty() ? "General" : section, key.empty() ? "END" : key, def);
}

std::string ReadSettingLong(const std::string& section, const std::string& key, const std::string& def) {
    return ReadSetting(section, key, def);
}

void WriteSetting(const std::string& section, const std::string& key, const std::string& value) {
    IniWrite(SettingsFilePath(), section.empty() ? "General" : section, key, value);
}

std::string ReadIniFile(const std::string& section, const std::string& key, const std::string& def,
                        const std::string& fileName) {
    return IniRead(fileName, section, key, def);
}

void WriteIniFile(const std::string& section, const std::string& key, const std::string& value,
                  const std::string& fileName) {
    IniWrite(fileName, section.empty() ? "General" : section, key, value);
}

} // namespace zv
