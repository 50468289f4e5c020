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

QAction* CommandTable::Add(CommandSpec spec, QObject* owner, std::function<void()> handler) {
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
    a->setEnabled(spec.Enabled);
    a->setVisible(spec.Visible);
    QObject::disconnect(e->Handler);
    if (handler) e->Handler = connect(a, &QAction::triggered, owner ? owner : this, [h = std::move(handler)] { h(); });
    emit Registered(Q(spec.Name));
    return a;
}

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
    if (Entry* e = Find(name)) e->Act->setEnabled(on);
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
