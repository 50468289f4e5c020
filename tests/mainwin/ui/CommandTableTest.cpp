/*
 * Tests CommandTable, which maps command names to one QAction per command. Add registers a
 * CommandDef with an owner object and a handler and returns the action that menus hold. Name-based
 * calls such as SetEnabled, SetCaption, SetChecked and Run act on that action, and calls with
 * names the table does not hold are noted in UnknownAsked until ForgetUnknownAsked. Adding the
 * same name again reuses the action with the new window's handler and states. CaptionUnderWay
 * reports the outermost command whose handler is running.
 */
#include "mainwin/CommandTable.h"
#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>
#include <memory>
#include <set>

using namespace zv;

namespace {
// The action's object name is the Control plus the Index, here "Test_Mnu2".
CommandDef Def(const std::string& name) {
    return {.Name = name, .Caption = "Caption of " + name, .Control = "Test_Mnu", .Index = 2,
            .Shortcut = QKeySequence("Ctrl+T"), .Guide = "Use this button to test."};
}
} // namespace

TEST(CommandTable, OneActionCarriesTheStateOfMenuEntryButtonAndKey) {
    CommandTable table;
    QObject owner;
    int runs = 0;
    QAction* a = table.Add(Def("Test Run"), &owner, [&] { ++runs; });
    ASSERT_EQ(table.Action("Test Run"), a);
    EXPECT_EQ(a->objectName(), "Test_Mnu2") << "the control's name and index";
    EXPECT_EQ(a->shortcut(), QKeySequence("Ctrl+T"));
    EXPECT_EQ(table.Def("Test Run")->Guide, "Use this button to test.");
    QMenu menu;
    menu.addAction(a);

    // Disabling blocks both routes: Run returns false and a direct trigger does not reach the
    // handler, so runs stays 0.
    table.SetEnabled("Test Run", false);
    EXPECT_FALSE(menu.actions()[0]->isEnabled()) << "disabling by name disables the menu entry";
    EXPECT_FALSE(table.Run("Test Run")) << "a disabled command does not run";
    a->trigger();
    EXPECT_EQ(runs, 0);

    table.SetEnabled("Test Run", true);
    // Once re-enabled, Run and a menu trigger each call the handler once, giving 2.
    EXPECT_TRUE(table.Run("Test Run"));
    menu.actions()[0]->trigger();
    EXPECT_EQ(runs, 2);

    table.SetCaption("Test Run", "Undo [Paste]");
    EXPECT_EQ(menu.actions()[0]->text(), "Undo [Paste]");
    EXPECT_EQ(table.Caption("Test Run"), "Undo [Paste]");

    // A name no command carries changes nothing and runs nothing.
    table.SetEnabled("No Such Command", false);
    // None of these calls registers the name; the table still holds only "Test Run".
    table.SetChecked("No Such Command", true);
    EXPECT_FALSE(table.Run("No Such Command"));
    EXPECT_EQ(table.Action("No Such Command"), nullptr);
    EXPECT_FALSE(table.Enabled("No Such Command"));
    EXPECT_EQ(table.Names(), std::vector<std::string>{"Test Run"});
    // ... but the table notes it; names it holds and names registered are not noted.
    table.SetCaption("Other Unknown", "x");
    // Every query with an unknown name is noted, SetCaption's included. After ForgetUnknownAsked,
    // a name added later and then used is not noted.
    EXPECT_EQ(table.UnknownAsked(), (std::set<std::string>{"No Such Command", "Other Unknown"}));
    table.ForgetUnknownAsked();
    table.Add(Def("Test Later"), &owner, [] {});
    table.SetChecked("Test Later", true);
    EXPECT_TRUE(table.UnknownAsked().empty());

    // A menu entry no tool button runs is named by its control.
    QAction* exit = table.Add({.Caption = "Exit", .Control = "Exit_Mnu"}, &owner, nullptr);
    // With no Name, a command is found by its Control, with the Index appended when one is given:
    // "Undo_Mnu3", but plain "Exit_Mnu".
    QAction* third = table.Add({.Caption = "Undo On/Off", .Control = "Undo_Mnu", .Index = 3}, &owner, nullptr);
    EXPECT_EQ(table.Action("Exit_Mnu"), exit);
    EXPECT_EQ(table.Action("Undo_Mnu3"), third);
}

TEST(CommandTable, AWindowBuiltAgainTakesTheCommandOver) {
    CommandTable table;
    int first = 0, second = 0;
    auto owner1 = std::make_unique<QObject>();
    CommandDef def = Def("Test Toggle");
    def.Checkable = true;
    QAction* a = table.Add(def, owner1.get(), [&] { ++first; });
    table.SetEnabled("Test Toggle", false);

    QObject owner2;
    def.Caption = "Again";
    // Re-adding returns the same QAction and replaces its state: enabled again, the new caption,
    // and only the new handler runs. The trigger also toggles the checkable action on.
    EXPECT_EQ(table.Add(def, &owner2, [&] { ++second; }), a) << "menus holding the action keep it";
    EXPECT_TRUE(a->isEnabled()) << "the new window's states";
    EXPECT_EQ(a->text(), "Again");
    a->trigger();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(table.Checked("Test Toggle"));

    // A handler ends with its window.
    QObject* gone = new QObject;
    // The handler is tied to its owner; once that object is deleted, a trigger calls neither it
    // nor owner2's replaced handler.
    table.Add(def, gone, [&] { ++first; });
    delete gone;
    a->trigger();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

// The command under way is the outermost one whose handler runs: a command
// run from another's window (or by its key) is told as the first one.
TEST(CommandTable, TheCaptionUnderWayIsTheOutermostCommands) {
    CommandTable table;
    QObject owner;
    std::vector<std::string> seen;
    table.Add(Def("Test Inner"), &owner, [&] { seen.push_back(table.CaptionUnderWay()); });
    // The outer handler runs the inner command while it is still running, so the inner one sees
    // the outer caption.
    table.Add(Def("Test Outer"), &owner, [&] {
        seen.push_back(table.CaptionUnderWay());
        table.Run("Test Inner");
    });
    EXPECT_EQ(table.CaptionUnderWay(), "");
    table.Run("Test Inner");
    table.Run("Test Outer");
    EXPECT_EQ(seen, (std::vector<std::string>{"Caption of Test Inner", "Caption of Test Outer", "Caption of Test Outer"}));
    EXPECT_EQ(table.CaptionUnderWay(), "") << "none once the handlers have returned";
}
