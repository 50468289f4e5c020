// The equalizer window's pop-up menu: four curve presets, reverse, invert and
// all to 100%, and up to ten named sets per mode kept in the settings file
// (EffectsEq/EqSet1..10, EffectsEq/BndSet1..10).
#include "dsp/ui/eqliz/EqlizFrm.h"
#include "platform/Dialogs.h"
#include "platform/VbNum.h"
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <algorithm>
#include <cfloat>

namespace zv {

namespace {

// Slots 1..10 per mode, named in the keys as EqSet1..10 or BndSet1..10.
constexpr int32_t SetSlots = 10;
// Entries 1..4 match the EqCurve values 1..4, so a preset's index can be cast straight to its
// curve.
const char* const Presets[5] = {"[none]", "\"V\" - Middle", "\"A\" - Middle", "Increasing Straight",
                                "Decreasing Straight"};

bool LettersAndDigits(const std::string& name) {
    // Only ASCII letters and digits pass, which keeps commas out of a value that is split on
    // commas.
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

// A falling straight from 50 to -50 over bands from..to (rising when up).
void Straight(LongList& L, int32_t from, int32_t to, bool up) {
    for (int32_t i = from; i <= to; ++i) {
        // The step is t from 0 to 100 over the range: bands 1..5 falling give 50, 25, 0, -25, -50.
        const double t = static_cast<double>(i - from) / (to - from) * 100.0;
        L[i] = CLngClamp(up ? t - 50.0 : 50.0 - t);
    }
}

} // namespace

LongList EqCurveLevels(EqCurve command, const LongList& levels) {
    LongList L = levels;
    const int32_t N = L.Count();
    // For N = 5 the middle band is 3.
    const int32_t m = CLngClamp(N / 2.0 + 0.5);   // the middle band
    switch (command) {
    case EqCurve::VMiddle:
    case EqCurve::AMiddle: {
        const bool v = command == EqCurve::VMiddle;
        // A V curve falls from 50 to -50 over bands 1..m and rises again over m..N, sharing band
        // m: for N = 5 this gives 50, 0, -50, 0, 50. The A curve is the mirror: -50, 0, 50, 0,
        // -50.
        Straight(L, 1, m, !v);
        // When the middle band is the last band there is no second half.
        if (m < N) Straight(L, m, N, v);
        break;
    }
    case EqCurve::Increasing: Straight(L, 1, N, true); break;
    case EqCurve::Decreasing: Straight(L, 1, N, false); break;
    // Level 7 shows as 100%.
    case EqCurve::All100: std::fill(L.begin(), L.end(), 7); break;
    case EqCurve::Reverse: std::reverse(L.begin(), L.end()); break;
    case EqCurve::Invert:
        // Negating stays inside -50..50, because that range is symmetric.
        for (int32_t& x : L) x = -x;
        break;
    }
    return L;
}

void EqlizFrm::BuildPopupMenu() {
    // Only the fixed commands are built here; the preset entries are added on the first right
    // click and the set entries by RebuildSetMenus.
    EqalizPopUpMnu = new QMenu(this);
    EqalizPopUpMnu->setObjectName("EqalizPopUpMnu");
    EqalizSetFromMotherMnu = EqalizPopUpMnu->addMenu("Set From ...");
    EqalizSetFromMotherMnu->setObjectName("EqalizSetFromMotherMnu");
    // The "[none]" placeholder stays only until FillPresetMenu adds the four presets and hides it.
    EqalizSetFromMnu.push_back(EqalizSetFromMotherMnu->addAction(Presets[0]));
    EqalizSetFromMnu[0]->setObjectName("EqalizSetFromMnu0");
    auto curve = [this](const char* caption, const char* name, EqCurve c) {
        QAction* a = EqalizPopUpMnu->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [this, c] { ApplyCurve(c); });
        return a;
    };
    EqalizReverseMnu = curve("Reverse", "EqalizReverseMnu", EqCurve::Reverse);
    EqalizInvertMnu = curve("Invert", "EqalizInvertMnu", EqCurve::Invert);
    // Despite its name, this entry applies the All100 curve, setting every band to level 7.
    EqalizAllZeroMnu = curve("All 100%", "EqalizAllZeroMnu", EqCurve::All100);
    EqalizPopUpMnu->addSeparator()->setObjectName("z1");
    EqalizSavSet = EqalizPopUpMnu->addAction("Save Settings");
    EqalizSavSet->setObjectName("EqalizSavSet");
    connect(EqalizSavSet, &QAction::triggered, this, &EqlizFrm::SaveSet);
    EqalizRecallMother = EqalizPopUpMnu->addMenu("Recall Settings");
    EqalizRecallMother->setObjectName("EqalizRecallMother");
    EqalizDeleteMother = EqalizPopUpMnu->addMenu("Delete Settings");
    EqalizDeleteMother->setObjectName("EqalizDeleteMother");
}

void EqlizFrm::FillPresetMenu() {
    // The presets are added only once per window; PresetsFilled guards against adding them again.
    if (!PresetsFilled) {
        for (int k = 1; k <= 4; ++k) {
            QAction* a = EqalizSetFromMotherMnu->addAction(Presets[k]);
            a->setObjectName(QString("EqalizSetFromMnu%1").arg(k));
            connect(a, &QAction::triggered, this, [this, k] { ApplyCurve(static_cast<EqCurve>(k)); });
            EqalizSetFromMnu.push_back(a);
        }
        EqalizSetFromMnu[0]->setVisible(false);
        PresetsFilled = true;
    }
    // Any command from the menu can change the levels, so the whole-effect preview is marked stale
    // before the menu opens.
    WholePrepared = false;
}

void EqlizFrm::ApplyCurve(EqCurve command) {
    BandLevels = EqCurveLevels(command, BandLevels);
    LevelsChanged();
}

// ---- named sets ----------------------------------------------------------------------------------

std::string EqlizFrm::SetKey(int32_t Slot) const {
    // The same slot number means different sets in the two modes, for example EqSet3 and BndSet3.
    return (InEqualizerMode() ? "EqSet" : "BndSet") + std::to_string(Slot);
}

void EqlizFrm::SaveSet() {
    int32_t slot = 0;
    // The first slot whose value is "-" is used, whether it was never stored or was deleted.
    for (int32_t n = 1; n <= SetSlots && slot == 0; ++n)
        if (SettingText("EffectsEq", SetKey(n), "-") == "-") slot = n;
    if (slot == 0) {
        MsgBox("You can add only 10 sets.\r\nDelete some to add more.", vbOKOnly);
        return;
    }
    const std::string title = InEqualizerMode() ? "Save Equalizer settings" : "Save Bandpass settings";
    LastSetName.clear();
    // A name that is refused is asked for again, with the last entry filled in. Cancel or an empty
    // name leaves without saving.
    while (true) {
        const std::optional<std::string> name = InputBox("Enter a name for this setting", title, LastSetName);
        if (!name || name->empty()) return;
        LastSetName = *name;
        if (LettersAndDigits(*name)) break;
        MsgBox("Please enter the setting name with only letters (a~z) and numbers (0~9)", vbOKOnly);
    }
    // The value is the name, then the band count, then one value per band, all joined by commas.
    StoreSetting("EffectsEq", SetKey(slot), LastSetName + "," + ModeValue());
    RebuildSetMenus();
}

void EqlizFrm::RecallSet(int32_t Slot) {
    const std::string value = SettingText("EffectsEq", SetKey(Slot), "-");
    if (value == "-") return;
    const std::vector<std::string> fields = Split(value, ",");
    if (fields.size() < 2) return;
    // Field 1 is the band count. Only 2..50 is accepted, and only when there is a field for every
    // band; otherwise nothing changes.
    const int32_t c = SettingNumber(fields[1], INT32_MIN, INT32_MAX, 0);
    if (c < 2 || c > 50 || fields.size() < static_cast<size_t>(c) + 2) return;
    // Recalling replaces the whole band model; BandStop gets indexes 0..c, all passing to begin
    // with.
    BandLevels = LongList(c);
    BandStop.assign(static_cast<size_t>(c) + 1, false);
    for (int32_t i = 1; i <= c; ++i) {
        const std::string& f = fields[static_cast<size_t>(i) + 1];
        // In band-pass mode a band is stopped only when its field reads exactly 1.
        if (InEqualizerMode()) BandLevels[i] = SettingNumber(f, INT32_MIN, INT32_MAX, 0);
        else BandStop[static_cast<size_t>(i)] = SettingDouble(f, -DBL_MAX, DBL_MAX, 0.0) == 1.0;
    }
    // The count box, the frequencies and the picture follow the recalled count, and both previews
    // are made stale because the count may differ.
    NoofBand_Txt->setText(QString::number(c));
    BandsChanged();
    DrawPicture();
    BandsPrepared = WholePrepared = false;
}

void EqlizFrm::DeleteSet(int32_t Slot) {
    if (Slot < 1 || Slot > SetSlots) return;
    // Writing "-" frees the slot, which is the marker SaveSet and RebuildSetMenus look for.
    StoreSetting("EffectsEq", SetKey(Slot), "-");
    RebuildSetMenus();
}

void EqlizFrm::RebuildSetMenus() {
    // Both submenus are built afresh from the settings file each time.
    for (QMenu* m : {EqalizRecallMother, EqalizDeleteMother}) m->clear();
    // The disabled "[None]" entry stays first in each list, so stored sets start at index 1; it is
    // shown only when no set is stored.
    EqalizRecalSet.assign(1, EqalizRecallMother->addAction("[None]"));
    EqalizDeleteSet.assign(1, EqalizDeleteMother->addAction("[None]"));
    EqalizRecalSet[0]->setObjectName("EqalizRecalSet0");
    EqalizDeleteSet[0]->setObjectName("EqalizDeleteSet0");
    for (QAction* a : {EqalizRecalSet[0], EqalizDeleteSet[0]}) a->setEnabled(false);
    for (int32_t n = 1; n <= SetSlots; ++n) {
        const std::string value = SettingText("EffectsEq", SetKey(n), "-");
        if (value == "-") continue;
        // A set's menu caption is the text before its first comma.
        const QString name = QString::fromStdString(Split(value, ",")[0]);
        QAction* r = EqalizRecallMother->addAction(name);
        QAction* d = EqalizDeleteMother->addAction(name);
        // The data holds the settings slot, while object names count entries in order, so gaps
        // between slots do not show in the names.
        r->setData(n);
        d->setData(n);
        r->setObjectName(QString("EqalizRecalSet%1").arg(EqalizRecalSet.size()));
        d->setObjectName(QString("EqalizDeleteSet%1").arg(EqalizDeleteSet.size()));
        connect(r, &QAction::triggered, this, [this, n] { RecallSet(n); });
        connect(d, &QAction::triggered, this, [this, n] { DeleteSet(n); });
        EqalizRecalSet.push_back(r);
        EqalizDeleteSet.push_back(d);
    }
    const bool any = EqalizRecalSet.size() > 1;
    EqalizRecalSet[0]->setVisible(!any);
    EqalizDeleteSet[0]->setVisible(!any);
    // In band-pass mode only the sets apply.
    for (QAction* a : {EqalizSetFromMotherMnu->menuAction(), EqalizReverseMnu, EqalizInvertMnu, EqalizAllZeroMnu})
        a->setVisible(InEqualizerMode());
}

} // namespace zv
