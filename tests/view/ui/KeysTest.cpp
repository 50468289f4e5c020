// The editor's keys, typed into the window: the whole key-down table, and
// the characters: back-quote and the bookmark hot keys while the file plays;
// every line of the key tables runs a command of the command table.
#include "mainwin/CommandTable.h"
#include "platform/qt/KeyCodes.h"
#include "tests/view/ui/EditorInputSupport.h"
#include "view/EditorKeys.h"
#include <map>

using namespace zv;
using namespace zvtest;

namespace {

class Keys : public EditorInput {
protected:
    void SetUp() override {
        EditorInput::SetUp();
        if (IsSkipped()) return;
        No = OpenTake();
        for (const char* name : {"Bookmark Add Selection", "Select Bookmark", "File AutoDump", "Select Quick Transcript",
                                 "Bookmark Manage", "Edit Undo"})
            Entries[name] = Entry(name, [this, name] { Ran.push_back(name); });
    }
    void Reset() {
        ShowView(No, 3001, 999);
        View(No).SelStart = 1501;
        View(No).SelEnd = 2500;
        Look(No).MouseToolMode = MouseToolMode::None;
        Look(No).SelectMouseMode = SelectMouseMode::Select;
        Fake->Calls.clear();
        Fake->State = 0;
        Ran.clear();
        PlayFileNo = 0;
        PlayDirection = 1;
        Form->MouseLine[1]->show();
    }
    void Type(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(Form.get(), key, mods); }
    void Type(char c) { QTest::keyClick(Form.get(), c); }
    std::pair<int32_t, int32_t> ViewOf() const { return {View(No).ViewStart, View(No).ViewLength}; }

    int32_t No = 0;
    std::map<std::string, QAction*> Entries;
    std::vector<std::string> Ran;
};

} // namespace

