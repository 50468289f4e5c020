/*
 * Asks the sample format of a headerless file and returns it to the RAW reader as a
 * RawFormatChoice. One window lives for the run. LoadRawFrmInstance creates it at first use and
 * ties its deletion to the application's quit, and AskRawFormat shows it and reads Choice on OK. A
 * window closed through its close box is marked unloaded, so AskRawFormat deletes it and the next
 * call builds a fresh one.
 */
#include "formats/ui/LoadRawFrm.h"
#include "platform/Dialogs.h"
#include "platform/VbNum.h"
#include "formats/OpenAudioMod.h"
#include "platform/qt/Named.h"
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zv {

namespace {
// Kept for the run; never deleted by a static destructor, which would run after
// the application object is gone.
LoadRawFrm* g_form = nullptr;

// Deletes the window and clears the pointer, so LoadRawFrmInstance builds a new one on its next
// call.
void DropForm() {
    delete g_form;
    g_form = nullptr;
}

QRadioButton* Option(const char* name, const char* caption) {
    auto* r = new QRadioButton(QString::fromUtf8(caption));
    r->setObjectName(name);
    return r;
}
QLabel* Text(const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text));
    l->setWordWrap(true);
    return l;
}
} // namespace

LoadRawFrm::LoadRawFrm(QWidget* parent) : EntryForm(parent) {
    HelpContextID = 330;
    setObjectName("LoadRawFrm");
    setWindowTitle(" Choose format for loading a Raw/Snd/Binary file");

    auto* freq = new QGroupBox("Sampling rate:");
    auto* freqBox = new QGridLayout(freq);
    FmtFreqOpn[0] = Option("FmtFreqOpn0", "11,025 Hz");
    FmtFreqOpn[1] = Option("FmtFreqOpn1", "22,050 Hz");
    FmtFreqOpn[2] = Option("FmtFreqOpn2", "44,100 Hz");
    FmtFreqOpn[3] = Option("FmtFreqOpn3", "Other Hz");
    // The fourth option stays hidden until FmtFreqOthBtn_Click takes a rate that matches none of
    // the three presets.
    FmtFreqOpn[3]->setVisible(false);
    FmtFreqOthBtn = Named<QPushButton>("FmtFreqOthBtn", "Other");
    for (int i = 0; i < 4; ++i) freqBox->addWidget(FmtFreqOpn[i], i, 0);
    freqBox->addWidget(FmtFreqOthBtn, 3, 1);
    FmtFreqOpn[2]->setChecked(true);

    auto* bits = new QGroupBox("Bits per sample:");
    auto* bitsBox = new QVBoxLayout(bits);
    // The bits and channel arrays use only indexes 1 and 2, and index 0 stays null; for channels
    // the index equals the channel count.
    FmtBitsOpn[2] = Option("FmtBitsOpn2", "16 Bits");
    FmtBitsOpn[1] = Option("FmtBitsOpn1", " 8 Bits");
    bitsBox->addWidget(FmtBitsOpn[2]);
    bitsBox->addWidget(FmtBitsOpn[1]);
    FmtBitsOpn[2]->setChecked(true);

    auto* chn = new QGroupBox("Channel:");
    auto* chnBox = new QVBoxLayout(chn);
    FmtChnOpn[2] = Option("FmtChnOpn2", "Stereo");
    FmtChnOpn[1] = Option("FmtChnOpn1", "Mono");
    chnBox->addWidget(FmtChnOpn[2]);
    chnBox->addWidget(FmtChnOpn[1]);
    FmtChnOpn[2]->setChecked(true);

    DataOffsetCmb = Named<QComboBox>("DataOffsetCmb");
    DataOffsetCmb->addItems({"No Offset", "Offset 1 byte", "Offset 2 bytes", "Offset 3 bytes"});
    DataOffsetCmb->setCurrentIndex(0);

    MakeButtons();

    auto* groups = new QHBoxLayout;
    groups->addWidget(freq);
    groups->addWidget(bits);
    groups->addWidget(chn);
    auto* offset = new QHBoxLayout;
    offset->addWidget(new QLabel("Data read offset:"));
    offset->addWidget(DataOffsetCmb);
    auto* box = new QVBoxLayout(this);
    box->addWidget(Text("Since there is no header in this file, you need to choose the format for this file."));
    box->addLayout(groups);
    box->addLayout(offset);
    box->addWidget(Text("Data read offset can be zero in case of normal raw/snd audio file. But if you are trying to "
                        "load other (any binary) file as audio file, you can play with read offset to look for audio "
                        "data."));
    box->addLayout(ButtonRow());

    connect(FmtFreqOthBtn, &QPushButton::clicked, this, &LoadRawFrm::FmtFreqOthBtn_Click);
}

