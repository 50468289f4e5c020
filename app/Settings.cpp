/*
 * The settings file lives in memory as one IniHeld behind a single mutex. Every read and write
 * goes through Held(). A changing write either flushes at once or asks the installed scheduler to
 * flush later, only once per run of changes. ReadIniFile and WriteIniFile bypass the held file,
 * and the number readers build on ReadSetting, checking ranges and falling back.
 */
#include "app/Settings.h"
#include "app/AppGlobals.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/VbNum.h"
#include <cmath>
#include <memory>
#include <mutex>

namespace zv {

namespace {

// The settings file held in memory, and how its writing is put off.
std::mutex g_lock;
std::unique_ptr<IniHeld> g_held;
std::function<void(int)> g_later;
// Becomes true when a scheduler has been asked to flush; FlushSettings or a new scheduler clears
// it.
bool g_writeAsked = false;

constexpr int WritePauseMs = 1000;

// The held file of the current program folder (a test moves it between runs).
IniHeld& Held() {
    // Runs with g_lock held. When the program folder has moved, the old file's waiting changes are
    // flushed before the switch.
    const std::string path = SettingsFilePath();
    if (!g_held || g_held->File() != path) {
        if (g_held) g_held->Flush();
        g_held = std::make_unique<IniHeld>(path);
    }
    return *g_held;
}

} // namespace

std::string SettingsFilePath() { return JoinPath(AppPath, std::string(ProgramName) + ".ini"); }

// Values come back whole: long paths are common and a cut one names another file.
std::string ReadSetting(const std::string& section, const std::string& key, const std::string& def) {
    std::lock_guard<std::mutex> lock(g_lock);
    // An empty section reads as "General" and an empty key as "END".
    return Held().Read(section.empty() ? "General" : section, key.empty() ? "END" : key, def);
}

std::string ReadSettingLong(const std::string& section, const std::string& key, const std::string& def) {
    return ReadSetting(section, key, def);
}

void WriteSetting(const std::string& section, const std::string& key, const std::string& value) {
    std::function<void(int)> later;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        IniHeld& held = Held();
        // A false from Write ends the call with neither a flush nor a schedule request.
        if (!held.Write(section.empty() ? "General" : section, key, value)) return;
        if (!g_later) {
            held.Flush();
            return;
        }
        // Only the first changing write after a flush asks the scheduler.
        if (g_writeAsked) return;
        g_writeAsked = true;
        later = g_later;
    }
    // The scheduler is called outside the lock, so one that calls FlushSettings at once does not
    // try to take the non-recursive mutex twice.
    later(WritePauseMs);
}

void SetSettingsWriteLater(std::function<void(int ms)> later) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_later = std::move(later);
        g_writeAsked = false;
    }
    // Changes that were waiting for the old scheduler are not left behind.
    FlushSettings();
}

void FlushSettings() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_writeAsked = false;
    if (g_held) g_held->Flush();
}

std::string ReadIniFile(const std::string& section, const std::string& key, const std::string& def,
                        const std::string& fileName) {
    return IniRead(fileName, section, key, def);
}

void WriteIniFile(const std::string& section, const std::string& key, const std::string& value,
                  const std::string& fileName) {
    IniWrite(fileName, section.empty() ? "General" : section, key, value);
}

// ---- settings numbers -----------------------------------------------------------------

int32_t ReadSettingNumber(const std::string& section, const std::string& key, const std::string& def, int32_t lo,
                          int32_t hi) {
    // The fallback is the default text's own checked number, or 0 when that fails: for example,
    // def "2" with lo 0 and hi 2 gives 2.
    return ReadSettingNumber(section, key, def, lo, hi, SettingNumber(def, lo, hi, 0));
}

int32_t ReadSettingNumber(const std::string& section, const std::string& key, const std::string& def, int32_t lo,
                          int32_t hi, int32_t otherwise) {
    return SettingNumber(ReadSetting(section, key, def), lo, hi, otherwise);
}

int32_t ReadSettingChoice(const std::string& section, const std::string& key, const std::string& def,
                          std::initializer_list<int32_t> accepted, int32_t otherwise) {
    // The number is read over the full range, then checked against the list. For example, Bits
    // stored as "12" with accepted {8, 16} returns otherwise.
    const int32_t v = ReadSettingNumber(section, key, def, INT32_MIN, INT32_MAX, otherwise);
    for (int32_t a : accepted)
        if (v == a) return v;
    return otherwise;
}

float ReadSettingSingle(const std::string& section, const std::string& key, const std::string& def, float lo,
                        float hi, float otherwise) {
    return SettingSingle(ReadSetting(section, key, def), lo, hi, otherwise);
}

bool ReadSettingBool(const std::string& section, const std::string& key, const std::string& def) {
    // Only a stored 1 is true; "2" or "yes" both give false.
    return ReadSettingNumber(section, key, def) == 1;
}

} // namespace zv
