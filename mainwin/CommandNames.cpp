/*
 * Turns the command list macros into strings at run time: CommandNameList gives the named
 * commands, then the entry controls, then every listed element of each control array as control
 * name plus index, and IsCommandName checks a name against a set built from that list on first
 * use.
 */
#include "mainwin/CommandNames.h"
#include <algorithm>
#include <set>

namespace zv {

std::string CommandOf(const std::string& control, int Index) { return control + std::to_string(Index); }

std::vector<std::string> CommandNameList() {
    std::vector<std::string> names = {
#define ZV_COMMAND_NAME_TEXT(id, name) name,
        ZV_COMMAND_NAMES(ZV_COMMAND_NAME_TEXT)
#undef ZV_COMMAND_NAME_TEXT
#define ZV_COMMAND_ENTRY_TEXT(control) #control,
        ZV_COMMAND_ENTRIES(ZV_COMMAND_ENTRY_TEXT)
#undef ZV_COMMAND_ENTRY_TEXT
    };
    struct Control {
        const char* Name;
        std::vector<int> Elements;
    };
    // Undo_Mnu with elements 2 and 3 gives Undo_Mnu2 and Undo_Mnu3; elements not listed are not
    // commands.
    static const Control controls[] = {
#define ZV_COMMAND_CONTROL_ELEMENTS(control, ...) {#control, {__VA_ARGS__}},
        ZV_COMMAND_CONTROLS(ZV_COMMAND_CONTROL_ELEMENTS)
#undef ZV_COMMAND_CONTROL_ELEMENTS
    };
    for (const Control& c : controls)
        for (int i : c.Elements) names.push_back(CommandOf(c.Name, i));
    return names;
}

bool IsCommandName(const std::string& name) {
    // Built once on first use; repeated names would collapse into one entry of the set.
    static const std::set<std::string> all = [] {
        const std::vector<std::string> l = CommandNameList();
        return std::set<std::string>(l.begin(), l.end());
    }();
    return all.count(name) > 0;
}

} // namespace zv
