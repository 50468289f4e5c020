/*
 * Builds the echo window and keeps EchoParams in step with its six boxes. A static table gives
 * each box its label, kind, range and fallback; the boxes are bound to Effects/Echo, and
 * EchoParams is filled from what they show. Leaving a box runs EcoTxt_Validate, which either
 * writes an admitted new value and marks the preview stale or restores the last accepted value.
 * The preview takes an excerpt once, works the echo out on it with EchoParams, adds the dry signal
 * and plays the result.
 */
#include "dsp/ui/effects/EchoFrm.h"
#include "app/ProgressSeam.h"
#include "app/UserInterface.h"
#include "platform/VbNum.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zv {

namespace {

// One box: its label, its field of EchoParams and what it admits.
struct EchoBox {
    const char* Label;
    SettingKind Kind;
    double Lo;
    bool LoOpen;
    double Hi;
    const char* Fallback;   // as the box shows it
};
// Index 0 is an empty entry, so that indices 1 to 6 match the boxes, the setting's pieces and the
// cases of FieldValue and SetField.
const std::array<EchoBox, 7>& Boxes() {
    static const std::array<EchoBox, 7> b = {{
        {},
        {"First Delay: (Sec.)", SettingKind::Single, 0, true, 100, ".08"},
        {"Next Delays: (Sec)", SettingKind::Single, 0, true, 100, ".06"},
        {"No of repeats:", SettingKind::Whole, 1, false, 100, "5"},
        {"Volume Reduction: (%)", SettingKind::Whole, 1, false, 200, "80"},
        {"Delay variation: (%)", SettingKind::Whole, 0, false, 100, "10"},
        {"(Hi Fi)", SettingKind::Whole, 1, false, 200, "100"},
    }};
    return b;
}

// Reads the EchoParams field for box k; any k other than 1 to 5 reads the hi-fi percent.
double FieldValue(int k) {
    const EchoParamsType& p = EchoParams;
    switch (k) {
    case 1: return p.FirstDelay;
    case 2: return p.NextDelay;
    case 3: return p.Repeats;
    case 4: return p.VolumePercent;
    case 5: return p.DelayVariation;
    default: return p.HiFiPercent;
    }
}

// Writes v into box k's field, as float for the two delays and as a whole number for the rest; any
// k other than 1 to 5 writes the hi-fi percent.
void SetField(int k, double v) {
    EchoParamsType& p = EchoParams;
    switch (k) {
    case 1: p.FirstDelay = static_cast<float>(v); break;
    case 2: p.NextDelay = static_cast<float>(v); break;
    case 3: p.Repeats = static_cast<int32_t>(v); break;
    case 4: p.VolumePercent = static_cast<int32_t>(v); break;
    case 5: p.DelayVariation = static_cast<int32_t>(v); break;
    default: p.HiFiPercent = static_cast<int32_t>(v); break;
    }
}

// With LoOpen the low end is excluded: a first delay of 0 is refused and 0.01 admitted. A repeat
// count of 1 is admitted, because that range is closed at its low end.
bool Admitted(const EchoBox& b, double v) { return (b.LoOpen ? v > b.Lo : v >= b.Lo) && v <= b.Hi; }

QLabel* Explanation(const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text));
    l->setWordWrap(true);
    l->setMinimumWidth(300);
    return l;
}

} // namespace

