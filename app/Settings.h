#pragma once
// The program's settings file (Zentavo.ini in the program folder) and any other
// file of the same form.
//
// The settings file is held in memory: a read comes from memory, a write that
// changes a value marks it for writing, and the file is written at most about
// once a second (through the scheduler the program installs) and at exit, so a
// play or a keystroke never waits on the disk and a crash loses at most the
// last second. Changes another program makes to the file are read again before
// the next use, and the program's own waiting changes are kept over them.
// ReadIniFile and WriteIniFile go to the disk on every call.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include "platform/VbNum.h"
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

// How the settings file gets written later: 'later' is asked to call
// FlushSettings after the given milliseconds, once for each run of changes.
// With none installed (tools, headless tests, after shutdown) every changing
// write goes to the disk at once.
void SetSettingsWriteLater(std::function<void(int ms)> later);
// Writes the settings file now when changes wait; the write-later timer's handler.
void FlushSettings();

// ---- settings numbers -----------------------------------------------------------------
// Every number read from the settings goes through the checked readers of
// stored text (SettingNumber, SettingDouble, SettingSingle in platform/VbNum.h).
// The same for a stored key; 'otherwise' defaults to the number of the default text.
int32_t ReadSettingNumber(const std::string& section, const std::string& key, const std::string& def,
                          int32_t lo = INT32_MIN, int32_t hi = INT32_MAX);
int32_t ReadSettingNumber(const std::string& section, const std::string& key, const std::string& def,
                          int32_t lo, int32_t hi, int32_t otherwise);
// A number that must be one of a list.
int32_t ReadSettingChoice(const std::string& section, const std::string& key, const std::string& def,
                          std::initializer_list<int32_t> accepted, int32_t otherwise);
// A single float in lo..hi (ends included), else 'otherwise'.
float ReadSettingSingle(const std::string& section, const std::string& key, const std::string& def, float lo,
                        float hi, float otherwise);
// A stored Boolean is true exactly when its number is 1; a number too large
// for 32 bits reads as the default.
bool ReadSettingBool(const std::string& section, const std::string& key, const std::string& def);
inline std::string BoolText(bool b) { return b ? "1" : "0"; }

} // namespace zv
