/*
 * Base of the pitch-shift and time-stretch windows: the constructor makes the two option buttons,
 * the percentage box and its labels; the derived window lays them out with PercentRow, binds
 * PercentField, fills FirstWay and calls LoadChoice last. TypeOpn_Click shows one way's controls,
 * and Form_Unload after OK writes, through the installed host, the chosen way's settings and then
 * the choice.
 */
#include "dsp/ui/PercentChoiceForm.h"
#include "platform/VbNum.h"
#include "platform/qt/Named.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace zv {

namespace {
const char* const EffectsSection = "Effects";
}

PercentChoiceForm::PercentChoiceForm(QWidget* parent, const char* optionName, const char* first, const char* second,
                                     const char* typeKey, const char* percentKey)
    : EntryForm(parent), TypeKey(typeKey), PercentKey(percentKey) {
    const char* captions[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        // Names come out as optionName plus 0 or 1, for example "ShiftTypeOpn0".
        TypeOpn[static_cast<size_t>(i)] = Named<QRadioButton>((optionName + std::to_string(i)).c_str(), captions[i]);
        // clicked, not toggled, fires only on the user's click; LoadChoice calls the handler
        // itself.
        connect(TypeOpn[static_cast<size_t>(i)], &QRadioButton::clicked, this, [this, i] { TypeOpn_Click(i); });
    }
    EnterPerValTxt = NamedBox("", "EnterPerValTxt");
    const char* per[3] = {"(50.00 to 200.00 %)", "Enter Percentage:", "%"};
    for (size_t i = 0; i < 3; ++i) PerLbl[i] = NamedLabel(per[i], ("PerLbl" + std::to_string(i)).c_str());
}

QLayout* PercentChoiceForm::PercentRow() {
    auto* row = new QHBoxLayout;
    row->addWidget(PerLbl[1]);
    row->addWidget(EnterPerValTxt);
    row->addWidget(PerLbl[2]);
    row->addWidget(PerLbl[0]);
    row->addStretch();
    return row;
}

SettingField PercentChoiceForm::PercentField() const {
    // CheckedText with 50..200 and fallback "120": a stored "250" shows as "120", a stored "75" as
    // stored.
    return {.Control = EnterPerValTxt, .Section = EffectsSection, .Key = PercentKey, .Default = "120",
            .Kind = SettingKind::CheckedText, .Lo = 50, .Hi = 200, .Fallback = "120"};
}

void PercentChoiceForm::LoadChoice() {
    // Without an installed host the choice reads as "0", the first way.
    const std::string stored =
        InstalledEntryFormHost() ? InstalledEntryFormHost()->ReadSetting(EffectsSection, TypeKey, "0") : "0";
    // Only a stored 1 picks percentage; "2" or "-1" give the first way.
    const int index = SettingNumber(stored, INT32_MIN, INT32_MAX, 0) == 1 ? 1 : 0;
    TypeOpn[static_cast<size_t>(index)]->setChecked(true);
    // setChecked does not emit clicked, so the chosen way's controls are shown by calling the
    // handler.
    TypeOpn_Click(index);
}

void PercentChoiceForm::TypeOpn_Click(int Index) {
    for (QWidget* w : FirstWay) w->setVisible(Index == 0);
    EnterPerValTxt->setVisible(Index == 1);
    for (QLabel* l : PerLbl) l->setVisible(Index == 1);
}

int32_t PercentChoiceForm::Choice() const { return TypeOpn[1]->isChecked() ? 1 : 0; }

float PercentChoiceForm::Percent() const { return static_cast<float>(ValClamped(EnterPerValTxt->text().toStdString())); }

void PercentChoiceForm::Store(const char* key, const std::string& value) const {
    if (IEntryFormHost* h = InstalledEntryFormHost()) h->WriteSetting(EffectsSection, key, value);
}

void PercentChoiceForm::Form_Unload() {
    // After Cancel nothing is written, so the settings keep their earlier values.
    if (!OkClicked) return;
    // Only the chosen way is stored; the other keeps what it had.
    if (Choice() == 1) Store(PercentKey.c_str(), EnterPerValTxt->text().toStdString());
    else StoreFirstWay();
    Store(TypeKey.c_str(), Choice() == 1 ? "1" : "0");
}

} // namespace zv
