/*
 * Keeps a duration box and a sample-count box in step through the current file's sample rate. Two
 * reused windows are built on this: Change Size shows the file's present size and takes a new one,
 * and Enter Frequency has an end value that follows the start unless two values are asked for.
 * Each box's change handler converts into the other box with a flag raised. The other box's
 * handler sees that flag and returns at once, so one edit does not bounce back and forth.
 */
#include "dsp/ui/EntDurFrm.h"
#include "app/AppGlobals.h"
#include "app/TimeText.h"
#include "platform/CommandTrap.h"
#include "platform/VbNum.h"
#include "storage/FileRecords.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zv {

int32_t CurrentFileRate() {
    FileRecord* r = FileRecordAt(CurrentFile);
    // 0 when the current file's record is free or has no memo; the linked boxes then do not
    // convert.
    return r && !r->IsFree && r->FileMemo ? r->FileMemo->WavFmtFreq : 0;
}

int32_t DurationTextToSamples(const std::string& text, int32_t rate) {
    // 1.5 seconds at 44100 Hz gives 66150 samples, rounded by CLng.
    return CLng(double(TimeTextToSeconds(text)) * rate);
}

std::string SamplesToDurationText(double samples, int32_t rate) {
    // 66150 samples at 44100 Hz give 1.5 seconds; the division is done in double and narrowed to
    // float for the text.
    return SecondsToTimeText(static_cast<float>(samples / rate));
}

namespace {

// Runs one box's conversion with the other box's flag up; a conversion that
// fails names its error (titled with the program's name) and leaves the flag down.
template <class F>
void Converting(bool& flag, F&& write) {
    // The flag passed in is the other box's, so the setText in write triggers that box's handler,
    // which sees the flag and returns.
    flag = true;
    TrapCommand({}, write);
    // Lowered once TrapCommand returns, whether write finished or failed.
    flag = false;
}

} // namespace

void LinkDurationAndSamples(QLineEdit* dur, QLineEdit* smp, bool& WaiteForUpdateDur, bool& WaiteForUpdateSamp) {
    // The flags are captured by reference, so they must outlive both connections; each connection
    // uses its own box as context and ends with it.
    QObject::connect(dur, &QLineEdit::textChanged, dur, [dur, smp, &WaiteForUpdateDur, &WaiteForUpdateSamp] {
        const int32_t rate = CurrentFileRate();
        // The rate is read on every edit, so a change of current file changes the conversion
        // without linking again.
        if (WaiteForUpdateDur || rate <= 0) return;
        Converting(WaiteForUpdateSamp, [&] {
            smp->setText(QString::fromStdString(NumText(DurationTextToSamples(dur->text().toStdString(), rate))));
        });
    });
    QObject::connect(smp, &QLineEdit::textChanged, smp, [dur, smp, &WaiteForUpdateDur, &WaiteForUpdateSamp] {
        const int32_t rate = CurrentFileRate();
        if (WaiteForUpdateSamp || rate <= 0) return;
        Converting(WaiteForUpdateDur, [&] {
            dur->setText(QString::fromStdString(SamplesToDurationText(Val(smp->text().toStdString()), rate)));
        });
    });
}

void EndFollowsStart(QLineEdit* start, QLineEdit* end, const QCheckBox* useTwo) {
    // One value serves as start and end.
    if (!useTwo->isChecked()) end->setText(start->text());
}

void UseTwoClicked(QLineEdit* start, QLineEdit* end, const QCheckBox* useTwo) {
    const bool two = useTwo->isChecked();
    // Unchecking copies the start into the end at once, so the single value serves both.
    end->setEnabled(two);
    if (!two) end->setText(start->text());
}

// ---- EntDurFrm ---------------------------------------------------------------------------