EchoFrm::EchoFrm(QWidget* parent) : EntryForm(parent) {
    setObjectName("EchoFrm");
    setWindowTitle("Enter Echo Parameters:");
    HelpContextID = 540;
    for (int k = 1; k <= 6; ++k) {
        EcoTxt[k] = NamedBox("", ("EcoTxt" + std::to_string(k)).c_str());
        EcoTxt[k]->setMaximumWidth(70);
        connect(EcoTxt[k], &QLineEdit::editingFinished, this, [this, k] { EcoTxt_Validate(k); });
    }
    PreviewBtn = NamedButton("Short Preview", "PreviewBtn");
    connect(PreviewBtn, &QPushButton::clicked, this, &EchoFrm::PreviewBtn_Click);
    MakeButtons("Ok", "Cancel", "Help");

    // Rows 0 to 3 pair labels with boxes: first delay; next delays with repeats; delay variation;
    // volume reduction with hi-fi. Column 4 holds the explanations and takes the spare width.
    auto* grid = new QGridLayout;
    auto label = [](int k) { return NamedLabel(Boxes()[k].Label); };
    grid->addWidget(label(1), 0, 0);
    grid->addWidget(EcoTxt[1], 0, 1);
    grid->addWidget(label(2), 1, 0);
    grid->addWidget(EcoTxt[2], 1, 1);
    grid->addWidget(label(3), 1, 2);
    grid->addWidget(EcoTxt[3], 1, 3);
    grid->addWidget(label(5), 2, 0);
    grid->addWidget(EcoTxt[5], 2, 1);
    auto* volume = new QVBoxLayout;
    volume->addWidget(label(4));
    volume->addWidget(NamedLabel("(Over all)"));
    grid->addLayout(volume, 3, 0);
    grid->addWidget(EcoTxt[4], 3, 1);
    grid->addWidget(label(6), 3, 2);
    grid->addWidget(EcoTxt[6], 3, 3);
    grid->addWidget(Explanation("This will produce a single or group of echo sounds playing cascade. \"First delay\" is "
                                "the delay time from the main audio to the first echo. First delay is used once."),
                    0, 4);
    grid->addWidget(Explanation("\"Next Delays\" is the time delay from one echo to the next one. Next delay is used "
                                "many times depending on the number of repeats. "),
                    1, 4);
    grid->addWidget(Explanation("When the sound repeats with a fixed duration it may produce an artificial resonating "
                                "sound. To avoid that you can use the \"Delay variation\". Delay between one echo to "
                                "the next will vary randomly with this percentage. "),
                    2, 4);
    grid->addWidget(Explanation("Volume will be reducing from one echo to the next gradually. This is the percentage "
                                "reduction from one to the next. You can have additional value for hi-fi, but if you "
                                "use 100 for hi-fi the processing will be fast."),
                    3, 4);
    grid->setColumnStretch(4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(PreviewBtn);
    buttons->addWidget(HelpBtn);
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto* box = new QVBoxLayout(this);
    box->addLayout(grid);
    box->addLayout(buttons);

    // Box k is piece k of Effects/Echo, with its range and fallback taken from the table and its
    // text stored trimmed.
    std::vector<SettingField> fields;
    for (int k = 1; k <= 6; ++k) {
        const EchoBox& b = Boxes()[k];
        fields.push_back({.Control = EcoTxt[k], .Section = "Effects", .Key = "Echo",
                          .Default = "0.08,0.06,5,80,10,100", .Piece = k, .Kind = b.Kind, .Lo = b.Lo,
                          .LoOpen = b.LoOpen, .Hi = b.Hi, .Fallback = b.Fallback, .Store = SettingStore::Trimmed});
    }
    BindSettings(std::move(fields));
    // The boxes show the stored values (or their fallbacks): so does EchoParams.
    for (int k = 1; k <= 6; ++k) SetField(k, LeadingNumber(EcoTxt[k]->text().toStdString(), Boxes()[k].Kind));
    ClearStatusOver({PreviewBtn, HelpBtn});
}

EchoFrm::~EchoFrm() = default;

// A value is written only when it is admitted and differs from the current one; in every other
// case the box is rewritten from EchoParams. Typing 150 repeats, for example, shows 5 again when 5
// was the accepted count. Clearing the modified flag keeps OK from checking the box a second time.
void EchoFrm::EcoTxt_Validate(int k) {
    const EchoBox& b = Boxes()[k];
    const double v = LeadingNumber(EcoTxt[k]->text().toStdString(), b.Kind);
    if (Admitted(b, v) && v != FieldValue(k)) {
        SetField(k, v);
        EcoTxt[k]->setModified(false);
        PreviewPrepared = false;
        return;
    }
    EcoTxt[k]->setText(QString::fromStdString(ShortNumberText(FieldValue(k), b.Kind == SettingKind::Single)));
}

void EchoFrm::OkBtn_Click() {
    // OK takes the focus from a box being typed in, which checks it first.
    for (int k = 1; k <= 6; ++k)
        if (EcoTxt[k]->isModified()) EcoTxt_Validate(k);
    CloseOk();
}

// Takes the excerpt on first use, stopping any playing preview first, and reports false when it
// could not be taken. The working out runs as one PreviewStep, so PreviewPrepared is set only when
// that step ends without a fault.
bool EchoFrm::PreparePreview() {
    if (!Excerpt.Taken) {
        StopPreview();
        PreviewStep([&] { Excerpt.Take("Echo preview"); });
        if (!Excerpt.Taken) return false;
    }
    return PreviewStep([&] {
        BusyPointerShown wait;
        ProgressShown bar(PreviewProgressColor);
        const EchoParamsType params = EchoParams;
        if (Excerpt.Channel == 0)
            EchoBuffer(Excerpt.Left, Excerpt.Right, Excerpt.Rate, Excerpt.Bits, params, Preview[0], Preview[1], 1.0f);
        else if (Excerpt.Channel == 1)
            EchoBuffer(Excerpt.Left, Excerpt.Rate, Excerpt.Bits, params, Preview[0], 1.0f);
        else
            EchoBuffer(Excerpt.Right, Excerpt.Rate, Excerpt.Bits, params, Preview[1], 1.0f);
        // A single-channel excerpt fills only one buffer. The other buffer is made empty so that
        // PlayPreview can dereference both.
        for (auto& p : Preview)
            if (!p) p = std::make_unique<BlockCarrBuffClass>();
        BlockCarrBuffClass* echo[2];
        BlockCarrBuffClass* dry[2];
        // Pairs each echo buffer with its dry channel: count is 2 for both channels and 1 for
        // either channel alone.
        int count = 0;
        if (Excerpt.UsesLeft()) echo[count] = Preview[0].get(), dry[count++] = &Excerpt.Left;
        if (Excerpt.UsesRight()) echo[count] = Preview[1].get(), dry[count++] = &Excerpt.Right;
        EchoAddDry(echo, dry, count, Excerpt.Bits);
        PreviewPrepared = true;
    });
}

void EchoFrm::PlayPreview() {
    StopPreview();
    // Stopping first makes a click during playback start again from the beginning. Nothing plays
    // when preparing fails.
    if (!PreviewPrepared && !PreparePreview()) return;
    EntryForm::PlayPreview(Excerpt.Wave(*Preview[0], *Preview[1]));
}

} // namespace zv