// Each key of the key-down table with its modifiers: what it changes, plays or
// runs. Keys marked plain or Ctrl do nothing with other modifiers, but the
// four view keys still redraw.
TEST_F(Keys, TheKeyDownTable) {
    using M = Qt::KeyboardModifier;
    const auto none = Qt::KeyboardModifiers();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        std::pair<int32_t, int32_t> view;   // {0, 0}: unchanged
        int32_t tool;                       // -1: unchanged
        std::string play;                   // the last server call, "" none
        std::string ran;                    // the command run by name, "" none
    } cases[] = {
        {Qt::Key_Return, none, {}, -1, "", ""},
        {Qt::Key_Space, none, {}, -1, "PlayAgain", ""},
        {Qt::Key_U, none, {}, -1, "PlayUTurn", ""},
        {Qt::Key_X, none, {}, 6, "", ""},
        {Qt::Key_Z, none, {}, 4, "", ""},
        {Qt::Key_Z, M::ShiftModifier, {}, 4, "", ""},
        {Qt::Key_Z, M::AltModifier, {}, 4, "", ""},
        {Qt::Key_Z, M::ControlModifier, {}, -1, "", "Edit Undo"},
        {Qt::Key_F2, none, {2668, 1665}, -1, "", ""},
        {Qt::Key_F3, none, {3201, 599}, -1, "", ""},
        {Qt::Key_F4, none, {3001, 1000}, -1, "", ""},
        {Qt::Key_F5, none, {1, 8000}, -1, "", ""},
        {Qt::Key_B, none, {}, -1, "", "Bookmark Add Selection"},
        {Qt::Key_B, M::ControlModifier, {}, -1, "", "Bookmark Add Selection"},
        {Qt::Key_S, none, {}, -1, "", "Select Bookmark"},
        {Qt::Key_D, none, {}, -1, "", "File AutoDump"},
        {Qt::Key_Q, none, {}, -1, "", "Select Quick Transcript"},
        {Qt::Key_M, none, {}, -1, "", "Bookmark Manage"},
        {Qt::Key_Left, none, {2901, 999}, -1, "", ""},
        {Qt::Key_Left, M::ControlModifier, {1, 999}, -1, "", ""},
        {Qt::Key_Left, M::ShiftModifier, {}, -1, "", ""},
        {Qt::Key_Right, none, {3101, 999}, -1, "", ""},
        {Qt::Key_Right, M::ControlModifier, {7002, 999}, -1, "", ""},
        {Qt::Key_Up, none, {3201, 599}, -1, "", ""},
        {Qt::Key_Up, M::ControlModifier, {3001, 1000}, -1, "", ""},
        {Qt::Key_Up, M::AltModifier, {}, -1, "", ""},
        {Qt::Key_Down, none, {2668, 1665}, -1, "", ""},
        {Qt::Key_Down, M::ControlModifier, {1, 8000}, -1, "", ""},
        {Qt::Key_Home, none, {1002, 999}, -1, "", ""},   // 1501 - 499.5, halves to even
        {Qt::Key_Home, M::ControlModifier, {1, 999}, -1, "", ""},
        {Qt::Key_Home, M::AltModifier, {}, -1, "", ""},
        {Qt::Key_End, none, {2000, 999}, -1, "", ""},    // 2500 - 499.5
        {Qt::Key_End, M::ControlModifier, {7002, 999}, -1, "", ""},
        {Qt::Key_End, M::ControlModifier | M::ShiftModifier, {}, -1, "", ""},
    };
    for (const Case& c : cases) {
        Reset();
        Type(c.key, c.mods);
        const std::string what = QKeySequence(c.key | c.mods).toString().toStdString();
        EXPECT_EQ(ViewOf(), c.view.first ? c.view : std::make_pair(3001, 999)) << what;
        EXPECT_EQ(Look(No).MouseToolMode, static_cast<MouseToolMode>(c.tool < 0 ? 0 : c.tool)) << what;
        EXPECT_EQ(LastPlay(), c.play) << what;
        EXPECT_EQ(Ran, c.ran.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.ran}) << what;
        EXPECT_EQ(View(No).SelStart, 1501) << what;
        // The Shift key's own press, Shift alone, hides them.
        EXPECT_EQ(Form->MouseLine[1]->isVisible(), !(c.mods & M::ShiftModifier)) << what;
    }

    // Ctrl+Z does nothing while Undo is off; Home and End without a selection only redraw.
    Reset();
    Entries["Edit Undo"]->setEnabled(false);
    Type(Qt::Key_Z, M::ControlModifier);
    EXPECT_TRUE(Ran.empty());
    View(No).SelStart = View(No).SelEnd = 0;
    Type(Qt::Key_Home);
    Type(Qt::Key_End);
    EXPECT_EQ(ViewOf(), std::make_pair(3001, 999));
    // Near the ends the redraw brings the view back.
    ShowView(No, 50, 999);
    Type(Qt::Key_Left);
    EXPECT_EQ(View(No).ViewStart, 1);
}

// A key that moves the view repaints what it changed, once each: the wave
// picture and the scales, not the window around them nor its frames and
// buttons (over X every repainted pixel is copied to the display again).
TEST_F(Keys, AViewKeyRepaintsOnlyWhatChanged) {
    struct PaintCounter : QObject {
        std::map<QObject*, int> Paints;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++Paints[o];
            return false;
        }
    } counter;
    auto settle = [] {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    };
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Up, Qt::Key_End}) {
        Reset();
        settle();
        qApp->installEventFilter(&counter);
        Type(key, key == Qt::Key_End ? Qt::ControlModifier : Qt::NoModifier);
        settle();
        qApp->removeEventFilter(&counter);
        const std::string what = QKeySequence(key).toString().toStdString();
        EXPECT_NE(ViewOf(), std::make_pair(3001, 999)) << what;
        for (QWidget* changed : {static_cast<QWidget*>(&Pic(1)), static_cast<QWidget*>(Form->ScalePic)})
            EXPECT_EQ(counter.Paints[changed], 1) << what << " " << changed->objectName().toStdString();
        for (QWidget* kept : {static_cast<QWidget*>(Form.get()), static_cast<QWidget*>(Form->MouseToolbar)})
            EXPECT_EQ(counter.Paints[kept], 0) << what << " " << kept->objectName().toStdString();
        counter.Paints.clear();
    }
}