EntDurFrm::EntDurFrm(QWidget* parent) : DurationEntryForm(parent) {
    setObjectName("EntDurFrm");
    setWindowTitle(" Change Size");
    PromptLbl = NamedLabel("Enter New Size:", "PromptLbl");
    RefSizeLbl = NamedLabel("Current File Size:", "RefSizeLbl");
    CurSizeDurLbl = NamedLabel("", "CurSizeDurLbl");
    CurSizeSmpLbl = NamedLabel("", "CurSizeSmpLbl");
    const char* captions[4] = {"Enter duration or samples", "Duration:", "No of Samples:", "(hh:mm:ss or seconds)"};
    for (int i = 0; i < 4; ++i) Label1[static_cast<size_t>(i)] = NamedLabel(captions[i]);
    EnterDurTxt = NamedBox("", "EnterDurTxt");
    EnterSmpTxt = NamedBox("", "EnterSmpTxt");
    MakeButtons("OK", "Cancel", nullptr);

    auto* grid = new QGridLayout;
    grid->addWidget(Label1[1], 0, 1);
    grid->addWidget(Label1[2], 0, 2);
    grid->addWidget(RefSizeLbl, 1, 0);
    grid->addWidget(CurSizeDurLbl, 1, 1);
    grid->addWidget(CurSizeSmpLbl, 1, 2);
    grid->addWidget(PromptLbl, 2, 0);
    grid->addWidget(EnterDurTxt, 2, 1);
    grid->addWidget(EnterSmpTxt, 2, 2);
    grid->addWidget(Label1[3], 3, 1);
    auto* box = new QVBoxLayout(this);
    box->addWidget(Label1[0]);
    box->addLayout(grid);
    box->addLayout(ButtonRow(true));

    LinkDurationAndSamples(EnterDurTxt, EnterSmpTxt, WaiteForUpdateDur, WaiteForUpdateSamp);
    ClearStatusOver({RefSizeLbl});
}

void EntDurFrm::ShowReference(int32_t samples, int32_t rate) {
    CurSizeDurLbl->setText(QString::fromStdString(SamplesToDurationText(samples, rate)));
    CurSizeSmpLbl->setText(QString::fromStdString(NumText(samples)));
}

void EntDurFrm::ShowStart(int32_t samples, int32_t rate) {
    // Both flags are up, so neither handler converts: the two texts come from the same sample
    // count, not one rounded from the other.
    WaiteForUpdateDur = WaiteForUpdateSamp = true;
    EnterDurTxt->setText(QString::fromStdString(SamplesToDurationText(samples, rate)));
    EnterSmpTxt->setText(QString::fromStdString(NumText(samples)));
    WaiteForUpdateDur = WaiteForUpdateSamp = false;
}

// Read from the samples box, which every duration edit has already been converted into.
int32_t EntDurFrm::EnteredSamples() const { return CLngClamp(Val(EnterSmpTxt->text().toStdString())); }

EntDurFrm& EntDurForm() {
    // Made on the first call and never deleted, so one window is reused and keeps its texts
    // between showings.
    static EntDurFrm* form = new EntDurFrm;
    return *form;
}

// ---- EntFrqFrm -----------------------------------------------------------------------------

EntFrqFrm::EntFrqFrm(QWidget* parent) : EntryForm(parent) {
    setObjectName("EntFrqFrm");
    setWindowTitle(" Enter Frequency");
    EnterFrqTxt[1] = NamedBox("", "EnterFrqTxt1");
    EnterFrqTxt[2] = NamedBox("", "EnterFrqTxt2");
    UseTwoChk = new QCheckBox("Use Two Values");
    UseTwoChk->setObjectName("UseTwoChk");
    StaEndLbl[0] = NamedLabel("Start:");
    StaEndLbl[1] = NamedLabel("End:");
    MakeButtons();

    auto* grid = new QGridLayout;
    grid->addWidget(NamedLabel("Frequency (Hz):"), 0, 0, 1, 2);
    grid->addWidget(StaEndLbl[0], 1, 0);
    grid->addWidget(EnterFrqTxt[1], 1, 1);
    grid->addWidget(StaEndLbl[1], 2, 0);
    grid->addWidget(EnterFrqTxt[2], 2, 1);
    grid->addWidget(NamedLabel("(2 to 20000 Hz)"), 3, 1);
    grid->addWidget(UseTwoChk, 4, 0, 1, 2);
    auto* box = new QVBoxLayout(this);
    box->addLayout(grid);
    box->addLayout(ButtonRow());

    // A change in either box copies the start into the end while only one value is used; the index
    // is ignored.
    for (int i = 1; i <= 2; ++i)
        connect(EnterFrqTxt[static_cast<size_t>(i)], &QLineEdit::textChanged, this, [this, i] { EnterFrqTxt_Change(i); });
    connect(UseTwoChk, &QCheckBox::clicked, this, &EntFrqFrm::UseTwoChk_Click);
    ClearStatusOver({HelpBtn});
}

void EntFrqFrm::EnterFrqTxt_Change(int) { EndFollowsStart(EnterFrqTxt[1], EnterFrqTxt[2], UseTwoChk); }

void EntFrqFrm::UseTwoChk_Click() { UseTwoClicked(EnterFrqTxt[1], EnterFrqTxt[2], UseTwoChk); }

EntFrqFrm& EntFrqForm() {
    static EntFrqFrm* form = new EntFrqFrm;
    return *form;
}

} // namespace zv
