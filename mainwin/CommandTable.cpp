/*
 * Keeps every command as one entry in a map keyed by name, each entry owning one QAction parented
 * to the table, while Order records first registration. Put creates or reuses an entry and resets
 * its states and handler; Add, AddPlaceholder and AddForward call it and then show the enabled
 * state. A command shows enabled only when it is wanted enabled and has a handler, its own or its
 * forward target's. Queries and setters go through Asked, which records missed names. Running is
 * pushed and popped around each handler so CaptionUnderWay can name the outermost one.
 */
#include "mainwin/CommandTable.h"
#include "platform/qt/QtText.h"
#include <QAction>
#include <QCoreApplication>

namespace zv {

namespace {
// Set on the first call to Commands() and cleared when that table is destroyed, so a later call
// makes a new one.
CommandTable* g_table = nullptr;

} // namespace

CommandTable::CommandTable(QObject* parent) : QObject(parent) { setObjectName("CommandTable"); }

CommandTable::~CommandTable() {
    // Only the table that Commands() made clears the pointer; any other instance leaves it alone.
    if (g_table == this) g_table = nullptr;
}

CommandTable::Entry& CommandTable::Put(CommandDef def) {
    // The derived control name: Control "Undo_Mnu" with Index 3 gives "Undo_Mnu3", and Index -1
    // gives "Undo_Mnu".
    const std::string control = def.Control + (def.Index >= 0 ? std::to_string(def.Index) : std::string());
    if (def.Name.empty()) def.Name = control;
    Entry* e = Find(def.Name);
    // A repeated name reuses the entry and its QAction, so menus already holding the action keep
    // working; only a new name is appended to Order.
    if (!e) {
        e = &Entries[def.Name];
        e->Act = new QAction(this);
        Order.push_back(def.Name);
    }
    e->Def = def;
    QAction* a = e->Act;
    a->setObjectName(Q(control));
    a->setText(Q(def.Caption));
    a->setShortcut(def.Shortcut);
    a->setToolTip(Q(def.ToolTip.empty() ? def.Caption : def.ToolTip));
    a->setStatusTip(Q(def.Guide));
    a->setCheckable(def.Checkable);
    a->setChecked(def.Checked);
    a->setVisible(def.Visible);
    // Enabled is stored, not applied: ShowEnabled sets the action later, once it is known whether
    // a handler exists.
    e->WantEnabled = def.Enabled;
    // Drops any earlier handler connection so that registering again never leaves two handlers on
    // one action; callers connect anew after Put.
    QObject::disconnect(e->Handler);
    e->HasHandler = false;
    e->Owner = nullptr;
    e->ForwardTo.clear();
    return *e;
}

void CommandTable::OwnerGone(QObject* owner) {
    // Commands whose handler belonged to the destroyed owner become unbuilt; every entry is then
    // shown again, which also disables forwards to them.
    for (auto& [name, e] : Entries)
        if (e.Owner == owner) {
            e.HasHandler = false;
            e.Owner = nullptr;
        }
    for (auto& [name, e] : Entries) ShowEnabled(e);
}

QAction* CommandTable::Add(CommandDef def, QObject* owner, std::function<void()> handler) {
    Entry& e = Put(std::move(def));
    if (handler) {
        QObject* o = owner ? owner : this;
        // The name is captured by value, so what Running records does not depend on the entry at
        // the time of the click.
        e.Handler = connect(e.Act, &QAction::triggered, o, [this, name = e.Def.Name, h = std::move(handler)] {
            // The guard pops the name when the handler returns or throws, which keeps Running
            // balanced across nested runs.
            struct UnderWay {
                std::vector<std::string>& Names;
                ~UnderWay() { Names.pop_back(); }
            } underWay{Running};
            Running.push_back(name);
            h();
        });
        e.HasHandler = true;
        e.Owner = o;
        // UniqueConnection keeps a single destroyed link per owner, however many commands that
        // owner registers.
        if (o != this) connect(o, &QObject::destroyed, this, &CommandTable::OwnerGone, Qt::UniqueConnection);
    }
    // This command and every entry that runs it show their states anew.
    for (auto& [name, other] : Entries)
        if (&other == &e || other.ForwardTo == e.Def.Name) ShowEnabled(other);
    emit Registered(Q(e.Def.Name));
    return e.Act;
}

QAction* CommandTable::AddPlaceholder(CommandDef def) {
    // Derives the same name Put would, so an existing entry, built or placeholder, is returned
    // untouched.
    const std::string name = def.Name.empty()
                                 ? def.Control + (def.Index >= 0 ? std::to_string(def.Index) : std::string())
                                 : def.Name;
    if (Entry* e = Find(name)) return e->Act;
    Entry& e = Put(std::move(def));
    ShowEnabled(e);
    emit Registered(Q(e.Def.Name));
    return e.Act;
}

QAction* CommandTable::AddForward(CommandDef def, const std::string& target) {
    Entry& e = Put(std::move(def));
    e.ForwardTo = target;
    // The click goes through Run, so while the target is unknown or disabled the forward does
    // nothing.
    e.Handler = connect(e.Act, &QAction::triggered, this, [this, target] { Run(target); });
    ShowEnabled(e);
    emit Registered(Q(e.Def.Name));
    return e.Act;
}

bool CommandTable::IsBuilt(const Entry& e) const {
    if (e.ForwardTo.empty()) return e.HasHandler;
    const Entry* t = Find(e.ForwardTo);
    return t && t->HasHandler;
}

bool CommandTable::Built(const std::string& name) const {
    const Entry* e = Asked(name);
    return e && IsBuilt(*e);
}

// Example: WantEnabled true on a placeholder still shows disabled; once Add supplies a handler,
// the same call enables it.
void CommandTable::ShowEnabled(Entry& e) { e.Act->setEnabled(e.WantEnabled && IsBuilt(e)); }

CommandTable::Entry* CommandTable::Find(const std::string& name) {
    auto it = Entries.find(name);
    return it == Entries.end() ? nullptr : &it->second;
}

const CommandTable::Entry* CommandTable::Find(const std::string& name) const {
    auto it = Entries.find(name);
    return it == Entries.end() ? nullptr : &it->second;
}

CommandTable::Entry* CommandTable::Asked(const std::string& name) {
    Entry* e = Find(name);
    if (!e) Unknown.insert(name);
    return e;
}

const CommandTable::Entry* CommandTable::Asked(const std::string& name) const {
    const Entry* e = Find(name);
    // Unknown is mutable, so even const queries record the missed name.
    if (!e) Unknown.insert(name);
    return e;
}

QAction* CommandTable::Action(const std::string& name) const {
    const Entry* e = Asked(name);
    return e ? e->Act : nullptr;
}

const CommandDef* CommandTable::Def(const std::string& name) const {
    const Entry* e = Asked(name);
    return e ? &e->Def : nullptr;
}

bool CommandTable::Enabled(const std::string& name) const {
    const Entry* e = Asked(name);
    return e && e->Act->isEnabled();
}

bool CommandTable::Checked(const std::string& name) const {
    const Entry* e = Asked(name);
    return e && e->Act->isChecked();
}

std::string CommandTable::Caption(const std::string& name) const {
    const Entry* e = Asked(name);
    return e ? e->Act->text().toStdString() : std::string();
}

void CommandTable::SetEnabled(const std::string& name, bool on) {
    if (Entry* e = Asked(name)) {
        e->WantEnabled = on;
        ShowEnabled(*e);
    }
}

void CommandTable::SetChecked(const std::string& name, bool on) {
    if (Entry* e = Asked(name)) {
        e->Act->setCheckable(true);   // what is ticked can be ticked
        e->Act->setChecked(on);
    }
}

void CommandTable::SetCaption(const std::string& name, const std::string& caption) {
    if (Entry* e = Asked(name)) e->Act->setText(Q(caption));
}

void CommandTable::SetVisible(const std::string& name, bool on) {
    if (Entry* e = Asked(name)) e->Act->setVisible(on);
}

bool CommandTable::Run(const std::string& name) {
    Entry* e = Asked(name);
    // The action's enabled state already combines WantEnabled with whether the command is built.
    if (!e || !e->Act->isEnabled()) return false;
    e->Act->trigger();
    return true;
}

std::string CommandTable::CaptionUnderWay() const {
    if (Running.empty()) return {};
    // front is the outermost command because names are pushed when a handler starts and popped
    // when it ends.
    const Entry* e = Find(Running.front());
    return e ? e->Act->text().toStdString() : std::string();
}

CommandTable& Commands() {
    // Parented to the application object, so Qt deletes it with the application, and the
    // destructor then clears g_table.
    if (!g_table) g_table = new CommandTable(QCoreApplication::instance());
    return *g_table;
}

} // namespace zv