// Space: nothing played yet plays the selection; once anything was played it
// replays (also after switching files); while playing it stops.
TEST_F(Keys, SpacePlaysReplaysOrStops) {
    Reset();
    Type(Qt::Key_Space);
    EXPECT_EQ(LastPlay(), "PlayAgain");
    EXPECT_EQ(std::make_pair(PlayDataFrom, PlayDataTo), std::make_pair(1501, 2500)) << "the selection";
    View(No).PlayFrom = 4000;
    View(No).PlayTo = 5000;
    Type(Qt::Key_Space);
    EXPECT_EQ(std::make_pair(PlayDataFrom, PlayDataTo), std::make_pair(4000, 5000)) << "the play range again";
    Fake->State = 1;
    Type(Qt::Key_Space);
    EXPECT_EQ(LastPlay(), "StopPlay");
    Fake->State = 0;
    Type(Qt::Key('`'));
    Type('~');
    EXPECT_EQ(std::make_pair(PlayDataFrom, PlayDataTo), std::make_pair(1501, 2500)) << "back-quote plays the selection";
    Fake->State = 1;
    Fake->Calls.clear();
    Type('`');
    EXPECT_EQ(LastPlay(), "PlayAgain") << "even while playing";
}

// Esc ends a tool, else (unless a drag is under way) the pencil, else clears
// the selection.
TEST_F(Keys, EscapeStepsBack) {
    QAction* draw = Entry("Draw with Pencil");
    Reset();
    Look(No).MouseToolMode = MouseToolMode::Pan;
    Look(No).SelectMouseMode = SelectMouseMode::Pencil;
    Type(Qt::Key_Escape);
    EXPECT_EQ(Look(No).MouseToolMode, MouseToolMode::None);
    EXPECT_EQ(Look(No).SelectMouseMode, SelectMouseMode::Pencil);
    draw->setEnabled(false);
    Type(Qt::Key_Escape);
    EXPECT_EQ(Look(No).SelectMouseMode, SelectMouseMode::Select);
    EXPECT_TRUE(draw->isEnabled()) << "the draw commands follow";
    EXPECT_EQ(View(No).SelStart, 1501);
    Press(&Pic(1), {600, 40});
    Waited();
    Drag(&Pic(1), {700, 40});
    Type(Qt::Key_Escape);
    EXPECT_NE(View(No).SelStart, 0) << "not during a drag";
    Release(&Pic(1), {700, 40});
    Type(Qt::Key_Escape);
    EXPECT_EQ(View(No).SelStart, 0);
    EXPECT_EQ(View(No).SelEnd, 0);
}

