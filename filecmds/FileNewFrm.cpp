/*
 * Builds the window that asks for a new file's duration, resolution, channels and sample rate. The
 * sample-rate list carries each rate in Hz as item data, with -1 for "Other". Choosing a rate
 * copies it into the box below the list, or a prompt when it is "Other". The constructor sets no
 * starting option, row or text.
 */
#include "filecmds/FileNewFrm.h"
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <tuple>

namespace zv {

namespace {
// A frame of two option buttons, one above the other.
QGroupBox* OptionFrame(const char* title, QWidget* parent, QRadioButton*& first, const char* firstName,
                       const char* firstCaption, QRadioButton*& second, const char* secondName,
                       const char* secondCaption) {
    auto* frame = new QGroupBox(title, parent);
    auto* column = new QVBoxLayout(frame);
    // Each tuple holds the address of one of the caller's pointers, so the new buttons land in the
    // caller's fields. Radio buttons are auto-exclusive within their parent, so the two in a frame
    // exclude each other but not those of another frame.
    for (auto [button, name, caption] : {std::tuple{&first, firstName, firstCaption},
                                         std::tuple{&second, secondName, secondCaption}}) {
        *button = new QRadioButton(caption, frame);
        (*button)->setObjectName(name);
        column->addWidget(*button);
    }
    return frame;
}
} // namespace

FileNewFrm::FileNewFrm(QWidget* parent) : EntryForm(parent) {
    HelpContextID = 270;
    setObjectName("FileNewFrm");
    setWindowTitle(" Create New Wave File");

    auto* duration = new QGroupBox("Duration:", this);
    DurationTxt = new QLineEdit(duration);
    DurationTxt->setObjectName("DurationTxt");
    Label1 = new QLabel("in Seconds or mm:ss", duration);
    auto* durationRow = new QHBoxLayout(duration);
    durationRow->addWidget(DurationTxt);
    durationRow->addWidget(Label1);

    QGroupBox* resolution =
        OptionFrame("Resolution:", this, Bits8Opn, "Bits8Opn", "8-bit", Bits16Opn, "Bits16Opn", "16-bit");
    QGroupBox* channels = OptionFrame("Channels:", this, MonoOpn, "MonoOpn", "Mono", StereoOpn, "StereoOpn", "Stereo");

    auto* rate = new QGroupBox("Sample Rate:", this);
    SampleRateLst = new QListWidget(rate);
    SampleRateLst->setObjectName("SampleRateLst");
    // The table's order is the list's row order. ItemData turns a row back into its rate; -1 marks
    // "Other".
    const struct {
        const char* text;
        int32_t rate;
    } rates[] = {{"11025 Hz", 11025}, {"22050 Hz", 22050}, {"44100 Hz", 44100}, {"8000 Hz", 8000},
                 {"12000 Hz", 12000}, {"16000 Hz", 16000}, {"24000 Hz", 24000}, {"32000 Hz", 32000},
                 {"48000 Hz", 48000}, {"Other Hz", -1}};
    for (const auto& r : rates) {
        auto* item = new QListWidgetItem(r.text, SampleRateLst);
        item->setData(Qt::UserRole, r.rate);
    }
    UserSampleRateTxt = new QLineEdit(rate);
    UserSampleRateTxt->setObjectName("UserSampleRateTxt");
    auto* rateCol = new QVBoxLayout(rate);
    rateCol->addWidget(SampleRateLst);
    rateCol->addWidget(UserSampleRateTxt);
    // currentRowChanged also fires when the row is set from code, so setting a row fills the rate
    // box too.
    connect(SampleRateLst, &QListWidget::currentRowChanged, this, [this] { SampleRateLst_Click(); });

    MakeButtons();

    auto* left = new QVBoxLayout;
    left->addWidget(duration);
    left->addWidget(resolution);
    left->addWidget(channels);
    left->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(rate);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(ButtonRow(true));
}

int32_t FileNewFrm::ItemData(int Index) const {
    QListWidgetItem* item = SampleRateLst->item(Index);
    // A row that does not exist, such as -1 when no row is current, gives 0.
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

void FileNewFrm::SetItemData(int Index, int32_t Rate) {
    // An index with no item is ignored.
    if (QListWidgetItem* item = SampleRateLst->item(Index)) item->setData(Qt::UserRole, Rate);
}

void FileNewFrm::SampleRateLst_Click() {
    const int32_t rate = ItemData(SampleRateLst->currentRow());
    // For example, the row "22050 Hz" puts "22050" in the box, and "Other Hz" puts the prompt
    // there.
    UserSampleRateTxt->setText(rate == -1 ? QString("Enter value here") : QString::number(rate));
}

} // namespace zv
