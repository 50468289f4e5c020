/*
 * Builds the Lap window: two option frames, for the selection kind (three options) and the
 * transition style (two), each with a picture redrawn for the option just chosen. Stored indexes
 * from section Lap pick the starting options; SelcChoice and TransChoice report the ticked
 * options, and Form_Unload writes them back, 0 where none is ticked.
 */
#include "dsp/ui/LapFrm.h"
#include "app/Settings.h"
#include "dsp/ui/ChoicePictures.h"
#include "platform/qt/PictureBox.h"
#include "platform/VbNum.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zv {

namespace {

// A stored option index: its leading number, halves to even; out of range gives 0.
int32_t StoredIndex(const char* key, int32_t upper) {
    // For SelOpn the bound is 2, so a stored "1" picks the second option and a stored "7" falls
    // back to 0.
    return ReadSettingNumber("Lap", key, "0", 0, upper, 0);
}

// At most one button per frame can be ticked, since the buttons of one frame share a parent and
// radio buttons are exclusive by default; the first ticked index is returned.
template <size_t N>
int32_t Chosen(const std::array<QRadioButton*, N>& opts) {
    for (size_t i = 0; i < N; ++i)
        if (opts[i]->isChecked()) return static_cast<int32_t>(i);
    return -1;
}

// A frame of options with its picture beside them, drawn again on every choice.
template <size_t N>
QGroupBox* OptionFrame(const char* title, const char* name, const char* optName, const char* const (&texts)[N],
                       std::array<QRadioButton*, N>& opts, PictureBox*& pic, const char* picName,
                       void (*draw)(PictureBox&, int32_t)) {
    auto* frame = new QGroupBox(QString::fromUtf8(title));
    frame->setObjectName(name);
    auto* row = new QHBoxLayout(frame);
    auto* col = new QVBoxLayout;
    for (size_t i = 0; i < N; ++i) {
        // Parenting to the frame makes each frame its own exclusive group, so a selection option
        // and a transition option can both be ticked.
        opts[i] = new QRadioButton(QString::fromUtf8(texts[i]), frame);
        opts[i]->setObjectName(QString(optName) + QString::number(i));
        col->addWidget(opts[i]);
    }
    row->addLayout(col, 1);
    pic = new PictureBox(frame);
    pic->setObjectName(picName);
    pic->setFixedSize(190, 64);
    row->addWidget(pic, 0, Qt::AlignVCenter);
    for (size_t i = 0; i < N; ++i)
        QObject::connect(opts[i], &QRadioButton::toggled, pic, [i, pic, draw](bool on) {
            if (on) draw(*pic, static_cast<int32_t>(i));
        });
    return frame;
}

} // namespace

LapFrm::LapFrm(QWidget* parent) : EntryForm(parent) {
    setObjectName("LapFrm");
    setWindowTitle(" Lap (Cut and overlap)");
    HelpContextID = 620;
    const char* const sel[3] = {"Current selection is both (cut in the middle)",
                                "Current selection is the first part (cut at the end of it)",
                                "Current selection is second part  (cut at the start)"};
    const char* const trans[2] = {"Smooth transition (fade out and fade in)", "Simple overlap"};
    SelcFrame = OptionFrame("Current Selection type:", "SelcFrame", "SelcOpn", sel, SelcOpn, SelcPic, "SelcPic",
                            DrawLapSelection);
    TransFrame = OptionFrame("Transition style", "TransFrame", "TransOpn", trans, TransOpn, TransPic, "TransPic",
                             DrawLapTransition);
    MakeButtons();
    OKBtn = OkBtn;
    OKBtn->setObjectName("OKBtn");
    auto* box = new QVBoxLayout(this);
    box->addWidget(SelcFrame);
    box->addWidget(TransFrame);
    box->addLayout(ButtonRow(true));
    // Ticking after OptionFrame has made the connections fires toggled, so each picture is drawn
    // for its stored option at load; the index is in range, so the cast cannot pick a missing
    // button.
    SelcOpn[static_cast<size_t>(StoredIndex("SelOpn", 2))]->setChecked(true);
    TransOpn[static_cast<size_t>(StoredIndex("TransOpn", 1))]->setChecked(true);
    ClearStatusOver({HelpBtn});
}

LapFrm::~LapFrm() = default;

int32_t LapFrm::SelcChoice() const { return Chosen(SelcOpn); }
int32_t LapFrm::TransChoice() const { return Chosen(TransOpn); }

void LapFrm::Form_Unload() {
    // std::max turns -1 (nothing ticked) into 0, so a valid index is always stored.
    WriteSetting("Lap", "SelOpn", NumText(std::max(SelcChoice(), 0)));
    WriteSetting("Lap", "TransOpn", NumText(std::max(TransChoice(), 0)));
}

} // namespace zv
