// The main window's menus as the user sees them: the whole tree with its
// captions, order and (no) shortcuts; entries of commands still to come are
// there but disabled and stay so; the check marks the settings give at start.
#include "tests/support/ProgramRun.h"
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

using namespace zv;

namespace {

// The tree, two blanks of indent per level; "-" a separator. The first Undo
// entry names the shown file's last step (none in the start-up file).
const char* const ExpectedTree = R"(File
  New
  Open
  Close
  -
  Save
  Save As ..
  Save As Mp3
  Save Selected Part
  -
  Change Size
  Format
    Mono
    Stereo
    -
    8 Bit
    16 Bit
    -
    11025 Hz
    22050 Hz
    44100 Hz
    8000 Hz
    12000 Hz
    16000 Hz
    24000 Hz
    32000 Hz
    48000 Hz
    Other Hz
  File Properties (ID3 Tags)
  -
  Save Bookmarked Parts
  Auto Dump (D)
  Batch Process
    Convert File Type
    Stretch / Shrink
    Equalizer
    Band Pass/Stop Filter
  Export to Wma
  -
  Open Last File
  -
  Exit
Edit
  Undo [Nothing]
  Clear Undo Backup Data
  Undo On/Off
  -
  Copy Selected
  Copy To New
  Copy Another file
  -
  Paste ..
    Replace
    Insert
    Multi-Insert
    Mix
    Modulate
    Cross Fade
    New
  -
  Cut
  Delete
  Trim
  Lap (Overlap / Transition)
  -
  Channel
    Both
    Left
    Right
Select
  Reset
  -
  Enter Start/End Position
  Select (use mouse)
  Select Start (use mouse)
  Select End (use mouse)
  -
  Select Previous
  Select All
  Select View
  Select Play
  Select Bookmark (S)
  -
  Quick Transcript    (Q)
View
  Zoom (mouse select) (Z)
  Zoom In/Out - at mouse click (X)
  Zoom In    (F3)
  Zoom Out (F2)
  -
  View Previous
  View 1 : 1 (F4)
  View All   (F5)
  View Selection
  View Playing
  View Bookmark
  -
  Pan (drag with mouse)
  -
  Show Grid
  Show Frequency Graph
  Tool Button Size
    Small
    Large
Bookmark
  Add Selection (B)
  Add View
  Add Played
  Add - Enter Value
  -
  Delete Selected
  Delete one from list
  -
  Go to
  Manage / Edit (M)
  -
  Show Bookmarks
    Do not Show
    Show as Mountains
    Show as Dotted Lines
    -
    Also Show Bookmark Remarks
Volume
  Maximize
  -
  Fade Out
  Fade In
  -
  Change ..
    Enter %
    -
    200%
    160%
    120%
    85%
    70%
    50%
    25%
  Simple Compress/Expand
    Enter %
    -
    200%
    160%
    120%
    85%
    70%
    50%
    25%
    -
    100% = Maximize
  Dynamic Compress/Expand
  -
  Silence
Generate
  Draw (with mouse)
  Draw Done
  -
  Silence
  Insert Silence
  -
  Sine Wave
  Noise
Effects
  Equalizer
  Band Pass/Stop Filter
  Noise Reduction
    Choose Pure Noise
    Apply Noise Filter
    Sample Size
      1024
      2048
      4096
  Echo
  Reverb
  Modulate
  Pitch Shift
  Time Stretch
  Stretch
  -
  Delete Silence
Transform
  Reverse
  Invert
  Move Up/Down
  Move Forward/Back
  -
  Interchange Left-Right
  Channel Mix
Tools
  Play Speed/Tempo - Forward
  Play Speed/Tempo - Reverse
  Volume Control
  Record
  -
  CD Ripper / Extractor
  -
  Options
Help
  Main Help Page
  Program Features
  End Users License Agreement
  -
  Zentavo Technology
  -
  About Zentavo Professional
PopMnu
  DisplayToggleMotherMnu
    Samples
    hh:mm:ss.ss
    -
    Enter Value
  Pop_ChangeSizeMother_Mnu
    Change Size
  HeightDisplayToggleMotherMnu
    Height
    Percentage
    dB
  BookmrkHeightMotherPopMnu
    10%
    20%
    30%
    40%
    50%
    60%
    70%
    80%
    90%
    100%
  FileFoldPicMotherPopMnu
    Close
    Save and Close
    Close but not Save
)";

