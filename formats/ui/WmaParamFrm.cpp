/*
 * Asks the bit rate of a WMA encoding from the rates WmaBitRateItems offers for the sampling rate
 * and channel count. AskWmaParamsWindow fills the Current fields. InitilizeForm lists the rates,
 * each item holding its bit/s value, proposes one, and shows a note when an offered rate cannot be
 * made. OkBtn_Click takes the selected item's value and closes, while Cancel leaves the caller's
 * rate unchanged.
 */
#include "formats/ui/WmaParamFrm.h"
#include "formats/WmaWriteMod.h"
#include "platform/qt/Named.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace zv {

WmaParamFrm::WmaParamFrm(QWidget* parent) : EntryForm(parent) {
    HelpContextID = 680;
    setObjectName("WmaParamFrm");
    setWindowTitle(" Select Wma Compressing Parameters");

    CurFreqLbl = Named<QLabel>("CurFreqLbl", "Current Sampling rate:");
    CurChnLbl = Named<QLabel>("CurChnLbl", "Current Channel:");
    auto* label1 = new QLabel("Supported Bit Rates");
    label1->setObjectName("Label1");
    auto* label2 = new QLabel(
        "Supported bit rate (for the current sampling rate and channel) are shown here. Please select one.");
    label2->setObjectName("Label2");
    label2->setWordWrap(true);
    BitRateList = Named<QListWidget>("BitRateList");
    BitRateList->setSelectionMode(QAbstractItemView::SingleSelection);
    EncodedRateLbl = Named<QLabel>("EncodedRateLbl");
    EncodedRateLbl->setWordWrap(true);
    EncodedRateLbl->hide();

    MakeButtons("Ok");

    auto* all = new QVBoxLayout(this);
    for (QWidget* w : {static_cast<QWidget*>(CurFreqLbl), static_cast<QWidget*>(CurChnLbl),
                       static_cast<QWidget*>(label1), static_cast<QWidget*>(BitRateList),
                       static_cast<QWidget*>(EncodedRateLbl), static_cast<QWidget*>(label2)})
        all->addWidget(w);
    all->addLayout(ButtonRow(true));
}

void WmaParamFrm::InitilizeForm() {
    CurFreqLbl->setText("Current Sampling rate: " + QString::number(CurrentFreq));
    // Any other channel count keeps the bare "Current Channel:" label.
    if (CurrentChannel == 1 || CurrentChannel == 2)
        CurChnLbl->setText(QString("Current Channel: ") + (CurrentChannel == 1 ? "Mono" : "Stereo"));
    BitRateList->clear();
    auto items = WmaBitRateItems(CurrentChannel, CurrentFreq);
    for (const auto& it : items) {
        auto* item = new QListWidgetItem(QString::fromStdString(it.Text), BitRateList);
        // The shown text is only for the user; the rate handed back comes from this stored bit/s
        // value.
        item->setData(Qt::UserRole, it.Bps);
    }
    // Said only where a rate offered cannot be made as chosen: the same
    // whatever is selected, so the window keeps its size.
    const bool below = std::any_of(items.begin(), items.end(),
                                   [](const WmaBitRateItem& it) { return WmaEncodedBitRate(it.Bps) != it.Bps; });
    // The note gives the lowest rate in kbit/s; the integer division by 1000 drops any remainder.
    const QString lowest = QString::number(WmaLowestBitRate / 1000) + " kbit/s";
    EncodedRateLbl->setText(below ? "The encoder makes no less than " + lowest + ": a rate below that gives a file at " +
                                        lowest + ", the nearest it can."
                                  : QString());
    EncodedRateLbl->setVisible(below);
    // A negative result leaves no row chosen and CurrentBitRate as passed in, so OK does nothing
    // until the user picks a row.
    int sel = WmaProposedItem(items, CurrentBitRate);
    if (sel >= 0) {
        BitRateList->setCurrentRow(sel);
        // CurrentBitRate now follows the proposed row, even when the incoming rate was not among
        // those offered.
        CurrentBitRate = items[static_cast<size_t>(sel)].Bps;
    }
}

// With nothing to choose the window stays open; Cancel leaves it.
void WmaParamFrm::OkBtn_Click() {
    QListWidgetItem* item = BitRateList->currentItem();
    // The item must be both current and selected, since a current row can have its selection
    // cleared.
    if (!item || !item->isSelected()) return;
    CurrentBitRate = item->data(Qt::UserRole).toInt();
    // CloseOk stands in for the base OK step, which this override never calls.
    CloseOk();
}

bool AskWmaParamsWindow(int32_t Freq, int32_t Channels, int32_t& BitRate) {
    WmaParamFrm f;
    f.CurrentBitRate = BitRate;
    f.CurrentChannel = Channels;
    f.CurrentFreq = Freq;
    f.InitilizeForm();
    if (!f.Ask()) return false;
    BitRate = f.CurrentBitRate;
    return true;
}

} // namespace zv
