/*
 * Binds setting fields to a modal form's line edits, check boxes and lists, and sends settings,
 * status text and sound previews through one installed host. LoadSettings reads each section and
 * key once, takes the field's comma-separated piece, checks a number against the field's kind and
 * bounds, and shows it or a fallback. StoreSettings gathers every control's value back into its
 * piece and writes each key once. With no host, reads give the defaults and every write, status or
 * preview call does nothing.
 */
#include "platform/qt/EntryForm.h"
#include "platform/VbNum.h"
#include "platform/qt/HelpOpener.h"
#include "platform/qt/MousePointer.h"
#include "platform/qt/Named.h"
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <utility>

namespace zv {

namespace {

// Shared by every form; SetEntryFormHost replaces it, and null makes every read return its
// default.
IEntryFormHost* host = nullptr;

// The piece of a stored text a field reads: the whole text, or the n-th of its
// ","-separated pieces (empty when there are fewer).
std::string PieceOf(const std::string& text, int piece) {
    // Pieces count from 1: for "a,b", piece 2 gives "b", piece 3 an empty text, and 0 or less the
    // whole text.
    if (piece <= 0) return text;
    const std::vector<std::string> parts = Split(text, ",");
    return piece <= static_cast<int>(parts.size()) ? parts[static_cast<size_t>(piece) - 1] : std::string();
}

// A NaN fails every comparison below, so a stored text that no kind reads is never admitted; a
// list also needs the value below its item count.
bool Admitted(const SettingField& f, double v, const QWidget* control) {
    // A single-precision value meets its bounds in single precision: a stored
    // 0.1 is not above a bound of 0.1.
    const bool single = f.Kind == SettingKind::Single;
    const double lo = single ? static_cast<float>(f.Lo) : f.Lo, hi = single ? static_cast<float>(f.Hi) : f.Hi;
    // LoOpen leaves the low bound itself out: with Lo 0, a value of 0 is refused.
    if (f.LoOpen ? !(v > lo) : !(v >= lo)) return false;
    if (!(v <= hi)) return false;
    if (auto* list = qobject_cast<const QComboBox*>(control)) return v < list->count();
    return true;
}

std::string NumberShown(const SettingField& f, double v) {
    return f.Format.empty() ? ShortNumberText(v, f.Kind == SettingKind::Single) : Format(v, f.Format);
}

// The number a stored text gives a field, through the checked readers of
// stored text: NaN, which no field admits, when no type holds it.
double StoredNumber(const std::string& text, SettingKind kind) {
    if (kind == SettingKind::Single) return SettingSingle(text, -FLT_MAX, FLT_MAX, NAN);
    const double v = SettingDouble(text, -DBL_MAX, DBL_MAX, NAN);
    // Whole fields are rounded before the bounds check, so a stored fraction is judged by its
    // rounded value.
    return kind == SettingKind::Whole ? RoundHalfEven(v) : v;
}

// What a field shows for the stored text: the text itself, or the number
// when admitted, else the fallback.
std::string Shown(const SettingField& f, const std::string& stored, const QWidget* control) {
    if (f.Kind == SettingKind::Text) return stored;
    const double v = StoredNumber(stored, f.Kind);
    // A CheckedText field uses the number only to accept its text, which it shows unchanged.
    if (Admitted(f, v, control)) return f.Kind == SettingKind::CheckedText ? stored : NumberShown(f, v);
    // The fallback is the field's own Fallback, else its piece of the default; with a Format, it
    // is read again as a number and formatted.
    const std::string fallback = f.Fallback.empty() ? PieceOf(f.Default, f.Piece) : f.Fallback;
    return f.Format.empty() ? fallback : Format(LeadingNumber(fallback, f.Kind), f.Format);
}

void Show(QWidget* control, const std::string& text) {
    // Check boxes and lists read through SettingNumber with 0 as its fallback, so an unreadable
    // text unticks the box or selects index 0.
    if (auto* box = qobject_cast<QLineEdit*>(control)) box->setText(QString::fromStdString(text));
    else if (auto* check = qobject_cast<QCheckBox*>(control)) check->setChecked(SettingNumber(text, 0, 1, 0) == 1);
    else if (auto* list = qobject_cast<QComboBox*>(control))
        list->setCurrentIndex(SettingNumber(text, INT32_MIN, INT32_MAX, 0));
}

std::string Stored(const SettingField& f) {
    // Check boxes store "1" or "0" and lists their current index whatever the field's Store; only
    // line edits use Store, and any other control stores an empty text.
    if (auto* check = qobject_cast<const QCheckBox*>(f.Control)) return check->isChecked() ? "1" : "0";
    if (auto* list = qobject_cast<const QComboBox*>(f.Control)) return NumText(list->currentIndex());
    auto* box = qobject_cast<const QLineEdit*>(f.Control);
    const std::string text = box ? box->text().toStdString() : std::string();
    switch (f.Store) {
    case SettingStore::Trimmed: return Trim(text);
    // AsNumber keeps only the number the text begins with, read as the field's kind.
    case SettingStore::AsNumber: return ShortNumberText(LeadingNumber(text, f.Kind), f.Kind == SettingKind::Single);
    default: return text;
    }
}

} // namespace

double LeadingNumber(const std::string& text, SettingKind kind) {
    const double v = ValClamped(text);
    if (kind == SettingKind::Whole) return RoundHalfEven(v);
    if (kind == SettingKind::Single) return static_cast<float>(v);
    return v;
}

void SetEntryFormHost(IEntryFormHost* h) { host = h; }
IEntryFormHost* InstalledEntryFormHost() { return host; }

// ---- the window -----------------------------------------------------------------------------

int EntryForm::ShowModal() {
    PreviewPlayed = false;
    int result = 0;
    {
        // The arrow is kept only for the modal run; the block ends before the preview is stopped.
        ScreenPointerKept arrow(vbDefault);
        result = ModalForm::ShowModal();
    }
    // A preview is stopped only if this run played one, so a form that played nothing leaves other
    // sound alone.
    if (PreviewPlayed) {
        PreviewPlayed = false;
        StopPreview();
    }
    return result;
}

bool EntryForm::Ask() {
    // Ask reports OkClicked and ignores the result ShowModal returns.
    ShowModal();
    return OkClicked;
}

void EntryForm::OkBtn_Click() { CloseOk(); }
void EntryForm::CancelBtn_Click() { CloseCancel(); }
void EntryForm::HelpBtn_Click() { ShowHelpTopic(HelpContextID); }

QLabel* EntryForm::NamedLabel(const char* text, const char* name) {
    auto* l = new QLabel(QString::fromUtf8(text));
    if (name) l->setObjectName(name);
    return l;
}

QLineEdit* EntryForm::NamedBox(const char* text, const char* name) {
    return Named<QLineEdit>(name, QString::fromUtf8(text));
}

QPushButton* EntryForm::NamedButton(const char* text, const char* name) {
    return Named<QPushButton>(name, QString::fromUtf8(text));
}

void EntryForm::MakeButtons(const char* ok, const char* cancel, const char* help) {
    if (ok) {
        OkBtn = NamedButton(ok, "OkBtn");
        // Enter in the form presses OK.
        OkBtn->setDefault(true);
        connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtn_Click(); });
    }
    if (cancel) {
        CancelBtn = NamedButton(cancel, "CancelBtn");
        connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtn_Click(); });
    }
    if (help) {
        HelpBtn = NamedButton(help, "HelpBtn");
        connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtn_Click(); });
    }
}