// Writes each visible entry of the menu on its own line, indented two blanks per depth, with "-"
// for a separator. It recurses into submenus. Only leaf entries go into 'entries', never a
// submenu's own entry or a separator, so the shortcut checks see just clickable commands.
void Walk(const QMenu* menu, int depth, std::ostringstream& out, std::vector<QAction*>& entries) {
    for (QAction* a : menu->actions()) {
        // A hidden entry is left out of both the text and 'entries', so hiding an entry changes
        // the compared tree.
        if (!a->isVisible()) continue;
        // Depth 2 gives four blanks, as in "    Mono" under File > Format.
        out << std::string(size_t(2 * depth), ' ') << (a->isSeparator() ? "-" : a->text().toStdString()) << "\n";
        if (a->menu()) Walk(a->menu(), depth + 1, out, entries);
        else if (!a->isSeparator()) entries.push_back(a);
    }
}

// The fixture runs the program and supplies MotherForm, Commands(), Click, Start, Stop and the
// settings globals used below.
class MenuTree : public zvtest::ProgramRun {};

} // namespace

TEST_F(MenuTree, EqualsTheDesignedTreeWithoutShortcuts) {
    std::ostringstream out;
    std::vector<QAction*> entries;
    for (QAction* top : MotherForm->menuBar()->actions()) {
        out << top->text().toStdString() << "\n";
        // Top-level captions are written at depth 0 here, so their entries start at depth 1 with
        // two blanks.
        Walk(top->menu(), 1, out, entries);
    }
    // The whole text is compared at once, so any change of caption, order, separator or visibility
    // fails here. The trailing newline matches the raw string's last line.
    EXPECT_EQ(out.str(), ExpectedTree);
    for (QAction* a : entries) {
        // Keys shown in captions such as "Zoom In    (F3)" are only text: no entry may carry a
        // real shortcut.
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
        // Qt reads '&' in a caption as an access-key marker, so none may appear.
        EXPECT_FALSE(a->text().contains('&')) << "no access keys: " << a->text().toStdString();
    }
    EXPECT_FALSE(MotherForm->TopMenu("PopMnu")->menuAction()->isVisible()) << "the context menus never show in the bar";
    // The eleven menus the bar shows, found by object name, must all be visible.
    for (const char* top : {"File_Mnu", "Edit_Mnu", "Select_Mnu", "View_Mnu", "Bookmark_Mnu", "Volume_Mnu",
                            "Generate_Mnu", "Effects_Mnu", "Wave_Mnu", "Tools_Mnu", "Help_Mother_Mnu"})
        EXPECT_TRUE(MotherForm->TopMenu(top)->menuAction()->isVisible()) << top;
}

// Every entry of the program runs a command: none is a placeholder. A command
// whose window has gone shows disabled and stays disabled whoever enables it by
// name; registered again it works, in the same menu entry; an entry that runs
// another entry's command follows it.
TEST_F(MenuTree, EveryEntryIsBuiltAndAnEntryWhoseWindowWentIsDisabled) {
    CommandTable& cmd = Commands();
    // Every registered command name must report Built, so none is left without a handler.
    for (const std::string& name : cmd.Names()) EXPECT_TRUE(cmd.Built(name)) << name << " is still a placeholder";

    // The entry is kept so that its identity can be compared after the command is registered
    // again.
    QAction* entry = cmd.Action("Effects Echo");
    int echoes = 0;
    auto window = std::make_unique<QObject>();
    cmd.Add({.Name = "Effects Echo", .Caption = "Echo", .Control = "Echo_Mnu"}, window.get(), [&] { ++echoes; });
    EXPECT_EQ(cmd.Action("Effects Echo"), entry) << "registered again, the entry keeps its identity";
    EXPECT_TRUE(MotherForm->TopMenu("Effects_Mnu")->actions().contains(entry)) << "the menu holds the same entry";
    Click("Effects Echo");
    EXPECT_EQ(echoes, 1);

    // Destroying the owning object takes the command's handler away, so Built turns false without
    // any removal call.
    window.reset();
    EXPECT_FALSE(cmd.Built("Effects Echo"));
    cmd.SetEnabled("Effects Echo", true);
    // SetEnabled cannot override a missing handler, and Run refuses the command, so the count
    // stays 1.
    EXPECT_FALSE(cmd.Enabled("Effects Echo")) << "enabling by name does not make a missing command clickable";
    EXPECT_FALSE(cmd.Run("Effects Echo"));
    EXPECT_EQ(echoes, 1);

    // 'again' lives to the end of the test, so the re-registered command stays built through the
    // checks below.
    QObject again;
    cmd.Add({.Name = "Effects Echo", .Caption = "Echo", .Control = "Echo_Mnu"}, &again, [&] { ++echoes; });
    EXPECT_TRUE(cmd.Enabled("Effects Echo"));
    Click("Effects Echo");
    EXPECT_EQ(echoes, 2);
    // This entry runs the Volume > Silence command, so its Built follows that command.
    EXPECT_TRUE(cmd.Built("Generate_Silence_Mnu")) << "it runs Volume > Silence, which exists";

    // What this window builds is enabled from the start.
    for (const char* built : {"File New", "File Open", "File Close", "File Save", "File Save As", "File Save As MP3",
                              "File Save Selected", "FilePropMnu", "ExportWma_Mnu", "Exit_Mnu", "Select All",
                              "View Zoom In", "View 1", "View Pan", "Tools Cd Ripper", "Help", "About_Menu"})
        EXPECT_TRUE(cmd.Enabled(built)) << built;
}

