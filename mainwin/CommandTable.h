#pragma once
// The command table: every command of the program is one entry, found by a
// stable name, holding the one QAction that its menu entry, its tool button
// and its key share. The action is the command's state: caption, shortcut,
// enabled, checked, visible. Enabling or disabling a button "by name" is
// setting that action; no code looks a control up by its caption.
//
// Adding a command: describe it with a CommandDef and register it with
// Commands().Add(def, owner, handler) where its window is built (the main
// window's RegisterCommands shows the form); put Commands().Action(name) into
// a menu, and the tool panel draws its button from the same entry. The name is
// the tool button's command name when a button runs the command ("Edit Undo",
// "Tools Options"), else the menu control's name with its index ("Exit_Mnu",
// "Undo_Mnu3", "Edit_SelectChannel_Mnu1"), which a def without a name gets.
// Anyone may then call SetEnabled, SetChecked or SetCaption with that name, or
// Run it; an unknown name changes nothing, and the table notes it (a test
// checks that nothing asks for a name no window registers). Every name is a
// constant of the one list in mainwin/CommandNames.h: add the line there first.
//
// A menu entry whose command is not built yet is registered as a placeholder
// (AddPlaceholder): it shows, disabled, and stays disabled whoever enables it
// by name, until the command's own window registers it with Add. An entry that
// runs another entry's command (AddForward) is built exactly when that one is.
//
// Adding a window: it registers its own commands here, keeps its widgets
// private (others reach it through named members), and listens to the file
// events it shows; the core never calls it. What it must answer for the core
// (a question, a pointer) is a member of the user interface, app/UserInterface.h.
//
// Adding a listener: Subscription Listening{FileEvents(), handler} as a member
// (storage/FileEvents.h); the handler gets the file number and what changed
// (samples, format, undo state, play range or status, ...), reads the rest from
// the file record, and ends with the member.
#include <QKeySequence>
#include <QObject>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class QAction;

namespace zv {

struct CommandDef {
    std::string Name;          // the stable key; empty: Control followed by Index
    std::string Caption;       // the menu entry's caption
    std::string Control;       // the menu control's name ("Undo_Mnu"); the action's object name
    int32_t Index = -1;        // its element in a control array (the handler's Index); -1 for none
    QKeySequence Shortcut;
    std::string ToolTip;       // the tool button's tip
    std::string Guide;         // the status-line text over its tool button
    bool Checkable = false;
    bool Checked = false;
    bool Enabled = true;
    bool Visible = true;
};

class CommandTable : public QObject {
    Q_OBJECT
public:
    explicit CommandTable(QObject* parent = nullptr);
    ~CommandTable() override;

    // Registers a command, or registers it again (a window built anew): the
    // action keeps its identity and takes the states given. The handler runs
    // when the action triggers, for as long as owner lives; then the command
    // shows disabled again, as one not built.
    QAction* Add(CommandDef def, QObject* owner, std::function<void()> handler);
    // A command not built yet: shown disabled until Add gives it a handler.
    // Nothing changes when the name is registered already.
    QAction* AddPlaceholder(CommandDef def);
    // An entry that runs the command named target, built when target is.
    QAction* AddForward(CommandDef def, const std::string& target);
    // True when the command has a handler (a placeholder has none).
    bool Built(const std::string& name) const;

    // nullptr / false / "" for a name that is not in the table.
    QAction* Action(const std::string& name) const;
    const CommandDef* Def(const std::string& name) const;
    bool Enabled(const std::string& name) const;
    bool Checked(const std::string& name) const;
    std::string Caption(const std::string& name) const;

    void SetEnabled(const std::string& name, bool on);
    void SetChecked(const std::string& name, bool on);
    void SetCaption(const std::string& name, const std::string& caption);
    void SetVisible(const std::string& name, bool on);

    // Runs the command as its menu entry or button does; false when it is
    // unknown or disabled (and nothing ran).
    bool Run(const std::string& name);

    // The names in the order they were first registered.
    const std::vector<std::string>& Names() const { return Order; }
    // The caption of the outermost command whose handler runs now, also while
    // its window is open and one of the window's buttons acts ("Equalizer"
    // for its preview): what a box about something the command met is
    // titled with. Empty when no command of the table runs.
    std::string CaptionUnderWay() const;

    // The names asked for (queried, set or run) that were not in the table.
    const std::set<std::string>& UnknownAsked() const { return Unknown; }
    void ForgetUnknownAsked() { Unknown.clear(); }

signals:
    // A command was registered (again); its action carries its states from now on.
    void Registered(const QString& name);

private:
    struct Entry {
        CommandDef Def;
        QAction* Act = nullptr;
        QMetaObject::Connection Handler;
        bool HasHandler = false;
        QObject* Owner = nullptr;  // the handler's window; its end leaves the command unbuilt
        std::string ForwardTo;     // runs this command instead
        bool WantEnabled = true;   // what its owner asked for; shown only while built
    };
    Entry& Put(CommandDef def);
    bool IsBuilt(const Entry& e) const;
    void ShowEnabled(Entry& e);
    void OwnerGone(QObject* owner);
    Entry* Find(const std::string& name);
    const Entry* Find(const std::string& name) const;
    // Find for a caller's question: a name not in the table is noted.
    Entry* Asked(const std::string& name);
    const Entry* Asked(const std::string& name) const;
    std::map<std::string, Entry> Entries;
    std::vector<std::string> Order;
    std::vector<std::string> Running;   // the commands whose handlers run, outermost first
    mutable std::set<std::string> Unknown;
};

// The program's one table (made on first use, ends with the application).
CommandTable& Commands();

} // namespace zv
