// Every command name comes from the one list: what the windows register, what
// the key tables bind, and what any code asks the command table for while a
// user runs every key, tool button and menu entry of the program.
#include "mainwin/CommandNames.h"
#include "mainwin/ToolBtnTable.h"
#include "platform/qt/KeyCodes.h"
#include "tests/support/ProgramRun.h"
#include "view/EditorKeys.h"
#include <gtest/gtest.h>
#include <set>

using namespace zv;

namespace {

class CommandNames : public zvtest::ProgramRun {
protected:
    // A two-channel take, opened through File > Open, a part of it selected.
    void OpenTake() {
        if (Take.empty()) Take = Sox("take.wav", 8000, 2, 16, 2.0);
        Choose(Take);
        Click(cmd::FileOpen);
        ASSERT_GE(CurrentFile, 1);
        Current().View.SelStart = 4001;
        Current().View.SelEnd = 6000;
    }
    // Runs one step; a step that closed the take (Close, New) gets it back.
    void Step(const std::function<void()>& step) {
        step();
        Script.Clear();
        if (CurrentFile < 1 || FileRecords[CurrentFile].IsFree) OpenTake();
    }
    std::string Take;
};

// The shift state a key line takes.
int ShiftFor(KeyMods m) { return m == KeyMods::Ctrl ? vbCtrlMask : 0; }

} // namespace

TEST_F(CommandNames, TheListMakesEachNameOnce) {
    const std::vector<std::string> names = CommandNameList();
    std::set<std::string> seen;
    for (const std::string& n : names) {
        EXPECT_FALSE(n.empty());
        EXPECT_TRUE(seen.insert(n).second) << n << " is in the list twice";
        EXPECT_TRUE(IsCommandName(n)) << n;
    }
    for (const char* outside : {"", "Undo_Mnu", "Undo_Mnu0", "Undo_Mnu4", "Edit undo", "Edit Undo "})
        EXPECT_FALSE(IsCommandName(outside)) << '"' << outside << '"';
    EXPECT_EQ(CommandOf(cmd::Undo_Mnu, 3), "Undo_Mnu3");
}

TEST_F(CommandNames, EveryRegisteredAndKeyBoundNameIsInTheList) {
    for (const std::string& name : Commands().Names()) EXPECT_TRUE(IsCommandName(name)) << name;
    for (const EditorKey& k : EditorKeyTable()) EXPECT_TRUE(IsCommandName(k.Command)) << k.Command;
    for (const EditorChar& c : EditorCharTable()) EXPECT_TRUE(IsCommandName(c.Command)) << c.Command;
    for (const ToolButtonSpec& b : ToolButtonSpecs()) EXPECT_TRUE(IsCommandName(b.Name)) << b.Name;
}

// Each key, each tool button and each menu entry (but Exit) run once on a take:
// nothing asks the table for a name it does not hold.
TEST_F(CommandNames, AWalkOverKeysButtonsAndMenusAsksForNoUnknownName) {
    if (!zvtest::HaveProgram("sox")) GTEST_SKIP() << "sox missing";
    OpenTake();
    Commands().ForgetUnknownAsked();
    for (const EditorKey& k : EditorKeyTable())
        Step([&] { WaveEditorForm->Form_KeyDown(k.KeyCode, ShiftFor(k.Mods)); });
    for (const EditorChar& c : EditorCharTable()) Step([&] { WaveEditorForm->Form_KeyPress(c.KeyAscii); });
    for (int32_t g = 1; g < static_cast<int32_t>(ToolBtnGroups.size()); ++g)
        for (int32_t b = 1; b <= ToolBtnGroups[g].ButtonCount; ++b) Step([&] { ToolButtonClicked(g, b); });
    const std::vector<std::string> names = Commands().Names();
    for (const std::string& name : names)
        if (name != cmd::Exit_Mnu) Step([&] { Commands().Run(name); });
    EXPECT_EQ(Commands().UnknownAsked(), std::set<std::string>{});
}