// The check marks and states the settings give when the window loads.
TEST_F(MenuTree, TheLoadSetsTheMarksFromTheSettings) {
    // Stopping first keeps the running program's exit from writing its own values over the
    // settings file written below.
    Stop();   // its exit settings would overwrite these
    ExtraSettings = "BmStyle=0\r\nBmRemarkVis=1\r\nShowHhmmss=0\r\nNoiseSampleSize=3\r\nToolButtonsUseSize=1\r\n"
                    "GridShowOnScreen=0\r\nFrqScaleVisible=1\r\nUndoOptionON=0\r\n";
    // The file is written while the program is down, so Start loads exactly these values.
    zvtest::WriteBytes(Home + "/Zentavo.ini", "[General]\r\nShowNewUserGuide=0\r\n" + ExtraSettings);
    Start();
    CommandTable& cmd = Commands();
    // Each mark follows from one setting. BmStyle=0 checks Bookmark_Show_Mnu0, NoiseSampleSize=3
    // checks EffectNoisSampleMnu3, ToolButtonsUseSize=1 checks View_ToolBtnSize_Mnu1, ShowHhmmss=0
    // checks DisplayToggleMnu0, GridShowOnScreen=0 and FrqScaleVisible=1 set the grid and scale
    // marks, and UndoOptionON=0 leaves Undo_Mnu3 unchecked.
    struct Mark {
        const char* name;
        bool checked;
    } marks[] = {{"Bookmark_Show_Mnu0", true},     {"Bookmark_Show_Mnu1", false},   {"Bookmark_Show_Mnu2", false},
                 {"Bookmark_ShowRem_Mnu", true},   {"DisplayToggleMnu0", true},     {"DisplayToggleMnu1", false},
                 {"EffectNoisSampleMnu2", false},  {"EffectNoisSampleMnu3", true},  {"View_ToolBtnSize_Mnu1", true},
                 {"View_ToolBtnSize_Mnu2", false}, {"View_ShowGrid_Mnu", false},    {"View_FreqScale_Mnu", true},
                 {"Undo_Mnu3", false}};
    for (const Mark& m : marks) EXPECT_EQ(cmd.Checked(m.name), m.checked) << m.name;
    // With BmStyle 0 the remarks entry is disabled even though BmRemarkVis=1 keeps it checked.
    EXPECT_FALSE(cmd.Enabled("Bookmark_ShowRem_Mnu")) << "no bookmarks shown: no remarks to show";
    EXPECT_EQ(cmd.Caption("About_Menu"), "About Zentavo Professional");

    // "Show as Dotted Lines" checks only itself and enables the remarks again.
    Click("Bookmark_Show_Mnu2");
    // The click writes the chosen style index into the BmStyle global.
    EXPECT_EQ(BmStyle, 2);
    EXPECT_FALSE(cmd.Checked("Bookmark_Show_Mnu0"));
    EXPECT_TRUE(cmd.Checked("Bookmark_Show_Mnu2"));
    EXPECT_TRUE(cmd.Enabled("Bookmark_ShowRem_Mnu"));
    Click("Bookmark_Show_Mnu0");
    EXPECT_FALSE(cmd.Enabled("Bookmark_ShowRem_Mnu"));
    // Disabling the remarks entry leaves its check mark alone.
    EXPECT_TRUE(cmd.Checked("Bookmark_ShowRem_Mnu")) << "the remarks entry keeps its mark";
    Click("EffectNoisSampleMnu1");
    EXPECT_EQ(NoiseSampleSize, 1);
    EXPECT_TRUE(cmd.Checked("EffectNoisSampleMnu1"));
    EXPECT_FALSE(cmd.Checked("EffectNoisSampleMnu3"));
    Click("View_ShowGrid_Mnu");
    EXPECT_TRUE(GridShowOnScreen);
    EXPECT_TRUE(cmd.Checked("View_ShowGrid_Mnu"));
    // Written when the program closes.
    Stop();
    EXPECT_EQ(ReadSetting("General", "BmStyle", ""), "0");
    EXPECT_EQ(ReadSetting("General", "NoiseSampleSize", ""), "1");
    EXPECT_EQ(ReadSetting("General", "GridShowOnScreen", ""), "1");
}