// The hot keys mark the last bookmark at the play position while the shown
// file plays: \ adds a point and makes it a range, - adds a point, [ and ]
// move its ends, Backspace narrows a range and deletes a point, = edits it.
// Every change is offered for saving; without a bookmark they say how to start.
TEST_F(Keys, BookmarkHotKeysWhilePlaying) {
    Reset();
    BookmarkSet& set = Rec(No).Bookmarks;
    const std::string onlyWhilePlaying =
        "These hot keys \\ _ - * [  ] (  ) = and backspace work only while playing\r\nfor bookmarking";
    Type('\\');
    EXPECT_EQ(Script.Messages(), std::vector<std::string>{onlyWhilePlaying}) << "stopped";
    Fake->State = 1;
    PlayFileNo = No + 1;
    Type('-');
    EXPECT_EQ(Script.Messages().size(), 2u) << "another file plays";
    EXPECT_EQ(set.Count, 0);
    Script.Clear();

    PlayFileNo = No;
    PlayDataFrom = 1000;
    auto at = [&](int32_t p) { Fake->Position = p - PlayDataFrom; };
    struct Step {
        char key;
        int32_t position;
        int32_t count;
        int32_t kind, from, to;   // of the last bookmark
        const char* remark;
    } steps[] = {
        {'\\', 1000, 1, 1, 1000, 0, "Hot key \\"},
        {'\\', 1500, 1, 2, 1000, 1500, "Hot keys \\\\"},
        {'\b', 1600, 1, 1, 1000, 1000, "Hot keys \\\\"},
        {'\b', 1600, 0, 0, 0, 0, ""},
        {'-', 2000, 1, 1, 2000, 0, "Hot key <"},
        {']', 2600, 1, 2, 2000, 2600, "Hot keys [\\]"},
        {'[', 2100, 1, 2, 2100, 2600, "Hot keys [\\]"},
        {'(', 2700, 1, 2, 2600, 2700, "Hot keys [\\]"},   // past the end: the ends change places
        {'*', 5000, 2, 1, 5000, 0, "Hot key <"},
        {'[', 5100, 2, 1, 5100, 5100, "Hot keys [\\]"},   // a point keeps its ends together
        {'_', 4000, 2, 2, 4000, 5100, "Hot keys \\\\"},  // played backwards: still start before end
        {')', 4500, 2, 2, 4000, 4500, "Hot keys [\\]"},
    };
    for (const Step& s : steps) {
        at(s.position);
        set.Changed = false;
        Type(s.key);
        ASSERT_EQ(set.Count, s.count) << s.key << " at " << s.position;
        ASSERT_EQ(set.Items.size(), size_t(s.count) + 1);
        EXPECT_TRUE(set.Changed) << s.key;
        if (s.count == 0) continue;
        const BookmarkInfo& b = set.Items[static_cast<size_t>(set.Count)];
        EXPECT_EQ(static_cast<int32_t>(b.PointKind), s.kind) << s.key << " at " << s.position;
        EXPECT_EQ(b.StartPos, s.from) << s.key;
        EXPECT_EQ(b.EndPos, s.to) << s.key;
        EXPECT_EQ(b.Remark, s.remark) << s.key;
        EXPECT_EQ(b.Name, "New-" + std::to_string(s.count));
    }
    EXPECT_TRUE(Script.Shown.empty());

    // = opens the last bookmark in the bookmark editor; only a confirmed edit counts.
    Type('=');
    EXPECT_EQ(set.Items[2].Name, "New-2") << "no editor yet: nothing";
    std::vector<std::string> seen;
    bool confirm = false;
    SetBookmarkEditor([&](BookmarkInfo& b) {
        seen.push_back(b.Name);
        b.Name = "R1";
        return confirm;
    });
    set.Changed = false;
    Type('=');
    EXPECT_EQ(set.Items[2].Name, "New-2");
    EXPECT_FALSE(set.Changed);
    confirm = true;
    Type('=');
    EXPECT_EQ(set.Items[2].Name, "R1");
    EXPECT_TRUE(set.Changed);
    EXPECT_EQ(seen, (std::vector<std::string>{"New-2", "New-2"}));

    // Without a bookmark [ ] = and Backspace explain themselves.
    set.Items.resize(1);
    set.Count = 0;
    for (char k : {'[', ')', '=', '\b'}) Type(k);
    EXPECT_EQ(Script.Messages(),
              (std::vector<std::string>{
                  "First add a bookmark with \\ _ - or *\r\nafter that you can adjust its start - with [ or (",
                  "First add a bookmark with \\ _ - or *\r\nafter that you can adjust its end - with ] or )",
                  "No bookmark to rename\r\nIf you add bookmark with keys \\ _ - * [  ] (  ) while playing,\r\nthat "
                  "you can rename with = key while playing",
                  "No bookmark to delete\r\nIf you add bookmark with keys \\ _ - * [  ] while playing,\r\nthat you "
                  "can delete with backspace while playing"}));
    EXPECT_EQ(set.Count, 0);
}