void LoadRawFrm::FmtFreqOthBtn_Click() {
    // The input box proposes the last rate entered, or 44100 the first time.
    if (OtherFreqEntered == 0) OtherFreqEntered = 44100;
    std::optional<std::string> a =
        InputBox("Enter the other frequency (Hz) for sampling rate", "Sampling rate", NumText(OtherFreqEntered));
    if (!a || a->empty()) return;
    int32_t rate = ValLng(*a);
    // An out-of-range entry leaves both OtherFreqEntered and the checked option as they were.
    if (rate < 1000 || rate > 200000) {
        MsgBox("Invalid entry\r\nPlease enter in this range: 1000 ~ 200000 Hz", vbOKOnly);
        return;
    }
    OtherFreqEntered = rate;
    // A rate equal to a preset checks that preset: 22050 checks the 22,050 option. A rate like
    // 8000 relabels the fourth option "8,000 Hz", shows it and checks it.
    int opt = rate == 11025 ? 0 : rate == 22050 ? 1 : rate == 44100 ? 2 : 3;
    if (opt == 3) {
        FmtFreqOpn[3]->setText(QString::fromStdString(Format(rate, "#,##0") + " Hz"));
        FmtFreqOpn[3]->setVisible(true);
    }
    FmtFreqOpn[opt]->setChecked(true);
}

RawFormatChoice LoadRawFrm::Choice() const {
    static const int32_t rates[3] = {11025, 22050, 44100};
    RawFormatChoice c;
    c.Rate = OtherFreqEntered;
    // OtherFreqEntered becomes the rate only when none of the three presets is checked, that is,
    // when the fourth option is.
    for (int i = 0; i < 3; ++i)
        if (FmtFreqOpn[i]->isChecked()) c.Rate = rates[i];
    c.Channels = FmtChnOpn[2]->isChecked() ? 2 : 1;
    c.Bits = FmtBitsOpn[2]->isChecked() ? 16 : 8;
    // The combo lists offsets 0 to 3, so StartPos runs from 1 to 4: "Offset 2 bytes", at index 2,
    // gives 3.
    c.StartPos = DataOffsetCmb->currentIndex() + 1;
    return c;
}

void LoadRawFrm::closeEvent(QCloseEvent* e) {
    // The close box unloads the window: the next use starts afresh.
    unloaded_ = true;
    EntryForm::closeEvent(e);
}

LoadRawFrm& LoadRawFrmInstance() {
    if (!g_form) {
        g_form = new LoadRawFrm();
        // Keeps the quit hook to one connection. Without an application object none is made, and a
        // later creation tries again.
        static bool hooked = false;
        QCoreApplication* app = QCoreApplication::instance();
        if (app && !hooked) {
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { DropForm(); });
            hooked = true;
        }
    }
    return *g_form;
}

bool AskRawFormat(RawFormatChoice& choice) {
    LoadRawFrm& f = LoadRawFrmInstance();
    bool ok = f.Ask();
    if (ok) choice = f.Choice();
    // A window closed by its close box is deleted here. After OK or Cancel it stays, keeping its
    // choices for the next file.
    if (f.Unloaded()) DropForm();
    return ok;
}

} // namespace zv
