/*
 * Builds the Insert Silence window: a length pair of boxes (duration, samples), a repeat group
 * with its own pair plus a repeat count, and labels for the file's size. Each pair is joined by
 * LinkDurationAndSamples, both pairs sharing the form's two Waite flags. The caller runs
 * ShowFileSize and ShowStart, which hold both flags up while writing so no box rewrites its
 * partner, and after OK reads the sample boxes with WholeValue. RepeatChk_Click enables the repeat
 * group only while the tick is set.
 */
#include "dsp/ui/InstSilenFrm.h"
#include "platform/VbNum.h"
#include "platform/qt/Named.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zv {

InstSilenFrm::InstSilenFrm(QWidget* parent) : DurationEntryForm(parent) {
    setObjectName("InstSilenFrm");
    setWindowTitle(" Insert Silence");
    HelpContextID = 640;
    EnterDurTxt = NamedBox("", "EnterDurTxt");
    EnterSmpTxt = NamedBox("", "EnterSmpTxt");
    RepeatDurTxt = NamedBox("", "RepeatDurTxt");
    RepeatSmpTxt = NamedBox("", "RepeatSmpTxt");
    RepeatTimesTxt = NamedBox("", "RepeatTimesTxt");
    RepeatChk = Named<QCheckBox>("RepeatChk", "Repeat Insert at fixed intervals:");
    const char* rpt[4] = {"Interval duration:", "(hh:mm:ss or seconds)", "No of Samples:", "Number of repeats:"};
    // Object names become "RptLabel10" to "RptLabel13"; all four labels are enabled and disabled
    // with the repeat tick.
    for (size_t i = 0; i < 4; ++i) RptLabel1[i] = NamedLabel(rpt[i], ("RptLabel1" + std::to_string(i)).c_str());
    CurSizeDurLbl = NamedLabel("", "CurSizeDurLbl");
    CurSizeSmpLbl = NamedLabel("", "CurSizeSmpLbl");
    MakeButtons();

    // The middle frame has no title because RepeatChk stands in its place.
    const char* titles[3] = {"Enter Length of Silence to insert:", "", "Current File Size:"};
    for (size_t i = 0; i < 3; ++i) {
        SilenFrame[i] = new QGroupBox(titles[i]);
        SilenFrame[i]->setObjectName("SilenFrame" + QString::number(i));
    }
    auto* length = new QGridLayout(SilenFrame[0]);
    length->addWidget(NamedLabel("Duration:"), 0, 0);
    length->addWidget(EnterDurTxt, 0, 1);
    length->addWidget(NamedLabel("(hh:mm:ss or seconds)"), 0, 2);
    length->addWidget(NamedLabel("No of Samples:"), 1, 0);
    length->addWidget(EnterSmpTxt, 1, 1);

    // The check box stands where the frame's title would.
    auto* repeat = new QGridLayout(SilenFrame[1]);
    repeat->addWidget(RepeatChk, 0, 0, 1, 3);
    repeat->addWidget(RptLabel1[0], 1, 0);
    repeat->addWidget(RepeatDurTxt, 1, 1);
    repeat->addWidget(RptLabel1[1], 1, 2);
    repeat->addWidget(RptLabel1[2], 2, 0);
    repeat->addWidget(RepeatSmpTxt, 2, 1);
    repeat->addWidget(RptLabel1[3], 3, 0);
    repeat->addWidget(RepeatTimesTxt, 3, 1);

    auto* size = new QHBoxLayout(SilenFrame[2]);
    size->addWidget(CurSizeDurLbl);
    size->addStretch();
    size->addWidget(CurSizeSmpLbl);

    auto* box = new QVBoxLayout(this);
    box->addWidget(NamedLabel("Enter duration or samples"));
    box->addWidget(SilenFrame[0]);
    box->addWidget(SilenFrame[1]);
    box->addWidget(SilenFrame[2]);
    box->addLayout(ButtonRow(true));

    // Both pairs share one pair of flags, so a code write raising a flag holds off the matching
    // box of either pair.
    LinkDurationAndSamples(EnterDurTxt, EnterSmpTxt, WaiteForUpdateDur, WaiteForUpdateSamp);
    LinkDurationAndSamples(RepeatDurTxt, RepeatSmpTxt, WaiteForUpdateDur, WaiteForUpdateSamp);
    connect(RepeatChk, &QCheckBox::clicked, this, &InstSilenFrm::RepeatChk_Click);
    // Run once so the repeat boxes and labels start disabled, since the tick starts unticked.
    RepeatChk_Click();
    ClearStatusOver({HelpBtn});
}

void InstSilenFrm::RepeatChk_Click() {
    const bool on = RepeatChk->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(RepeatTimesTxt), static_cast<QWidget*>(RepeatDurTxt),
                       static_cast<QWidget*>(RepeatSmpTxt)})
        w->setEnabled(on);
    // Includes the "(hh:mm:ss or seconds)" hint, so the whole repeat group greys out together.
    for (QLabel* l : RptLabel1) l->setEnabled(on);
}

void InstSilenFrm::ShowFileSize(int32_t samples, int32_t rate) {
    // Converted at the given rate; for example 88200 samples at 44100 is two seconds' worth.
    CurSizeDurLbl->setText(QString::fromStdString(SamplesToDurationText(samples, rate)));
    CurSizeSmpLbl->setText(QString::fromStdString(NumText(samples)));
}

void InstSilenFrm::ShowStart(int32_t length, int32_t interval, int32_t times, bool repeat, int32_t rate) {
    // Each setText fires textChanged; without the flags, writing a duration box would rewrite its
    // sample box through the rate conversion and could change the caller's exact count.
    WaiteForUpdateDur = WaiteForUpdateSamp = true;
    EnterDurTxt->setText(QString::fromStdString(SamplesToDurationText(length, rate)));
    EnterSmpTxt->setText(QString::fromStdString(NumText(length)));
    RepeatDurTxt->setText(QString::fromStdString(SamplesToDurationText(interval, rate)));
    RepeatSmpTxt->setText(QString::fromStdString(NumText(interval)));
    RepeatTimesTxt->setText(QString::fromStdString(NumText(times)));
    RepeatChk->setChecked(repeat);
    // setChecked does not emit clicked, so the enable state is applied by calling the handler
    // directly.
    RepeatChk_Click();
    // Lowered only after every box is written, so later typing links the pairs again.
    WaiteForUpdateDur = WaiteForUpdateSamp = false;
}

// The text goes through ValClamped, then CLngClamp makes it a whole int32; static, so the caller
// can apply it to any of the sample boxes.
int32_t InstSilenFrm::WholeValue(const QLineEdit* box) { return CLngClamp(ValClamped(box->text().toStdString())); }

} // namespace zv
