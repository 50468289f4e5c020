/*
 * Builds the dialog for typing both ends of a selection. It lays out a grid with a duration box
 * and a sample-count box for each end, and labels showing the current file size. A prompt line
 * sits above the grid and the button row below it. Each row's two boxes are linked through the
 * base form, so editing one updates the other. One instance serves the whole run.
 */
#include "view/EntStEndFrm.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zv {

EntStEndFrm::EntStEndFrm(QWidget* parent) : DurationEntryForm(parent) {
    HelpContextID = SelectingHelpTopic;
    setObjectName("EntStEndFrm");
    setWindowTitle(" Enter Start/End Positions");
    Promptlbl = NamedLabel("Start Select Position:", "Promptlbl");
    Label1 = NamedLabel("End Select Position:", "Label1");
    Durationlbl = NamedLabel("Duration:", "Durationlbl");
    Label2 = NamedLabel("[hh:mm:ss or seconds]", "Label2");
    EnterSampleslbl = NamedLabel("No of Samples:", "EnterSampleslbl");
    Label4 = NamedLabel("Enter duration or samples", "Label4");
    RefSizelbl = NamedLabel("Current File Size::", "RefSizelbl");
    CurSizeDurLbl = NamedLabel("0000000", "CurSizeDurLbl");
    CurSizeSmpLbl = NamedLabel("0000000", "CurSizeSmpLbl");
    EnterDur1Txt = NamedBox("0000000", "EnterDur1Txt");
    EnterSmp1Txt = NamedBox("000", "EnterSmp1Txt");
    EnterDur2Txt = NamedBox("0000000", "EnterDur2Txt");
    EnterSmp2Txt = NamedBox("000", "EnterSmp2Txt");
    MakeButtons();

    auto* grid = new QGridLayout;
    grid->addWidget(Durationlbl, 0, 1);
    grid->addWidget(EnterSampleslbl, 0, 2);
    grid->addWidget(Promptlbl, 1, 0);
    grid->addWidget(EnterDur1Txt, 1, 1);
    grid->addWidget(EnterSmp1Txt, 1, 2);
    grid->addWidget(Label1, 2, 0);
    grid->addWidget(EnterDur2Txt, 2, 1);
    grid->addWidget(EnterSmp2Txt, 2, 2);
    grid->addWidget(Label2, 3, 1);
    grid->addWidget(RefSizelbl, 4, 0);
    grid->addWidget(CurSizeDurLbl, 4, 1);
    grid->addWidget(CurSizeSmpLbl, 4, 2);
    auto* box = new QVBoxLayout(this);
    box->addWidget(Label4);
    box->addLayout(grid);
    box->addLayout(ButtonRow(true));

    // Both rows are linked with the same two wait flags of the base form.
    LinkDurationAndSamples(EnterDur1Txt, EnterSmp1Txt, WaiteForUpdateDur, WaiteForUpdateSamp);
    LinkDurationAndSamples(EnterDur2Txt, EnterSmp2Txt, WaiteForUpdateDur, WaiteForUpdateSamp);
    // Only the file's size labels clear the status line.
    CurSizeDurLbl->installEventFilter(this);
    CurSizeSmpLbl->installEventFilter(this);
}

EntStEndFrm& EntStEndForm() {
    // Made with new, without a parent, and never deleted. Every later call gets the same window,
    // and its boxes still hold whatever they held at the last use.
    static EntStEndFrm* form = new EntStEndFrm;
    return *form;
}

} // namespace zv
