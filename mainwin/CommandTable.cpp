#include "mainwin/CommandTable.h"
#include <QAction>
#include <QCoreApplication>

namespace zv {

namespace {
CommandTable* g_table = nullptr;

QString Q(const std::string& s) { return QString::fromStdString(s); }
} // namespace

CommandTable::CommandTable(QObject* parent) : QObject(parent) { setObjectName("CommandTable"); }

CommandTable::~CommandTable() {
    if (g_table == this) g_table = nullptr;
}

CommandTable::Entry& CommandTable::Put(CommandSpec spec) {
    const std::string control = spec.Control + (spec.Index >= 0 ? std::to_string(spec.Index) : std::string());
    if (spec.Name.empty()) spec.Name = control;
    Entry* e = Find(spec.Name);
    if (!e) {
        e = &Entries[spec.Name];
        e->Act = new QAction(this);
        Order.push_back(spec.Name);
    }
    e->Spec = spec;
    QAction* a = e->Act;
    a->setObjectName(Q(control));
    a->setText(Q(spec.Caption));
    a->setShortcut(spec.Shortcut);
    a->setToolTip(Q(spec.ToolTip.empty() ? spec.Caption : spec.ToolTip));
    a->setStatusTip(Q(spec.Guide));
    a->setCheckable(spec.Checkable);
    a->setChecked(spec.Checked);
    a->setVisible(spec.Visible);
    e->WantEnabled = spec.Enabled;
    QObject::disconnect(e->Handler);
    e->HasHandler = false;
    e->Owner = nullptr;
    e->ForwardTo.clear();
    return *e;
}

void CommandTable::OwnerGone(QObject* owner) {
    for (auto& [name, e] : Entries)
        if (e.Owner == owner) {
            e.HasHandler = false;
            e.Owner = nullptr;
        }
    for (auto& [name, e] : Entries) ShowEnabled(e);
}

QAction* CommandTable::Add(CommandSpec spec, QObject* owner, std::function<void()> handler) {
    Entry& e = Put(std::move(spec));
    if (handler) {
        QObject* o = owner ? owner : this;
        e.Handler = connect(e.Act, &QAction::triggered, o, [h = std::move(handler)] { h(); });
        e.HasHandler = true;
        e.Owner = o;
        if (o != this) connect(o, &QObject::destroyed, this, &CommandTable::OwnerGone, Qt::UniqueConnection);
    }
    // This command and every entry that runs it show their states anew.
    for (auto& [name, other] : Entries)
        if (&other == &e || other.ForwardTo == e.Spec.Name) ShowEnabled(other);
    emit Registered(Q(e.Spec.Name));
    return e.Act;
}

QAction* CommandTable::AddPlaceholder(CommandSpec spec) {
    const std::string name = spec.Name.empty()
                                 ? spec.Control + (spec.Index >= 0 ? std::to_string(spec.Index) : std::string())
                                 : spec.Name;
    if (Entry* e = Find(name)) return e->Act;
    Entry& e = Put(std::move(spec));
    ShowEnabled(e);
    emit Registered(Q(e.Spec.Name));
    return e.Act;
}

QAction* CommandTable::AddForward(CommandSpec spec, const std::string& target) {
    Entry& e = Put(std::move(spec));
    e.ForwardTo = target;
    e.Handler = connect(e.Act, &QAction::triggered, this, [this, target] { Run(target); });
    ShowEnabled(e);
    emit Registered(Q(e.Spec.Name));
    return e.Act;
}

bool CommandTable::IsBuilt(const Entry& e) const {
    if (e.ForwardTo.empty()) return e.HasHandler;
    const Entry* t = Find(e.ForwardTo);
    return t && t->HasHandler;
}

bool CommandTable::Built(const std::string& name) const {
    const Entry* e = Find(name);
    return e && IsBuilt(*e);
}

void CommandTable::ShowEnabled(Entry& e) { e.Act->setEnabled(e.WantEnabled && IsBuilt(e)); }

CommandTable::Entry* CommandTable::Find(const std::string& name) {
    auto it = Entries.find(name);
    return it == Entries.end() ? nullptr : &it->second;
}

const CommandTable::Entry* CommandTable::Find(const std::string& name) const {
    auto it = Entries.find(name);
    return it == Entries.end() ? nullptr : &it->second;
}

QAction* CommandTable::Action(const std::string& name) const {
    const Entry* e = Find(name);
    return e ? e->Act : nullptr;
}

const CommandSpec* CommandTable::Spec(const std::string& name) const {
    const Entry* e = Find(name);
    return e ? &e->Spec : nullptr;
}

bool CommandTable::Enabled(const std::string& name) const {
    const Entry* e = Find(name);
    return e && e->Act->isEnabled();
}

bool CommandTable::Checked(const std::string& name) const {
    const Entry* e = Find(name);
    return e && e->Act->isChecked();
}

std::string CommandTable::Caption(const std::string& name) const {
    const Entry* e = Find(name);
    return e ? e->Act->text().toStdString() : std::string();
}

void CommandTable::SetEnabled(const std::string& name, bool on) {
    if (Entry* e = Find(name)) {
        e->WantEnabled = on;
        ShowEnabled(*e);
    }
}

void CommandTable::SetChecked(const std::string& name, bool on) {
    if (Entry* e = Find(name)) {
        e->Act->setCheckable(true);   // what is ticked can be ticked
        e->Act->setChecked(on);
    }
}

void CommandTable::SetCaption(const std::string& name, const std::string& caption) {
    if (Entry* e = Find(name)) e->Act->setText(Q(caption));
}

void CommandTable::SetVisible(const std::string& name, bool on) {
    if (Entry* e = Find(name)) e->Act->setVisible(on);
}

bool CommandTable::Run(const std::string& name) {
    Entry* e = Find(name);
    if (!e || !e->Act->isEnabled()) return false;
    e->Act->trigger();
    return true;
}

CommandTable& Commands() {
    if (!g_table) g_table = new CommandTable(QCoreApplication::instance());
    return *g_table;
}

} // namespace zv