// Every line of the editor's key tables runs the command it names through the
// command table, typed with modifiers that reach that line: a name that no
// window registers fails here.
TEST_F(Keys, EveryKeyRunsItsCommandTableEntry) {
    using M = Qt::KeyboardModifier;
    std::vector<Qt::Key> keys{Qt::Key_Escape, Qt::Key_Space, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,
                              Qt::Key_Down,   Qt::Key_Home,  Qt::Key_End};
    for (int k = Qt::Key_A; k <= Qt::Key_Z; ++k) keys.push_back(static_cast<Qt::Key>(k));
    for (int k = Qt::Key_F1; k <= Qt::Key_F12; ++k) keys.push_back(static_cast<Qt::Key>(k));
    auto qtKeyOf = [&](int code) {
        for (Qt::Key k : keys)
            if (VbKeyCodeFromQt(k) == code) return k;
        return Qt::Key_unknown;
    };
    auto modsFor = [](KeyMods m) -> Qt::KeyboardModifiers {
        switch (m) {
        case KeyMods::Plain: return {};
        case KeyMods::Ctrl: return M::ControlModifier;
        default: return M::ShiftModifier | M::AltModifier;   // past the plain and Ctrl lines of the key
        }
    };
    std::vector<std::string> ran;
    auto stub = [&](const char* name) {
        ASSERT_NE(Commands().Action(name), nullptr) << name << " is no command of the table";
        Commands().Add({.Name = name, .Caption = name}, Mother.get(), [&ran, name] { ran.push_back(name); });
    };
    for (const EditorKey& k : EditorKeyTable()) {
        stub(k.Command);
        const Qt::Key key = qtKeyOf(k.KeyCode);
        ASSERT_NE(key, Qt::Key_unknown) << k.Command;
        ran.clear();
        Type(key, modsFor(k.Mods));
        EXPECT_EQ(ran, std::vector<std::string>{k.Command}) << QKeySequence(key | modsFor(k.Mods)).toString().toStdString();
    }
    for (const EditorChar& c : EditorCharTable()) {
        stub(c.Command);
        ran.clear();
        if (c.KeyAscii == vbKeyBack) Type(Qt::Key_Backspace);
        else Type(static_cast<char>(c.KeyAscii));
        EXPECT_EQ(ran, std::vector<std::string>{c.Command}) << char(c.KeyAscii);
    }
}

// After a repaint, while the window waits, it reads ahead the samples of the
// view each view key shows next: the key then finds all of them kept.
TEST_F(Keys, TheViewKeysFindTheirSamplesReadAhead) {
    const std::string path = Sox("keys.wav", 8000, 2, 16, {"synth", "300", "sine", "3", "sine", "7"});
    const int32_t no = Open(path);
    // Kept from after the open: a file system that drops a file's pages at
    // each open of it (FUSE) drops them at the open's own.
    const KeptInMemory kept(path);
    FileMemoClass& doc = *Rec(no).FileMemo;
    const int32_t N = doc.WavWaveINos;
    using M = Qt::KeyboardModifier;
    struct Key {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    };
    const Key keys[] = {{"right", Qt::Key_Right, {}},         {"left", Qt::Key_Left, {}},
                        {"zoom in", Qt::Key_Up, {}},          {"zoom out", Qt::Key_Down, {}},
                        {"end", Qt::Key_End, M::ControlModifier}, {"start", Qt::Key_Home, M::ControlModifier},
                        {"all", Qt::Key_Down, M::ControlModifier}};
    for (const Key& k : keys) {
        View(no).ViewIsAll = false;
        View(no).ViewStart = N / 3 + 12345;
        View(no).ViewLength = N / 5;
        RefreshWaveView();
        FinishReadingAhead();
        const DisplaySampleCache before = Look(no).DrawnSamples;
        const DisplayGrid shown = GridOfView(View(no).ViewStart, View(no).ViewLength, N, Look(no).PicScaleWidth);
        Type(k.key, k.mods);
        const DisplayGrid g = GridOfView(View(no).ViewStart, View(no).ViewLength, N, Look(no).PicScaleWidth);
        ASSERT_GT(g.Step, 16) << k.what << ": far-apart samples";
        EXPECT_NE(g, shown) << k.what << ": the key changed the view";
        EXPECT_TRUE(HoldsWholeGrid(before, doc, g)) << k.what;
    }
}
