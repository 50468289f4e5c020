/*
 * Builds the pitch-shift window on PercentChoiceForm: the first way is a side combo and a
 * key-count combo, the second the shared percentage box. The constructor lays the controls out,
 * binds both combos' indexes and the percentage to settings, then runs LoadChoice, which needs
 * FirstWay filled and the controls bound. Keys turns the two combos into a signed count, and
 * StoreFirstWay writes their indexes back when the base Form_Unload runs after OK with the first
 * way chosen.
 */
#include "dsp/ui/EntPitchShiftFrm.h"
#include "platform/VbNum.h"
#include "platform/qt/Named.h"
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zv {

EntPitchShiftFrm::EntPitchShiftFrm(QWidget* parent)
    : PercentChoiceForm(parent, "ShiftTypeOpn", "Shift by Keys", "Shift by Percentage", "PitchShiftType",
                        "PitchShiftPercent") {
    setObjectName("EntPitchShiftFrm");
    setWindowTitle(" Choose the Pitch Shift value");
    KeySideCmb = Named<QComboBox>("KeySideCmb");
    KeySideCmb->addItems({"Shift Right", "Shift Left"});
    KeyNosCmb = Named<QComboBox>("KeyNosCmb");
    const char* keys[12] = {"By 1 Key", "By 2 Keys", "By 3 Keys", "By 4 Key",  "By 5 Keys",  "By 6 Keys",
                            "By 7 Key", "By 8 Keys", "By 9 Keys", "By 10 Key", "By 11 Keys", "By 12 Keys"};
    // Item data is index plus one, so index 0 carries 1 and index 11 carries 12; Keys reads the
    // data, not the index.
    for (int i = 0; i < 12; ++i) KeyNosCmb->addItem(keys[i], i + 1);
    // TypeOpn_Click shows these only while "Shift by Keys" is chosen, so the list must be set
    // before LoadChoice runs.
    FirstWay = {KeySideCmb, KeyNosCmb};
    MakeButtons("OK", "Cancel", nullptr);

    auto* grid = new QGridLayout;
    grid->addWidget(ShiftTypeOpn[0], 0, 0);
    grid->addWidget(KeySideCmb, 1, 0);
    grid->addWidget(KeyNosCmb, 1, 1);
    grid->addWidget(ShiftTypeOpn[1], 2, 0);
    grid->addLayout(PercentRow(), 3, 0, 1, 2);
    auto* box = new QVBoxLayout(this);
    box->addLayout(grid);
    box->addLayout(ButtonRow(true));

    auto listIndex = [](QComboBox* c, const char* key) {
        // Default and fallback "0" select the first item of each combo when nothing usable is
        // stored.
        return SettingField{.Control = c, .Section = "Effects", .Key = key, .Default = "0", .Kind = SettingKind::Whole,
                            .Lo = 0, .Hi = 1e9, .Fallback = "0"};
    };
    BindSettings({listIndex(KeySideCmb, "PitchShiftSide"), listIndex(KeyNosCmb, "PitchShiftKeyNos"), PercentField()});
    // Last step, after BindSettings has filled the controls from the settings.
    LoadChoice();
    ClearStatusOver({KeySideCmb, KeyNosCmb, EnterPerValTxt});
}

int32_t EntPitchShiftFrm::Keys() const {
    const int32_t n = KeyNosCmb->currentData().toInt();
    // Example: index 1 ("Shift Left") with "By 3 Keys" gives -3; index 0 with the same item gives
    // 3.
    return KeySideCmb->currentIndex() != 0 ? -n : n;
}

void EntPitchShiftFrm::StoreFirstWay() {
    // Indexes, not item data, are stored, matching what BindSettings reads back for the same keys.
    Store("PitchShiftSide", NumText(KeySideCmb->currentIndex()));
    Store("PitchShiftKeyNos", NumText(KeyNosCmb->currentIndex()));
}

} // namespace zv