QHBoxLayout* EntryForm::ButtonRow(bool pushRight) const {
    auto* row = new QHBoxLayout;
    // The stretch pushes the buttons to the right edge; they keep the OK, Cancel, Help order and
    // skip any not made.
    if (pushRight) row->addStretch();
    for (QPushButton* b : {OkBtn, CancelBtn, HelpBtn})
        if (b) row->addWidget(b);
    return row;
}

void EntryForm::BindSettings(std::vector<SettingField> fields) {
    Settings = std::move(fields);
    LoadSettings();
}

void EntryForm::LoadSettings() {
    // One reading per key: the fields of a list share it.
    std::map<std::pair<std::string, std::string>, std::string> read;
    for (const SettingField& f : Settings) {
        auto key = std::make_pair(f.Section, f.Key);
        auto it = read.find(key);
        if (it == read.end())
            it = read.emplace(key, SettingText(f.Section, f.Key, f.Default)).first;
        Show(f.Control, Shown(f, PieceOf(it->second, f.Piece), f.Control));
    }
}

void EntryForm::StoreSettings() const {
    if (!host) return;
    std::vector<std::pair<std::string, std::string>> order;
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> pieces;
    for (const SettingField& f : Settings) {
        auto key = std::make_pair(f.Section, f.Key);
        auto& list = pieces[key];
        if (list.empty()) order.push_back(key);
        // Piece 0 and piece 1 share the first slot; gaps stay empty, so fields for pieces 1 and 3
        // holding "a" and "c" store "a,,c".
        const size_t at = f.Piece > 0 ? static_cast<size_t>(f.Piece) - 1 : 0;
        if (list.size() <= at) list.resize(at + 1);
        list[at] = Stored(f);
    }
    // Keys are written in the order their first field appears, not in the map's sorted order.
    for (const auto& key : order) StoreSetting(key.first, key.second, Join(pieces[key], ","));
}

void EntryForm::PlayPreview(const PreviewWave& wave) const {
    // Set even with no host, so the stop after the modal run still goes through the host check.
    PreviewPlayed = true;
    if (host) host->PlayPreview(wave);
}

void EntryForm::StopPreview() const {
    if (host) host->StopPreview();
}

void EntryForm::StatusText(const std::string& text) {
    if (host) host->ShowStatusText(text);
}

std::string EntryForm::SettingText(const std::string& section, const std::string& key, const std::string& def) {
    return host ? host->ReadSetting(section, key, def) : def;
}

void EntryForm::StoreSetting(const std::string& section, const std::string& key, const std::string& value) {
    if (host) host->WriteSetting(section, key, value);
}

void EntryForm::ClearStatusOver(const std::vector<QWidget*>& except) {
    // Children made after this call are not filtered, so it belongs after the form's controls
    // exist.
    for (QWidget* w : findChildren<QWidget*>())
        if (std::find(except.begin(), except.end(), w) == except.end()) w->installEventFilter(this);
    installEventFilter(this);
}

bool EntryForm::eventFilter(QObject* o, QEvent* e) {
    // Returning the base filter's answer lets the entered widget still get the event.
    if (e->type() == QEvent::Enter && host) host->ShowStatusText("");
    return ModalForm::eventFilter(o, e);
}

void EntryForm::keyPressEvent(QKeyEvent* e) {
    // F1 opens the same topic as the Help button, whether or not that button was made.
    if (e->key() == Qt::Key_F1) {
        ShowHelpTopic(HelpContextID);
        return;
    }
    ModalForm::keyPressEvent(e);
}

} // namespace zv
