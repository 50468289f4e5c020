#include "app/RecentFilesMod.h"
#include "app/AppGlobals.h"
#include "app/Settings.h"
#include "app/UserInterface.h"
#include "platform/Paths.h"
#include "platform/VbNum.h"

namespace zv {

std::string AppHelpFile;

namespace {
intptr_t g_helpOwner = 0;
} // namespace

std::array<std::string, 6> UpdateRecentFilesList(const std::string& fileName) {
    std::array<std::string, 6> e;
    for (int i = 1; i <= 5; ++i) e[i] = ReadSetting("LastFiles", std::to_string(i), "");
    // A name holding a line break cannot be stored as one value: it stays out of the list.
    if (!fileName.empty() && fileName.find_first_of("\r\n") == std::string::npos) {
        bool found = false;
        for (int i = 1; i <= 5 && !found; ++i) {
            if (EqualsNoCase(fileName, e[i])) {
                if (i > 1) {
                    for (int j = i; j >= 2; --j) e[j] = e[j - 1];
                    e[1] = fileName;
                }
                found = true;
            }
        }
        if (!found) {
            for (int j = 5; j >= 2; --j) e[j] = e[j - 1];
            e[1] = fileName;
        }
        for (int i = 1; i <= 5; ++i) WriteSetting("LastFiles", std::to_string(i), e[i]);
    }
    return e;
}

std::string RecentFileCaption(const std::string& entry) {
    if (entry.size() < 38) return entry;
    return entry.substr(0, 3) + " .. " + entry.substr(entry.size() - 30);
}

void UpdateRecentFiles(const std::string& fileName) {
    auto entries = UpdateRecentFilesList(fileName);
    Ui().ShowRecentFiles(entries);
}

// One HTML page per help topic in the program folder's help/ folder.
std::string HelpFilePath() { return JoinPath(AppPath, "help"); }

void SetHelpFile(intptr_t ownerWindow) {
    g_helpOwner = ownerWindow;
    AppHelpFile = HelpFilePath();
}

void ClearHelpFile() { AppHelpFile.clear(); }

} // namespace zv
